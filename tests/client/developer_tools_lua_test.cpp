// The developer aids with the client's own registrations: the dump of what Lua holds, the object
// inspector and its records from scripts (and nothing of it with the debug module closed), and
// the test-scene tools available to templates.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/client_install.h"
#include "client/client_lua.h"
#include "client/input_event_manager.h"
#include "core/asset_bundle_config.h"
#include "core/client_info.h"
#include "core/lua_object_stats.h"
#include "engine/assets/component_registry.h"
#include "engine/player.h"
#include "tests/core/lua_host_test_support.h"

namespace {

class DeveloperToolsLua : public LuaHostTest {
protected:
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        client::Install();
        LuaHostTest::SetUp();
        player = std::make_unique<engine::Player>();
        player->Tick(0.016);
        ClientInfo::open_debug_module = true;
    }
    void TearDown() override {
        ClientInfo::open_debug_module = true;
        AssetBundleConfig::EncryptSeed = AssetBundleConfig::EncryptSeedTXT = 0;
        player->Shutdown();
        player.reset();
        LuaHostTest::TearDown();
    }
    std::string Eval(const std::string& expr) {
        mgr->DoString("__r = tostring(" + expr + ")");
        return GlobalText("__r");
    }
    std::string Log() {
        QLog::QuitGame();
        std::string text = ClientLog();
        QLog::OpenLog(0);
        return text;
    }
    std::unique_ptr<engine::Player> player;
};

TEST_F(DeveloperToolsLua, TheDumpCountsWhatLuaHoldsByClassAfterTheScriptsOwnDump) {
    mgr->DoString(R"(
        dumped = 0
        function PrintLuaGloabTable() dumped = dumped + 1 end
        a = SceneObject.Create('a'); b = SceneObject.Create('b'); gone = SceneObject.Create('gone')
        cam = a:AddComponent('Camera')
    )");
    engine::DestroyImmediate(engine::SceneObject::Find("gone"));
    const engine::lua::ObjectTranslator* t = LuaScriptMgr::_translator;
    ASSERT_EQ(LuaObjectStats::GetNullObjCnt(t), 1);

    InputEventManager::PrintObjectLog();
    EXPECT_EQ(Global("dumped"), 1);
    const std::string log = Log();
    const auto at = [&](const std::string& line) { return log.find(line); };
    const std::size_t begin = at("PrintountObjectsTypeCount_begin");
    ASSERT_NE(at("Null object cnt  1"), std::string::npos) << log;
    ASSERT_NE(begin, std::string::npos);
    EXPECT_LT(at("Null object cnt  1"), begin);
    EXPECT_GT(at("obj count :  " + std::to_string(LuaObjectStats::GetObjCnt(t))), begin);
    EXPECT_GT(at("objectsTypeCount SceneObject : 3"), begin) << log;
    EXPECT_GT(at("objectsTypeCount Camera : 1"), begin);
    EXPECT_GT(at("PrintountObjectsTypeCount_end"), at("objectsTypeCount Camera : 1"));

    // A failing script dump is logged and the counts still follow.
    mgr->DoString("function PrintLuaGloabTable() error('dump failed') end");
    InputEventManager::PrintObjectLog();
    const std::string again = Log();
    EXPECT_NE(again.find("dump failed"), std::string::npos);
    EXPECT_NE(again.rfind("PrintountObjectsTypeCount_end"), at("PrintountObjectsTypeCount_end"));
}

