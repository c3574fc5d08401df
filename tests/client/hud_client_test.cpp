// The world-anchored texts, the follow target and the orientation adaptation in the running
// client: what start-up installs (the texts' control on the UI root, the orientation poll on the
// main-loop component) and what scripts reach with the client's own registrations.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/client_lua.h"
#include "core/common_const.h"
#include "core/hard_ware_quality.h"
#include "core/lua_script_mgr.h"
#include "core/main_loop_switches.h"
#include "core/main_start.h"
#include "core/xclient_proxy.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/layer_mask.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "tests/client/config_scripts.h"
#include "tests/core/lua_host_test_support.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/temp_dir.h"
#include "ui/hud_text.h"
#include "ui/orientation_manager.h"
#include "ui/ui_follow_target.h"
#include "ui/ui_manager.h"
#include "ui/ui_mesh_text.h"
#include "ui/ui_res_manager.h"

namespace {

// HudStartUp runs on a manual clock, so these steps are the time its engine sees: 120 of them are
// two seconds, however long the test itself takes.
constexpr double kFrame = 1.0 / 60.0;

// The search resumes one character after the start of the last hit, not after its end, so
// overlapping hits count: "aa" is found twice in "aaa". An empty part still ends the loop, but
// counts one more than the length of the text.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Starts the client through MainStart and looks at what that leaves running. HudLua below skips
// this start-up and tests the script bindings on a bare host.
class HudStartUp : public testing::Test {
protected:
    void SetUp() override {
        config_scripts::ResetTargets();
        // The scripts go into the same package directory that the streaming-assets and data paths
        // name below. Both the files and the paths have to be in place before MainStart gets its
        // first frame.
        config_scripts::Write(dir / "package");
        engine::Application::SetPersistentDataPath(dir.str());
        engine::Application::SetStreamingAssetsPath(dir.str() + "/package");
        engine::Application::SetTemporaryCachePath(dir.str() + "/cache");
        engine::Application::SetDataPath(dir.str() + "/package");
        // These three are statics and keep whatever an earlier test in the same process left in
        // them, so start-up is given known values.
        HardWareQuality::scriptUpdateDelta = 0.0f;
        MainLoopSwitches::mLuaMgrUpdate = true;
        MainLoopSwitches::mXClientUpdate = true;
        engine::Screen::ResetForTests();
        player = std::make_unique<engine::Player>(engine::ClockKind::Manual);
        engine::SceneObject::Create("Main Camera")->SetTag("MainCamera");
        engine::SceneObject::Create("Main")->AddComponent<MainStart>();
        // A single frame is enough for what the tests look for: they expect the orientation
        // manager and the texts' control to exist right after it.
        player->Tick(kFrame);
    }
    // The player goes first, so that no component is still running when the Lua host is destroyed.
    // The host is checked for null because start-up may have stopped before making one. The screen
    // is reset last, since its size is static and one test changes it.
    void TearDown() override {
        player->Shutdown();
        player.reset();
        if (LuaScriptMgr::Current()) LuaScriptMgr::Current()->Destroy();
        LuaScriptMgr::DestroyInstance();
        QLog::QuitGame();
        config_scripts::ResetTargets();
        engine::Screen::ResetForTests();
    }
    // Closes the log before reading the file, so that what was written is on disk, then opens it
    // again for the rest of the test. Take the text once and count in that copy, as the
    // orientation test does.
    std::string Log() {
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(dir / "client.log");
        QLog::OpenLog(0);
        return text;
    }

