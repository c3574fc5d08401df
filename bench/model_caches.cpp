// deps: model
// One frame's tick of the two model caches with nothing due: 1,000 template factories nobody
// holds (still inside their idle time) and 2,000 cached assets that are all held, with the cache's
// sweep pass running in that frame. Beside it, a plain loop over vectors making the same expiry
// comparisons: each factory's waiting list and idle time, each entry's count and idle time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/debug.h"
#include "engine/player.h"
#include "engine/time.h"
#include "model/model_resource_manager.h"
#include "model/template_factory.h"

namespace {

constexpr int kFactories = 1000;
constexpr int kEntries = 2000;
constexpr double kLimit = 60.0;

struct World {
    World() {
        engine::Debug::SetConsoleOutput(false);
        engine::Time::SetMaximumDeltaTime(10);
        factories = TemplateFactoryManager::GetInstance();
        cache = ModelResourceManager::GetInstance();
        for (int i = 0; i < kFactories; ++i) factories->CreateTemplateFactory("model/monster/m" + std::to_string(i));
        for (int i = 0; i < kEntries; ++i) {
            const std::string name = "model/monster/m" + std::to_string(i);
            cache->SetResCache(std::make_shared<engine::TextAsset>(name), ModelResourceManager::ResCacheType::ObjectType,
                               name, EntityType::Monster);
            cache->AddResRefCount(ModelResourceManager::ResKey{ModelResourceManager::ResCacheType::ObjectType, name});
        }
        // A frame of the sweep interval: every tick below runs the sweep pass.
        player.Tick(5);
    }
    engine::Player player;
    TemplateFactoryManager* factories = nullptr;
    ModelResourceManager* cache = nullptr;
};

void BM_ModelCachesTick(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        w.factories->OnUpdate();
        w.cache->OnUpdate();
        benchmark::DoNotOptimize(w.factories->FactoryCount());
    }
    if (w.factories->FactoryCount() != kFactories || w.cache->GetResMap().size() != kEntries)
        state.SkipWithError("something was released");
}
BENCHMARK(BM_ModelCachesTick);

struct PlainFactory {
    std::vector<int> waiting;
    int refCount = 0;
    double lastUse = 0;
    std::string key;
};
struct PlainEntry {
    int refCount = 1;
    double lastUse = 0;
};

void BM_PlainVectorExpiryLoop(benchmark::State& state) {
    engine::Player player;
    std::vector<PlainFactory> factories(kFactories);
    for (int i = 0; i < kFactories; ++i) factories[static_cast<std::size_t>(i)].key = "model/monster/m" + std::to_string(i);
    std::vector<PlainEntry> entries(kEntries);
    std::vector<const std::string*> due;
    std::vector<std::size_t> released;
    player.Tick(5);
    for (auto _ : state) {
        const double now = engine::Time::realtimeSinceStartup();
        due.clear();
        for (const PlainFactory& f : factories) {
            if (!f.waiting.empty()) benchmark::DoNotOptimize(f.waiting.front());
            if (f.refCount == 0 && now - f.lastUse >= kLimit) due.push_back(&f.key);
        }
        released.clear();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].refCount > 0 || now - entries[i].lastUse < kLimit) continue;
            released.push_back(i);
        }
        benchmark::DoNotOptimize(due.size() + released.size());
    }
}
BENCHMARK(BM_PlainVectorExpiryLoop);

}  // namespace

BENCHMARK_MAIN();
