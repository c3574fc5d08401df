// The Lua host on a real Lua state, logging into a real client.log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/core/lua_host_test_support.h"

using ::testing::HasSubstr;
using ::testing::Not;
using engine::lua::LuaException;
using LuaValue = LuaScriptMgr::LuaValue;

namespace {

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const LuaException& e) {
        return e.what();
    }
    return "no error";
}

TEST_F(LuaHostTest, StartBindsTheRegisteredClasses) {
    mgr->DoString("bit_ok = Bit.band('3', '1')");
    EXPECT_EQ(GlobalText("bit_ok"), "1");
    EXPECT_TRUE(mgr->IsFuncExists("traceback"));
    EXPECT_TRUE(LuaScriptMgr::traceback.IsAlive());
}

TEST_F(LuaHostTest, PrintWritesOneLuaLineJoinedByTabs) {
    mgr->DoString("print(1, nil, 'a')");
    EXPECT_THAT(ClientLog(), HasSubstr("] Lua (Info): 1\tnil\ta\n"));
}

TEST_F(LuaHostTest, PrintFollowsTheConfigSwitch) {
    struct Case {
        const char* config;
        bool printed;
    } cases[] = {
        {"ConfigTable = nil", true},          {"ConfigTable = {}", false},
        {"ConfigTable = {open_lua_print = 1}", true}, {"ConfigTable = {open_lua_print = '1'}", true},
        {"ConfigTable = {open_lua_print = 0}", false}, {"ConfigTable = {open_lua_print = true}", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string marker = "marker" + std::to_string(n++);
        mgr->DoString(std::string(c.config) + "; print('" + marker + "')");
        EXPECT_EQ(ClientLog().find(marker) != std::string::npos, c.printed) << c.config;
    }
}

TEST_F(LuaHostTest, ErrorLogsTheMessageWithTracebackAndTheScriptGoesOn) {
    scripts["game.lua"] = "function f()\n  error('x')\n  after = 1\nend\nf()";
    mgr->DoFile("game.lua");
    EXPECT_EQ(Global("after"), 1);
    std::string log = ClientLog();
    // The trace stays on the error's line.
    EXPECT_THAT(log, HasSubstr("] Lua (Error): x\\nstack traceback:\\n"));
    EXPECT_THAT(log, HasSubstr("game.lua:2: in function 'f'"));
    // One traceback only.
    EXPECT_EQ(log.find("stack traceback:"), log.rfind("stack traceback:"));
}

TEST_F(LuaHostTest, TostringThatIsNoStringStopsThePrint) {
    mgr->DoString("local t = setmetatable({}, {__tostring = function() return {} end}); print('before', t)");
    std::string log = ClientLog();
    EXPECT_THAT(log, HasSubstr("Lua (Error): must return a string to print"));
    EXPECT_THAT(log, Not(HasSubstr("before")));
}

TEST_F(LuaHostTest, UpdateStepsTheSelectedFunctionUntilItIsCleared) {
    mgr->DoString(R"(
        steps, total = 0, 0
        function update(dt) steps = steps + 1; total = total + dt end
        function OnLateUpdate(dt) late = dt end
        function broken() local frame; return frame.failed end
    )");
    mgr->Update(0.25);  // nothing selected yet
    EXPECT_EQ(Global("steps"), 0);
    mgr->SetLuaUpdateFun("update");
    mgr->SetLuaLateUpdateFun("OnLateUpdate");
    mgr->Update(0.25);
    mgr->Update(0.5);
    mgr->LateUpdate(0.125);
    EXPECT_EQ(Global("steps"), 2);
    EXPECT_EQ(Global("total"), 0.75);
    EXPECT_EQ(Global("late"), 0.125);

    EXPECT_EQ(ErrorOf([&] { mgr->SetLuaUpdateFun("missing"); }), "Lua function missing not exists");
    mgr->Update(1);  // the previous selection stays
    EXPECT_EQ(Global("steps"), 3);

    mgr->SetLuaUpdateFun("");
    mgr->Update(1);
    EXPECT_EQ(Global("steps"), 3);

    // A runtime error (error() itself only logs) is raised out of the step, every frame.
    mgr->SetLuaUpdateFun("broken");
    EXPECT_THAT(ErrorOf([&] { mgr->Update(1); }), HasSubstr("attempt to index local 'frame'"));
    EXPECT_THAT(ErrorOf([&] { mgr->Update(1); }), HasSubstr("attempt to index local 'frame'"));
    EXPECT_THAT(ClientLog(), HasSubstr("Lua (Error): [string \"LuaState\"]:5: attempt to index local 'frame'"));
    EXPECT_EQ(lua_gettop(mgr->lua->L()), 0);
}

TEST_F(LuaHostTest, UpdateRunsTheCollectStepOnlyWhileAFunctionIsSelected) {
    auto obj = std::make_shared<std::string>("held");
    engine::lua::ClassBuilder<std::string>(mgr->lua->L(), "Str");
    mgr->DoString("function update() end");
    LuaScriptMgr::Push(mgr->lua->L(), obj);
    lua_pop(mgr->lua->L(), 1);
    mgr->LuaGC();
    EXPECT_EQ(obj.use_count(), 2);  // the translator's slot until the collect step
    mgr->Update(0);
    EXPECT_EQ(obj.use_count(), 2);
    mgr->SetLuaUpdateFun("update");
    mgr->Update(0);
    EXPECT_EQ(obj.use_count(), 1);
}

TEST_F(LuaHostTest, MissingFunctionsWarnOrRaiseAsTheirCallersExpect) {
    mgr->DoString("function add(a, b) return a + b, 'sum' end; T = {inner = {f = function() return 7 end}}");
    EXPECT_EQ(mgr->CallLuaFunction("nope"), std::nullopt);
    EXPECT_THAT(ClientLog(), HasSubstr("] Engine (Warning): Lua function nope not exists\n"));

    auto r = mgr->CallLuaFunction("add", {LuaValue(2), LuaValue(3)});
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ((*r)[0].AsNumber(), 5);
    EXPECT_EQ((*r)[1].ToString(), "sum");
    EXPECT_EQ((*mgr->CallLuaFunction("T.inner.f"))[0].AsNumber(), 7);
    EXPECT_THAT(ErrorOf([&] { mgr->CallLuaFunction("add", {LuaValue("x"), LuaValue()}); }),
                HasSubstr("attempt to perform arithmetic"));

    EXPECT_EQ(ErrorOf([&] { mgr->GetLuaFunction("nope"); }), "Lua function nope not exists");
    EXPECT_TRUE(mgr->GetLuaFunction("add").IsAlive());
}

TEST_F(LuaHostTest, CallsIntoAKeptBufferReplaceItsResultsWithoutGrowingIt) {
    mgr->DoString("function pair(x) return x + 1, 'n' end; function none() end");
    std::vector<LuaValue> results;
    const LuaValue one(1);
    ASSERT_TRUE(mgr->CallLuaFunction("pair", {&one, 1}, results));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].AsNumber(), 2);
    EXPECT_EQ(results[1].ToString(), "n");
    const LuaValue* storage = results.data();
    const LuaValue two(2);
    ASSERT_TRUE(mgr->CallLuaFunction("pair", {&two, 1}, results));
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].AsNumber(), 3);
    EXPECT_EQ(results.data(), storage);  // the same room, not a new vector
    ASSERT_TRUE(mgr->CallLuaFunction("none", {}, results));
    EXPECT_TRUE(results.empty());
    results.emplace_back(5);
    EXPECT_FALSE(mgr->CallLuaFunction("nope", {}, results));
    EXPECT_TRUE(results.empty());
    EXPECT_THAT(ClientLog(), HasSubstr("] Engine (Warning): Lua function nope not exists\n"));
}

