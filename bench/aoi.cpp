// deps: world
// The area-of-interest pass over 8 watchers walking 1 unit a frame and 5,000 markers of kinds 1
// to 22 spread over a 600 x 600 field, a tenth of them walking 1 unit a frame too (each along
// its own heading, turned back at the edges). Both sides use the default radii (enter 39,
// leave 45) and count their enter and leave events. One iteration is one frame: the walkers move,
// then
//   AoiPass_5000      Aoi: the moves reported through EntityUpdate, then OnUpdate, with C++
//                     delegates counting the events of every kind; allocations per pass are
//                     counted over 2,000 frames after a warm-up of 600 (goal 0);
//   BruteForce_5000   every watcher-marker pair tested each frame against the same squared radii
//                     with a per-pair inside flag: enter below the enter radius, leave past the
//                     leave radius.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/alloc_counter.h"
#include "world/aoi.h"

namespace {

constexpr int kWatchers = 8;
constexpr int kMarkers = 5000;
constexpr float kField = 600.0f;
constexpr int kWarmFrames = 600;
constexpr int kCountedFrames = 2000;

struct Walker {
    float x, y, dx, dy;
    int kind;
    bool moving;
};

struct Field {
    std::vector<Walker> watchers, markers;

    Field() {
        std::mt19937 rng(66);
        std::uniform_real_distribution<float> pos(0.0f, kField), angle(0.0f, 6.2831853f);
        std::uniform_int_distribution<int> kind(1, 22);
        auto make = [&](bool moving, int k) {
            const float a = angle(rng);
            return Walker{pos(rng), pos(rng), std::cos(a), std::sin(a), k, moving};
        };
        for (int i = 0; i < kWatchers; ++i) watchers.push_back(make(true, 1));
        for (int i = 0; i < kMarkers; ++i) markers.push_back(make(i % 10 == 0, kind(rng)));
    }

    static void Step(Walker& w) {
        if (!w.moving) return;
        w.x += w.dx;
        w.y += w.dy;
        if (w.x < 0 || w.x > kField) w.dx = -w.dx;
        if (w.y < 0 || w.y > kField) w.dy = -w.dy;
    }
    void Step() {
        for (Walker& w : watchers) Step(w);
        for (Walker& m : markers) Step(m);
    }
};

void AoiPass_5000(benchmark::State& state) {
    Field field;
    Aoi aoi;
    aoi.SetEnable(true);
    long long events = 0;
    for (int k = 1; k <= 22; ++k) {
        aoi.RegisterEnterCallBackDelegate(AoiType{k}, [&events](AoiType, int) { ++events; });
        aoi.RegisterLeaveCallBackDelegate(AoiType{k}, [&events](AoiType, int) { ++events; });
    }
    std::vector<std::int64_t> watcherIds, markerIds;
    for (int i = 0; i < kWatchers; ++i) {
        const Walker& w = field.watchers[i];
        watcherIds.push_back(aoi.AddEntity(true, AoiType::MainRole, i, w.x, w.y));
    }
    for (int i = 0; i < kMarkers; ++i) {
        const Walker& m = field.markers[i];
        markerIds.push_back(aoi.AddEntity(false, AoiType{m.kind}, i, m.x, m.y));
    }
    auto frame = [&] {
        field.Step();
        for (int i = 0; i < kWatchers; ++i) aoi.EntityUpdate(watcherIds[i], field.watchers[i].x, field.watchers[i].y);
        for (int i = 0; i < kMarkers; ++i)
            if (field.markers[i].moving) aoi.EntityUpdate(markerIds[i], field.markers[i].x, field.markers[i].y);
        aoi.OnUpdate();
    };
    for (int f = 0; f < kWarmFrames; ++f) frame();
    // Counted outside the timed loop, which allocates on its own account.
    const long long before = bench_support::Allocations();
    for (int f = 0; f < kCountedFrames; ++f) frame();
    const long long allocs = bench_support::Allocations() - before;
    const long long eventsBefore = events;
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(events);
    }
    state.counters["allocs_per_pass"] = static_cast<double>(allocs) / kCountedFrames;
    state.counters["events_per_frame"] =
        static_cast<double>(events - eventsBefore) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void BruteForce_5000(benchmark::State& state) {
    Field field;
    const Aoi radii;
    std::vector<float> enter2(23), leave2(23);
    for (int k = 1; k <= 22; ++k) {
        enter2[k] = radii.GetEnterRadis2(AoiType{k});
        leave2[k] = radii.GetLeaveRadis2(AoiType{k});
    }
    std::vector<char> inside(static_cast<std::size_t>(kWatchers) * kMarkers, 0);
    long long events = 0;
    auto frame = [&] {
        field.Step();
        for (int w = 0; w < kWatchers; ++w) {
            const Walker& a = field.watchers[w];
            char* flags = &inside[static_cast<std::size_t>(w) * kMarkers];
            for (int m = 0; m < kMarkers; ++m) {
                const Walker& b = field.markers[m];
                const float dx = a.x - b.x, dy = a.y - b.y, d = dx * dx + dy * dy;
                if (!flags[m]) {
                    if (d < enter2[b.kind]) {
                        flags[m] = 1;
                        ++events;
                    }
                } else if (d > leave2[b.kind]) {
                    flags[m] = 0;
                    ++events;
                }
            }
        }
    };
    for (int f = 0; f < kWarmFrames; ++f) frame();
    const long long eventsBefore = events;
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(events);
    }
    state.counters["events_per_frame"] =
        static_cast<double>(events - eventsBefore) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

BENCHMARK(AoiPass_5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BruteForce_5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