    // Members are destroyed in reverse order, so the directory outlives the log capture and the
    // player, which may use files in it.
    testing_support::TempDir dir;
    engine_test::LogCapture capture;
    std::unique_ptr<engine::Player> player;
};

TEST_F(HudStartUp, TheOrientationPollRunsOnTheMainLoopFromStartUp) {
    OrientationManager* m = OrientationManager::GetInstance(0);
    ASSERT_NE(m, nullptr) << "made by the last wake step";
    EXPECT_TRUE(m->portraitCheckCoroutine);
    EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::AutoRotation);
    // The input script's resize lands in the frame's first step; the poll sees it that frame.
    engine::Screen::SetSize(1080, 2400);
    player->Tick(kFrame);
    EXPECT_TRUE(m->isPortrait);
    const std::string log = Log();
    // The first line belongs to the start-up state, the second to the resize, where 1080 wide by
    // 2400 high reads as portrait. Counts of exactly 1 also catch a poll that logs without a
    // change and a coroutine started twice.
    EXPECT_EQ(Count(log, "portrait changed deviceOrientation: LandscapeLeft, screenOrientation: AutoRotation, isPortrait: False"), 1)
        << log;
    EXPECT_EQ(Count(log, "portrait changed deviceOrientation: Portrait, screenOrientation: AutoRotation, isPortrait: True"), 1);
    EXPECT_EQ(Count(log, "OrientationManager EnablePortraitChangeCheck StartCoroutine"), 1);
}

// Nothing here calls the texts' update by hand, as the script test below does; the frames alone
// must move the text.
TEST_F(HudStartUp, TextsAdvanceFromTheUIRootsLastLateStep) {
    engine::SceneObject* root = UI::UIManager::Instance()->GetUIRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->GetComponent<HUDTextControl>(), nullptr);
    engine::SceneObject* anchor = engine::SceneObject::Create("anchor");
    engine::SceneObject* text = UIMeshText::Create(anchor)->sceneObject();
    auto rise = std::make_shared<engine::AnimationCurve>();
    // The two keys lie on a line of slope 1, so the height equals the time passed: about 1 when
    // the text's one second is over. The loop allows 120 frames, twice what that needs, and gives
    // up instead of hanging if the text never stops.
    rise->AddKey({0, 0, 1, 1});
    rise->AddKey({10, 10, 1, 1});
    HUDText* t = HUDText::begin(text, 1.0f, nullptr, rise, nullptr, nullptr, {}, {});
    for (int i = 0; i < 120 && !t->stoped; ++i) player->Tick(kFrame);
    EXPECT_TRUE(t->stoped);
    // The height is read from the anchor that was given to Create, not from the text object that
    // was given to begin.
    EXPECT_GT(anchor->localPosition().y, 0.99f);
    EXPECT_TRUE(HUDText::all_stop);
}

class HudLua : public LuaHostTest {
protected:
    // Binder takes no arguments and returns a pointer to a function that takes a lua_State.
    // Returning the client's own binder means the tests see the names that its scripts see.
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        // The base comes first because it makes mgr, which the lines below use to set a global.
        // TearDown runs the other way round and leaves the base for last.
        LuaHostTest::SetUp();
        // The layer list is static. UIBottom must be in it for the sorting test, and TearDown puts
        // the short list back for other tests.
        engine::SortingLayer::SetLayers({"UILowest", "UIBottom", "UINormal", "UITop", "Default"});
        engine::Screen::ResetForTests();
        player = std::make_unique<engine::Player>();
        engine::SceneObject* cam = engine::SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<engine::Camera>();
        UI::UIResManager::Instance()->Init();
        engine::lua::Push(mgr->lua->L(), engine::SceneObject::Create("world"));
        lua_setglobal(mgr->lua->L(), "world");
        player->Tick(1.0);
    }
    void TearDown() override {
        player->Shutdown();
        player.reset();
        engine::SortingLayer::SetLayers({"Default"});
        LuaHostTest::TearDown();
    }
    // Clears out first, so that a chunk which sets nothing can't pass on the result of an earlier
    // one. Values needed by a later chunk must be globals, because a Lua local ends with its
    // chunk.
    std::string Run(const std::string& chunk) {
        mgr->DoString("out = nil\n" + chunk);
        return GlobalText("out");
    }
    // The error a chunk raises, "" when it runs.
    std::string ErrorOf(const std::string& chunk) {
        // The pcall catches errors raised while the chunk runs. A chunk with a syntax error is not
        // caught, because the whole text then fails to load before pcall is reached.
        return Run("local ok, e = pcall(function() " + chunk + " end) out = ok and '' or tostring(e)");
    }

    engine_test::LogCapture capture;
    std::unique_ptr<engine::Player> player;
};

