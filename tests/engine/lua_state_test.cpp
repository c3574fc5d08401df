// Running scripts, the protected-call path, and the life of references.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/lua/lua.h"

namespace lua = engine::lua;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// A started state whose scripts come from a map in memory. The loader notes each name it is asked
// for, and the log handler keeps level and text, so tests can check both what was requested and
// what was reported.
class LuaStateTest : public ::testing::Test {
protected:
    LuaStateTest() {
        // An empty result tells the state that there is no such script. The name is noted first,
        // so misses are recorded too.
        s.SetLoader([this](const std::string& name) -> std::optional<std::string> {
            asked.push_back(name);
            auto it = scripts.find(name);
            if (it == scripts.end()) return std::nullopt;
            return it->second;
        });
        s.SetLogHandler([this](int level, const std::string& text) { logs.emplace_back(level, text); });
        // Loader and log handler are both in place before the state starts.
        s.Start();
    }
    // lua_tonumber gives 0 for anything that is not a number, so a global that was never set reads
    // as 0.
    double Global(const char* name) {
        lua_getglobal(s.L(), name);
        double d = lua_tonumber(s.L(), -1);
        lua_pop(s.L(), 1);
        return d;
    }

    lua::LuaState s;
    std::map<std::string, std::string> scripts;
    std::vector<std::string> asked;
    std::vector<std::pair<int, std::string>> logs;
};

TEST_F(LuaStateTest, ScriptNamesAreNormalisedBeforeTheLoaderIsAsked) {
    // Dots turn into slashes, except the one in a closing ".lua"; the ending is added where it is
    // missing. So a.b.c.lua becomes a/b/c.lua, and a name already in that form stays as it is.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"main.lua", "main.lua"}, {"main", "main.lua"}, {"ui.login", "ui/login.lua"},
        {"ui/login.lua", "ui/login.lua"}, {"a.b.c.lua", "a/b/c.lua"},
    };
    for (const Case& c : cases) EXPECT_EQ(lua::LuaState::NormalizeScriptName(c.in), c.out) << c.in;

    scripts["ui/login.lua"] = "ran = (ran or 0) + 1";
    EXPECT_TRUE(s.DoFile("ui.login"));
    EXPECT_FALSE(s.DoFile("missing"));
    // Shows that the loader receives the normalised names, and that the missing script was asked
    // for before DoFile returned false.
    EXPECT_EQ(asked, (std::vector<std::string>{"ui/login.lua", "missing.lua"}));
    EXPECT_EQ(Global("ran"), 1);
}

TEST_F(LuaStateTest, RequireTakesModulesFromTheLoader) {
    // The counter shows how often the script body runs: the second require must take the module
    // from Lua's cache and leave loads at 1.
    scripts["game/util.lua"] = "loads = (loads or 0) + 1; return {answer = 42}";
    s.DoString("local u = require 'game.util'; answer = u.answer; require 'game.util'");
    EXPECT_EQ(Global("answer"), 42);
    EXPECT_EQ(Global("loads"), 1);
    // The lambda runs on the spot and gives the text of the exception. If nothing is thrown it
    // gives an empty text, which fails the match.
    EXPECT_THAT(
        [&] {
            try {
                s.Require("nowhere");
            } catch (const lua::LuaException& e) {
                return std::string(e.what());
            }
            return std::string();
        }(),
        HasSubstr("no script 'nowhere.lua' from the loader"));
    // The standard libraries stay reachable.
    s.DoString("assert(require('string') == string)");
}

TEST_F(LuaStateTest, ErrorsAreLoggedWithTracebackAndThrown) {
    scripts["bad.lua"] = "local function inner() error('boom') end\nfunction outer() inner() end";
    s.DoFile("bad.lua");
    lua::LuaFunction outer = s.GetFunction("outer");
    ASSERT_TRUE(outer.IsAlive());
    try {
        outer.Call({});
        FAIL() << "no exception";
    } catch (const lua::LuaException& e) {
        EXPECT_THAT(e.what(), StartsWith("bad.lua:1: boom\nstack traceback:"));
        EXPECT_THAT(e.what(), HasSubstr("in function 'inner'"));
    }
    // One failed call gives one log entry, at level 1, although the error passed through two Lua
    // functions and was also thrown.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].first, 1);
    EXPECT_THAT(logs[0].second, StartsWith("bad.lua:1: boom"));

    // Syntax errors and non-string error objects take the same path.
    EXPECT_THROW(s.DoString("x = = 1"), lua::LuaException);
    // A chunk given as a string without a name of its own is reported under the name LuaState.
    EXPECT_THAT(logs.back().second, HasSubstr("[string \"LuaState\"]:1:"));
    EXPECT_THROW(s.DoString("error({})"), lua::LuaException);
    // A table has no text to show, so the message describes its type instead.
    EXPECT_THAT(logs.back().second, HasSubstr("(error object is a table value)"));
    // None of the three failures may leave a value on the stack.
    EXPECT_EQ(lua_gettop(s.L()), 0);
}

