// The statistics component as scripts drive it through the client's own registrations: the
// switches, the timers, raising and reporting errors, uploads, wrong arguments, and the graph
// following a completed scene change onto the new main camera.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/client_install.h"
#include "client/client_lua.h"
#include "core/client_info.h"
#include "core/effect_switches.h"
#include "core/main_loop_switches.h"
#include "diagnostics/stat_helper.h"
#include "diagnostics/static_panel.h"
#include "engine/assets/component_registry.h"
#include "engine/camera.h"
#include "engine/player.h"
#include "tests/core/lua_host_test_support.h"
#include "world/scene_report.h"
#include "world/terrain_helper.h"

namespace {

// Runs scripts against the client's full bindings and compares what they see with the C++ statics
// behind them. Lua results come back as text through Eval, so expected values are strings.
class StatHelperLua : public LuaHostTest {
protected:
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        client::Install();
        LuaHostTest::SetUp();
        player = std::make_unique<engine::Player>();
        player->Tick(0.016);
    }
    void TearDown() override {
        // These switches are statics shared by the whole process. They are put back here rather
        // than in the tests, so a failed assertion cannot carry them into the next test.
        StatHelper::mErrorPrint = false;
        StatHelper::m_upload_lua_error = false;
        StatHelper::m_enable_gui = false;
        StatHelper::enableFpsPanel = false;
        MainLoopSwitches::mLuaMgrUpdate = MainLoopSwitches::mXClientUpdate = true;
        EffectSwitches::m_hide_all_effect = false;
        player->Shutdown();
        player.reset();
        LuaHostTest::TearDown();
    }
    std::string Eval(const std::string& expr) {
        // The text is pasted into an assignment, so it must be an expression, not a statement.
        // tostring turns false into "false" and 0.25 into "0.25".
        mgr->DoString("__r = tostring(" + expr + ")");
        return GlobalText("__r");
    }
    bool Fails(const std::string& chunk) {
        // pcall returns its success flag first and tostring looks only at that, so "false" means
        // the chunk raised an error. A syntax error is not caught this way, because the chunk is
        // compiled together with the pcall around it.
        return Eval("select(1, pcall(function() " + chunk + " end))") == "false";
    }
    std::unique_ptr<engine::Player> player;
};

TEST_F(StatHelperLua, ScriptsTurnTheSwitchesTimeRaiseAndUpload) {
    mgr->DoString(R"(
        s = StatHelper.Instance()
        s:setXClientUpdate(false)
        s.mLuaMgrUpdate = false
        s.m_enable_gui = true
        s:SetHideAllEffect(true)
        StatHelper.mErrorPrint = true
        StatHelper.m_upload_lua_error = true
        StatHelper.BeginTimer("script")
    )");
    // The script wrote these through the StatHelper instance, one by a method and one as a field,
    // yet the values live in MainLoopSwitches and EffectSwitches.
    EXPECT_FALSE(MainLoopSwitches::mXClientUpdate);
    EXPECT_FALSE(MainLoopSwitches::mLuaMgrUpdate);
    EXPECT_TRUE(StatHelper::m_enable_gui);
    EXPECT_TRUE(EffectSwitches::m_hide_all_effect);
    EXPECT_EQ(Eval("s.mXClientUpdate"), "false");
    EXPECT_EQ(Eval("s:GetHideAllEffect()"), "true");
    EXPECT_EQ(Eval("StatHelper.mErrorPrint"), "true");

    // This is the only frame between BeginTimer and EndTimer, so the elapsed time is exactly its
    // 0.25 s.
    player->Tick(0.25);
    EXPECT_EQ(Eval("StatHelper.EndTimer('script')"), "0.25");
    EXPECT_EQ(Eval("StatHelper.StrToMD5('abc')"), "900150983cd24fb0d6963f7d28e17f72");

    mgr->DoString("StatHelper.AlertWindow('lua', 'a script failed', true)");
    // The error is kept in the list even though its upload goes nowhere: the log shows the upload
    // starting and then giving up for want of an error_url.
    ASSERT_EQ(StatHelper::GetErrorList().size(), 1u);
    EXPECT_EQ(StatHelper::GetErrorList()[0], "a script failed");
    EXPECT_NE(ClientLog().find("start upload lua error"), std::string::npos);
    EXPECT_NE(ClientLog().find("Have not get the ClientInfo.error_url, can't send wwwform"), std::string::npos);

    // The name climbs out of its folder, so the upload is refused and the reason logged.
    mgr->DoString("StatHelper.UploadFile('../client.log')");
    EXPECT_NE(ClientLog().find("StatHelper UploadFile refused ../client.log: not a plain file name"), std::string::npos);
}

TEST_F(StatHelperLua, WrongArgumentsAreLuaErrors) {
    EXPECT_TRUE(Fails("StatHelper.Instance():SetEnableGUI('yes')"));
    EXPECT_TRUE(Fails("StatHelper.EndTimer({})"));
    EXPECT_TRUE(Fails("StatHelper.AlertWindow('lua')"));
    EXPECT_TRUE(Fails("StatHelper.Instance().count_frame = 'many'"));
    EXPECT_TRUE(Fails("StatHelper.SetEnableGUI(true)"));  // a method wants the instance
    // In Lua 'yes' counts as true, so converting the argument instead of checking its type would
    // have switched the panel on. The rejected calls must leave the switch as it was.
    EXPECT_FALSE(StatHelper::m_enable_gui);
}

TEST_F(StatHelperLua, TheGraphFollowsTheSwitchOntoTheMainCameraOfACompletedSceneChange) {
    mgr->DoString("StatHelper.Instance():setEnableFpsPanel(true)");  // no camera yet: nothing
    EXPECT_TRUE(StatHelper::enableFpsPanel);
    engine::SceneObject* cam = engine::SceneObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>();
    // A new main camera does not get the graph by itself, although the switch is already on; the
    // completed scene change attaches it.
    EXPECT_EQ(cam->GetComponent<StaticPanel>(), nullptr);

    SceneReport::ChangeCompleted();  // what a finished scene change calls
    EXPECT_NE(cam->GetComponent<StaticPanel>(), nullptr);

    StatHelper::enableFpsPanel = false;  // cleared directly: the graph stays until the next change
    EXPECT_NE(cam->GetComponent<StaticPanel>(), nullptr);
    SceneReport::ChangeCompleted();  // what a finished scene change calls
    // The same notification also removes the graph, so each completed change brings the camera
    // into line with the switch.
    EXPECT_EQ(cam->GetComponent<StaticPanel>(), nullptr);

    // Scenes may carry either display in their templates.
    EXPECT_TRUE(engine::ComponentRegistry::IsRegistered("StaticPanel"));
    EXPECT_TRUE(engine::ComponentRegistry::IsRegistered("CheckFPS"));
}

}  // namespace
