// deps: ui
// A 200-character text in DejaVu Sans Mono at size 20 on an overlay canvas whose mesh is made
// again every frame:
//   RebuildOutlinedText  with the one-pass text outline: glyph quads, then every quad enlarged
//                        with its texture coordinates stretched and its glyph rectangle in uv1 and
//                        uv2, handed to its renderer (allocations per rebuild counted);
//   RebuildPlainText     the same text without it: what the outline adds is the difference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "bench/alloc_counter.h"
#include "engine/application.h"
#include "engine/canvas.h"
#include "engine/canvas_renderer.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "resources/shader_manager.h"
#include "ui/text_outline.h"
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

    explicit Scene(bool outlined) {
        engine::Screen::SetSize(1440, 720);
        ShaderManager::Instance()->mShaderList["UI/UITextOutline"] = std::make_shared<engine::Shader>("UI/UITextOutline");
        engine::SceneObject* c = engine::SceneObject::Create("Canvas");
        c->AddComponent<engine::Canvas>();
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
        auto font = std::make_shared<engine::Font>(
            "mono", nullptr, engine::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        engine::SceneObject* o = engine::SceneObject::Create("label", c);
        text = o->AddComponent<UILib::Text>();
        o->rectTransform()->SetSizeDelta({1400, 200});
        text->SetFont(font);
        text->SetFontSize(20);
        text->SetText(Text200());
        if (outlined) o->AddComponent<UI::TextOutline>()->OutlineWidth = 1.5f;
        // The first frame starts the outline (its material and the canvas's channels).
        player.Tick(1.0 / 60.0);
    }
};

void Rebuild(benchmark::State& state, bool outlined) {
    Scene scene(outlined);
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

void BM_RebuildOutlinedText(benchmark::State& state) { Rebuild(state, true); }
BENCHMARK(BM_RebuildOutlinedText)->Unit(benchmark::kMicrosecond);

void BM_RebuildPlainText(benchmark::State& state) { Rebuild(state, false); }
BENCHMARK(BM_RebuildPlainText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
