// A whole scene change from Lua with the client's own registrations, over a package folder of
// real scene bundles loaded through the batch manager: the stages and tips in order, the
// configuration cache, the engine scene, the walk grid, the ground and the static batching; and
// the refusals (bad names, missing bundles, a data bundle without its walk map).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "client/client_install.h"
#include "client/client_lua.h"
#include "core/util.h"
#include "diagnostics/performance_module.h"
#include "engine/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/scene_manager.h"
#include "engine/system_info.h"
#include "engine/time.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "tests/core/lua_host_test_support.h"
#include "tests/resources/res_test_support.h"
#include "world/map_instance.h"
#include "world/scene_load_manager.h"
#include "world/terrain_helper.h"
#include "world/walk_map_writer.h"

namespace {

using namespace res_test;
namespace bf = engine::bundle_format;

// Turns a bundle's short name into the client's key for it: "scene/field" gives
// "/assetbundle/android/map/scene/field". The leading slash belongs to the key; WritePackage
// strips it when it writes the file.
std::string MapPath(const std::string& bundle) { return "/assetbundle/android/map/" + bundle; }

// Makes one node of a scene template. The parent is an index into the list the node is put in, -1
// for the root, so moving an entry in Scene() means renumbering the nodes below it.
engine::TemplateNode Node(int parent, std::string name, std::string tag = "Untagged", int layer = 0,
                          std::vector<engine::TemplateComponent> components = {}) {
    engine::TemplateNode n;
    n.parent = parent;
    n.name = std::move(name);
    n.tag = std::move(tag);
    n.layer = layer;
    n.components = std::move(components);
    return n;
}

// The main loop's part of a change, kept across scene loads as the main loop's object is: the
// sequencer's tick in the update, the batch manager's step in the late update.
class Loop : public engine::Component {
protected:
    void Update() override {
        if (TerrainHelper* t = TerrainHelper::GetInstance()) t->OnUpdate();
    }
    // Stepping the batches after the sequencer's tick lets a load started in Update move on in the
    // same frame.
    void LateUpdate() override { BatchManager::Instance()->OnLateUpdate(); }
};

// Gives scripts the engine's frame number, so that the test chunk can note in which frame a stage
// was reported.
int FrameCountLua(lua_State* L) {
    lua_pushnumber(L, engine::Time::frameCount());
    return 1;
}

// Tests describe a package in memory, write it out, read the manifest and start the change from
// Lua. From there on FramesUntil drives the loop while the Lua callbacks append to a global log,
// which Log() reads back for comparison. StandardPackage, WritePackage and ReadManifest build on
// one another and have to run in that order.
class SceneChange : public LuaHostTest {
protected:
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        LuaHostTest::SetUp();
        client::ApplyProjectLayers();
        client::Install();
        env.RunBundleLoadsOnTheTaskHost();
        // The change replaces the scene's objects. The task host and the loop object are marked to
        // outlive that, since without them loads and ticks would stop halfway through the change.
        engine::DontDestroyOnLoad(env.host->sceneObject());
        engine::SceneObject* loop = engine::SceneObject::Create("loop");
        engine::DontDestroyOnLoad(loop);
        loop->AddComponent<Loop>();
        // A manifest or batch left by an earlier test would live on in these singletons, so both
        // start anew.
        SceneLoadManager::DestroyInstance();
        SceneConfigLoadManager::DestroyInstance();
        // The record of combined groups is static, and the tests check its size and index it from
        // 0, so it has to start empty.
        engine::StaticBatchingUtility::ClearRecord();
        lua_register(mgr->lua->L(), "frame", &FrameCountLua);
        // change() empties log and frames first, so what a test reads belongs to the latest
        // change. stage() writes "name" or, with a value, "name:value". config() moves the change
        // on by calling DownloadSceneRes itself: the first callback logs "ended" when loadingEnd()
        // is called, the second "ready" once the resources are there.
        mgr->DoString(
            "log = {}\n"
            "function add(s) log[#log + 1] = s end\n"
            "function stage(n, v) if v == nil then add(n) else add(n .. ':' .. tostring(v)) end\n"
            "  if n == 'LoadMapComplete' or n == 'TerrainLoadSuccess' then frames[n] = frame() end end\n"
            "function tips(n) add('tip ' .. n) end\n"
            "function config() add('config') TerrainHelper.Instance:DownloadSceneRes(\n"
            "  function(ok) add('ended ' .. tostring(ok)) end, function(ok) add('ready ' .. tostring(ok)) end) end\n"
            "function change(scene) log = {} frames = {}\n"
            "  TerrainHelper.Instance:ChangeScene(scene, scene, {x = 0, y = 0, z = 0}, nil, config, stage, tips) end\n");
    }
    void TearDown() override {
        // Restoring here and not in the test body also covers a test that stops early at a failed
        // ASSERT.
        engine::SystemInfo::Set(saved);
        SceneLoadManager::DestroyInstance();
        SceneConfigLoadManager::DestroyInstance();
        BundleCacheManager::DestroyInstance();
        LuaHostTest::TearDown();
    }

