// deps: ui
// World-anchored texts:
//   StepRunningHudTexts        500 running HUD texts (x and y offsets, scale and alpha curves)
//                              advanced by one pass a frame: curves, the parents' placement, the
//                              mesh texts' spacing and alpha;
//   EvaluateCurvesPlainLoop    the same 500 x 4 curves evaluated in a plain loop into an array:
//                              the least a pass could cost;
//   RebuildEightSpriteMeshText an 8-sprite mesh text rebuilt on every new text (allocations per
//                              rebuild counted after warm-up).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/animation_curve.h"
#include "engine/assets/asset_types.h"
#include "engine/canvas.h"
#include "engine/player.h"
#include "resources/shader_manager.h"
#include "ui/hud_text.h"
#include "ui/ui_atlas_holder.h"
#include "ui/ui_mesh_text.h"

namespace {

constexpr int kTexts = 500;

std::shared_ptr<engine::AnimationCurve> Curve(float a, float b, float c) {
    auto curve = std::make_shared<engine::AnimationCurve>();
    curve->AddKey({0, a, 0, 0});
    curve->AddKey({0.4f, b, 0, 0});
    // Far enough that every measured step lands between keys.
    curve->AddKey({1e6f, c, 0, 0});
    return curve;
}

struct HudScene {
    engine::Player player;
    std::vector<std::shared_ptr<engine::AnimationCurve>> curves;

    HudScene() {
        engine::SortingLayer::SetLayers({"UILowest", "Default"});
        ShaderManager::Instance()->mShaderList[UIMeshText::kShaderName] = std::make_shared<engine::Shader>(UIMeshText::kShaderName);
        player.Tick(1.0);
        for (int i = 0; i < kTexts; ++i) {
            auto x = Curve(0, 10.0f + i % 7, 20);
            auto y = Curve(0, 40, 60.0f + i % 5);
            auto scale = Curve(0.5f, 1.2f, 1);
            auto alpha = Curve(1, 1, 0);
            curves.insert(curves.end(), {x, y, scale, alpha});
            engine::SceneObject* anchor = engine::SceneObject::Create("anchor");
            engine::SceneObject* text = UIMeshText::Create(anchor)->sceneObject();
            // Long enough never to end while measured.
            HUDText::begin(text, 1e9f, x, y, scale, alpha, {1, 0}, {});
        }
    }
};

void BM_StepRunningHudTexts(benchmark::State& state) {
    HudScene scene;
    for (auto _ : state) {
        scene.player.AdvanceClock(0.016);
        HUDText::UpdateHudText();
    }
    state.counters["texts"] = static_cast<double>(HUDText::sHUDTextList.size);
}
BENCHMARK(BM_StepRunningHudTexts)->Unit(benchmark::kMicrosecond);

void BM_EvaluateCurvesPlainLoop(benchmark::State& state) {
    HudScene scene;
    std::vector<float> values(scene.curves.size());
    double t = 0;
    for (auto _ : state) {
        t += 0.016;
        // The texts' own clock: the same times as their steps.
        const float at = static_cast<float>(t);
        for (std::size_t i = 0; i < scene.curves.size(); ++i) values[i] = scene.curves[i]->Evaluate(at);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.counters["texts"] = static_cast<double>(scene.curves.size() / 4);
}
BENCHMARK(BM_EvaluateCurvesPlainLoop)->Unit(benchmark::kMicrosecond);

void BM_RebuildEightSpriteMeshText(benchmark::State& state) {
    engine::Player player;
    engine::SortingLayer::SetLayers({"UILowest", "Default"});
    ShaderManager::Instance()->mShaderList[UIMeshText::kShaderName] = std::make_shared<engine::Shader>(UIMeshText::kShaderName);
    auto texture = std::make_shared<engine::Texture2D>("hud_tex", 256, 64);
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    sprites.push_back(std::make_shared<engine::Sprite>("crit", texture, engine::Rect{0, 0, 32, 24}));
    for (int d = 0; d < 10; ++d)
        sprites.push_back(std::make_shared<engine::Sprite>(std::to_string(d), texture, engine::Rect{32.0f + 12 * d, 0, 10, 16}));
    UIMeshText* text = UIMeshText::Create(nullptr);
    text->uiAtlasHolder = std::make_shared<UIAtlasHolder>("hud", texture, sprites);
    text->ExtraOffset = {1, 0.5f};
    text->SetTextLen("41111111");
    // Two texts of the same shape, so every set is a new text.
    const std::string texts[2] = {"crit1234567", "crit7654321"};
    for (int i = 0; i < 4; ++i) text->SetText(texts[i % 2]);
    const long long before = bench_support::Allocations();
    int n = 0;
    for (auto _ : state) {
        text->SetText(texts[n++ % 2]);
        benchmark::DoNotOptimize(text->mesh->vertices().data());
    }
    state.counters["allocs_per_rebuild"] =
        static_cast<double>(bench_support::Allocations() - before) / static_cast<double>(std::max<long long>(1, state.iterations()));
    state.counters["vertices"] = static_cast<double>(text->mesh->vertexCount());
}
BENCHMARK(BM_RebuildEightSpriteMeshText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
