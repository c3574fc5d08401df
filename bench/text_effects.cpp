// deps: ui
// A 200-character text in DejaVu Sans Mono at size 20, with character spacing and a gradient
// (one effect) and the library outline under it, on an overlay canvas:
//   RebuildSpacedGradientOutlinedText  its mesh made again every frame: glyph quads, spacing,
//                                      gradient, the outline's copies and the empty-quad drop,
//                                      handed to its renderer (allocations per rebuild counted);
//   CopyTriangleStream                 the plain text's triangle stream copied into a list of
//                                      its size every frame: the least a rebuild could cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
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

std::string Text200() {
    const std::string words = "the quick brown fox jumps over a lazy dog ";
    std::string s;
    while (s.size() < 200) s += words;
    s.resize(200);
    return s;
}

struct Scene {
    engine::Player player;
    UILib::Text* text = nullptr;

    explicit Scene(bool effects) {
        engine::Screen::SetSize(1440, 720);
        engine::SceneObject* c = engine::SceneObject::Create("Canvas");
        c->AddComponent<engine::Canvas>();
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
        auto font = std::make_shared<engine::Font>(
            "mono", nullptr, engine::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        engine::SceneObject* o = engine::SceneObject::Create("label", c);
        text = o->AddComponent<UILib::Text>();  // a graphic brings its rect transform
        o->rectTransform()->SetSizeDelta({1400, 200});
        text->SetFont(font);
        text->SetFontSize(20);
        text->SetText(Text200());
        if (effects) {
            o->AddComponent<TextSpaceColorGradientEffect>()->textSpace = 2;
            o->AddComponent<UILib::Outline>();
        }
        engine::Graphic::UpdateCanvases();
    }
};

void BM_RebuildSpacedGradientOutlinedText(benchmark::State& state) {
    Scene scene(true);
    for (int i = 0; i < 3; ++i) {
        scene.text->SetVerticesDirty();
        engine::Graphic::UpdateCanvases();
    }
    const long long before = bench_support::Allocations();
    for (auto _ : state) {
        scene.text->SetVerticesDirty();
        engine::Graphic::UpdateCanvases();
        benchmark::DoNotOptimize(scene.text->canvasRenderer()->vertices().data());
    }
    state.counters["allocs_per_rebuild"] =
        static_cast<double>(bench_support::Allocations() - before) / static_cast<double>(std::max<long long>(1, state.iterations()));
    state.counters["vertices"] = static_cast<double>(scene.text->canvasRenderer()->vertices().size());
}
BENCHMARK(BM_RebuildSpacedGradientOutlinedText)->Unit(benchmark::kMicrosecond);

void BM_CopyTriangleStream(benchmark::State& state) {
    Scene scene(false);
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
BENCHMARK(BM_CopyTriangleStream)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
