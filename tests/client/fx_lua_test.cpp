// The effect manager from Lua with the client's own registrations: both main-role preload forms,
// the preload, the name properties, the static switch and both enums, wrong types as script
// errors; the package's built-in bundle as the store of the resources load mode; the pool
// manager's tick and clearing reaching the effect pools.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/builtin_resources.h"
#include "core/client_info.h"
#include "engine/assets/asset.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/game_object_template.h"
#include "engine/time.h"
#include "engine/application.h"
#include "fx/fx_manager.h"
#include "model/pool_manager.h"
#include "tests/client/ui_lua_host_test.h"
#include "tests/support/temp_dir.h"

namespace {

class FxLua : public UILuaHostTest {
protected:
    void SetUp() override {
        UILuaHostTest::SetUp();
        savedPackage = engine::Application::streamingAssetsPath();
        engine::Application::SetStreamingAssetsPath(package.str());
        ClientInfo::effectLoadMode = 1;
    }
    void TearDown() override {
        FxManager::DestroyInstance();
        engine::Resources::ClearBuiltins();
        ClientInfo::effectLoadMode = 0;
        FxManager::mIsOnlyChangeSceneRelease = false;
        engine::Application::SetStreamingAssetsPath(savedPackage);
        UILuaHostTest::TearDown();
    }
    // The package's built-in bundle with one effect per name, stored under "Effect/<name>".
    void BuiltinBundle(const std::vector<std::string>& names) {
        engine::BundleWriter w(client::kBuiltinBundle);
        for (const std::string& n : names) {
            std::vector<engine::TemplateNode> nodes(2);
            nodes[0].name = n;
            nodes[1].parent = 0;
            nodes[1].name = "gj";
            ASSERT_TRUE(w.AddTemplate("Effect/" + n, nodes)) << w.error();
        }
        const auto bytes = *w.ToBytes();
        testing_support::WriteFile(package / client::kBuiltinBundle, std::string(bytes.begin(), bytes.end()));
    }

    testing_support::TempDir package;
    std::string savedPackage;
};

TEST_F(FxLua, ScriptsPreloadEffectsFromTheBuiltinBundleAndReadTheManagersNames) {
    BuiltinBundle({"fx_t", "fx_ring", "fx_six"});
    ASSERT_EQ(client::LoadBuiltinBundle(), 3);
    ASSERT_NE(engine::Resources::Load<engine::GameObjectTemplate>("Effect/fx_t"), nullptr);

    EXPECT_EQ(Run("local fx = FxManager.GetInstance()\n"
                  "got = {}\n"
                  "local a = fx:PreLoadFxTemplate('fx_t', function() got[#got + 1] = 't' end, FxWeight.DestroyOnLoad, false, 5)\n"
                  "local again = fx:PreLoadFxTemplate('fx_t', function() got[#got + 1] = 'again' end, 1, false, 5)\n"
                  "local five = fx:PreInstanceMainRoleFx('fx_ring', function() got[#got + 1] = 'ring' end, 0, "
                  "FxHideStrategy.HideHighLevel, 5)\n"
                  "local six = fx:PreInstanceMainRoleFx('fx_six', function() got[#got + 1] = 'six' end, 0, false, true, 5)\n"
                  "local bad = fx:PreLoadFxTemplate('../fx_t', nil, 1, false, 5)\n"
                  "out = table.concat({tostring(a), tostring(again), tostring(five), tostring(six), tostring(bad), "
                  "table.concat(got, ',')}, ' ')"),
              "true false true true false t,ring,six");
    EXPECT_NE(FxManager::Instance()->GetMainRoleObject("fx_ring"), nullptr);
    EXPECT_NE(FxManager::Instance()->GetMainRoleObject("fx_six"), nullptr);

    EXPECT_EQ(Run("local fx = FxManager.GetInstance()\n"
                  "out = table.concat({fx.FakeObjectName, fx.HighLevelEffectPostFixName, fx.MidLevelEffectPostFixName, "
                  "fx.UISpecialEffectPostFixName, fx.HighLevelEffectPoolName, fx.MidLevelEffectPoolName, "
                  "FxWeight.UI, FxHideStrategy.NotPlay, tostring(FxManager.mIsOnlyChangeSceneRelease)}, ' ')\n"
                  "FxManager.mIsOnlyChangeSceneRelease = true\n"
                  "fx:ClearMainRoleObjectsPool()"),
              "_tempFxObj gj _zj _spcl _gjpool _zjpool 2 3 false");
    EXPECT_TRUE(FxManager::mIsOnlyChangeSceneRelease);
    EXPECT_EQ(FxManager::Instance()->GetMainRoleObject("fx_ring"), nullptr);

    for (const char* bad : {"fx:PreLoadFxTemplate({}, nil, 1, false, 5)", "fx:PreLoadFxTemplate('fx_t', 'cb', 1, false, 5)",
                            "fx:PreLoadFxTemplate('fx_t', nil, 'ui', false, 5)",
                            "fx:PreInstanceMainRoleFx('fx_t', nil, 0, 'x', 5)",
                            "fx:PreInstanceMainRoleFx('fx_t', nil, 0, 1, true, 5)",
                            "fx:PreInstanceMainRoleFx('fx_t', nil, 0, false, false, 'high')"}) {
        EXPECT_EQ(Run(std::string("local fx = FxManager.GetInstance() out = tostring(pcall(function() ") + bad + " end))"),
                  "false")
            << bad;
    }
}

TEST_F(FxLua, APackageWithoutTheBuiltinBundleHasNoBuiltins) {
    EXPECT_EQ(client::LoadBuiltinBundle(), 0);
    testing_support::WriteFile(package / client::kBuiltinBundle, "not a bundle");
    EXPECT_EQ(client::LoadBuiltinBundle(), 0);
    EXPECT_EQ(Run("out = tostring(FxManager.GetInstance():PreLoadFxTemplate('fx_t', nil, 1, false, 5))"), "true");
    EXPECT_EQ(FxManager::Instance()->GetTemplateInfo("fx_t"), nullptr);
}

TEST_F(FxLua, ThePoolManagersTickAndClearingReachTheEffectPools) {
    BuiltinBundle({"fx_t", "fx_keep"});
    ASSERT_EQ(client::LoadBuiltinBundle(), 2);
    Run("FxManager.GetInstance():PreLoadFxTemplate('fx_t', nil, 1, false, 5) "
        "FxManager.GetInstance():PreLoadFxTemplate('fx_keep', nil, 0, false, 5)");
    ASSERT_NE(FxManager::Instance()->GetTemplateInfo("fx_t"), nullptr);
    // Never cloned: the pool manager's tick releases it at its first pass.
    player->Tick(1.5);
    PoolManager::Instance()->OnUpdate();
    EXPECT_EQ(FxManager::Instance()->GetTemplateInfo("fx_t"), nullptr);
    EXPECT_NE(FxManager::Instance()->GetTemplateInfo("fx_keep"), nullptr);
    Run("PoolManager.GetInstance():ClearAllCache(true)");
    EXPECT_EQ(FxManager::Instance()->GetTemplateInfo("fx_keep"), nullptr);
}

}  // namespace