TEST_F(LuaStateTest, LookupsWalkDottedNames) {
    s.DoString("A = {b = {f = function(x) return x * 2, 'two' end}, n = 1}; g = function() end");
    EXPECT_TRUE(s.GetFunction("g").IsAlive());
    lua::LuaFunction f = s.GetFunction("A.b.f");
    ASSERT_TRUE(f.IsAlive());
    auto r = f.Call({21});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].AsNumber(), 42);
    EXPECT_EQ(r[1].ToString(), "two");
    // f returns two values; Invoke<int> takes the first, 5 * 2 = 10, and drops the text.
    EXPECT_EQ(f.Invoke<int>(5), 10);
    // Four ways to miss: no such global, a path that runs through a number, an absent field on the
    // way, and a name that leads to a table instead of a function.
    for (const char* missing : {"nope", "A.n.f", "A.x.f", "A.b"}) EXPECT_FALSE(s.GetFunction(missing).IsAlive()) << missing;
    // A function that is not found is not logged. A table that is not found is, at level 3, as the
    // checks below show.
    EXPECT_TRUE(logs.empty());

    EXPECT_TRUE(s.GetTable("A.b").IsAlive());
    EXPECT_FALSE(s.GetTable("A.c").IsAlive());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], std::make_pair(3, std::string("Lua table A.c not exists")));
}

TEST_F(LuaStateTest, StepwiseCallPassesTheNumberAndRestoresTheStack) {
    s.DoString("total = 0; function update(dt) total = total + dt end; function bad() error('x') end");
    lua::LuaFunction update = s.GetFunction("update");
    for (int i = 0; i < 3; ++i) {
        // The order is fixed: open the call, push the arguments, run it, close it. Three rounds of
        // 0.5 make the total of 1.5.
        update.BeginPCall();
        update.PushArg(0.5);
        update.PCall();
        update.EndPCall();
    }
    EXPECT_EQ(Global("total"), 1.5);
    lua::LuaFunction bad = s.GetFunction("bad");
    bad.BeginPCall();
    EXPECT_THROW(bad.PCall(), lua::LuaException);
    // The call is closed after a failure too, and only then is the stack expected to be empty.
    bad.EndPCall();
    EXPECT_EQ(lua_gettop(s.L()), 0);
}

TEST_F(LuaStateTest, ReferencesAreReleasedByTheirOwnersAndByDispose) {
    s.DoString("function f() return 1 end; t = {}");
    // Taken as a starting point, so the checks do not depend on references the state may hold for
    // itself.
    std::size_t base = s.LiveReferences();
    {
        lua::LuaFunction a = s.GetFunction("f");
        // A copy shares the reference of the original, so the count rises by one and not by two.
        lua::LuaFunction copy = a;
        EXPECT_EQ(s.LiveReferences(), base + 1);
        EXPECT_TRUE(copy == a);
        lua::LuaTable t = s.GetTable("t");
        EXPECT_EQ(s.LiveReferences(), base + 2);
        copy.Dispose();
        EXPECT_FALSE(a.IsAlive());  // one release for every copy
        EXPECT_TRUE(a == nullptr);
        // Calling a released function throws, so a stale handle cannot pass for a call that
        // returned nothing.
        EXPECT_THROW(a.Call({}), lua::LuaException);
        // What remains is the reference held by t, which goes when the block ends.
        EXPECT_EQ(s.LiveReferences(), base + 1);
    }
    EXPECT_EQ(s.LiveReferences(), base);

    // Handles that outlive their state read as released, and pushing them gives nil.
    lua::LuaFunction kept = s.GetFunction("f");
    lua::LuaTable table = s.GetTable("t");
    // This total runs over every state in the process, unlike the count of s alone.
    std::size_t total_before = lua::LuaState::LiveReferencesTotal();
    s.Dispose();
    EXPECT_EQ(s.LiveReferences(), 0u);
    // kept and table were the last live references of this state, and Dispose gave up both while
    // their handles still exist.
    EXPECT_EQ(lua::LuaState::LiveReferencesTotal(), total_before - 2);
    EXPECT_FALSE(kept.IsAlive());
    // The two kinds of dead handle differ: a table gives nil for any field, while calling a
    // function throws.
    EXPECT_TRUE(table.Get("x").IsNil());
    EXPECT_THROW(kept.Call({}), lua::LuaException);
    // A disposed state can still be asked; it answers with a handle that is not alive.
    EXPECT_FALSE(s.GetFunction("f").IsAlive());
}

