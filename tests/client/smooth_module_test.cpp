// Frame-rate smoothing levels and the idle-sleep check, on the manual clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/client_lua.h"
#include "client/client_install.h"
#include "core/hard_ware_quality.h"
#include "client/smooth_module.h"
#include "engine/application.h"
#include "engine/input.h"
#include "engine/player.h"
#include "engine/time.h"
#include "platform/host/host_activity.h"
#include "tests/core/lua_host_test_support.h"
#include "tests/engine/engine_test_util.h"
#include "world/terrain_helper.h"

namespace {

// Ticks both services each frame, as the main loop does.
class Ticker : public engine::Component {
protected:
    void Update() override {
        SmoothModule::Instance()->OnUpdate();
        CSSleepManager::Instance()->OnTick();
    }
};

class Smoothing : public LuaHostTest {
protected:
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        LuaHostTest::SetUp();
        platform::SetHost(host);
        savedFirst = HardWareQuality::mFirstQualityLevel;
        savedPlayer = HardWareQuality::mPlayerQualityLevel;
        player = std::make_unique<engine::Player>();
        engine::SceneObject::Create("ticker")->AddComponent<Ticker>();
    }
    void TearDown() override {
        player->Shutdown();
        player.reset();
        SmoothModule::DestroyInstance();
        CSSleepManager::DestroyInstance();
        TerrainHelper::changingScenetimeDelayFlag = false;
        HardWareQuality::mFirstQualityLevel = savedFirst;
        HardWareQuality::mPlayerQualityLevel = savedPlayer;
        engine::Application::SetTargetFrameRate(-1);
        platform::SetHost(nullptr);
        LuaHostTest::TearDown();
    }
    // Frames of 1/fps seconds for `seconds` seconds.
    void Run(int fps, double seconds) {
        int frames = static_cast<int>(seconds * fps + 0.5);
        for (int i = 0; i < frames; ++i) player->Tick(1.0 / fps);
    }
    // When the module first evaluates an average (last_ave_fps leaves 0), at 60 frames a second;
    // `each` runs before every frame with the time the frame will have.
    double FirstEvaluation(const std::function<void(double now)>& each) {
        SmoothModule* s = SmoothModule::Instance();
        for (int frame = 1; frame <= 60 * 60; ++frame) {
            double now = frame / 60.0;
            each(now);
            player->Tick(1.0 / 60.0);
            if (s->last_ave_fps != 0) return now;
        }
        return -1;
    }
    std::vector<std::string> HostFuncs() {
        std::vector<std::string> out;
        for (const auto& c : host->CallsTo("CallPlatformFunc")) {
            std::string line;
            for (const auto& a : c.args) line += platform::HostActivity::AsString(a) + "|";
            out.push_back(line);
        }
        return out;
    }

    engine_test::LogCapture capture;
    std::shared_ptr<platform::RecordingHost> host = std::make_shared<platform::RecordingHost>();
    std::unique_ptr<engine::Player> player;
    HardWareQuality::QualityLevelType savedFirst{}, savedPlayer{};
};

TEST_F(Smoothing, AtSixtyFramesASecondTheIdleCheckRunsEveryThirdOrFourthFrame) {
    CSSleepManager* sleep = CSSleepManager::Instance();
    sleep->StartSleepManager(10, 30, 20, 100000);
    EXPECT_NE(ClientLog().find("[key-path] StartSleepManager"), std::string::npos);
    std::vector<int> checkFrames;
    int last = 0;
    for (int frame = 1; frame <= 120; ++frame) {
        player->Tick(1.0 / 60.0);
        if (sleep->idelCount != last) {
            checkFrames.push_back(frame);
            last = sleep->idelCount;
        }
    }
    ASSERT_GE(checkFrames.size(), 30u);
    ASSERT_LE(checkFrames.size(), 40u);
    for (std::size_t i = 1; i < checkFrames.size(); ++i) {
        int gap = checkFrames[i] - checkFrames[i - 1];
        EXPECT_TRUE(gap == 3 || gap == 4) << "gap " << gap << " after frame " << checkFrames[i - 1];
    }
}

