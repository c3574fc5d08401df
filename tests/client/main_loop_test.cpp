#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "client/client_install.h"
#include "core/hard_ware_quality.h"
#include "core/lua_script_mgr.h"
#include "core/main_loop_switches.h"
#include "core/main_start.h"
#include "core/util.h"
#include "core/xclient_proxy.h"
#include "diagnostics/stat_helper.h"
#include "engine/application.h"
#include "engine/player.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "tests/client/config_scripts.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The text of a client.log line after its "[time] Engine (Info): " prefix.
std::string Body(const std::string& line) {
    size_t p = line.find("): ");
    return p == std::string::npos ? line : line.substr(p + 3);
}

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override {
        config_scripts::ResetTargets();
        config_scripts::Write(dir / "package");
        engine::Application::SetPersistentDataPath(dir.str());
        engine::Application::SetStreamingAssetsPath(dir.str() + "/package");
        engine::Application::SetTemporaryCachePath(dir.str() + "/cache");
        engine::Application::SetDataPath(dir.str() + "/package");
        HardWareQuality::scriptUpdateDelta = 0.0f;
        MainLoopSwitches::mLuaMgrUpdate = true;
        MainLoopSwitches::mXClientUpdate = true;
        player = std::make_unique<engine::Player>(engine::ClockKind::Manual);
    }

    void TearDown() override {
        player->Shutdown();
        player.reset();
        if (LuaScriptMgr::Current()) LuaScriptMgr::Current()->Destroy();
        LuaScriptMgr::DestroyInstance();
        QLog::QuitGame();
        config_scripts::ResetTargets();
    }

    // The scene the app makes: the main camera and the entry component.
    void StartClient(bool withCamera = true) {
        if (withCamera) {
            engine::SceneObject* camera = engine::SceneObject::Create("Main Camera");
            camera->SetTag("MainCamera");
        }
        engine::SceneObject::Create("Main")->AddComponent<MainStart>();
        player->Tick(kFrame);
    }

    xClientProxy* Proxy() const { return xClientProxy::instance; }

    void TickUntilRunning() {
        for (int i = 0; i < 10 && !(Proxy() && Proxy()->mBInit); ++i) player->Tick(kFrame);
        ASSERT_TRUE(Proxy() && Proxy()->mBInit);
    }

    // A Lua host with a per-frame "update" that keeps every elapsed time it is given.
    LuaScriptMgr* StartLua() {
        LuaScriptMgr* lua = LuaScriptMgr::GetInstance();
        lua->Start();
        lua->DoString(
            "steps = {} "
            "function update(dt) steps[#steps + 1] = dt end "
            "function stepCount() return #steps end "
            "function stepAt(i) return steps[i] end "
            "pauses = 0 function Pause() pauses = pauses + 1 end");
        lua->SetLuaUpdateFun("update");
        return lua;
    }

    int StepCount() {
        auto r = LuaScriptMgr::Current()->CallLuaFunction("stepCount");
        return r && !r->empty() ? static_cast<int>((*r)[0].AsNumber()) : -1;
    }
    double StepAt(int i) {
        auto r = LuaScriptMgr::Current()->CallLuaFunction("stepAt", {i});
        return r && !r->empty() ? (*r)[0].AsNumber() : -1.0;
    }

    std::vector<std::string> LogBodies() {
        std::vector<std::string> out;
        for (const auto& l : LinesOf(testing_support::ReadFile(dir / "client.log"))) out.push_back(Body(l));
        return out;
    }

    testing_support::TempDir dir;
    engine_test::LogCapture capture;
    std::unique_ptr<engine::Player> player;
};

TEST_F(MainLoop, StartsInStagesAndLogsTheKeyPathInOrder) {
    StartClient();
    ASSERT_NE(Proxy(), nullptr);
    EXPECT_TRUE(capture.Has(engine::LogType::Log, "MainStart::Start"));
    EXPECT_TRUE(capture.Has(engine::LogType::Log, "xClientProxy::Awake "));
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);

    // Frames counted 1, 2, 3: nothing, FirstInit, Init and the first full frame.
    std::vector<int> counts;
    std::vector<bool> inits;
    for (int i = 0; i < 4; ++i) {
        player->Tick(kFrame);
        counts.push_back(Proxy()->mFrameCount);
        inits.push_back(Proxy()->mBInit);
    }
    const int first = counts.front();
    ASSERT_GE(first, 1);
    auto body = LogBodies();
    auto pos = [&](const std::string& s) { return std::find(body.begin(), body.end(), s) - body.begin(); };
    const std::vector<std::string> expected = {
        "[keypath] ReadAllConfigCallback True", "[keypath] ReadAllConfigCallback End",
        "[keypath] xClientProxy::FirstInit hello", "[keypath] CS Engine Version: 55184",
        "xClientProxy FirstInit ORVEL_ANDROID", "[keypath] xClientProxy_FirstInit_end",
        "[keypath] xClientProxy_Init_begin", "InitLuaScriptPath current platform: Android",
        "[keypath] xClientProxy_Init_end"};
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_LT(pos(expected[i]), static_cast<long>(body.size())) << expected[i];
        if (i > 0) {
            EXPECT_LT(pos(expected[i - 1]), pos(expected[i])) << expected[i];
        }
    }
    EXPECT_TRUE(inits.back());
    EXPECT_EQ(Proxy()->mFrameCount, 3);  // no more counting once running
    EXPECT_TRUE(Proxy()->sceneObject()->keptAcrossScenes());
}