    // Packs one bundle into files, still in memory. Two names are in play: the bundle calls itself
    // "map/components/props", which is what FindLoaded looks up, while the file is keyed by the
    // full path from MapPath.
    void Bundle(const std::string& bundle, const std::function<void(engine::BundleWriter&)>& fill) {
        engine::BundleWriter w("map/" + bundle);
        fill(w);
        files[MapPath(bundle)] = *w.ToBytes();
    }
    // A scene of a camera, the terrain (height 2 over x 0..6, z 0..10) and a root named after the
    // scene with three groups, the last tagged "NoStaticBatch"; its data bundle with the walk map.
    void Scene(const std::string& name, bool withWalkMap = true) {
        // Seven by eleven samples one unit apart span 6 by 10 units and need 7 * 11 = 77 heights.
        std::vector<engine::TemplateComponent> terrain{{"TerrainCollider",
                                                        {{"resolutionX", 7}, {"resolutionZ", 11}, {"cellSize", 1},
                                                         {"heights", std::vector<float>(77, 2.0f)}}}};
        Bundle("scene/" + name, [&](engine::BundleWriter& w) {
            // Parents are list positions: the camera, the terrain and the second node named after
            // the scene hang under entry 0, and the three groups under entry 3, that second node.
            ASSERT_TRUE(w.AddScene(name, {Node(-1, name), Node(0, "Main Camera", "MainCamera", 0, {{"Camera", nlohmann::json::object()}}),
                                          Node(0, "terrain", "Untagged", 16, terrain), Node(0, name), Node(3, "rocks"),
                                          Node(3, "trees"), Node(3, "grass", "NoStaticBatch")}))
                << w.error();
        });
        Bundle("data/" + name + "data", [&](engine::BundleWriter& w) {
            if (withWalkMap) {
                std::string error;
                std::string grid;
                // Twelve rows of 10 + 1 + 9 = 20 cells, with a wall in column 10 from row 0 to row
                // 8. A walk from (2,2) to (17,2) therefore has to dip to row 9: seven diagonal
                // steps from (3,2) to (10,9) and seven back to (17,2). The full change expects
                // that path, listed from the goal backwards.
                for (int y = 0; y < 12; ++y) grid += std::string(10, '.') + (y <= 8 ? "#" : ".") + std::string(9, '.') + "\n";
                const std::optional<ByteGrid> zones = ZoneGridFromText(grid, &error);
                ASSERT_TRUE(zones) << error;
                w.AddText(name, WalkMapFileForGrid(zones->bytes, zones->width, zones->height));
            }
            w.AddText(name + "_prefab_info", {'p'});
        });
    }
    void Manifest(bf::ManifestData data) {
        Bundle("map", [&](engine::BundleWriter& w) { ASSERT_TRUE(w.AddManifest("AssetBundleManifest", data)); });
    }
    // "field" depends on a component bundle, "bare" on two shader bundles and "dry" on nothing.
    // The shader bundles stand in the manifest without a file of their own.
    void StandardPackage() {
        Scene("field");
        Bundle("components/props", [](engine::BundleWriter& w) { w.AddText("prop", {'x'}); });
        Scene("bare");
        Scene("dry", false);
        Manifest({{{"scene/field", {"components/props"}}, {"components/props", {}}, {"scene/bare", {"sceneshader", "sceneshader_old"}},
                   {"sceneshader", {}}, {"sceneshader_old", {}}, {"scene/dry", {}}}});
    }
    void WritePackage() {
        std::map<std::string, PathInfo> list;
        for (const auto& [path, bytes] : files) {
            list.emplace(path, PathInfo(1, Md5::OfText(std::string(bytes.begin(), bytes.end()))));
            env.PackageBytes(Util::StripFirstSplash(path), bytes);
        }
        env.PackagedList(list);
        // Comes last so that the service starts from the files and the list just written.
        env.Service()->Reset();
    }
    // Reading takes frames, and until it is finished the scenes have no known dependencies: the
    // first test gets an empty list for "field" before this call and "components/props" after it.
    void ReadManifest() {
        SceneLoadManager::Instance()->ReadSceneManifest();
        ASSERT_TRUE(FramesUntil([] { return SceneLoadManager::Instance()->CheckDependencyLoadComplete(); }));
    }
    // Tests the condition before each frame, so one that already holds costs no frame, and gives
    // up after 200. The condition is evaluated once more for the result, which matters if it
    // counts something.
    bool FramesUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 200 && !done(); ++i) env.Frame();
        return done();
    }
    // Joins the Lua log with '|' and splits it again, so an entry must not contain that character.
    // Reading leaves the log as it is; change() is what clears it.
    std::vector<std::string> Log() {
        std::vector<std::string> out;
        mgr->DoString("out = table.concat(log, '|')");
        const std::string all = GlobalText("out");
        std::size_t start = 0;
        // Without the emptiness test an empty log would come back as one empty entry.
        while (start <= all.size() && !all.empty()) {
            const std::size_t bar = all.find('|', start);
            out.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        return out;
    }
    bool Logged(const std::string& entry) {
        const std::vector<std::string> log = Log();
        return std::find(log.begin(), log.end(), entry) != log.end();
    }
    TerrainHelper* Helper() { return TerrainHelper::GetInstance(); }
    // Runs the chunk and answers what it left in the global "out" ("<none>" when nothing).
    std::string Run_(const std::string& chunk) {
        mgr->DoString("out = nil\n" + chunk);
        return GlobalText("out");
    }

    ResEnv env;
    std::map<std::string, Bytes> files;
    engine::SystemInfo saved = engine::SystemInfo::Current();
};

