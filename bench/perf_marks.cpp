// deps: diagnostics
// One CPU mark around nothing: StartMarkTime and EndMarkTime of a known identifier with the frame
// statistics on, against its floor, two reads of the engine's clock and one look-up in a map of
// the same size; and the same pair with the statistics off, which must cost next to nothing. The
// durations are folded once every 1,000 pairs, as a frame would, so the records stay small.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>

#include "diagnostics/performance_module.h"
#include "engine/player.h"
#include "engine/time.h"

namespace {

using StatManager::PerformanceModule;

constexpr int kMarks = 8;  // a frame's worth of identifiers in the map
constexpr int kFoldEvery = 1000;

void Prepare(PerformanceModule& pm) {
    PerformanceModule::fame_static_flag = true;
    for (int i = 0; i < kMarks; ++i) {
        pm.StartMarkTime(1000 + i, "mark" + std::to_string(i));
        pm.EndMarkTime(1000 + i);
    }
    pm.UpdateFrameMonitor();
}

void BM_MarkPairOn(benchmark::State& state) {
    engine::Player player(engine::ClockKind::Real);
    PerformanceModule& pm = *PerformanceModule::Instance();
    Prepare(pm);
    int n = 0;
    for (auto _ : state) {
        pm.StartMarkTime(1003, "mark3");
        pm.EndMarkTime(1003);
        if (++n == kFoldEvery) {
            state.PauseTiming();
            pm.UpdateFrameMonitor();
            PerformanceModule::m_frame_time.at(1003).frame_record_list.clear();
            n = 0;
            state.ResumeTiming();
        }
    }
    PerformanceModule::DestroyInstance();
    PerformanceModule::fame_static_flag = false;
}
BENCHMARK(BM_MarkPairOn);

void BM_MarkPairOff(benchmark::State& state) {
    engine::Player player(engine::ClockKind::Real);
    PerformanceModule& pm = *PerformanceModule::Instance();
    Prepare(pm);
    PerformanceModule::fame_static_flag = false;
    for (auto _ : state) {
        pm.StartMarkTime(1003, "mark3");
        pm.EndMarkTime(1003);
    }
    PerformanceModule::DestroyInstance();
}
BENCHMARK(BM_MarkPairOff);

// What a mark cannot do without: the clock read at each end and the identifier found once.
void BM_TwoClockReadsAndLookup(benchmark::State& state) {
    engine::Player player(engine::ClockKind::Real);
    std::map<int, std::uint64_t> marks;
    for (int i = 0; i < kMarks; ++i) marks[1000 + i] = 0;
    for (auto _ : state) {
        const double start = engine::Time::realtimeSinceStartup();
        auto it = marks.find(1003);
        const double end = engine::Time::realtimeSinceStartup();
        it->second += static_cast<std::uint64_t>((end - start) * 1000000.0);
        benchmark::DoNotOptimize(it->second);
    }
}
BENCHMARK(BM_TwoClockReadsAndLookup);

}  // namespace

BENCHMARK_MAIN();
