// deps: engine
// An empty frame of the player with 100 components, beside the bare cost of calling the three
// frame callbacks on 100 objects. Two kinds of component: ones that override FixedUpdate, Update
// and LateUpdate with empty bodies (the player's cost per callback, against the bare loop), and
// ones that implement none of them (what a scene full of passive components costs per frame).
// Both count heap allocations per frame after warm-up (should be 0).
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

// Implements no frame callback.
class Idle : public engine::Component {};

// Implements all three with nothing in them.
class Busy : public engine::Component {
protected:
    void FixedUpdate() override {}
    void Update() override {}
    void LateUpdate() override {}
};

template <class T>
void PlayerFrame(benchmark::State& state) {
    engine::Debug::SetConsoleOutput(false);
    engine::Player player;
    for (int i = 0; i < kComponents; ++i) engine::SceneObject::Create("c")->AddComponent<T>();
    for (int i = 0; i < 10; ++i) player.Tick(1.0 / 60);  // warm-up: Start calls, vector growth
    const long long before = gAllocations.load();
    for (auto _ : state) player.Tick(1.0 / 60);
    const long long allocations = gAllocations.load() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["components"] = kComponents;
}

void BM_PlayerEmptyFrame(benchmark::State& state) { PlayerFrame<Idle>(state); }
BENCHMARK(BM_PlayerEmptyFrame);

void BM_PlayerFrameAllPhases(benchmark::State& state) { PlayerFrame<Busy>(state); }
BENCHMARK(BM_PlayerFrameAllPhases);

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