TEST_F(SceneChange, AFullChangeReportsEveryStageInOrderAndHoldsItsBundlesUntilTheEngineSceneIsIn) {
    StandardPackage();
    WritePackage();
    EXPECT_EQ(Run_("out = #TerrainHelper.Instance:GetSceneModelAssetList('field')"), "0");
    ReadManifest();
    EXPECT_EQ(Run_("out = table.concat(TerrainHelper.Instance:GetSceneModelAssetList('field'), ',')"), "components/props");

    Run_("TerrainHelper.Instance:LoadLoadingScene() change('field')");
    EXPECT_EQ(engine::Application::backgroundLoadingPriority, engine::ThreadPriority::High);
    EXPECT_TRUE(TerrainHelper::GetChangingScenetimeDelayFlag() || Helper()->IsLoadingScene());
    // The condition doubles as a probe. Between "DownloadSceneResComplete" and
    // "OnLoadSceneOrvelComplete:0", while the engine still has a load pending, it checks that both
    // batches and the component bundle are held. loadingFrames has to end above 0, or
    // heldWhileLoading would be true without a single check.
    bool heldWhileLoading = true;
    int loadingFrames = 0;
    ASSERT_TRUE(FramesUntil([&] {
        if (engine::SceneManager::pendingLoads() > 0 && Logged("DownloadSceneResComplete") && !Logged("OnLoadSceneOrvelComplete:0")) {
            ++loadingFrames;
            SceneLoadManager* s = SceneLoadManager::Instance();
            heldWhileLoading = heldWhileLoading && s->mSceneBatch.Peek() != nullptr && s->mSceneComponentBatch.Peek() != nullptr &&
                               engine::AssetBundle::FindLoaded("map/components/props") != nullptr;
        }
        return Logged("TerrainLoadSuccess");
    }));
    EXPECT_GT(loadingFrames, 0);
    EXPECT_TRUE(heldWhileLoading);
    // "config" precedes the resource stages because that callback starts them. There is nothing to
    // fetch, so "ready true" is logged before the engine scene is in. A cached configuration,
    // tested further down, goes from the first tip straight to "OnLoadSceneConfigComplete:0".
    const std::vector<std::string> expected{
        "ChangerScene", "tip terrain_init_config", "tip terrain_init_config", "CoroutineLoadSceneConfig:0",
        "OnLoadSceneConfigComplete:0", "tip terrain_load_model", "OnLoadSceneAllConfigComplete:0", "config",
        "tip terrain_check_res", "DownloadSceneRes", "tip scene_loading_finish", "DownloadSceneResComplete", "ready true",
        "OnLoadSceneOrvelComplete:0", "LoadMapComplete", "TerrainLoadSuccess"};
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(Run_("out = tostring(frames.LoadMapComplete == frames.TerrainLoadSuccess)"), "true");
    EXPECT_EQ(SceneLoadManager::Instance()->mSceneBatch.Peek(), nullptr);
    EXPECT_EQ(SceneLoadManager::Instance()->mSceneComponentBatch.Peek(), nullptr);
    EXPECT_EQ(engine::Application::backgroundLoadingPriority, engine::ThreadPriority::Normal);
    // Not in the cache list: its configuration is gone once the change has finished.
    EXPECT_EQ(Helper()->SceneConfigFile.count("field"), 0u);
    EXPECT_NE(engine::SceneObject::Find("Main Camera"), nullptr);
    EXPECT_NE(engine::SceneObject::Find("field_effect"), nullptr);

    // The walk grid and the ground are the scene's.
    EXPECT_EQ(Run_("local m = MapInstance.Instance m:FindWay(2, 2, 17, 2, 0, false)\n"
                   "local p = {} for _, c in ipairs(m:getPath()) do p[#p + 1] = c.x .. ',' .. c.y end\n"
                   "out = table.concat(p, ' ') .. ' ' .. TerrainHelper.Instance:GetNowPosHeight(3, 5) .. ' ' .. "
                   "TerrainHelper.Instance:GetNowPosHeight(30, 5)"),
              "17,2 10,9 3,2 2,2 2 -1");
    EXPECT_EQ(TerrainHelper::GetNowPosNormal(30, 5), engine::Vector3{});

    // Batching: the first group in the frame of the success, one a frame after; the tagged one
    // stays instanced; then the engine's release of unreferenced assets.
    ASSERT_TRUE(FramesUntil([&] { return ClientLog().find("[ChangeScene] UnloadUnusedAssets done") != std::string::npos; }));
    const auto& combined = engine::StaticBatchingUtility::combined();
    // "grass" is left out by its tag, which counts while instancing is supported; compare
    // WithoutInstancingEveryGroupIsBatched.
    ASSERT_EQ(combined.size(), 2u);
    EXPECT_EQ(combined[0].name, "rocks");
    EXPECT_EQ(combined[1].name, "trees");
    mgr->DoString("out = frames.TerrainLoadSuccess");
    EXPECT_EQ(combined[0].frame, static_cast<int>(Global("out")));
    EXPECT_EQ(combined[1].frame, combined[0].frame + 1);
    const std::string log = ClientLog();
    EXPECT_LT(log.find("CombineMeshCoroutine done"), log.find("UnloadUnusedAssets done"));

    // Unload requests are dropped until the change is ended; the delay flag outlives it by 10 s.
    EXPECT_TRUE(Helper()->IsLoadingScene());
    EXPECT_TRUE(TerrainHelper::GetChangingScenetimeDelayFlag());
    Run_("TerrainHelper.Instance:loadingEnd()");
    EXPECT_FALSE(Helper()->IsLoadingScene());
    EXPECT_TRUE(Logged("ended true"));
    const double ended = static_cast<double>(Helper()->mSceneLoadCompleteTimeTag);
    ASSERT_TRUE(FramesUntil([] { return !TerrainHelper::GetChangingScenetimeDelayFlag(); }));
    // The flag is looked at once a frame, so it can be seen to drop up to one frame after the 10
    // s.
    EXPECT_NEAR(engine::Time::realtimeSinceStartup() - ended, 10.0, ResEnv::kFrame + 1e-6);
}

