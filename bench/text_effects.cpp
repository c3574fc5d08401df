// deps: ui
// A 200-character text in DejaVu Sans Mono at size 20, with character spacing and a gradient
// (one effect) and the library outline under it, on an overlay canvas:
//   RebuildSpacedGradientOutlinedText  its mesh made again every frame: glyph quads, spacing,
//                                      gradient, the outline's copies and the empty-quad drop,
//                                      handed to its renderer (allocations per rebuild counted);
//   CopyTriangleStream                 the plain text's triangle stream copied into a list of
//                                      its size every frame: the least a rebuild could cost;
//   CopyOutlinedTriangleStream         the same copy of the finished mesh (the outline's copies
//                                      without its empty quads): what writing its vertices once
//                                      costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/text_rebuild.h"
#include "engine/application.h"
#include "engine/canvas.h"
#include "engine/canvas_components.h"
#include "engine/canvas_renderer.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "ui/text_mesh_effects.h"
#include "ui/ui_outline.h"
#include "ui/ui_text.h"

namespace {

struct Scene {
    engine::Player player;
    UILib::Text* text = nullptr;

    explicit Scene(bool effects) {
        engine::Screen::SetSize(1440, 720);
        engine::SceneObject* c = engine::SceneObject::Create("Canvas");
        c->AddComponent<engine::Canvas>();
        text = bench_support::AddText200Label(c);
        engine::SceneObject* o = text->sceneObject();
        if (effects) {
            o->AddComponent<TextSpaceColorGradientEffect>()->textSpace = 2;
            o->AddComponent<UILib::Outline>();
        }
        engine::Graphic::UpdateCanvases();
    }
};

void BM_RebuildSpacedGradientOutlinedText(benchmark::State& state) {
    Scene scene(true);
    bench_support::TimeRebuilds(state, scene.text);
}
BENCHMARK(BM_RebuildSpacedGradientOutlinedText)->Unit(benchmark::kMicrosecond);

// The triangle stream of a renderer copied into a list of its size every frame.
void CopyStream(benchmark::State& state, bool effects) {
    Scene scene(effects);
    const auto& v = scene.text->canvasRenderer()->vertices();
    const auto& idx = scene.text->canvasRenderer()->indices();
    std::vector<engine::UIVertex> stream(idx.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < idx.size(); ++i) stream[i] = v[static_cast<std::size_t>(idx[i])];
        benchmark::DoNotOptimize(stream.data());
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = static_cast<double>(stream.size());
}

void BM_CopyTriangleStream(benchmark::State& state) { CopyStream(state, false); }
BENCHMARK(BM_CopyTriangleStream)->Unit(benchmark::kMicrosecond);

void BM_CopyOutlinedTriangleStream(benchmark::State& state) { CopyStream(state, true); }
BENCHMARK(BM_CopyOutlinedTriangleStream)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
