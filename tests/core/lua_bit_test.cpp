// 64-bit bit operations on decimal texts, from C++ and from Lua.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/lua_bit.h"
#include "engine/lua/lua.h"

using ::testing::HasSubstr;

namespace {

TEST(LuaBitTest, OperationsOnSigned64BitTexts) {
    struct Case {
        std::string got;
        const char* want;
    } cases[] = {
        {Bit::band("-1", "255"), "255"},
        {Bit::bnot("0"), "-1"},
        {Bit::bnot("-9223372036854775808"), "9223372036854775807"},
        {Bit::bor("1", "4611686018427387904"), "4611686018427387905"},
        {Bit::bxor("-1", "9223372036854775807"), "-9223372036854775808"},
        {Bit::rshift("-8", "1"), "-4"},
        {Bit::rshift("-1", "63"), "-1"},
        {Bit::rshift("9223372036854775807", "62"), "1"},
        {Bit::lshift("1", "64"), "1"},
        {Bit::lshift("1", "63"), "-9223372036854775808"},
        {Bit::lshift("-1", "1"), "-2"},
        {Bit::lshift("9223372036854775807", "1"), "-2"},  // wraps, no signed overflow
        {Bit::lshift("1", "-1"), "-9223372036854775808"},  // a negative count is taken modulo 64 too
        {Bit::rshift("256", "68"), "16"},
        {Bit::band("+7", "3"), "3"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(LuaBitTest, TextsThatAreNoDecimalIntegerInRangeFail) {
    for (const char* bad : {"abc", "", "1.5", "0x10", "9223372036854775808", " 1", "1e3"})
        EXPECT_THROW(Bit::band(bad, "1"), engine::lua::LuaException) << bad;
    EXPECT_THROW(Bit::lshift("1", "4294967296"), engine::lua::LuaException);
}

TEST(LuaBitTest, ScriptsReachItAsTheClassBit) {
    engine::lua::LuaState s;
    Bit::Register(s.L());
    s.DoString("r1 = Bit.band('-1', '255'); r2 = Bit.lshift('1', '63'); r3 = Bit.bor(1, 2)");
    for (auto [name, want] : {std::pair{"r1", "255"}, {"r2", "-9223372036854775808"}, {"r3", "3"}}) {
        lua_getglobal(s.L(), name);
        EXPECT_STREQ(lua_tostring(s.L(), -1), want);
        lua_pop(s.L(), 1);
    }
    s.SetLogHandler([](int, const std::string&) {});
    try {
        s.DoString("Bit.band('x', '1')");
        FAIL();
    } catch (const engine::lua::LuaException& e) {
        EXPECT_THAT(e.what(), HasSubstr("Bit: value is not a decimal integer in range: 'x'"));
    }
}

}  // namespace
