// deps: engine
// An empty frame of the player with 100 idle components, beside the bare cost of calling
// Update on 100 objects. Also counts heap allocations per frame after warm-up (should be 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/debug.h"
#include "engine/object.h"
#include "engine/player.h"

#include "bench/alloc_counter.h"

using bench_support::gAllocations;

namespace {

constexpr int kComponents = 100;

class Idle : public engine::Component {};

void BM_PlayerEmptyFrame(benchmark::State& state) {
    engine::Debug::SetConsoleOutput(false);
    engine::Player player;
    for (int i = 0; i < kComponents; ++i) engine::SceneObject::Create("idle")->AddComponent<Idle>();
    for (int i = 0; i < 10; ++i) player.Tick(1.0 / 60);  // warm-up: Start calls, vector growth
    const long long before = gAllocations.load();
    for (auto _ : state) player.Tick(1.0 / 60);
    const long long allocations = gAllocations.load() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["components"] = kComponents;
}
BENCHMARK(BM_PlayerEmptyFrame);

// Baseline: one virtual call per component per pass (fixed, update, late), nothing else; the
// pointers are hidden from the optimizer as the player's registry hides them.
struct Behaviour {
    virtual ~Behaviour() = default;
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
};

void BM_BaselineVirtualCalls(benchmark::State& state) {
    std::vector<std::unique_ptr<Behaviour>> objects;
    for (int i = 0; i < kComponents; ++i) objects.push_back(std::make_unique<Behaviour>());
    std::vector<Behaviour*> list;
    for (auto& o : objects) list.push_back(o.get());
    const long long before = gAllocations.load();
    int frame = 0;
    for (auto _ : state) {
        // 1/60 s frames at a 0.02 s fixed step: five fixed steps every six frames.
        if (++frame % 6 != 0)
            for (Behaviour* b : list) {
                benchmark::DoNotOptimize(b);
                b->FixedUpdate();
            }
        for (Behaviour* b : list) {
            benchmark::DoNotOptimize(b);
            b->Update();
        }
        for (Behaviour* b : list) {
            benchmark::DoNotOptimize(b);
            b->LateUpdate();
        }
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BaselineVirtualCalls);

}  // namespace

BENCHMARK_MAIN();
