// deps: resources
// One loader batch of 100 bundles that are all in the bundle cache, from its creation to its
// completion callback (immediate batch: the callback runs inside the insertion end), against the
// least the same work costs without the batch machinery: 100 cache lookups, each taking a hold.
// The release of the batch and of its loaders is outside the measured time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/player.h"
#include "core/scene_state.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"

namespace {

constexpr int kBundles = 100;

struct World {
    World() {
        BundleCacheManager::Instance()->Init();
        for (int i = 0; i < kBundles; ++i) {
            const std::string path = "/assetbundle/android/ui/bundle" + std::to_string(i);
            engine::BundleWriter w(path);
            w.AddText("main", engine::Bytes{'x'});
            w.SetMainAsset("main");
            bundles.push_back(engine::AssetBundle::LoadFromMemory(*w.ToBytes()));
            paths.push_back(path);
            BundleCacheManager::Instance()->ABCache()->AddCache(path, bundles.back());
        }
        // Every unheld loader goes in the one late step after each run.
        SceneState::isLoadingScene = [] { return true; };
        manager = BatchManager::Instance();
    }
    ~World() {
        SceneState::isLoadingScene = {};
        player.Shutdown();
        BundleCacheManager::DestroyInstance();
    }

    engine::Player player;
    std::vector<std::shared_ptr<engine::AssetBundle>> bundles;
    std::vector<std::string> paths;
    BatchManager* manager = nullptr;
};

void BM_BatchOf100CachedBundles(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        bool done = false;
        auto batch = world.manager->CreateBatchLoader([&done](WWWLoaderBatchHandle b) { done = WWWLoaderBatch::CheckBatchValid(b); },
                                                      nullptr, true);
        for (const std::string& path : world.paths)
            world.manager->AddDependentLoaderToBatch(batch, path, nullptr, nullptr, AssetPRI::DownloadPRI_UICommon, false);
        batch.CmpInsertElementToBatch();
        benchmark::DoNotOptimize(done);
        if (!done) state.SkipWithError("the batch did not complete");

        state.PauseTiming();
        batch.SetBatchRefCount(0);
        world.manager->OnLateUpdate();
        world.player.Tick(0.016);  // pooled objects destroyed by a shrink go at the end of a frame
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBundles);
}
BENCHMARK(BM_BatchOf100CachedBundles)->Unit(benchmark::kMicrosecond);

void BM_Baseline100CacheLookupsWithHolds(benchmark::State& state) {
    World world;
    BundleCacheManager::ABCacheManager& cache = *BundleCacheManager::Instance()->ABCache();
    std::shared_ptr<engine::AssetBundle> bundle;
    for (auto _ : state) {
        for (const std::string& path : world.paths) {
            cache.GetCache(path, bundle);
            cache.AddCacheRef(path);
            benchmark::DoNotOptimize(bundle);
        }
        state.PauseTiming();
        for (const std::string& path : world.paths) cache.SubCacheRef(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBundles);
}
BENCHMARK(BM_Baseline100CacheLookupsWithHolds)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
