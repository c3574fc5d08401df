// The performance statistics as the client wires them: scripts marking times, forcing a print and
// reading figures through the client's own registrations; the frame fold among the main loop's
// steps; the scene change's memory marks; the statistics panel's figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/client_install.h"
#include "client/client_lua.h"
#include "core/client_steps.h"
#include "core/xclient_proxy.h"
#include "diagnostics/performance_module.h"
#include "diagnostics/stat_helper.h"
#include "engine/gui.h"
#include "engine/particle_system.h"
#include "engine/player.h"
#include "engine/profiler.h"
#include "engine/lua/lua_api.h"
#include "tests/core/lua_host_test_support.h"
#include "world/scene_report.h"

namespace {

using StatManager::PerformanceModule;

// Runs the performance statistics with the client's own Lua bindings and frame steps, and checks
// them through the performance log, the static records and the labels the panel draws. Time is set
// by hand on the player, so the intervals and averages come out as exact numbers. The switches are
// static and shared between tests: set-up turns memory statistics on just long enough to open the
// log, each test turns on what it needs, and tear-down puts all of them off again.
class PerformanceLua : public LuaHostTest {
protected:
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        client::Install();
        // The performance log is opened only with memory statistics on.
        PerformanceModule::mem_static_flag = true;
        LuaHostTest::SetUp();
        PerformanceModule::mem_static_flag = false;
        player = std::make_unique<engine::Player>();
        // A fixed starting time, from which the marks in the tests are measured.
        player->SetRealtimeSinceStartup(2.0);
    }
    // The flags are static and would otherwise carry over into the next test, so they are cleared
    // together with the module's instance.
    void TearDown() override {
        PerformanceModule::DestroyInstance();
        PerformanceModule::print_performance_log = PerformanceModule::fame_static_flag = false;
        PerformanceModule::mem_static_flag = false;
        StatHelper::m_enable_gui = StatHelper::m_display_stats_performance = false;
        player->Shutdown();
        player.reset();
        LuaHostTest::TearDown();
    }
    // The text must be a single expression, as it is placed inside tostring(); a boolean comes
    // back as "true" or "false".
    std::string Eval(const std::string& expr) {
        mgr->DoString("__r = tostring(" + expr + ")");
        return GlobalText("__r");
    }
    // True if the chunk raised an error. select(1, ...) passes on all of pcall's results, but
    // tostring uses just the first, the success flag, so an error message does not disturb the
    // comparison.
    bool Fails(const std::string& chunk) { return Eval("select(1, pcall(function() " + chunk + " end))") == "false"; }
    std::string Perf() const { return testing_support::ReadFile(dir / "game_performance.log"); }
    // Runs a step exactly as the main loop has it registered. A name that matches no step runs
    // nothing and reports nothing, which is why the test checks the name in the list first.
    static void RunFrameEndStep(const char* name) {
        for (const ClientStep& s : xClientProxy::Steps().frameEnd)
            if (std::string_view(s.name) == name) s.run();
    }
    std::unique_ptr<engine::Player> player;
};

TEST_F(PerformanceLua, ScriptsMarkTimesForceAPrintAndReadFigures) {
    PerformanceModule::fame_static_flag = true;
    // Marks set from Lua are stored under their number plus 90000000, so 7 is found as 90000007.
    // PushMarkTime takes the full number and thus adds to the same record.
    mgr->DoString("pm = PerformanceModule.Instance\npm:StartLuaMarkTime(7, 'ui')");
    player->SetRealtimeSinceStartup(2.0015);
    mgr->DoString("pm:EndLuaMarkTime(7)\npm:PushMarkTime(90000007, 500)");
    ASSERT_EQ(PerformanceModule::m_frame_time.count(90000007), 1u);
    // The clock went from 2.0 to 2.0015 s, which is 1500 microseconds; the pushed 500 follows as a
    // second interval.
    EXPECT_EQ(PerformanceModule::m_frame_time.at(90000007).interval_record, (std::vector<std::uint64_t>{1500, 500}));

    // The main loop's last step of the frame folds the marks.
    const auto names = ClientSteps::Names(xClientProxy::Steps().frameEnd);
    EXPECT_EQ(names.back(), "PerformanceModule.UpdateFrameMonitor");
    RunFrameEndStep("PerformanceModule.UpdateFrameMonitor");
    EXPECT_EQ(PerformanceModule::m_frame_time.at(90000007).frame_record_list.size(), 1u);
    PerformanceModule::fame_static_flag = false;
    RunFrameEndStep("PerformanceModule.UpdateFrameMonitor");  // off: nothing folded
    EXPECT_EQ(PerformanceModule::m_frame_time.at(90000007).frame_record_list.size(), 1u);
    // Frame statistics go back on after the check that the step folds nothing while they are off.
    PerformanceModule::fame_static_flag = true;

    mgr->DoString("pm:PrintLog(true)");
    const std::string log = Perf();
    EXPECT_NE(log.find("PrintOrvelClassCount_begin"), std::string::npos);
    EXPECT_NE(log.find("[CPU]"), std::string::npos);
    // Two calls of 1500 and 500 average 1000 microseconds, and both fell into the one folded
    // frame, which gives 2000 a frame.
    EXPECT_NE(log.find("call_ave    1000us    frame_ave    2000us"), std::string::npos) << log;

    // The Lua heap in KiB, as the collector counts it.
    const int kb = lua_gc(mgr->lua->L(), LUA_GCCOUNT, 0);
    // The evaluation itself allocates in the Lua heap between the two readings, hence the
    // tolerance of 64 KiB.
    EXPECT_NEAR(std::stod(Eval("pm:GetLuaCount()")), kb, 64);
    // The module turns its count into bytes with a factor of 1000, not 1024.
    EXPECT_EQ(Eval("pm:StatLuaMem() == pm:GetLuaCount() * 1000"), "true");
    engine::SceneObject::Create("a");
    engine::SceneObject::Create("b");
    // Compared with the engine's own list rather than a fixed number, since objects other than the
    // two made here count as well.
    EXPECT_EQ(Eval("pm:StatSceneNodes()"), std::to_string(engine::LoadedObjects::SceneObjects().size()));
    EXPECT_EQ(Eval("pm:GetCurrentMem()"), "0");

    EXPECT_TRUE(Fails("pm:PrintLog('yes')"));
    EXPECT_TRUE(Fails("pm:StartMarkTime('seven', 'x', 0)"));
    EXPECT_TRUE(Fails("pm:ProccessMemMark({})"));
    EXPECT_TRUE(Fails("pm:PushMarkTime(1)"));
    // Ends and checks that were never begun do nothing.
    EXPECT_FALSE(Fails("pm:EndMarkTime(123) pm:EndLuaMarkTime(123) pm:EndObjectLeakChecks() pm:PushMarkTime(5, -1)"));
}

