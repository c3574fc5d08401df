// deps: ui
// A 200-character text in DejaVu Sans Mono at size 20 on an overlay canvas whose mesh is made
// again every frame:
//   RebuildOutlinedText  with the one-pass text outline: glyph quads, then every quad enlarged
//                        with its texture coordinates stretched and its glyph rectangle in uv1 and
//                        uv2, handed to its renderer (allocations per rebuild counted);
//   RebuildPlainText     the same text without it: what the outline adds is the difference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "bench/text_rebuild.h"
#include "engine/application.h"
#include "engine/canvas.h"
#include "engine/canvas_renderer.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "resources/shader_manager.h"
#include "ui/text_outline.h"
#include "ui/ui_text.h"

namespace {

struct Scene {
    engine::Player player;
    UILib::Text* text = nullptr;

    explicit Scene(bool outlined) {
        engine::Screen::SetSize(1440, 720);
        ShaderManager::Instance()->mShaderList["UI/UITextOutline"] = std::make_shared<engine::Shader>("UI/UITextOutline");
        engine::SceneObject* c = engine::SceneObject::Create("Canvas");
        c->AddComponent<engine::Canvas>();
        text = bench_support::AddText200Label(c);
        engine::SceneObject* o = text->sceneObject();
        if (outlined) o->AddComponent<UI::TextOutline>()->OutlineWidth = 1.5f;
        // The first frame starts the outline (its material and the canvas's channels).
        player.Tick(1.0 / 60.0);
    }
};

void Rebuild(benchmark::State& state, bool outlined) {
    Scene scene(outlined);
    bench_support::TimeRebuilds(state, scene.text);
}

void BM_RebuildOutlinedText(benchmark::State& state) { Rebuild(state, true); }
BENCHMARK(BM_RebuildOutlinedText)->Unit(benchmark::kMicrosecond);

void BM_RebuildPlainText(benchmark::State& state) { Rebuild(state, false); }
BENCHMARK(BM_RebuildPlainText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