TEST_F(DeveloperToolsLua, ScriptsInspectTheListedMembersOfObjectsClassesAndTables) {
    mgr->DoString(R"(
        hero = SceneObject.Create('hero')
        cam = hero:AddComponent('Camera')
        e = LuaDebugTool.SearchDataInfo(hero)
        name = e.name.luaValueInfo
        pos = e.position.luaValueInfo
        list = LuaDebugTool.getUserDataInfo(hero)
        ce = LuaDebugTool.SearchDataInfo(cam)
    )");
    EXPECT_EQ(Eval("name.valueStr .. ' ' .. name.valueType .. ' ' .. tostring(name.isValue)"), "hero String false");
    EXPECT_EQ(Eval("e.name.key .. ' ' .. e.name.value"), "name hero");
    EXPECT_EQ(Eval("pos.valueType .. ' ' .. pos.valueStr .. ' ' .. tostring(pos.isValue)"),
              "Vector3 (0.00, 0.00, 0.00) true");
    EXPECT_EQ(Eval("e.parent.luaValueInfo.valueStr"), "Null");
    EXPECT_EQ(Eval("list[1].name .. ',' .. list[2].name .. ',' .. #list"), "name,tag,7");
    EXPECT_EQ(Eval("ce.clearFlags.luaValueInfo.valueType .. ' ' .. tostring(ce.clearFlags.luaValueInfo.isValue)"),
              "CameraClearFlags false");
    EXPECT_EQ(Eval("LuaDebugTool.getCSharpValue(cam, 'gameObject') == hero"), "true");
    EXPECT_EQ(Eval("LuaDebugTool.getCSharpValue(hero, 'name')"), "hero");
    EXPECT_EQ(Eval("LuaDebugTool.getCSharpValue(hero, 'parent')"), "nil");
    EXPECT_EQ(Eval("LuaDebugTool.getCSharpValue(hero, 'EncryptSeed')"), "nil");

    // Tables: a list by position, anything else by key.
    mgr->DoString(R"(
        l = LuaDebugTool.SearchDataInfo({10, 'x'})
        d = LuaDebugTool.SearchDataInfo({a = 1, [2] = true})
    )");
    EXPECT_EQ(Eval("l['[1]'].luaValueInfo.valueStr .. l['[2]'].value"), "10x");
    EXPECT_EQ(Eval("d['[a]'].luaValueInfo.valueType .. ' ' .. d['[2]'].luaValueInfo.valueStr"), "Double True");
    EXPECT_EQ(Eval("LuaDebugTool.getListValues({5})['[1]'].value"), "5");
    EXPECT_EQ(Eval("LuaDebugTool.getDictionaryValues({k = 'v'})['[k]'].value"), "v");

    struct TypeCase {
        const char* type;
        int insType;
        bool openable;
    };
    for (const TypeCase& c : {TypeCase{"Dictionary`2", 0, true}, TypeCase{"SortedDictionary`2", 0, true},
                              TypeCase{"SortedList`2", 0, true}, TypeCase{"List`1", 1, true},
                              TypeCase{"Camera", 2, true}, TypeCase{"Int32", 2, false}, TypeCase{"String", 2, false},
                              TypeCase{"Single", 2, false}, TypeCase{"CameraClearFlags", 2, false},
                              TypeCase{"Listing", 2, true}}) {
        EXPECT_EQ(Eval(std::string("LuaDebugTool.getInsType('") + c.type + "')"), std::to_string(c.insType)) << c.type;
        EXPECT_EQ(Eval(std::string("LuaDebugTool.checkIsValue('") + c.type + "')"), c.openable ? "true" : "false")
            << c.type;
    }
}

TEST_F(DeveloperToolsLua, NoSecretIsShownAndNothingAtAllWithTheDebugModuleClosed) {
    AssetBundleConfig::EncryptSeed = 424242;
    AssetBundleConfig::EncryptSeedTXT = 434343;
    AssetBundleConfig::Offset = 17;
    mgr->DoString(R"(
        seen = {}
        for k, v in pairs(LuaDebugTool.SearchDataInfo('AssetBundleConfig')) do
            seen[#seen + 1] = k .. '=' .. v.luaValueInfo.valueStr
        end
        table.sort(seen)
        seen = table.concat(seen, ' ')
    )");
    EXPECT_EQ(GlobalText("seen"), "Offset=17 nameMapCount=0");

    ClientInfo::open_debug_module = false;
    mgr->DoString("hero = SceneObject.Create('hero')");
    EXPECT_EQ(Eval("next(LuaDebugTool.SearchDataInfo(hero))"), "nil");
    EXPECT_EQ(Eval("next(LuaDebugTool.SearchDataInfo('ClientInfo'))"), "nil");
    EXPECT_EQ(Eval("#LuaDebugTool.getUserDataInfo(hero)"), "0");
    EXPECT_EQ(Eval("LuaDebugTool.getCSharpValue(hero, 'name')"), "nil");
    EXPECT_EQ(Eval("next(LuaDebugTool.getListValues({1}))"), "nil");
}

TEST_F(DeveloperToolsLua, ScriptsMakeAndFillTheRecordsAndWrongArgumentsAreErrors) {
    mgr->DoString(R"(
        info = LuaValueInfo.New()
        info.name = 'hp'; info.valueType = 'Int32'; info.valueStr = '12'; info.isValue = false
        s = SearchValueInfo.New()
        s.key = 'hp'; s.value = 12; s.luaValueInfo = info
    )");
    EXPECT_EQ(Eval("info.name .. info.valueType .. info.valueStr .. tostring(info.isValue)"), "hpInt3212false");
    EXPECT_EQ(Eval("s.key .. s.value .. s.luaValueInfo.valueStr"), "hp1212");
    for (const char* chunk : {"LuaDebugTool.getCSharpValue(SceneObject.Create('x'), {})", "LuaDebugTool.getInsType({})",
                              "LuaDebugTool.checkIsValue(nil)", "LuaValueInfo.New().isValue = 'yes'",
                              "LuaValueInfo.New().name = {}"})
        EXPECT_EQ(Eval(std::string("select(1, pcall(function() ") + chunk + " end))"), "false") << chunk;
}

TEST_F(DeveloperToolsLua, TemplatesFindTheTestSceneTools) {
    for (const char* name : {"CameraFollow", "Move", "DebugOverdrawMode", "SyncSceneView", "DrawGizmosRaycastEditor"})
        EXPECT_TRUE(engine::ComponentRegistry::IsRegistered(name)) << name;
}

}  // namespace