TEST_F(HudLua, ScriptsMakeMeshTextsAndSetThem) {
    // Covers both directions of the properties: TextLen is set from the string '31' and read back
    // as 31. The two zeros in the result are the mesh offsets, which an ExtraOffset of 2 and 1
    // leaves alone.
    EXPECT_EQ(Run("t = UIMeshText.Create(world)\n"
                  "t.TextLen = '31'\n"
                  "t.Text = 'hit1'\n"
                  "t.AtlasName = 'hud'\n"
                  "t.ExtraOffset = {x = 2, y = 1}\n"
                  "t:ChangeSorting('UIBottom', 3)\n"
                  "t:ChangeAlpha(0.5)\n"
                  "out = t.Text .. ' ' .. t.TextLen .. ' ' .. t.AtlasName .. ' ' .. t.ExtraOffset.x .. ' ' .. "
                  "t:GetMeshOffetX() .. ' ' .. t:GetMeshOffetY() .. ' ' .. t.ResourceUserIdentifier .. ' ' .. "
                  "t.sceneObject.name"),
              "hit1 31 hud 2 0 0 UIMeshText meshtext");
    ASSERT_NE(engine::SceneObject::Find("meshtext"), nullptr);
    UIMeshText* t = engine::SceneObject::Find("meshtext")->GetComponent<UIMeshText>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->meshRenderer->sortingLayerName(), "UIBottom");
    EXPECT_EQ(t->meshRenderer->sortingOrder(), 3);
    engine::MaterialPropertyBlock block;
    t->meshRenderer->GetPropertyBlock(block);
    // The alpha is looked up in the renderer's property block, not in a material. The exact
    // comparison works because 0.5 has an exact float value.
    EXPECT_EQ(block.GetFloat("_Alpha"), 0.5f);

    EXPECT_NE(ErrorOf("UIMeshText.Create(5)"), "");
    EXPECT_NE(ErrorOf("t.Text = {}"), "");
    EXPECT_NE(ErrorOf("t:ChangeSorting('UIBottom', 'high')"), "");
    EXPECT_NE(ErrorOf("t.ExtraOffset = 3"), "");
}

TEST_F(HudLua, ScriptsStartTextsInBothFormsWithTheirOwnCurvesAndCallbacks) {
    // The second argument shows which form is used: the number 2 is a duration, a curve starts the
    // longer form. In both, the callback comes last.
    Run("anchor = world\n"
        "ended = {}\n"
        "local text = UIMeshText.Create(world)\n"
        "local rise = AnimationCurve.New({{0, 0, 10, 10}, {10, 100, 10, 10}})\n"
        "local fade = AnimationCurve.New({{0, 1}, {2, 0}})\n"
        "short = HUDText.begin(text.sceneObject, 2, nil, rise, nil, fade, {x = 1, y = 0}, function() ended[#ended + 1] = 'short' end)\n"
        "local other = UIMeshText.Create(world)\n"
        "long = HUDText.begin(other.sceneObject, rise, nil, nil, nil, nil, nil, rise, 1, {x = 0, y = 0}, nil,\n"
        "  function() ended[#ended + 1] = 'long' end)\n"
        "out = tostring(HUDText.all_stop) .. ' ' .. #HUDText.sHUDTextList .. ' ' .. short.duration");
    EXPECT_EQ(GlobalText("out"), "false 2 2");
    // Ten steps of 0.5 make five seconds, past the end of both texts. The scripts update the texts
    // themselves here, once after every frame.
    for (int i = 0; i < 10; ++i) {
        player->Tick(0.5);
        mgr->DoString("HUDText.UpdateHudText()");
    }
    // The text named long ends first although it was started second. The joined list would also
    // show a callback that ran twice.
    EXPECT_EQ(Run("out = table.concat(ended, ' ') .. ' ' .. tostring(HUDText.all_stop)"), "long short true");
    EXPECT_EQ(Run("short:Restart() out = tostring(HUDText.all_stop) .. ' ' .. tostring(short.stoped)"), "false false");
    // The flag is read after an update that follows the stop, in the same chunk.
    EXPECT_EQ(Run("short:stop() HUDText.UpdateHudText() out = tostring(HUDText.all_stop)"), "true");

    EXPECT_NE(ErrorOf("HUDText.begin(5, 1)"), "");
    EXPECT_NE(ErrorOf("HUDText.begin(world, 1, 'curve')"), "");
    EXPECT_NE(ErrorOf("HUDText.begin(world, 1, nil, nil, nil, nil, {x = 0, y = 0}, 7)"), "");
}