TEST_F(Smoothing, AnIdleDeviceDimsAfterMoreThanTheIdleChecksAndWakesOnATouch) {
    CSSleepManager* sleep = CSSleepManager::Instance();
    sleep->StartSleepManager(12, 30, 20, 6000);
    // One check per frame at the 0.05 s period.
    for (int i = 0; i < 6000; ++i) player->Tick(0.05);
    EXPECT_EQ(sleep->idelCount, 6000);
    EXPECT_TRUE(sleep->IsWakeUp);
    EXPECT_TRUE(HostFuncs().empty());
    player->Tick(0.05);
    EXPECT_FALSE(sleep->IsWakeUp);
    EXPECT_EQ(sleep->idelCount, 0);
    EXPECT_EQ(engine::Application::targetFrameRate(), 20);
    EXPECT_EQ(HostFuncs(), (std::vector<std::string>{"SetLight|12||"}));
    EXPECT_NE(ClientLog().find("[key-path] set_targetFrameRate to 20"), std::string::npos);

    // Dimmed, idle checks do not count up, and a touch wakes it.
    player->Tick(0.05);
    EXPECT_EQ(sleep->idelCount, 0);
    engine::Input::InjectTouchDown(0, {5, 5});
    player->Tick(0.05);
    EXPECT_TRUE(sleep->IsWakeUp);
    EXPECT_EQ(engine::Application::targetFrameRate(), 30);
    EXPECT_EQ(HostFuncs(), (std::vector<std::string>{"SetLight|12||", "ResetLight|||"}));
    EXPECT_NE(ClientLog().find("[key-path] set_targetFrameRate to 30"), std::string::npos);

    // A finger held down keeps the count at 0; lifting it starts the count again.
    for (int i = 0; i < 10; ++i) player->Tick(0.05);
    EXPECT_EQ(sleep->idelCount, 0);
    engine::Input::InjectTouchUp(0, {5, 5});
    player->Tick(0.05);  // the frame that sees the finger leave still has its touch
    player->Tick(0.05);
    player->Tick(0.05);
    EXPECT_EQ(sleep->idelCount, 2);
    EXPECT_EQ(HostFuncs().size(), 2u);
}

TEST_F(Smoothing, TheHostGetsTheStoredLightAndStoppingLeavesLightAndRateAlone) {
    CSSleepManager* sleep = CSSleepManager::Instance();
    sleep->StartSleepManager(7, 45, 15, 3);
    sleep->SetLight(99);
    EXPECT_EQ(HostFuncs(), (std::vector<std::string>{"SetLight|7||"}));
    EXPECT_FALSE(sleep->IsWakeUp);
    EXPECT_EQ(engine::Application::targetFrameRate(), 15);

    sleep->StopSleepManager();
    EXPECT_TRUE(sleep->IsWakeUp);
    EXPECT_FALSE(sleep->canCheck);
    EXPECT_EQ(engine::Application::targetFrameRate(), 15);
    for (int i = 0; i < 20; ++i) player->Tick(0.05);
    EXPECT_EQ(sleep->idelCount, 0);  // no checks while stopped
    EXPECT_EQ(HostFuncs().size(), 1u);

    sleep->OnSleep();
    EXPECT_FALSE(sleep->IsWakeUp);
    EXPECT_EQ(HostFuncs().size(), 1u);  // marked dimmed without dimming

    // Lua drives the same service.
    mgr->DoString("local s = CSSleepManager.GetInstance() s:StartSleepManager(3, 30, 20, 2) s:ResetLight() "
                  "awake = tostring(s.IsWakeUp)");
    EXPECT_EQ(HostFuncs().back(), "ResetLight|||");
    EXPECT_TRUE(sleep->canCheck);
}

TEST_F(Smoothing, TheFirstEvaluationWaitsAFullHistory) {
    double at = FirstEvaluation([](double) {});
    EXPECT_GT(at, 15.0);
    EXPECT_LE(at, 17.0);
    // A sample closes with the first frame past the second: 61 frames at 60 a second.
    EXPECT_EQ(SmoothModule::Instance()->last_ave_fps, 61);
    EXPECT_EQ(SmoothModule::Instance()->m_fps_list[0], 61);
    EXPECT_EQ(SmoothModule::Instance()->m_fps_list[14], 61);
    // With both thresholds at 0 any positive average is high, which it already was.
    EXPECT_EQ(SmoothModule::Instance()->GetSmoothLevel(), 0);
}