TEST_F(PerformanceLua, TheSceneChangesMemoryMarksReachTheLogWithMemoryStatisticsOn) {
    // The log has been open since set-up, so the missing line shows that the flag is checked at
    // each mark, not that there was no file to write to.
    SceneReport::MemMark("[ChangeScene] ChangeScene Begin:field");
    EXPECT_EQ(Perf().find("sMemMark"), std::string::npos);
    PerformanceModule::mem_static_flag = true;
    SceneReport::MemMark("[ChangeScene] ChangeScene Begin:field");
    EXPECT_NE(Perf().find("performance (Info): [sMemMark] [ChangeScene] ChangeScene Begin:field  0 M"), std::string::npos);
}

TEST_F(PerformanceLua, ThePanelShowsTheModulesFiguresAndTheLiveParticles) {
    auto* ps = engine::SceneObject::Create("sparks")->AddComponent<engine::ParticleSystem>();
    // Ten a second living half a second: five from the first half second on.
    ps->rateOverTime = 10.0f;
    ps->startLifetime = 0.5f;
    ps->Play();
    StatHelper* s = StatHelper::Instance();
    StatHelper::m_enable_gui = StatHelper::m_display_stats_performance = true;
    // Forty ticks of 0.05 s make two seconds, well past the half second after which as many
    // particles die as are born.
    for (int i = 0; i < 40; ++i) player->Tick(0.05);
    EXPECT_EQ(ps->particleCount(), 5);
    EXPECT_EQ(StatHelper::mPSCnt, 5);
    EXPECT_EQ(Eval("StatHelper.Instance().mPSCnt"), std::to_string(StatHelper::mPSCnt));
    ASSERT_NE(s, nullptr);
    // Labels are known by their height on the panel, so each is kept with its y.
    std::vector<std::pair<float, std::string>> labels;
    for (const engine::GuiRecord& r : engine::GUI::record())
        if (r.control == engine::GuiControl::Label) labels.emplace_back(r.rect.y, r.text);
    auto text = [&](float y) {
        for (const auto& [at, t] : labels)
            if (at == y) return t;
        return std::string("<none>");
    };
    // The particle count has a row of its own at 350, between the figures that run from 300 to 405
    // in steps of 15.
    EXPECT_EQ(text(350), "PS:" + std::to_string(StatHelper::mPSCnt));
    EXPECT_EQ(text(300), "sceneObject " + std::to_string(engine::LoadedObjects::SceneObjects().size()));
    EXPECT_EQ(text(315), "Texture mem: " + Format("{0:F2}", PerformanceModule::Instance()->StatTextureMem()));
    EXPECT_EQ(text(330), "Mesh mem: 0.00");
    EXPECT_EQ(text(345), "Animation mem: 0.00");
    EXPECT_EQ(text(360), "meshTriangles: 0");
    EXPECT_EQ(text(375), "skinnedMeshTriangles: 0");
    EXPECT_EQ(text(390), "vertices: 0");
    EXPECT_EQ(text(405), "meshCount: 0");

    // The forced print from the panel's Lua interface, followed by the client's dump of what Lua
    // holds (into the client log).
    mgr->DoString("StatHelper.Instance():PrintMemPerformanceLog() StatHelper.Instance():ShowTextureList()");
    const std::string log = Perf();
    EXPECT_NE(log.find("Mem|Reserved:0|"), std::string::npos);
    EXPECT_NE(log.find("ObjectsTypeCount  ParticleSystem : 1"), std::string::npos);
    EXPECT_NE(log.find("**********texture list**************"), std::string::npos);
    // Logging is ended before the file is read and opened again afterwards, so that the rest of
    // the test can go on logging.
    QLog::QuitGame();
    const std::string client = ClientLog();
    QLog::OpenLog(0);
    EXPECT_NE(client.find("PrintountObjectsTypeCount_begin"), std::string::npos);
    EXPECT_NE(client.find("PrintountObjectsTypeCount_end"), std::string::npos);
}

}  // namespace
