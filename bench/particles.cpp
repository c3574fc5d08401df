// deps: engine
// 1,000 playing particle systems (rate 10 a second, bursts of 5 at 0.2 s and 0.7 s of every
// 1-second cycle, lifetime 1 s, looping), one frame of 1/60 s an iteration:
//   ParticleSystems_1000   the engine's frame (a Player tick: every phase, the particle step
//                          among them) and every system's live count read; allocations per frame
//                          after a warm-up second are counted (goal 0);
//   PlainArray_1000        a plain array of the same settings and clocks, each clock moved on and
//                          its count worked out by the same rule in one loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/object.h"
#include "engine/particle_system.h"
#include "engine/player.h"

namespace {

constexpr int kSystems = 1000;
constexpr double kFrame = 1.0 / 60.0;

void Configure(engine::ParticleSystem& ps) {
    ps.rateOverTime = 10;
    ps.startLifetime = 1;
    ps.duration = 1;
    ps.loop = true;
    ps.bursts = {{0.2f, 5}, {0.7f, 5}};
}

void ParticleSystems_1000(benchmark::State& state) {
    engine::Player player;
    std::vector<engine::ParticleSystem*> systems;
    for (int i = 0; i < kSystems; ++i) {
        auto* ps = engine::SceneObject::Create("ps")->AddComponent<engine::ParticleSystem>();
        Configure(*ps);
        ps->Play(false);
        systems.push_back(ps);
    }
    for (int i = 0; i < 60; ++i) player.Tick(kFrame);  // warm-up: every list and buffer at its size
    long long total = 0;
    const long long before = bench_support::Allocations();
    for (auto _ : state) {
        player.Tick(kFrame);
        for (const engine::ParticleSystem* ps : systems) total += ps->particleCount();
        benchmark::DoNotOptimize(total);
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench_support::Allocations() - before) / static_cast<double>(std::max<long long>(1, state.iterations()));
    player.Shutdown();
}

struct PlainSystem {
    double time = 0;
    float rate = 10;
    float lifetime = 1;
    float cycle = 1;
    float burstTime[2] = {0.2f, 0.7f};
    int burstCount[2] = {5, 5};
};

// Births in (now - lifetime, now]: the rate's n-th at n / rate, each burst once a cycle.
int PlainCount(const PlainSystem& s) {
    const double lo = s.time - s.lifetime;
    const double hi = s.time;
    auto upTo = [](double x, double start, double step) {
        const double k = std::floor((x - start) / step + 1e-7);
        return k < 0.0 ? 0.0 : k + 1.0;
    };
    auto rateUpTo = [&](double x) { return std::max(0.0, std::floor(x * s.rate + 1e-7)); };
    double n = rateUpTo(hi) - rateUpTo(std::max(lo, -1.0));
    for (int b = 0; b < 2; ++b)
        n += (upTo(hi, s.burstTime[b], s.cycle) - upTo(std::max(lo, -1.0), s.burstTime[b], s.cycle)) * s.burstCount[b];
    return static_cast<int>(n);
}

void PlainArray_1000(benchmark::State& state) {
    std::vector<PlainSystem> systems(kSystems);
    for (int i = 0; i < 60; ++i)
        for (PlainSystem& s : systems) s.time += kFrame;
    long long total = 0;
    for (auto _ : state) {
        for (PlainSystem& s : systems) {
            s.time += kFrame;
            total += PlainCount(s);
        }
        benchmark::DoNotOptimize(total);
    }
}

BENCHMARK(ParticleSystems_1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainArray_1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