TEST_F(LuaStateTest, HandlesMadeApartOfOneFunctionHoldTheSameValue) {
    s.DoString("function f() end; function g() end");
    lua::LuaFunction a = s.GetFunction("f");
    lua::LuaFunction b = s.GetFunction("f");  // a reference of its own
    // The == operator compares references, and the two lookups made one each. HoldsSameValue looks
    // at the Lua value behind them.
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a.HoldsSameValue(b));
    EXPECT_FALSE(a.HoldsSameValue(s.GetFunction("g")));
    EXPECT_FALSE(a.HoldsSameValue(lua::LuaFunction()));
    // Two empty handles count as the same, but an empty one never matches the live function above.
    EXPECT_TRUE(lua::LuaFunction().HoldsSameValue(lua::LuaFunction()));
    lua::LuaState other;
    other.DoString("function f() end");
    // The same name and the same source text in another state is still a different function.
    EXPECT_FALSE(a.HoldsSameValue(other.GetFunction("f")));
    b.Dispose();
    // A released handle no longer holds the function, although it did a moment ago.
    EXPECT_FALSE(a.HoldsSameValue(b));
}

TEST_F(LuaStateTest, ReferencesFromAnotherStatePushNil) {
    lua::LuaState other;
    other.DoString("function h() end");
    lua::LuaFunction h = other.GetFunction("h");
    // The result is false, yet one value is pushed all the same, so the caller's stack count holds
    // and there is a nil to pop.
    EXPECT_FALSE(h.Push(s.L()));
    EXPECT_TRUE(lua_isnil(s.L(), -1));
    lua_pop(s.L(), 1);
}

TEST_F(LuaStateTest, CallbacksFromCppAndBackNest) {
    // The call goes from Lua to C++ and back into Lua: the script function makes 4 into 40, and
    // the host adds 1 for 41.
    lua::RegisterFunction(s.L(), "host.apply", [](lua::LuaFunction f, int x) { return f.Invoke<int>(x) + 1; });
    s.DoString("r = host.apply(function(v) return v * 10 end, 4)");
    EXPECT_EQ(Global("r"), 41);
    // An error deep inside comes back out as one exception, logged on the way.
    EXPECT_THROW(s.DoString("host.apply(function() error('deep') end, 1)"), lua::LuaException);
    EXPECT_THAT(logs.back().second, HasSubstr("deep"));
}

// Counts are compared with the values at the start, since other states in the process could hold
// references of their own.
TEST(LuaStateLifeTest, DisposingLeavesNoReferenceOrUserdataBehind) {
    std::size_t refs = lua::LuaState::LiveReferencesTotal();
    std::size_t uds = lua::LiveUserdataTotal();
    // Lives outside the block, so its handles outlast the state they came from.
    std::vector<lua::LuaFunction> held;
    {
        lua::LuaState s;
        lua::RegisterFunction(s.L(), "keep", [&held](lua::LuaFunction f) { held.push_back(std::move(f)); });
        lua::ClassBuilder<std::string>(s.L(), "Str").Method("len", [](std::string& x) { return x.size(); });
        // Puts a shared C++ object into Lua, so there is at least one userdata to clean up.
        lua::Push(s.L(), std::make_shared<std::string>("abc"));
        lua_setglobal(s.L(), "str");
        // Each round makes a new closure and hands it to the host, which gives five separate
        // references.
        s.DoString("for i = 1, 5 do keep(function() return i end) end");
        EXPECT_EQ(held.size(), 5u);
        EXPECT_EQ(lua::LuaState::LiveReferencesTotal(), refs + 5);
        // Asks only for more than before, because the exact number of userdata a state creates is
        // not part of the rule.
        EXPECT_GT(lua::LiveUserdataTotal(), uds);
    }
    // The state was not disposed by hand: leaving the block has to release the references and the
    // userdata.
    EXPECT_EQ(lua::LuaState::LiveReferencesTotal(), refs);
    EXPECT_EQ(lua::LiveUserdataTotal(), uds);
    // The handles remain usable as objects and report that what they referred to is gone.
    for (const auto& f : held) EXPECT_FALSE(f.IsAlive());
}

}  // namespace
