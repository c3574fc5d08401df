/*
 * Checks the readers that copy Lua tables and JSON text into plain values under limits on depth,
 * value count and size. Accepted input is read, looked into and, for Lua, pushed into a second
 * state and compared there by a script. Refused input goes through Refusal, which turns the
 * exception into its message so that a table of cases can look for the reason in it. The last test
 * covers the shortening of text quoted in logs.
 */
#include "foundation/bounded_read.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Owns one Lua state and closes it at the end of the scope. No libraries are opened, so a test
// whose chunk uses pairs, print or string has to call luaL_openlibs first.
struct LuaState {
    LuaState() : L(luaL_newstate()) {}
    ~LuaState() { lua_close(L); }
    lua_State* L;
};

// The message of what `read` throws; "" when it does not throw.
template <class F>
std::string Refusal(F&& read) {
    // Only runtime_error is turned into a message. The JSON library's own exceptions do not derive
    // from it, so one that got out of the reader unconverted would fail the test.
    try {
        read();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// Nested('[', ']', 2, "1") gives "[[1]]".
std::string Nested(char open, char close, int depth, const std::string& inner = "") {
    return std::string(static_cast<std::size_t>(depth), open) + inner + std::string(static_cast<std::size_t>(depth), close);
}

TEST(BoundedRead, ALuaTableIsCopiedWithItsKeysAndValues) {
    LuaState s;
    ASSERT_EQ(luaL_dostring(s.L, "t = { 1, 'two', flag = true, inner = { n = 2.5, [7] = 'x' } }"), 0);
    lua_getglobal(s.L, "t");
    const int top = lua_gettop(s.L);
    const PlainValue v = ReadLuaPlain(s.L, -1, {}, "t");
    // The read must leave the stack at its old height, with the table still on top.
    EXPECT_EQ(lua_gettop(s.L), top);
    ASSERT_EQ(v.kind, PlainValue::Kind::Table);
    // Four entries: the keys 1 and 2, flag and inner. The entries of inner belong to its own
    // table.
    EXPECT_EQ(v.table.size(), 4u);
    ASSERT_NE(v.Find("flag"), nullptr);
    EXPECT_TRUE(v.Find("flag")->boolean);
    const PlainValue* inner = v.Find("inner");
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->Find("n"), nullptr);
    EXPECT_EQ(inner->Find("n")->number, 2.5);

    // Back into another state, the same values.
    LuaState game;
    PushPlainValue(game.L, v);
    lua_setglobal(game.L, "t");
    ASSERT_EQ(luaL_dostring(game.L, "ok = t[1] == 1 and t[2] == 'two' and t.flag and t.inner.n == 2.5 and t.inner[7] == 'x'"), 0);
    lua_getglobal(game.L, "ok");
    EXPECT_TRUE(lua_toboolean(game.L, -1));
}

// Enough tables that the copy's bookkeeping grows several times over: every one is copied,
// and one of the first met again at the end is still seen as shared.
TEST(BoundedRead, ManyTablesAreEachCopiedOnceAndASharedOneIsSeenLate) {
    LuaState s;
    ASSERT_EQ(luaL_dostring(s.L, "t = {} for i = 1, 3000 do t['k' .. i] = { n = i } end"), 0);
    lua_getglobal(s.L, "t");
    const PlainValue v = ReadLuaPlain(s.L, -1, {}, "t");
    ASSERT_EQ(v.table.size(), 3000u);
    // The first, a middle and the last table, so entries from before and after the bookkeeping
    // grew are looked at.
    for (int i : {1, 1500, 3000}) {
        const PlainValue* inner = v.Find("k" + std::to_string(i));
        ASSERT_NE(inner, nullptr);
        ASSERT_NE(inner->Find("n"), nullptr);
        EXPECT_EQ(inner->Find("n")->number, i);
    }
    // Back in a state: thousands of keys through the texts the push keeps at hand, each still
    // its own.
    LuaState game;
    luaL_openlibs(game.L);
    const int top = lua_gettop(game.L);
    PushPlainValue(game.L, v);
    // However many nested tables are built, one value is left on the stack.
    EXPECT_EQ(lua_gettop(game.L), top + 1);
    lua_setglobal(game.L, "t");
    // Each record must still sit under the key made from its own number, so a mixed-up key text
    // would lower the count below 3000.
    ASSERT_EQ(luaL_dostring(game.L, "ok = 0 for k, r in pairs(t) do if k == 'k' .. r.n then ok = ok + 1 end end"), 0);
    lua_getglobal(game.L, "ok");
    EXPECT_EQ(lua_tonumber(game.L, -1), 3000);

    // The chunk returns nothing, so t is still on top of the stack and -1 still names it in the
    // read below.
    ASSERT_EQ(luaL_dostring(s.L, "t.zz = t.k1"), 0);
    EXPECT_NE(Refusal([&] { ReadLuaPlain(s.L, -1, {}, "t"); }).find("one table in two places"), std::string::npos);
}

TEST(BoundedRead, LuaValuesThatExpandOrHoldCodeAreRefused) {
    struct Case {
        const char* name;
        std::string chunk;
        // An empty {} keeps the default limits, under which the depth refusal names 32. A case
        // that sets one limit leaves the others at their defaults.
        ReadCaps caps;
        const char* reason;
    };
    const Case cases[] = {
        // Twelve levels of four references to one table: 4^12 copies if followed naively.
        {"a table shared among many", "local a = {} for i = 1, 12 do local t = {} for j = 1, 4 do t[j] = a end a = t end t = { x = a }",
         {}, "one table in two places"},
        {"a table holding itself", "t = {} t.self = t", {}, "one table in two places"},
        {"too deep", "t = {} local c = t for i = 1, 40 do c.n = {} c = c.n end", {}, "nests deeper than 32"},
        {"too many values", "t = {} for i = 1, 200 do t[i] = i end", {.maxNodes = 100}, "more than 100 values"},
        {"too many bytes", "t = { string.rep('x', 5000) }", {.maxBytes = 4096}, "larger than 4096 bytes"},
        {"a function", "t = { f = print }", {}, "holds a function"},
        {"a table for a key", "t = { [{}] = 1 }", {}, "has a key of kind table"},
    };
    // Each case gets a state of its own, so the global t of one chunk cannot reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LuaState s;
        luaL_openlibs(s.L);
        ASSERT_EQ(luaL_dostring(s.L, c.chunk.c_str()), 0);
        lua_getglobal(s.L, "t");
        EXPECT_NE(Refusal([&] { ReadLuaPlain(s.L, -1, c.caps, "t"); }).find(c.reason), std::string::npos);
    }
}