TEST_F(LuaHostTest, IsFuncExistsWalksRawTables) {
    mgr->DoString("a = {b = {c = function() end, n = 1}, s = 'x'}; g = function() end; _G['.g'] = print");
    struct Case {
        const char* name;
        bool exists;
    } cases[] = {
        {"g", true},       {"a.b.c", true},  {"a.b.n", false}, {"a.x.c", false},
        {"a.s.c", false},  {"z.b.c", false}, {"a", false},     {".g", true},
    };
    for (const Case& c : cases) EXPECT_EQ(mgr->IsFuncExists(c.name), c.exists) << c.name;
    EXPECT_EQ(lua_gettop(mgr->lua->L()), 0);
}

TEST_F(LuaHostTest, GlobalsTablesAndDeleteTable) {
    EXPECT_FALSE(mgr->PushGlobalIndexToLua("", true));
    EXPECT_TRUE(mgr->PushGlobalIndexToLua("OPEN_LUA_GC", true));
    mgr->DoString("assert(OPEN_LUA_GC == true); _LuaScriptMgr_seen = _LuaScriptMgr");
    EXPECT_EQ(GlobalText("_LuaScriptMgr_seen"), "0");

    mgr->DoString("PlatformTable = {common = {plat_name = 'demo', n = 3}}; function DeleteTable(n) _G[n] = nil end");
    auto t = mgr->GetLuaTable("PlatformTable.common");
    ASSERT_TRUE(t.IsAlive());
    EXPECT_EQ(t.Get("plat_name").ToString(), "demo");
    EXPECT_FALSE(mgr->GetLuaTable("PlatformTable.none").IsAlive());
    EXPECT_THAT(ClientLog(), HasSubstr("Lua table PlatformTable.none not exists"));
    mgr->ClearTable("");
    mgr->ClearTable("PlatformTable");
    EXPECT_FALSE(mgr->IsFuncExists("PlatformTable.common.x"));
    EXPECT_EQ(GlobalText("PlatformTable"), "<none>");
}

