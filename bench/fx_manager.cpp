// deps: fx
// One warm 20-node effect (a root, 19 parts, four of them with a particle system), one frame an
// iteration:
//   FxCreateRelease_1000   1,000 effects created through the effect manager and released again
//                          (each served from the keyed pool once warm), then the frame's tick;
//                          allocations per frame after the warm-up are counted (goal 0);
//   InstantiateDestroy_1000  1,000 copies instantiated from the same template object and
//                          destroyed, then the frame's tick (which carries the destruction out).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "core/client_info.h"
#include "engine/assets/asset.h"
#include "engine/assets/game_object_template.h"
#include "engine/clone.h"
#include "engine/effect_components.h"
#include "engine/object.h"
#include "engine/particle_system.h"
#include "engine/player.h"
#include "fx/fx_manager.h"
#include "fx/particle_instance.h"

namespace {

constexpr int kRounds = 1000;
constexpr double kFrame = 1.0 / 60.0;
const std::string kName = "fx_bench";

// The effect: a root and 19 parts (a "gj" part among them), every fifth part a particle system.
std::shared_ptr<engine::GameObjectTemplate> Effect() {
    std::vector<engine::TemplateNode> nodes(20);
    nodes[0].name = kName;
    for (int i = 1; i < 20; ++i) {
        nodes[i].parent = i < 10 ? 0 : i - 9;
        nodes[i].name = i == 3 ? "gj" : "part" + std::to_string(i);
        if (i % 5 == 0) nodes[i].components.push_back({"ParticleSystem", nlohmann::json::object()});
    }
    return std::make_shared<engine::GameObjectTemplate>(kName, nodes);
}

void FxCreateRelease_1000(benchmark::State& state) {
    engine::RegisterEffectComponents();
    engine::Player player;
    ClientInfo::effectLoadMode = 1;
    engine::Resources::AddBuiltin("Effect/" + kName, Effect());
    FxManager* fx = FxManager::Instance();
    fx->PreLoadFxTemplate(kName, {}, FxWeight::DontDestroyOnLoad, false, AssetPRI::DownloadPRI_Common);
    auto round = [&] {
        for (int i = 0; i < kRounds; ++i) {
            ParticleInstance* p =
                fx->CreateParticleInstance(kName, {1, 0, 1}, FxWeight::DestroyOnLoad, {}, true);
            fx->DestroyParticleInstance(p);
        }
        player.Tick(kFrame);
    };
    for (int i = 0; i < 60; ++i) round();  // warm-up: the pools and every table at their size
    const long long before = bench_support::Allocations();
    for (auto _ : state) round();
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench_support::Allocations() - before) / static_cast<double>(std::max<long long>(1, state.iterations()));
    FxManager::DestroyInstance();
    engine::Resources::ClearBuiltins();
    ClientInfo::effectLoadMode = 0;
    player.Shutdown();
}

void InstantiateDestroy_1000(benchmark::State& state) {
    engine::RegisterEffectComponents();
    engine::Player player;
    engine::SceneObject* original = engine::Instantiate(Effect(), nullptr);
    original->SetActive(false);
    auto round = [&] {
        for (int i = 0; i < kRounds; ++i) engine::Destroy(engine::Instantiate(original, nullptr));
        player.Tick(kFrame);
    };
    for (int i = 0; i < 5; ++i) round();
    for (auto _ : state) round();
    player.Shutdown();
}

}  // namespace

BENCHMARK(FxCreateRelease_1000)->Unit(benchmark::kMillisecond);
BENCHMARK(InstantiateDestroy_1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