TEST_F(SceneChange, WithMemoryStatisticsOnTheChangesMemoryMarksReachThePerformanceLogInOrder) {
    StandardPackage();
    WritePackage();
    ReadManifest();
    // The flag goes on before the log is reopened, since the performance log is opened along with
    // it.
    StatManager::PerformanceModule::mem_static_flag = true;
    QLog::QuitGame();
    QLog::OpenLog(0);  // now with the performance log
    Run_("TerrainHelper.Instance:LoadLoadingScene() change('field')");
    ASSERT_TRUE(FramesUntil([&] { return Logged("TerrainLoadSuccess"); }));
    StatManager::PerformanceModule::mem_static_flag = false;
    std::vector<std::string> marks;
    const std::string log = testing_support::ReadFile(dir / "game_performance.log");
    for (std::size_t at = log.find("[sMemMark] "); at != std::string::npos; at = log.find("[sMemMark] ", at + 1))
        marks.push_back(log.substr(at, log.find('\n', at) - at));
    auto mark = [](const std::string& m) { return "[sMemMark] " + m + "  0 M"; };
    EXPECT_EQ(marks, (std::vector<std::string>{
                         mark("[ChangeScene]  Load EmptyScene Begin: "), mark("[ChangeScene]  Load EmptyScene End: "),
                         mark("[ChangeScene] ChangeScene Begin:field"), mark("[ChangeScene]  LoadOrvelScene Begin:"),
                         mark("[ChangeScene]  LoadSceneConfig Begin: "), mark("[ChangeScene]  LoadSceneConfig End: "),
                         mark("[ChangeScene]  LoadOrvelScene End: "),
                         mark("[ChangeScene]  Parse Scene ObstacleInfo end: "), mark("[ChangeScene]  ChangeScene End:field")}));
}