TEST_F(HudLua, ScriptsMakeFollowTargetsInEachForm) {
    lua_State* L = mgr->lua->L();
    // One name serves twice: as the Lua global in the chunk and as the object name for Find
    // afterwards.
    for (const char* name : {"a", "b", "c", "hero", "bar"}) {
        engine::lua::Push(L, engine::SceneObject::Create(name));
        lua_setglobal(L, name);
    }
    // The optional third and fourth arguments arrive as nextEdition and showHeight, which are
    // false and 0 when left out. A nil target adds no component to bar, which is then free to
    // serve as the control that c shows.
    EXPECT_EQ(Run("UIFollowTarget.Create(a, hero)\n"
                  "UIFollowTarget.Create(b, hero, true)\n"
                  "UIFollowTarget.Create(c, hero, true, 10)\n"
                  "UIFollowTarget.Create(bar, nil)\n"
                  "local fa = a:GetComponent('UIFollowTarget')\n"
                  "local fc = c:GetComponent('UIFollowTarget')\n"
                  "fc:SetControlShow(bar)\n"
                  "fc:SetGameCamera(nil)\n"
                  "fa:SetVisible(true)\n"
                  "UIFollowTarget.ChangeShowScaleSpeed(0.2, 0)\n"
                  "fc:clearTarget()\n"
                  "out = tostring(fa ~= nil) .. ' ' .. tostring(bar:GetComponent('UIFollowTarget') == nil)"),
              "true true");
    auto* fa = engine::SceneObject::Find("a")->GetComponent<UIFollowTarget>();
    auto* fb = engine::SceneObject::Find("b")->GetComponent<UIFollowTarget>();
    auto* fc = engine::SceneObject::Find("c")->GetComponent<UIFollowTarget>();
    ASSERT_TRUE(fa && fb && fc);
    EXPECT_FALSE(fa->nextEdition);
    EXPECT_TRUE(fb->nextEdition);
    EXPECT_EQ(fb->showHeight, 0);
    EXPECT_EQ(fc->showHeight, 10);
    EXPECT_TRUE(fa->mIsVisible);
    EXPECT_EQ(fc->controlShow.Get(), engine::SceneObject::Find("bar"));
    EXPECT_FALSE(fc->target);
    EXPECT_EQ(UIFollowTarget::mShowScaleSpeed, 0.2f);
    // The script passed 0 as the second value, yet the size is still 2: a zero does not replace
    // it.
    EXPECT_EQ(UIFollowTarget::mOutSize, 2.0f);
    // The speed is static and TearDown does not touch it, so the 0.2 set by the script would carry
    // over into later tests.
    UIFollowTarget::mShowScaleSpeed = 0.1f;
    EXPECT_NE(ErrorOf("UIFollowTarget.Create('a', 'b')"), "");
    EXPECT_NE(ErrorOf("UIFollowTarget.ChangeShowScaleSpeed('fast', 1)"), "");
    // The string 'yes' counts as true in plain Lua, but the binding insists on a real boolean.
    EXPECT_NE(ErrorOf("a:GetComponent('UIFollowTarget'):SetVisible('yes')"), "");
}

}  // namespace