TEST_F(Smoothing, ATenSecondSceneChangeDelaysTheEvaluationToFifteenSecondsAfterItEnds) {
    double at = FirstEvaluation([](double now) { TerrainHelper::changingScenetimeDelayFlag = now > 5.0 && now <= 15.0; });
    // The level never changed, so this is still the last second sampled during the change.
    const float lastDuringChange = SmoothModule::Instance()->m_last_change_level_time;
    // The last second sampled during the change closed after 14 s; a full history follows it.
    EXPECT_GT(lastDuringChange, 14.0e6f);
    EXPECT_GT(at, 29.0);
    EXPECT_GT(at * 1e6, lastDuringChange + 15.0e6);
    EXPECT_LE(at, 31.0);
}

TEST_F(Smoothing, AFallingFrameRateLowersTheLevelAndTheDeviceQuality) {
    HardWareQuality::mFirstQualityLevel = HardWareQuality::QualityLevelType::High;
    HardWareQuality::mPlayerQualityLevel = HardWareQuality::QualityLevelType::High;
    SmoothModule* s = SmoothModule::Instance();
    mgr->DoString("SmoothModule.GetInstance():SetSmoothFpsConfig(50, 30)");
    EXPECT_EQ(s->s_fps_high_medium_divide, 50.0f);
    Run(60, 20);
    EXPECT_EQ(s->GetSmoothLevel(), 0);
    Run(40, 20);
    EXPECT_EQ(s->GetSmoothLevel(), static_cast<int>(SmoothLevel::SMedium));
    EXPECT_EQ(HardWareQuality::mPlayerQualityLevel, HardWareQuality::QualityLevelType::Medium);
    EXPECT_NE(ClientLog().find("---------SmoothLevel->ave_fps : "), std::string::npos);
    Run(40, 20);
    const int settled = s->last_ave_fps;
    EXPECT_EQ(settled, 41);
    // A wobble of a frame or two is not acted on.
    Run(39, 20);
    EXPECT_EQ(s->last_ave_fps, settled);
    EXPECT_EQ(s->GetSmoothLevel(), static_cast<int>(SmoothLevel::SMedium));
    mgr->DoString("level = SmoothModule.GetInstance():GetSmoothLevel()");
    EXPECT_EQ(Global("level"), 1.0);
    // Low play on a device recommended high leaves its quality where it is.
    Run(20, 20);
    EXPECT_EQ(s->GetSmoothLevel(), static_cast<int>(SmoothLevel::SLow));
    EXPECT_EQ(HardWareQuality::mPlayerQualityLevel, HardWareQuality::QualityLevelType::Medium);
}

TEST_F(Smoothing, SmoothnessMapsOntoTheDeviceLevelByTheRecommendedLevel) {
    using Q = HardWareQuality::QualityLevelType;
    struct Case {
        Q recommended;
        SmoothLevel smooth;
        Q expected;  // kStart: nothing was set
    };
    const Q kStart = Q::Low;
    const Case cases[] = {
        {Q::High, SmoothLevel::SHigh, Q::High},     {Q::High, SmoothLevel::SMedium, Q::Medium},
        {Q::High, SmoothLevel::SLow, kStart},       {Q::Medium, SmoothLevel::SHigh, kStart},
        {Q::Medium, SmoothLevel::SMedium, Q::Medium}, {Q::Medium, SmoothLevel::SLow, Q::Low},
        {Q::Low, SmoothLevel::SHigh, kStart},       {Q::Low, SmoothLevel::SMedium, kStart},
        {Q::Low, SmoothLevel::SLow, kStart},
    };
    for (const Case& c : cases) {
        HardWareQuality::mFirstQualityLevel = c.recommended;
        // "Set Low" is told apart from "nothing" by starting high.
        bool setsLow = c.recommended == Q::Medium && c.smooth == SmoothLevel::SLow;
        HardWareQuality::mPlayerQualityLevel = setsLow ? Q::High : kStart;
        SmoothModule::SetPlayerQualityLevel(static_cast<int>(c.smooth));
        EXPECT_EQ(HardWareQuality::mPlayerQualityLevel, c.expected)
            << static_cast<int>(c.recommended) << "/" << static_cast<int>(c.smooth);
    }
}

TEST_F(Smoothing, MicrosecondsFollowTheClock) {
    player->SetRealtimeSinceStartup(12.5);
    EXPECT_EQ(SmoothModule::getMicroseconds(), 12500000u);
    mgr->DoString("us = SmoothModule.getMicroseconds()");
    EXPECT_EQ(Global("us"), 12500000.0);
}

}  // namespace