TEST_F(SceneChange, ACachedConfigurationIsReportedInsideTheCallAndAShaderOnlySceneLoadsAtOnce) {
    StandardPackage();
    WritePackage();
    ReadManifest();
    // The list has to be set before the change, because an unlisted configuration is dropped when
    // the change finishes.
    Run_("TerrainHelper.Instance:SetNeedCacheConfigFileSceneList({'bare'}) change('bare')");
    ASSERT_TRUE(FramesUntil([&] { return Logged("TerrainLoadSuccess"); }));
    // Both dependencies of "bare" are shader bundles, and neither is counted.
    EXPECT_NE(ClientLog().find("dependent asset number:0"), std::string::npos);
    EXPECT_EQ(Helper()->SceneConfigFile.count("bare"), 1u);
    Run_("TerrainHelper.Instance:loadingEnd()");

    Run_("change('bare')");
    // No frame has run since change(), so these three entries were logged within the call itself.
    EXPECT_EQ(Log(), (std::vector<std::string>{"ChangerScene", "tip terrain_init_config", "OnLoadSceneConfigComplete:0"}));
    EXPECT_EQ(BatchManager::Instance()->FindLoader(MapPath("data/baredata")), nullptr);
    ASSERT_TRUE(FramesUntil([&] { return Logged("TerrainLoadSuccess"); }));
    EXPECT_FALSE(Logged("CoroutineLoadSceneConfig:0"));
}

