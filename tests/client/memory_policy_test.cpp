/*
 * Runs the whole client on a hand-driven clock and checks when and how it gives memory back.
 * Unload requests add up their weights in static fields of xClientProxy until the delay since the
 * last collection has passed; a frame then starts one unload, which finishes over later frames.
 * Further tests cover the immediate cache clear, the pool manager's ticks, host memory warnings
 * passed to Lua and the memory report. Much of the evidence is the number of matching lines in
 * client.log. Since the policy's fields and the cache limits are static, the fixture resets them
 * around the tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/client_install.h"
#include "core/common_const.h"
#include "core/lua_script_mgr.h"
#include "core/main_start.h"
#include "core/util.h"
#include "core/xclient_proxy.h"
#include "engine/application.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_types.h"
#include "engine/lua/lua.h"
#include "engine/player.h"
#include "engine/profiler.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "model/model_resource_manager.h"
#include "model/pool_manager.h"
#include "model/template_factory.h"
#include "platform/host/host_activity.h"
#include "tests/client/config_scripts.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/temp_dir.h"
#include "world/terrain_helper.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The running client on a manual clock, configured from real scripts in its package.
class MemoryPolicy : public ::testing::Test {
protected:
    // Paths and config scripts must exist before MainStart is added, as start-up reads them. The
    // warning counter is static and goes back to zero here, so a test can expect its first warning
    // to be number 1.
    void SetUp() override {
        engine::Application::SetPersistentDataPath(dir.str());
        engine::Application::SetStreamingAssetsPath((dir / "package").string());
        engine::Application::SetDataPath((dir / "package").string());
        engine::Application::SetTemporaryCachePath((dir / "cache").string());
        config_scripts::ResetTargets();
        config_scripts::Write(dir / "package");
        xClientProxy::mOnMemoryWarningCounter = 0;
        xClientProxy::mOnMemoryWarningCallBack = {};
        player = std::make_unique<engine::Player>(engine::ClockKind::Manual);
        engine::SceneObject::Create("Main Camera")->SetTag("MainCamera");
        engine::SceneObject::Create("Main")->AddComponent<MainStart>();
        // Start-up takes several frames; the loop gives it up to ten and ends as soon as mBInit is
        // set. If it never is, the fatal ASSERT keeps the test body from running.
        for (int i = 0; i < 10 && !(xClientProxy::instance && xClientProxy::instance->mBInit); ++i) player->Tick(kFrame);
        ASSERT_TRUE(xClientProxy::instance && xClientProxy::instance->mBInit);
        // Start-up loads (shaders, script packs) release their loaders over the first frames, and
        // each release asks for an unload; the tests start from a quiet policy.
        for (int i = 0; i < 120; ++i) player->Tick(kFrame);
        xClientProxy::mNeedUnloadUnusedAssets = false;
        xClientProxy::mNeedUnloadUnusedAssetsWeight = 0;
    }

    void TearDown() override {
        // The memory policy's halving is process-wide; the next test starts from the defaults.
        xClientProxy::mClearCacheHalfConsted = false;
        CommonConst::TemplateFactoryCacheTime = 60;
        CommonConst::ModelResCacheTime = 60;
        CommonConst::SceneTileResMaxCacheCnt = 50;
        CommonConst::SceneTileResMinCacheCnt = 25;
        // The profiler source and the warning callback are static and would otherwise outlast the
        // test. The callback can hold a Lua function, so it is dropped before the Lua manager is
        // destroyed.
        engine::Profiler::SetSource({});
        xClientProxy::mOnMemoryWarningCallBack = {};
        player->Shutdown();
        player.reset();
        if (LuaScriptMgr::Current()) LuaScriptMgr::Current()->Destroy();
        LuaScriptMgr::DestroyInstance();
        QLog::QuitGame();
        config_scripts::ResetTargets();
    }

    // Moves the clock so that the next frame of `step` seconds lands at `t` since start-up.
    void TickTo(double t, double step = kFrame) {
        // The clock jumps over all but the last step, and Tick covers the rest. From time 0 to 99
        // it advances by 99 - 1/60 and then ticks 1/60, so one single frame sees the whole gap.
        // The target has to lie at least one step ahead of the present time, or the advance would
        // be negative.
        player->AdvanceClock(t - step - engine::Time::realtimeSinceStartup());
        player->Tick(step);
    }

    // Counts log messages that begin with the prefix. The "): " in front of it is the end of the
    // log line's header, so the same words further inside a message don't match.
    int Count(const std::string& prefix) {
        int n = 0;
        const std::string log = testing_support::ReadFile(dir / "client.log");
        for (std::size_t p = log.find("): " + prefix); p != std::string::npos; p = log.find("): " + prefix, p + 1)) ++n;
        return n;
    }

    testing_support::TempDir dir;
    engine_test::LogCapture capture;
    std::unique_ptr<engine::Player> player;
};

// Stops right before the weight. Tests count it as it stands for any unload, or append a number
// such as "41, deltaTime = " to check the weight as well.
const char kUnloadLine[] = "KeyPath: xClientProxy update do UnloadUnusedAssets and GC, mNeedUnloadUnusedAssetsWeight = ";

TEST_F(MemoryPolicy, RequestAfterTenSecondsRunsOnceAnHourAfterInit) {
    // The delay is measured from mLastGcTime, which start-up has already set, so the times below
    // are offsets from it.
    const double init = xClientProxy::mLastGcTime;
    ASSERT_GT(init, 0.0);
    auto asset = std::make_shared<engine::TextAsset>("unused");
    engine::detail::RegisterAsset(asset);
    // The test gives up its own reference below, so the weak pointer expires once nothing else
    // holds the asset.
    std::weak_ptr<engine::TextAsset> unused = asset;
    asset.reset();
    const int assetsBefore = engine::Resources::registeredAssetCount();
    const int collections = engine::GC::CollectionCount();

    TickTo(init + 10.0);
    // Weights add up while the request waits: 1 here and 20 times 2 in the loop make 41. None of
    // these frames may start the unload, as the hour isn't over.
    xClientProxy::UnloadUnusedAssets(1);
    for (int i = 0; i < 20; ++i) {
        xClientProxy::UnloadUnusedAssets(2);
        player->Tick(kFrame);
    }
    TickTo(init + 3599.9);
    EXPECT_EQ(Count(kUnloadLine), 0);
    EXPECT_TRUE(xClientProxy::mNeedUnloadUnusedAssets);
    EXPECT_EQ(xClientProxy::mNeedUnloadUnusedAssetsWeight, 41);

    // Lands half a frame past the hour. The flag and the weight are cleared in the frame that
    // starts the unload, not when it finishes, so a request made meanwhile would count towards the
    // next run.
    TickTo(init + 3600.0 + kFrame / 2);
    EXPECT_EQ(Count(std::string(kUnloadLine) + "41, deltaTime = "), 1);
    EXPECT_FALSE(xClientProxy::mNeedUnloadUnusedAssets);
    EXPECT_EQ(xClientProxy::mNeedUnloadUnusedAssetsWeight, 0);
    EXPECT_EQ(Count("KeyPath: xClientProxy IUnloadUnusedAssets begin"), 1);
    EXPECT_EQ(Count("KeyPath: xClientProxy IUnloadUnusedAssets done"), 0);  // the unload spans frames

    // Five more frames are enough for the unload to finish, and exactly one collection goes with
    // it.
    for (int i = 0; i < 5; ++i) player->Tick(kFrame);
    EXPECT_EQ(Count("KeyPath: xClientProxy IUnloadUnusedAssets done"), 1);
    EXPECT_EQ(Count("KeyPath: xClientProxy DoGCCollect done"), 1);
    EXPECT_EQ(engine::GC::CollectionCount(), collections + 1);
    EXPECT_TRUE(unused.expired());
    // At most, not exactly, one fewer: the same pass may also drop other unused assets.
    EXPECT_LE(engine::Resources::registeredAssetCount(), assetsBefore - 1);

    // The next request waits for another full delay.
    xClientProxy::UnloadUnusedAssets(10);
    // Half an hour after the run is only half of the 3600 second delay, so the new request stays
    // pending and the line count stays at 1.
    TickTo(init + 3600.0 + 1800.0);
    EXPECT_EQ(Count(kUnloadLine), 1);
    EXPECT_TRUE(xClientProxy::mNeedUnloadUnusedAssets);
}

TEST_F(MemoryPolicy, ZeroDelayRunsInTheSameFrameAndACollectOnlyRestartsTheDelay) {
    // With no delay to wait for, the very next tick starts the unload.
    xClientProxy::SetGCDelayTime(0);
    EXPECT_EQ(Count("KeyPath: SetGCDelayTime 0"), 1);
    xClientProxy::UnloadUnusedAssets(3);
    player->Tick(kFrame);
    EXPECT_EQ(Count(std::string(kUnloadLine) + "3, "), 1);
    // Lets the first unload finish before the direct call below, so its collection isn't counted
    // there.
    for (int i = 0; i < 5; ++i) player->Tick(kFrame);

    xClientProxy::SetGCDelayTime(100);
    xClientProxy::UnloadUnusedAssets(1);
    const int collections = engine::GC::CollectionCount();
    const double at = engine::Time::realtimeSinceStartup();
    // With true it collects inside the call, stamps mLastGcTime with the present time and discards
    // the pending request. The stamp is a float while the clock is a double, hence the cast and
    // the float comparison.
    xClientProxy::DoUnloadUnusedAssets(true);
    EXPECT_EQ(engine::GC::CollectionCount(), collections + 1);  // at once, no frame-spanning unload
    EXPECT_FLOAT_EQ(xClientProxy::mLastGcTime, static_cast<float>(at));
    EXPECT_FALSE(xClientProxy::mNeedUnloadUnusedAssets);

    xClientProxy::UnloadUnusedAssets(1);
    // The 100 seconds now run from `at`: nothing happens at 99, and the unload runs at 100.5. The
    // one line already counted is from the zero-delay run above.
    TickTo(at + 99.0);
    EXPECT_EQ(Count(kUnloadLine), 1);
    TickTo(at + 100.5);
    EXPECT_EQ(Count(kUnloadLine), 2);
}

TEST_F(MemoryPolicy, RequestDuringASceneLoadIsDropped) {
    TerrainHelper terrain;
    // sInstance points to a local object, so it must be null again before the test returns;
    // TearDown still shuts the player down afterwards.
    TerrainHelper::sInstance = &terrain;
    terrain.mIsLoadingScene = true;
    // A request made during the load is dropped, not postponed. The weight after the second
    // request is therefore 5 and not 10.
    xClientProxy::UnloadUnusedAssets(5);
    EXPECT_FALSE(xClientProxy::mNeedUnloadUnusedAssets);
    EXPECT_EQ(xClientProxy::mNeedUnloadUnusedAssetsWeight, 0);
    terrain.mIsLoadingScene = false;
    xClientProxy::UnloadUnusedAssets(5);
    EXPECT_TRUE(xClientProxy::mNeedUnloadUnusedAssets);
    EXPECT_EQ(xClientProxy::mNeedUnloadUnusedAssetsWeight, 5);
    TerrainHelper::sInstance = nullptr;
}

TEST_F(MemoryPolicy, ImmediateClearCacheHalvesTheCacheTimesOnlyOnce) {
    xClientProxy::mClearCacheHalfConsted = false;
    CommonConst::TemplateFactoryCacheTime = 60;
    CommonConst::ModelResCacheTime = 60;
    CommonConst::SceneTileResMaxCacheCnt = 50;
    CommonConst::SceneTileResMinCacheCnt = 25;
    // The first call halves both times from 60 to 30 and lowers the counts from 50 and 25 to their
    // caps of 40 and 20. It also sets the flag, so the second call leaves the times at 30 instead
    // of 15. The log shows the flag as it was on entry: False, then True.
    xClientProxy::ImmediateClearCache();
    xClientProxy::ImmediateClearCache();
    EXPECT_EQ(CommonConst::TemplateFactoryCacheTime, 30);
    EXPECT_EQ(CommonConst::ModelResCacheTime, 30);
    EXPECT_EQ(CommonConst::SceneTileResMaxCacheCnt, 40);
    EXPECT_EQ(CommonConst::SceneTileResMinCacheCnt, 20);
    EXPECT_EQ(Count("KeyPath: xClientProxy ImmediateClearCache False"), 1);
    EXPECT_EQ(Count("KeyPath: xClientProxy ImmediateClearCache True"), 1);

    // Counts already below the caps stay; the minimum never exceeds the maximum.
    xClientProxy::mClearCacheHalfConsted = false;
    // The minimum is still 20 from the calls above. A maximum of 12 is under its cap of 40 and
    // stays, and it pulls the minimum down to 12.
    CommonConst::SceneTileResMaxCacheCnt = 12;
    xClientProxy::ImmediateClearCache();
    EXPECT_EQ(CommonConst::SceneTileResMaxCacheCnt, 12);
    EXPECT_EQ(CommonConst::SceneTileResMinCacheCnt, 12);
}

TEST_F(MemoryPolicy, LuasImmediateClearEmptiesTheModelCachesAndHalvesOnlyManagersMadeLater) {
    xClientProxy::mClearCacheHalfConsted = false;
    // The main loop's ticks made both managers at start-up, with the times of that moment.
    TemplateFactoryManager* factories = TemplateFactoryManager::Existing();
    ModelResourceManager* cache = ModelResourceManager::Existing();
    ASSERT_NE(factories, nullptr);
    ASSERT_NE(cache, nullptr);
    // Two factories that differ in their reference count: the clear removes the unreferenced one
    // and keeps the one with a count of 1.
    factories->CreateTemplateFactory("model/monster/idle");
    factories->CreateTemplateFactory("model/npc/held")->AddRefCount(1);
    auto idle = std::make_shared<engine::TextAsset>("idle");
    cache->SetResCache(idle, ModelResourceManager::ResCacheType::ObjectType, "model/monster/idle", EntityType::Monster);

    // A second Lua state, apart from the client's running one, gets the client's bindings through
    // the same hook. The managers it reaches are still the process's own.
    engine::lua::LuaState game;
    game.Start();
    ASSERT_NE(LuaScriptMgr::mBindClasses, nullptr);
    LuaScriptMgr::mBindClasses(game.L());  // the client's own registrations
    game.DoString("Util.ImmediateClearCache()");
    EXPECT_EQ(factories->GetTemplateFactory("model/monster/idle"), nullptr);
    EXPECT_NE(factories->GetTemplateFactory("model/npc/held"), nullptr);
    EXPECT_TRUE(cache->GetResMap().empty());
    // The test's shared pointer keeps the object in memory, but the clear has destroyed the asset
    // all the same. Holding a pointer doesn't protect a cached asset.
    EXPECT_TRUE(idle->destroyed());
    EXPECT_EQ(CommonConst::TemplateFactoryCacheTime, 30);
    // Both managers keep the time they were made with, so halving the constants to 30 leaves them
    // at 60.
    EXPECT_EQ(factories->GetFactoryMaxCacheTime(), 60);
    EXPECT_EQ(cache->GetCacheUnUsedTime(), 60);

    // Immediate destruction, so that the next tick finds no manager and makes new ones, which pick
    // up 30. The two local pointers are dangling from here on; the checks below ask Existing()
    // again.
    engine::DestroyImmediate(factories->sceneObject());
    engine::DestroyImmediate(cache->sceneObject());
    player->Tick(kFrame);  // the ticks make them again
    ASSERT_NE(TemplateFactoryManager::Existing(), nullptr);
    ASSERT_NE(ModelResourceManager::Existing(), nullptr);
    EXPECT_EQ(TemplateFactoryManager::Existing()->GetFactoryMaxCacheTime(), 30);
    EXPECT_EQ(ModelResourceManager::Existing()->GetCacheUnUsedTime(), 30);
}

TEST_F(MemoryPolicy, ThePoolManagerTicksEveryFrameAndClearsTheEffectPoolsForLua) {
    int steps = 0;
    std::vector<bool> clears;
    // Both hooks capture locals of this test by reference, which is why they are set back to null
    // at its end, before TearDown shuts the player down.
    PoolManager::EffectPoolUpdate = [&] { ++steps; };
    PoolManager::EffectClearAllCache = [&](bool high) { clears.push_back(high); };
    player->Tick(kFrame);
    EXPECT_EQ(steps, 1);

    engine::lua::LuaState game;
    game.Start();
    ASSERT_NE(LuaScriptMgr::mBindClasses, nullptr);
    LuaScriptMgr::mBindClasses(game.L());
    // The manager is reached both as a field and through GetInstance, and the flag arrives
    // unchanged. Text in place of the boolean raises an error before the hook is called, so
    // `clears` holds two entries, not three.
    game.DoString("PoolManager.instance:ClearAllCache(true) PoolManager.GetInstance():ClearAllCache(false) "
                  "badType = pcall(function() PoolManager.instance:ClearAllCache('all') end)");
    EXPECT_EQ(clears, (std::vector<bool>{true, false}));
    EXPECT_EQ(game.GetTable("_G").Get("badType").ToString(), "false");
    PoolManager::EffectPoolUpdate = nullptr;
    PoolManager::EffectClearAllCache = nullptr;
}

TEST_F(MemoryPolicy, HostMemoryWarningsReachTheLuaCallbackWithTheirCount) {
    LuaScriptMgr* lua = LuaScriptMgr::Current();
    ASSERT_NE(lua, nullptr);
    // The callback records the number before it fails on the fourth warning, so the first three
    // calls pass without error.
    lua->DoString("seen = {} function onWarn(n) seen[#seen + 1] = n; if n == 4 then error('full') end end");
    xClientProxy::SetOnMemoryWarningCallback(lua->GetLuaFunction("onWarn"));
    // Three warnings sent ahead of a single tick aren't merged: Lua gets a call for each, with the
    // counts 1, 2 and 3.
    for (int i = 0; i < 3; ++i) platform::Host()->SendToGameMain("OnMemoryWarning", "");
    player->Tick(kFrame);
    lua->DoString("function seenText() return table.concat(seen, ',') end");
    auto r = lua->CallLuaFunction("seenText");
    ASSERT_TRUE(r && !r->empty());
    EXPECT_EQ((*r)[0].ToString(), "1,2,3");
    EXPECT_EQ(Count("KeyPath: OnMemoryWarning 3"), 1);
    EXPECT_EQ(Count("KeyPath: xClientProxy SetOnMemoryWarningCallback"), 1);

    // A failing callback is reported; the frame and the count go on.
    platform::Host()->SendToGameMain("OnMemoryWarning", "");
    player->Tick(kFrame);
    EXPECT_EQ(xClientProxy::mOnMemoryWarningCounter, 4);
    EXPECT_EQ(Count("PlatformMsgHandler OnMemoryWarning error: "), 1);
    EXPECT_NE(testing_support::ReadFile(dir / "client.log").find("full"), std::string::npos);
    player->Tick(kFrame);
}

TEST_F(MemoryPolicy, MemoryFiguresAreWholeMebibytes) {
    // The sizes sit just beside whole mebibytes to show that fractions are cut off, not rounded: 3
    // MiB and 5 bytes gives 3, one byte under 2 MiB gives 1, and one byte under 101 MiB gives 100.
    engine::Profiler::SetSource([] {
        engine::MemoryFigures f;
        f.monoHeapSize = 3 * 1048576 + 5;
        f.monoUsedSize = 2 * 1048576 - 1;
        f.totalReservedMemory = 700LL * 1048576;
        f.totalUnusedReservedMemory = 100LL * 1048576 + 1048575;
        f.totalAllocatedMemory = 599LL * 1048576;
        return f;
    });
    int mono = -1, native = -1;
    xClientProxy::GetMemoryReserved(mono, native);
    EXPECT_EQ(mono, 3);
    EXPECT_EQ(native, 700);
    int total = -1, unallocated = -1, luaMB = -1;
    // The total and unallocated figures come back as 0 although the source reports memory.
    // Starting from -1 shows that the call did write them.
    xClientProxy::GetMemoryStatus(total, unallocated, luaMB);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(unallocated, 0);
    EXPECT_EQ(luaMB, LuaScriptMgr::Current()->LuaGCCount() / 1024);

    // With true the report has the profiler section followed by the Lua section; with false the
    // Lua section comes straight after the heading.
    xClientProxy::LogMemoryStatus(true);
    xClientProxy::LogMemoryStatus(false);
    const std::string lua = "-------------Lua------------\nUsed " + std::to_string(luaMB) + "MB\n";
    const std::string log = testing_support::ReadFile(dir / "client.log");
    // One line each: the facade spells the report's line breaks out.
    EXPECT_NE(log.find("(Warning): " + QLog::EscapeControls("KeyPath: Memory :\n-------------Profiler------------\nMonoHeapReserved 3MB\n"
                                                            "MonoHeapUsed 1MB\nNativeReserved 700MB\nNativeUnused 100MB\nNativeAllocated 599MB\n" +
                                                            lua) + "\n"),
              std::string::npos);
    EXPECT_NE(log.find("(Warning): " + QLog::EscapeControls("KeyPath: Memory :\n" + lua) + "\n"), std::string::npos);
}

TEST_F(MemoryPolicy, LuaCollectionFreesLuaGarbage) {
    LuaScriptMgr* lua = LuaScriptMgr::Current();
    // The automatic collector is stopped first; otherwise it could free the 200000 tables before
    // `before` is read. They make up most of the Lua heap, so a real collection has to bring the
    // count below half.
    lua->DoString("collectgarbage('stop') local t = {} for i = 1, 200000 do t[i] = {} end t = nil");
    const int before = lua->LuaGCCount();
    xClientProxy::DoLuaGCCollect();
    EXPECT_LT(lua->LuaGCCount(), before / 2);
    EXPECT_EQ(Count("KeyPath: xClientProxy DoLuaGCCollect"), 1);
    // Undoes the 'stop' above, so automatic collection works again for whatever still runs in this
    // state.
    lua->DoString("collectgarbage('restart')");
}

}  // namespace