TEST_F(LuaHostTest, LoaderResolvesNamesAndRecordsDeliveredScripts) {
    LuaScriptMgr::mLuaPath = [](const std::string& name) { return name == "hidden.lua" ? "" : "/" + name; };
    scripts["/ui/login.lua"] = "login_runs = (login_runs or 0) + 1";
    mgr->DoFile("ui.login");
    EXPECT_EQ(asked, std::vector<std::string>{"/ui/login.lua"});
    EXPECT_EQ(mgr->fileList, std::set<std::string>{"ui/login.lua"});
    mgr->DoFile("ui.login");
    mgr->DoFile("ui/login.lua");
    EXPECT_EQ(Global("login_runs"), 1);

    mgr->DoFile("hidden");
    EXPECT_THAT(ClientLog(), HasSubstr("Lua (Error): lua error\\n   loader hidden.lua lua file  faild: "));
    EXPECT_EQ(mgr->fileList.count("hidden.lua"), 0u);
}

TEST_F(LuaHostTest, RequireAndReloadFollowTheDeliveredList) {
    scripts["reload.lua"] = "reload_runs = (reload_runs or 0) + 1";
    scripts["mod.lua"] = "mod_loads = (mod_loads or 0) + 1; return {}";
    mgr->Require("mod");
    EXPECT_EQ(Global("mod_loads"), 1);
    EXPECT_THAT(ClientLog(), HasSubstr("Require mod "));

    // Never delivered: it runs, the lists are cleared, and it runs again.
    mgr->ReloadFile("reload");
    EXPECT_EQ(Global("reload_runs"), 2);
    // Delivered once (by require): the first run is skipped.
    mgr->Require("reload");
    mgr->ReloadFile("reload");
    EXPECT_EQ(Global("reload_runs"), 4);
    EXPECT_THAT(ClientLog(), HasSubstr("Reload lua files over"));

    // Modules of the game are forgotten; the standard libraries stay loaded.
    mgr->ClearLuaStack();
    mgr->DoString("assert(package.loaded['mod'] == nil); assert(require('string') == string); require('mod')");
    EXPECT_EQ(Global("mod_loads"), 2);

    // Forgets the delivered list and requires "reload" anew.
    mgr->ReloadAllFile();
    EXPECT_EQ(Global("reload_runs"), 5);
    EXPECT_EQ(mgr->fileList, std::set<std::string>{"reload.lua"});
}

