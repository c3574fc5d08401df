#pragma once
// The 200-character label of the text benchmarks, whose mesh is made again every frame with its
// allocations counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/alloc_counter.h"
#include "bench/fonts.h"
#include "engine/canvas_renderer.h"
#include "engine/rect_transform.h"
#include "ui/ui_text.h"

namespace bench_support {

inline std::string Text200() {
    const std::string words = "the quick brown fox jumps over a lazy dog ";
    std::string s;
    while (s.size() < 200) s += words;
    s.resize(200);
    return s;
}

// The 200-character text in DejaVu Sans Mono at size 20 on a 1400×200 label under `canvas`.
inline UILib::Text* AddText200Label(engine::SceneObject* canvas) {
    engine::SceneObject* o = engine::SceneObject::Create("label", canvas);
    UILib::Text* text = o->AddComponent<UILib::Text>();  // a graphic brings its rect transform
    o->rectTransform()->SetSizeDelta({1400, 200});
    text->SetFont(LoadFont(kMonoFont, "mono"));
    text->SetFontSize(20);
    text->SetText(Text200());
    return text;
}

// Times the text's mesh made again and handed to its renderer, after three warm-up rebuilds;
// counts allocations per rebuild and the vertices made.
inline void TimeRebuilds(benchmark::State& state, UILib::Text* text) {
    for (int i = 0; i < 3; ++i) {
        text->SetVerticesDirty();
        engine::Graphic::UpdateCanvases();
    }
    const long long before = Allocations();
    for (auto _ : state) {
        text->SetVerticesDirty();
        engine::Graphic::UpdateCanvases();
        benchmark::DoNotOptimize(text->canvasRenderer()->vertices().data());
    }
    state.counters["allocs_per_rebuild"] =
        static_cast<double>(Allocations() - before) / static_cast<double>(std::max<long long>(1, state.iterations()));
    state.counters["vertices"] = static_cast<double>(text->canvasRenderer()->vertices().size());
}

}  // namespace bench_support