TEST_F(MainLoop, UnfinishedWritesOfAnEarlierRunAreRemovedAtStart) {
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string pid = std::to_string(gone);
    const std::vector<std::string> leftovers = {"assetbundle/android/ui.bin." + pid + "-4.tmp",
                                                "cookies/settings.cfg." + pid + "-0.tmp"};
    for (const auto& f : leftovers) testing_support::WriteFile(dir / f, "half");
    testing_support::WriteFile(dir / "assetbundle/android/ui.bin", "whole");

    StartClient();
    for (const auto& f : leftovers) EXPECT_FALSE(std::filesystem::exists(dir / f)) << f;
    EXPECT_EQ(testing_support::ReadFile(dir / "assetbundle/android/ui.bin"), "whole");
    const auto body = LogBodies();
    EXPECT_NE(std::find(body.begin(), body.end(), "Removed 2 unfinished writes left by an earlier run"), body.end());
}

TEST_F(MainLoop, MissingMainCameraStartsNothing) {
    StartClient(/*withCamera=*/false);
    for (int i = 0; i < 5; ++i) player->Tick(kFrame);
    EXPECT_EQ(Proxy(), nullptr);
    EXPECT_TRUE(capture.Has(engine::LogType::Error, "MainStart Start : find MainCamera failed "));
}

TEST_F(MainLoop, PauseBeforeTheThirdFrameDelaysFirstInitAndInit) {
    StartClient();
    while (Proxy()->mFrameCount < 1) player->Tick(kFrame);
    xClientProxy::Pause();
    for (int i = 0; i < 5; ++i) player->Tick(kFrame);
    EXPECT_EQ(Proxy()->mFrameCount, 1);
    EXPECT_FALSE(Proxy()->mBInit);
    xClientProxy::Resume();
    player->Tick(kFrame);
    EXPECT_EQ(Proxy()->mFrameCount, 2);
    EXPECT_FALSE(Proxy()->mBInit);
    player->Tick(kFrame);
    EXPECT_TRUE(Proxy()->mBInit);
}

TEST_F(MainLoop, ManagersTickInTheirOrderEveryFullFrame) {
    const std::vector<std::string> order = {
        "BundleCacheManager", "ShaderManager", "UpdateControllerEx", "ModelObjectManager", "FxManager",
        "PoolManager", "InputEventManager", "Aoi", "HttpRequest", "DownloadManager", "ResService",
        "ZipLoader", "SmoothModule", "GrassManager", "ImageEffectManager", "TerrainHelper",
        "TemplateFactoryManager", "ModelResourceManager", "CSSleepManager", "UITextGen"};
    auto& table = xClientProxy::Steps().ticks;
    std::vector<std::string> names;
    for (const auto& t : table) names.push_back(t.name);
    ASSERT_EQ(names, order);

    static std::vector<int> seen;
    seen.clear();
    // Each recorder notes its own slot: the slot number is baked into a distinct function.
    auto rec = []<int N>() { return +[](float) { seen.push_back(N); }; };
    [&]<int... I>(std::integer_sequence<int, I...>) {
        ((table[I].tick = rec.template operator()<I>()), ...);
    }(std::make_integer_sequence<int, 20>{});

    StartClient();
    TickUntilRunning();
    std::vector<int> all(20);
    for (int i = 0; i < 20; ++i) all[i] = i;
    EXPECT_EQ(seen, all);  // Init's frame is also the first full frame
    seen.clear();
    player->Tick(kFrame);
    EXPECT_EQ(seen, all);

    MainLoopSwitches::mXClientUpdate = false;
    seen.clear();
    player->Tick(kFrame);
    EXPECT_TRUE(seen.empty());
}

TEST_F(MainLoop, ThrottledLuaStepGetsTheWholeElapsedTime) {
    StartClient();
    StartLua();
    TickUntilRunning();
    ASSERT_EQ(StepCount(), 1);  // the first full frame steps at once
    HardWareQuality::scriptUpdateDelta = 0.1f;
    for (int i = 0; i < 70; ++i) player->Tick(kFrame);
    const int steps = StepCount() - 1;
    // 70 frames of 1/60 s with at least 0.1 s between steps: every sixth or seventh frame.
    EXPECT_GE(steps, 10);
    EXPECT_LE(steps, 12);
    double sum = 0;
    for (int i = 2; i <= StepCount(); ++i) {
        EXPECT_GE(StepAt(i), 0.1 - 1e-4) << i;
        EXPECT_LE(StepAt(i), 0.1 + kFrame + 1e-4) << i;
        sum += StepAt(i);
    }
    EXPECT_NEAR(sum, Proxy()->lastUpdateScriptTime - StepAt(1), 1e-3);

    HardWareQuality::scriptUpdateDelta = 0.0f;
    const int before = StepCount();
    for (int i = 0; i < 5; ++i) player->Tick(kFrame);
    EXPECT_EQ(StepCount(), before + 5);
}

