#pragma once
// The post-chain benchmarks' measurement: warm-up frames, then one frame per iteration, with the
// heap allocations per frame after the warm-up ("allocs/frame") and the most temporaries still
// out after a frame ("outstanding/frame").
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/alloc_counter.h"
#include "engine/render_texture.h"

namespace bench_support {

template <class Frame>
void MeasureFrames(benchmark::State& state, Frame&& frame, int warmUp = 8) {
    for (int i = 0; i < warmUp; ++i) frame();
    const long long before = Allocations();
    long long frames = 0;
    int outstanding = 0;
    for (auto _ : state) {
        frame();
        outstanding = std::max(outstanding, engine::RenderTexture::temporariesInUse());
        ++frames;
    }
    state.counters["allocs/frame"] = frames ? double(Allocations() - before) / double(frames) : 0.0;
    state.counters["outstanding/frame"] = outstanding;
}

}  // namespace bench_support