TEST_F(SceneChange, WithoutInstancingEveryGroupIsBatched) {
    engine::SystemInfo info = saved;
    info.supportsInstancing = false;
    engine::SystemInfo::Set(info);
    StandardPackage();
    WritePackage();
    ReadManifest();
    Run_("change('bare')");
    ASSERT_TRUE(FramesUntil([&] { return ClientLog().find("UnloadUnusedAssets done") != std::string::npos; }));
    ASSERT_EQ(engine::StaticBatchingUtility::combined().size(), 3u);
    EXPECT_EQ(engine::StaticBatchingUtility::combined()[2].name, "grass");
}

TEST_F(SceneChange, BadNamesMissingBundlesAndAMissingWalkMapStopTheChangeWithTheirLines) {
    StandardPackage();
    WritePackage();
    ReadManifest();
    // The backslash passes two readers: "a\\\\b" in C++ is a\\b in the chunk, which Lua reads as
    // a\b.
    for (const char* bad : {"../field", "a\\\\b", "c:d", "/field"}) {
        Run_(std::string("change('") + bad + "')");
        // change() has just emptied the log, so an empty log means the refusal came before the
        // first stage.
        EXPECT_EQ(Log(), std::vector<std::string>{}) << bad;
        EXPECT_FALSE(Helper()->IsLoadingScene()) << bad;
        EXPECT_EQ(BatchManager::Instance()->pendingBatchCount(), 0) << bad;
    }
    EXPECT_NE(ClientLog().find("TerrainHelper refuses the scene name"), std::string::npos);

    Run_("change('nowhere')");
    // No later stage is expected, so there is nothing to wait for; a fixed number of frames gives
    // a wrong one the chance to appear.
    for (int i = 0; i < 30; ++i) env.Frame();
    EXPECT_EQ(Log(), (std::vector<std::string>{"ChangerScene", "tip terrain_init_config"}));
    std::string log = ClientLog();
    EXPECT_NE(log.find("[key-path] [ChangeScene] 2.1.1 Load Scene Asset not found, scene:nowhere"), std::string::npos);
    EXPECT_NE(log.find("[key-path] [ChangeScene] 2.2.1 Load Scene Config not found, scene:nowhere"), std::string::npos);
    EXPECT_EQ(SceneLoadManager::Instance()->mSceneBatch.Peek(), nullptr);

    // The engine scene of "dry" loads and reports its stage; the change then stops for want of the
    // walk map, before LoadMapComplete.
    Run_("change('dry')");
    ASSERT_TRUE(FramesUntil([&] { return Logged("OnLoadSceneOrvelComplete:0"); }));
    for (int i = 0; i < 10; ++i) env.Frame();
    EXPECT_NE(ClientLog().find("Error : no scene map_data data!!"), std::string::npos);
    EXPECT_FALSE(Logged("LoadMapComplete"));
    EXPECT_FALSE(Logged("TerrainLoadSuccess"));

    for (const char* bad : {"TerrainHelper.Instance:ChangeScene({}, 'x', {x = 0, y = 0, z = 0})",
                            "TerrainHelper.Instance:ChangeScene('x', 'x', 7)", "TerrainHelper.Instance:GetNowPosHeight('a', 1)",
                            "TerrainHelper.Instance:DownloadSceneRes(5)", "TerrainHelper.Instance:SetNeedCacheConfigFileSceneList(3)"})
        EXPECT_EQ(Run_(std::string("out = tostring(pcall(function() ") + bad + " end))"), "false") << bad;
    EXPECT_EQ(Run_("out = TerrainHelper.ResCheckType.CheckAll .. ' ' .. TerrainHelper.Instance.checkType"), "3 1");
}

}  // namespace