TEST_F(MainLoop, LuaSwitchFreezesTheThrottleTimeAndManagersSwitchDoesNotStopLua) {
    StartClient();
    StartLua();
    TickUntilRunning();
    MainLoopSwitches::mLuaMgrUpdate = false;
    const float frozen = Proxy()->lastUpdateScriptTime;
    const int before = StepCount();
    for (int i = 0; i < 30; ++i) player->Tick(kFrame);
    EXPECT_EQ(StepCount(), before);
    EXPECT_EQ(Proxy()->lastUpdateScriptTime, frozen);

    MainLoopSwitches::mLuaMgrUpdate = true;
    MainLoopSwitches::mXClientUpdate = false;
    player->Tick(kFrame);
    ASSERT_EQ(StepCount(), before + 1);
    EXPECT_NEAR(StepAt(StepCount()), 31 * kFrame, 1e-3);  // the whole frozen interval at once
}

TEST_F(MainLoop, LuaErrorEndsThatFrameOnlyAndPauseReachesLuaTwice) {
    StartClient();
    LuaScriptMgr* lua = StartLua();
    TickUntilRunning();
    static int ticks = 0;
    ticks = 0;
    xClientProxy::Steps().ticks[0].tick = [](float) { ++ticks; };
    lua->DoString("fail = true function update(dt) if fail then fail = false local boom = nil; return boom.x end end");
    lua->SetLuaUpdateFun("update");
    player->Tick(kFrame);
    EXPECT_EQ(ticks, 0);  // the rest of the failing frame did not run
    EXPECT_TRUE(capture.Has(engine::LogType::Exception, "boom"));
    EXPECT_NE(testing_support::ReadFile(dir / "client.log").find("boom"), std::string::npos);
    player->Tick(kFrame);
    EXPECT_EQ(ticks, 1);

    player->SetPaused(true);
    player->SetPaused(false);
    auto r = lua->CallLuaFunction("stepCount");  // still alive
    ASSERT_TRUE(r.has_value());
    lua->DoString("function pausesIs() return pauses end");
    auto p = lua->CallLuaFunction("pausesIs");
    ASSERT_TRUE(p && !p->empty());
    EXPECT_EQ((*p)[0].AsNumber(), 2);
}

TEST_F(MainLoop, QuitTearsDownInOrderAndClosesTheLog) {
    StartClient();
    LuaScriptMgr* lua = StartLua();
    lua->DoString("stopped = false function Stop() stopped = true print('lua stop') end");
    TickUntilRunning();
    player->Shutdown();
    EXPECT_EQ(LuaScriptMgr::Current(), nullptr);
    auto body = LogBodies();
    auto pos = [&](const std::string& s) { return std::find(body.begin(), body.end(), s) - body.begin(); };
    const long begin = pos("[keypath] xClientProxy_OnQuitGame_begin");
    const long end = pos("[keypath] xClientProxy_OnQuitGame_end");
    ASSERT_LT(end, static_cast<long>(body.size()));
    EXPECT_LT(begin, end);
    // Lua "Stop" ran between the two, then the log was closed: nothing after the end line.
    const long stop = std::find_if(body.begin(), body.end(), [](const std::string& s) {
                          return s.find("lua stop") != std::string::npos;
                      }) - body.begin();
    EXPECT_LT(begin, stop);
    EXPECT_LT(stop, end);
    QLog::Log("after quit");
    EXPECT_EQ(LogBodies().back(), "[keypath] xClientProxy_OnQuitGame_end");
}

TEST_F(MainLoop, EngineErrorHookStripsPrefixesAndRoutesLuaErrors) {
    StartClient();
    TickUntilRunning();
    xClientProxy::HandleLog("12:01:02.345-7: [2026-01-02 03:04:05.678] broke {x}", "at a()", engine::LogType::Error);
    xClientProxy::HandleLog("ignored", "", engine::LogType::Warning);
    xClientProxy::HandleLog("LuaScriptException: bad", "at b()", engine::LogType::Exception);
    std::string log = testing_support::ReadFile(dir / "client.log");
    EXPECT_NE(log.find("Engine (Error):  type: Error \t message: broke {x}\\n c#  stackTrace :at a() \\n\n"),
              std::string::npos);
    EXPECT_EQ(log.find("ignored"), std::string::npos);
    EXPECT_NE(log.find("Lua (Error):  type: Exception \t message: LuaScriptException: bad"), std::string::npos);
}

}  // namespace