TEST(BoundedRead, JsonIsParsedUnderItsCapsAndErrorsQuoteNoText) {
    const nlohmann::json doc = ReadJsonBounded(R"({"a":[1,2,{"b":"c"}]})", {}, "doc");
    EXPECT_EQ(doc["a"][2]["b"], "c");

    struct Case {
        const char* name;
        std::string text;
        ReadCaps caps;
        const char* reason;
    };
    const std::string secret = std::string(5000, 's');
    std::string many = "[1";
    // Together with the opening "[1" this makes 100 values, twice the limit of 50 set in its case.
    for (int i = 0; i < 99; ++i) many += ",1";
    many += "]";
    const Case cases[] = {
        {"nested 100,000 deep", Nested('[', ']', 100'000), {}, "nests deeper than 32"},
        {"objects nested deep", Nested('[', ']', 40, R"({"a":1})"), {}, "nests deeper than 32"},
        {"too many values", many, {.maxNodes = 50}, "more than 50 values"},
        {"larger than the cap", "[\"" + secret + "\"]", {.maxBytes = 1000}, "larger than 1000"},
        {"a syntax error", "{\"k\":" + secret + "x}", {}, "does not parse at byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string why = Refusal([&] { ReadJsonBounded(c.text, c.caps, "doc"); });
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        // Two of the texts carry 5000 letters "s", so a message this short cannot have quoted them
        // in full.
        EXPECT_LT(why.size(), 200u);
    }
}

// The number in brackets is the length of the whole text, not of the part kept. Nine letters, the
// two bytes of "é" and "z" make 12; a limit of 10 would keep half of the "é", so the cut falls
// back to 9.
TEST(BoundedRead, LogQuotesAreCutOnACharacterBoundary) {
    EXPECT_EQ(CutForLog("short"), "short");
    EXPECT_EQ(CutForLog(std::string(300, 'a'), 10), "aaaaaaaaaa...(300 bytes)");
    // "é" is two bytes: a cut in its middle moves before it.
    EXPECT_EQ(CutForLog("abcdefghi\xC3\xA9z", 10), "abcdefghi...(12 bytes)");
}

}  // namespace
