// The host's class-wide stack helpers and records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/core/lua_host_test_support.h"

using ::testing::HasSubstr;
using engine::lua::LuaArgError;
using namespace std::string_literals;

namespace {

class LuaStackHelpersTest : public LuaHostTest {
protected:
    lua_State* L() { return mgr->lua->L(); }
    void Eval(const std::string& expr) {
        ASSERT_EQ(luaL_dostring(L(), ("return " + expr).c_str()), 0) << lua_tostring(L(), -1);
    }
    std::string ArgError(const std::function<void()>& f) {
        try {
            f();
        } catch (const LuaArgError& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(LuaStackHelpersTest, PushKeepsWidthsAndBytes) {
    LuaScriptMgr::Push(L(), std::uint32_t{4294967295u});
    EXPECT_EQ(lua_tonumber(L(), -1), 4294967295.0);
    LuaScriptMgr::Push(L(), std::int8_t{-5});
    EXPECT_EQ(lua_tonumber(L(), -1), -5);
    LuaScriptMgr::Push(L(), std::uint16_t{65535});
    EXPECT_EQ(lua_tonumber(L(), -1), 65535);
    LuaScriptMgr::Push(L(), LuaStringBuffer());
    EXPECT_TRUE(lua_isnil(L(), -1));
    LuaScriptMgr::Push(L(), std::optional<LuaStringBuffer>());
    EXPECT_TRUE(lua_isnil(L(), -1));
    LuaScriptMgr::Push(L(), LuaStringBuffer("a\0b", 3));
    std::size_t len = 0;
    const char* s = lua_tolstring(L(), -1, &len);
    EXPECT_EQ(std::string(s, len), "a\0b"s);
    std::vector<std::uint8_t> bytes{1, 0, 2, 3};
    LuaScriptMgr::Push(L(), bytes, 3);
    EXPECT_EQ(lua_objlen(L(), -1), 3u);
    LuaScriptMgr::Push(L(), bytes, 99);  // never past the array
    EXPECT_EQ(lua_objlen(L(), -1), 4u);
    lua_settop(L(), 0);
}

TEST_F(LuaStackHelpersTest, ReadersFollowTheirRules) {
    Eval("'x\\0y\\0'");
    auto buf = LuaScriptMgr::GetStringBuffer(L(), -1);
    ASSERT_TRUE(buf.has_value());
    EXPECT_EQ(std::string(buf->buffer->begin(), buf->buffer->end()), "x\0y\0"s);
    Eval("nil");
    EXPECT_FALSE(LuaScriptMgr::GetStringBuffer(L(), -1).has_value());
    Eval("{}");
    EXPECT_EQ(ArgError([&] { LuaScriptMgr::GetStringBuffer(L(), -1); }), "string expected, got table");
    Eval("'12.5'");
    EXPECT_EQ(LuaScriptMgr::GetNumber(L(), -1), 12.5);
    Eval("{}");
    EXPECT_EQ(LuaScriptMgr::GetNumber(L(), -1), 0);
    EXPECT_EQ(ArgError([&] { LuaScriptMgr::GetString(L(), -1); }), "string expected, got table");
    EXPECT_EQ(ArgError([&] { LuaScriptMgr::GetLuaFunction(L(), -1); }), "function expected, got table");
    Eval("nil");
    EXPECT_EQ(ArgError([&] { LuaScriptMgr::GetLuaTable(L(), -1); }), "table expected, got nil");

    struct Case {
        const char* expr;
        std::optional<std::string> text;
    } cases[] = {
        {"nil", std::nullopt}, {"true", "True"},  {"false", "False"}, {"42", "42"},
        {"0.5", "0.5"},        {"'s'", "s"},      {"setmetatable({}, {__tostring = function() return 'T' end})", "T"},
    };
    for (const Case& c : cases) {
        Eval(c.expr);
        EXPECT_EQ(LuaScriptMgr::GetLuaString(L(), -1), c.text) << c.expr;
    }
    lua_settop(L(), 0);
}

TEST_F(LuaStackHelpersTest, ArraysAndArgumentChecks) {
    Eval("{'a', 2, 'c'}");
    EXPECT_EQ(LuaScriptMgr::GetArrayString(L(), -1), (std::vector<std::string>{"a", "2", "c"}));
    Eval("{true, false}");
    EXPECT_EQ(LuaScriptMgr::GetArrayBool(L(), -1), (std::vector<bool>{true, false}));
    Eval("7");
    EXPECT_EQ(LuaScriptMgr::GetArrayString(L(), -1), std::nullopt);
    EXPECT_THAT(ClientLog(), HasSubstr("Lua (Error): invalid arguments to method: ?, pos -1"));

    lua_settop(L(), 0);
    lua_pushstring(L(), "a");
    lua_pushnumber(L(), 3);
    lua_pushnil(L());
    EXPECT_EQ(LuaScriptMgr::GetParamsString(L(), 1, 2), (std::vector<std::string>{"a", "3"}));
    EXPECT_EQ(ArgError([&] { LuaScriptMgr::GetParamsString(L(), 1, 3); }), "string expected, got nil");
    EXPECT_TRUE(LuaScriptMgr::CheckArgsCount(L(), 3));
    EXPECT_FALSE(LuaScriptMgr::CheckArgsCount(L(), 2));
    EXPECT_THAT(ClientLog(), HasSubstr("no overload for method '?' takes '2' arguments"));
    lua_settop(L(), 0);
}

TEST_F(LuaStackHelpersTest, TypeChecksKnowValueTypesAndClasses) {
    engine::lua::ClassBuilder<std::string>(L(), "Text");
    mgr->DoString("V3 = setmetatable({}, {__index = {class = 'Vector3'}}); C = {class = 'Color'}");
    lua_getglobal(L(), "V3");
    lua_getglobal(L(), "C");
    lua_pushnumber(L(), 1);
    LuaScriptMgr::Push(L(), std::make_shared<std::string>("t"));
    EXPECT_TRUE(LuaScriptMgr::CheckTypes(L(), 1, {"Vector3", "Color", "number", "Text"}));
    EXPECT_FALSE(LuaScriptMgr::CheckTypes(L(), 1, {"Vector2"}));
    EXPECT_FALSE(LuaScriptMgr::CheckType(L(), "Vector3", 3));
    EXPECT_TRUE(LuaScriptMgr::CheckParamsType(L(), "table", 1, 2));
    EXPECT_FALSE(LuaScriptMgr::CheckParamsType(L(), "table", 1, 3));

    lua_getglobal(L(), "Text");
    EXPECT_EQ(LuaScriptMgr::GetTypeObject(L(), -1), &engine::lua::ClassOf<std::string>());
    EXPECT_EQ(ArgError([&] { LuaScriptMgr::GetTypeObject(L(), 1); }), "Type expected, got table");
    lua_settop(L(), 0);
}

TEST_F(LuaStackHelpersTest, TablesAndRegistration) {
    LuaScriptMgr::CreateTable(L(), "net.proto");
    EXPECT_TRUE(lua_istable(L(), -1));
    lua_pop(L(), 1);
    static const luaL_Reg regs[] = {{"one", [](lua_State* S) {
                                         lua_pushnumber(S, 1);
                                         return 1;
                                     }},
                                    {nullptr, nullptr}};
    LuaScriptMgr::RegisterLib(L(), "net.proto", regs);
    mgr->DoString("one = net.proto.one()");
    EXPECT_EQ(Global("one"), 1);
    EXPECT_TRUE(LuaScriptMgr::PushLuaTable(L(), "net.proto"));
    EXPECT_EQ(LuaScriptMgr::count_table(L(), -1), 1);
    lua_pop(L(), 1);
    EXPECT_FALSE(LuaScriptMgr::PushLuaTable(L(), "net.none.x"));
    EXPECT_TRUE(lua_isnil(L(), -1));
    lua_pop(L(), 1);
    EXPECT_THAT(ClientLog(), HasSubstr("Push lua table net.none.x failed"));
    EXPECT_GT(LuaScriptMgr::registerindex_count(L()), 0);
    EXPECT_EQ(LuaScriptMgr::GetMgrFromLuaState(L()), mgr.get());
    EXPECT_EQ(LuaScriptMgr::GetTranslator(L()), mgr->lua->translator());

    lua_pushstring(L(), "went wrong");
    LuaScriptMgr::ThrowLuaException(L());
    lua_settop(L(), 0);
    LuaScriptMgr::ThrowLuaException(L());
    std::string log = ClientLog();
    EXPECT_THAT(log, HasSubstr("Lua (Error): went wrong"));
    EXPECT_THAT(log, HasSubstr("Lua (Error): Unknown Lua Error"));
}

TEST(LuaRecordsTest, BuffersCompareByArrayAndTheBinderStubRefuses) {
    LuaByteBuffer a("ab", 2);
    LuaByteBuffer b("ab", 2);
    LuaByteBuffer same(a.buffer);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == same);
    EXPECT_EQ(std::hash<LuaByteBuffer>()(a), std::hash<LuaByteBuffer>()(same));
    EXPECT_TRUE(LuaByteBuffer() == nullptr);
    EXPECT_FALSE(a == nullptr);
    MsgPacket p;
    EXPECT_EQ(p.id, 0);
    EXPECT_FALSE(p.data.buffer);
    try {
        LuaBinderX::Bind(nullptr);
        FAIL();
    } catch (const engine::lua::LuaException& e) {
        EXPECT_STREQ(e.what(), "Please generate LuaBinderX files first!");
    }
}

}  // namespace
