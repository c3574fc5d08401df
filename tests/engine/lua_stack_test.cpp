// Typed push and read over every value kind, on a real Lua state.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/lua/lua.h"

namespace lua = engine::lua;
using namespace std::string_literals;

namespace {

// A negative value on a signed 16-bit base: Red comes back right only if the sign survives the
// trip.
enum class Color : std::int16_t { Red = -2, Green = 7 };

// Pushes v, sends it through a Lua identity function (so it really is a Lua value) and reads it back.
template <class T>
T ThroughLua(lua::LuaState& s, const T& v) {
    lua_State* L = s.L();
    // Remembered so that the stack can be put back at the end, whether the call left a result or
    // an error text.
    int top = lua_gettop(L);
    lua_getglobal(L, "id");
    lua::Push(L, v);
    // One argument and one result. On failure the top of the stack is the error text, which goes
    // into the test's message.
    EXPECT_EQ(lua_pcall(L, 1, 1, 0), 0) << lua_tostring(L, -1);
    T out = lua::Read<T>(L, -1);
    // The value has been read into out by now, so dropping the Lua copy is fine.
    lua_settop(L, top);
    return out;
}

class LuaStackTest : public ::testing::Test {
protected:
    // Defines the identity function that ThroughLua looks up by name; without it that call would
    // fail on a nil value.
    void SetUp() override { s.DoString("function id(...) return ... end"); }
    // Runs a chunk that returns one value and leaves it on the stack.
    void Eval(const std::string& expr) {
        // A failed check leaves this helper but not the test that called it. ASSERT_EQ works only
        // in functions returning void, which is one reason the value stays on the stack.
        ASSERT_EQ(luaL_dostring(s.L(), ("return " + expr).c_str()), 0) << lua_tostring(s.L(), -1);
    }
    lua::LuaState s;
};

// Integers are tried at the ends of their ranges, where a wrong sign or width would show.
TEST_F(LuaStackTest, EveryKindSurvivesARoundTrip) {
    EXPECT_EQ(ThroughLua<std::int8_t>(s, -128), -128);
    EXPECT_EQ(ThroughLua<std::uint8_t>(s, 255), 255);
    EXPECT_EQ(ThroughLua<std::int16_t>(s, -32768), -32768);
    EXPECT_EQ(ThroughLua<std::uint16_t>(s, 65535), 65535);
    EXPECT_EQ(ThroughLua<std::int32_t>(s, std::numeric_limits<std::int32_t>::min()),
              std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(ThroughLua<std::uint32_t>(s, 4294967295u), 4294967295u);
    EXPECT_EQ(ThroughLua<std::int64_t>(s, std::numeric_limits<std::int64_t>::min()),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(ThroughLua<std::int64_t>(s, std::numeric_limits<std::int64_t>::max()),
              std::numeric_limits<std::int64_t>::max());
    // 9007199254740993 is the first positive integer a double cannot hold; through a number it
    // would come back as 9007199254740992.
    EXPECT_EQ(ThroughLua<std::int64_t>(s, (std::int64_t{1} << 53) + 1), (std::int64_t{1} << 53) + 1);
    EXPECT_EQ(ThroughLua<std::uint64_t>(s, std::numeric_limits<std::uint64_t>::max()),
              std::numeric_limits<std::uint64_t>::max());
    EXPECT_FLOAT_EQ(ThroughLua<float>(s, 1.5f), 1.5f);
    EXPECT_DOUBLE_EQ(ThroughLua<double>(s, 0.1), 0.1);
    EXPECT_TRUE(ThroughLua<bool>(s, true));
    EXPECT_FALSE(ThroughLua<bool>(s, false));
    // The s suffix keeps the embedded and the trailing zero byte, four bytes in all. A conversion
    // that stopped at the first zero would return just "a".
    EXPECT_EQ(ThroughLua<std::string>(s, "a\0b\0"s), "a\0b\0"s);
    EXPECT_EQ(ThroughLua<std::vector<std::uint8_t>>(s, {0, 255, 0, 7}), (std::vector<std::uint8_t>{0, 255, 0, 7}));
    EXPECT_EQ(ThroughLua<std::vector<int>>(s, {3, 1, 2}), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(ThroughLua<std::vector<std::string>>(s, {"x", ""}), (std::vector<std::string>{"x", ""}));
    std::map<std::string, double> m{{"a", 1.25}, {"b", -2}};
    EXPECT_EQ(ThroughLua(s, m), m);
    std::unordered_map<int, std::string> um{{1, "one"}, {20, "twenty"}};
    EXPECT_EQ(ThroughLua(s, um), um);
    // An empty optional travels as nil and must come back empty, not as 0.
    EXPECT_EQ(ThroughLua<std::optional<int>>(s, std::nullopt), std::nullopt);
    EXPECT_EQ(ThroughLua<std::optional<int>>(s, 4), 4);
    EXPECT_EQ(ThroughLua<Color>(s, Color::Red), Color::Red);
    EXPECT_EQ(ThroughLua<Color>(s, Color::Green), Color::Green);
}

TEST_F(LuaStackTest, WideIntegersAreNumbersWhenExactAndTextsOtherwise) {
    lua_State* L = s.L();
    // Exact as numbers up to 2^53; beyond that a double would round, so the text goes instead.
    for (std::int64_t v : {std::int64_t{1} << 53, -(std::int64_t{1} << 53), std::int64_t{-7}}) {
        // The limit itself, 9007199254740992 with either sign, still counts as exact and stays a
        // number.
        lua::Push(L, v);
        EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER) << v;
        EXPECT_EQ(lua_tonumber(L, -1), static_cast<double>(v));
        lua_pop(L, 1);
    }
    for (std::int64_t v : {(std::int64_t{1} << 53) + 1, -(std::int64_t{1} << 53) - 1,
                           std::numeric_limits<std::int64_t>::min()}) {
        lua::Push(L, v);
        EXPECT_EQ(lua_type(L, -1), LUA_TSTRING) << v;
        // Checks the digits as well as the type, since a text produced by way of a double would
        // already be rounded.
        EXPECT_EQ(lua_tostring(L, -1), std::to_string(v));
        lua_pop(L, 1);
    }
    lua::Push(L, std::numeric_limits<std::uint64_t>::max());
    EXPECT_STREQ(lua_tostring(L, -1), "18446744073709551615");
    lua_pop(L, 1);
    // Every 32-bit value lies far below 2^53, so the largest one goes as a number and must not
    // turn into -1.
    lua::Push(L, std::uint32_t{4294967295u});
    EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);
    EXPECT_EQ(lua_tonumber(L, -1), 4294967295.0);
    lua_pop(L, 1);
}

TEST_F(LuaStackTest, ReadsRejectWhatDoesNotFit) {
    lua_State* L = s.L();
    // Each row puts one value on the stack and reads it as a type it does not fit. 4294967296 and
    // 2147483648 are one past the top of their types, as is 2^63 for a signed 64-bit integer. '-1'
    // is a numeric text with no unsigned value, and 0/0 is not a number at all. In {1, 'x'} the
    // container is fine and its second element is not.
    struct Case {
        const char* expr;
        std::function<void()> read;
        const char* message;
    } cases[] = {
        {"-1", [&] { lua::Read<std::uint32_t>(L, -1); }, "number out of range"},
        {"4294967296", [&] { lua::Read<std::uint32_t>(L, -1); }, "number out of range"},
        {"2147483648", [&] { lua::Read<std::int32_t>(L, -1); }, "number out of range"},
        {"256", [&] { lua::Read<std::uint8_t>(L, -1); }, "number out of range"},
        {"2^63", [&] { lua::Read<std::int64_t>(L, -1); }, "number out of range"},
        {"'-1'", [&] { lua::Read<std::uint64_t>(L, -1); }, "number out of range"},
        {"0/0", [&] { lua::Read<int>(L, -1); }, "number out of range"},
        {"'abc'", [&] { lua::Read<int>(L, -1); }, "number expected, got string"},
        {"{}", [&] { lua::Read<std::string>(L, -1); }, "string expected, got table"},
        {"1", [&] { lua::Read<std::vector<int>>(L, -1); }, "table expected, got number"},
        {"{1, 'x'}", [&] { lua::Read<std::vector<int>>(L, -1); }, "number expected, got string"},
        {"1", [&] { lua::Read<bool>(L, -1); }, "boolean expected, got number"},
        {"1", [&] { lua::Read<lua::LuaFunction>(L, -1); }, "function expected, got number"},
    };
    for (const Case& c : cases) {
        Eval(c.expr);
        // Reads ask for index -1, but the error has to name the absolute position. For the bad
        // list element that is the position of the table, not of the element.
        int top = lua_gettop(L);
        try {
            c.read();
            // Reached only when the read did not throw, which is a failure for each row.
            ADD_FAILURE() << c.expr << " was accepted";
        } catch (const lua::LuaArgError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.expr;
            EXPECT_EQ(e.arg(), top) << c.expr;
        }
        // A read that throws must clean up after itself, including a list element it had pushed
        // when it gave up.
        EXPECT_EQ(lua_gettop(L), top) << c.expr;
        lua_settop(L, 0);
    }
}

TEST_F(LuaStackTest, LenientReadsFollowLua) {
    lua_State* L = s.L();
    Eval("'12'");
    EXPECT_EQ(lua::Read<int>(L, -1), 12);  // numeric texts count as numbers
    // Unlike a value out of range, a fraction is no error for an integer read.
    Eval("-2.75");
    EXPECT_EQ(lua::Read<int>(L, -1), -2);  // truncated toward zero
    // Spaces around the digits are allowed, and the text must be parsed as an integer: going
    // through a double would end in 2 instead of 3.
    Eval("' 9007199254740993 '");
    EXPECT_EQ(lua::Read<std::int64_t>(L, -1), 9007199254740993);
    Eval("12");
    EXPECT_EQ(lua::Read<std::string>(L, -1), "12");
    // nil reads as false and as a table handle that is not alive, while the table of rejects above
    // shows that a number is refused for both kinds of read.
    Eval("nil");
    EXPECT_FALSE(lua::Read<bool>(L, -1));
    EXPECT_FALSE(lua::Read<lua::LuaTable>(L, -1).IsAlive());
    // Bytes can come from a string, zero bytes included, or from a table of numbers as in the next
    // case.
    Eval("'\\0\\1\\2'");
    EXPECT_EQ(lua::Read<std::vector<std::uint8_t>>(L, -1), (std::vector<std::uint8_t>{0, 1, 2}));
    Eval("{1, 2, 250}");
    EXPECT_EQ(lua::Read<std::vector<std::uint8_t>>(L, -1), (std::vector<std::uint8_t>{1, 2, 250}));
    // Too large for a float, yet this read gives infinity where an integer read would throw.
    Eval("1e300");
    EXPECT_EQ(lua::Read<float>(L, -1), std::numeric_limits<float>::infinity());
}

TEST_F(LuaStackTest, LuaValueCarriesDynamicKinds) {
    lua_State* L = s.L();
    // The doubled backslash leaves the escape to Lua, so s is three bytes long with a zero in the
    // middle. big is the largest unsigned 64-bit value, written as text.
    Eval("{n = 1.5, s = 'a\\0b', b = false, t = {}, f = print, big = '18446744073709551615'}");
    lua::LuaTable t = lua::Read<lua::LuaTable>(L, -1);
    // Clears the stack to show that the handle keeps the table alive by its own reference.
    lua_settop(L, 0);
    EXPECT_EQ(t.Get("n"), lua::LuaValue(1.5));
    EXPECT_EQ(t.Get("s"), lua::LuaValue("a\0b"s));
    EXPECT_EQ(t.Get("b").type(), lua::LuaValue::Type::Boolean);
    EXPECT_FALSE(t.Get("b").AsBool());
    EXPECT_EQ(t.Get("t").type(), lua::LuaValue::Type::Table);
    EXPECT_EQ(t.Get("f").type(), lua::LuaValue::Type::Function);
    EXPECT_TRUE(t.Get("missing").IsNil());
    // The text is turned into the number on request; TryGet on a text that is no number gives an
    // empty result instead of throwing.
    EXPECT_EQ(t.TryGet<std::uint64_t>("big"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(t.TryGet<int>("s"), std::nullopt);

    // One below -2^53, so it cannot be an exact number: it is stored as text, compares equal to
    // that text and still gives the full integer back.
    t.Set("k", lua::LuaValue(std::int64_t{-9007199254740993}));
    EXPECT_EQ(t.Get("k"), lua::LuaValue("-9007199254740993"));
    EXPECT_EQ(t.Get("k").AsInt64(), -9007199254740993);
    EXPECT_EQ(lua::LuaValue(4294967295u).AsNumber(), 4294967295.0);
    // A whole number prints without a decimal part.
    EXPECT_EQ(lua::LuaValue(1.0).ToString(), "1");
    EXPECT_EQ(lua::LuaValue().ToString(), "nil");
    // Reading and writing fields through the handle leaves nothing on the stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