TEST_F(LuaHostTest, ChunksRunUnderTheirNames) {
    EXPECT_THAT(ErrorOf([&] { mgr->DoString("error_here("); }), HasSubstr("[string \"LuaState\"]:1:"));
    mgr->DoFile(std::string_view("cfg_runs = (cfg_runs or 0) + 1"), "platform/platform.lua");
    mgr->DoFile(std::nullopt, "other.lua");
    EXPECT_EQ(Global("cfg_runs"), 1);
    EXPECT_THAT(ErrorOf([&] { mgr->DoFile(std::string_view("local x = nil + 1"), "cfg.lua"); }),
                HasSubstr("cfg.lua:1:"));
    mgr->AddSearchPath("/data/lua");
    mgr->DoString("search_path = package.path");
    EXPECT_THAT(GlobalText("search_path"), HasSubstr(";/data/lua/?.lua"));
}

int OpenFakeSocketCore(lua_State* L) {
    lua_newtable(L);
    lua_pushliteral(L, "fake");
    lua_setfield(L, -2, "_VERSION");
    return 1;
}

TEST_F(LuaHostTest, IdeDebuggerSocketStaysClosedUnlessAllowed) {
    LuaScriptMgr::mSocketCoreOpen = &OpenFakeSocketCore;
    mgr->OpenLuaIdeDebuger();
    mgr->DoString("socket_ok = tostring(pcall(require, 'socket.core'))");
    EXPECT_EQ(GlobalText("socket_ok"), "false");

    LuaScriptMgr::mAllowLuaIdeDebuger = true;
    mgr->OpenLuaIdeDebuger();
    mgr->DoString("socket_version = require('socket.core')._VERSION");
    EXPECT_EQ(GlobalText("socket_version"), "fake");
    LuaScriptMgr::mAllowLuaIdeDebuger = false;
    LuaScriptMgr::mSocketCoreOpen = nullptr;
}

TEST_F(LuaHostTest, ConsoleOperationsCallTheirScriptFunctions) {
    mgr->DoString("function GMMsg(t) gm = t end; function PrintLua(m) printed = m end; "
                  "function mem_report() reported = true end");
    mgr->SendGMmsg({"gm", "add", "10"});
    EXPECT_EQ(GlobalText("gm"), " add 10");
    mgr->PrintLua({"PrintLua", "bag"});
    EXPECT_EQ(GlobalText("printed"), "bag");
    mgr->PrintLua({"PrintLua"});
    EXPECT_THAT(ClientLog(), HasSubstr("PrintLua [ModuleName]"));
    mgr->LuaMem();
    mgr->DoString("reported_text = tostring(reported)");
    EXPECT_EQ(GlobalText("reported_text"), "true");
    EXPECT_GT(mgr->LuaGCCount(), 0);
}

TEST_F(LuaHostTest, DestroyLeavesNoReferenceOrUserdataBehind) {
    engine::lua::ClassBuilder<std::string>(mgr->lua->L(), "Str").Method("len", [](std::string& s) { return s.size(); });
    mgr->DoString("function update() end; function OnLateUpdate() end; keep = {}");
    mgr->SetLuaUpdateFun("update");
    mgr->SetLuaLateUpdateFun("OnLateUpdate");
    LuaScriptMgr::Push(mgr->lua->L(), std::make_shared<std::string>("abc"));
    lua_setglobal(mgr->lua->L(), "s");
    auto held = mgr->GetLuaFunction("update");
    EXPECT_GT(engine::lua::LuaState::LiveReferencesTotal(), 0u);
    EXPECT_GT(engine::lua::LiveUserdataTotal(), 0u);

    mgr->Destroy();
    EXPECT_EQ(LuaScriptMgr::Current(), nullptr);
    EXPECT_EQ(LuaScriptMgr::_translator, nullptr);
    EXPECT_EQ(engine::lua::LuaState::LiveReferencesTotal(), 0u);
    EXPECT_EQ(engine::lua::LiveUserdataTotal(), 0u);
    EXPECT_FALSE(held.IsAlive());
    EXPECT_FALSE(mgr->updateFunc.IsAlive());
    EXPECT_THAT(ClientLog(), HasSubstr("Lua module destroy"));
    // A late frame is harmless.
    mgr->Update(0.1);
    mgr->LateUpdate(0.1);
}

}  // namespace
