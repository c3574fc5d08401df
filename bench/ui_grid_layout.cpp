// deps: engine
// A grid layout group of 2,000 children (cells of 60 x 40, spacing 4, in a 1,400-wide rectangle:
// 21 per row) rebuilt at once after its width changed, every child's rectangle read; against a
// hand-written loop that places the same cells in an array.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/application.h"
#include "engine/canvas.h"
#include "engine/debug.h"
#include "engine/layout.h"
#include "engine/layout_group.h"
#include "engine/player.h"
#include "engine/rect_transform.h"

namespace {

using engine::Vector2;

// Times the engine's grid layout against plain index arithmetic for the same cells. Both cases
// switch the width between 1400 and 1401 in each iteration, then add up every position so that the
// results are used. Both widths give 21 columns, so the cells land in the same places each time
// and the work per iteration stays even.
constexpr int kChildren = 2000;
constexpr Vector2 kCell{60, 40}, kSpacing{4, 4};

void GridLayout(benchmark::State& state) {
    engine::Debug::SetConsoleOutput(false);
    engine::Screen::SetSize(1440, 720);
    engine::Player player;
    engine::SceneObject* root = engine::SceneObject::Create("Canvas");
    root->AddComponent<engine::Canvas>();
    engine::SceneObject* gridObject = engine::SceneObject::Create("grid", root);
    auto* grid = gridObject->AddComponent<engine::GridLayoutGroup>();
    grid->SetCellSize(kCell);
    grid->SetSpacing(kSpacing);
    // Collected before timing, so the loop reads the rectangles without searching the hierarchy.
    std::vector<engine::RectTransform*> kids;
    for (int i = 0; i < kChildren; ++i) kids.push_back(engine::SceneObject::Create("cell", gridObject)->AddComponent<engine::RectTransform>());
    engine::RectTransform* rect = gridObject->rectTransform();
    float width = 1400, sink = 0;
    for (auto _ : state) {
        // The size has to differ from the previous iteration's, so that each rebuild follows a
        // real change.
        width = width == 1400 ? 1401 : 1400;
        rect->SetSizeDelta({width, 600});
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
        for (const engine::RectTransform* k : kids) sink += k->anchoredPosition().x + k->anchoredPosition().y;
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
    player.Shutdown();
}

void GridLayoutHandWritten(benchmark::State& state) {
    std::vector<Vector2> at(kChildren);
    float width = 1400, sink = 0;
    for (auto _ : state) {
        width = width == 1400 ? 1401 : 1400;
        // The last column needs no spacing after it, so one spacing is added to the width:
        // 1404.001 / 64 is 21.9, cut to 21. The 0.001 keeps rounding from losing a column when the
        // cells fit exactly.
        const int perRow = static_cast<int>((width + kSpacing.x + 0.001f) / (kCell.x + kSpacing.x));
        for (int i = 0; i < kChildren; ++i) {
            // Positions are cell centres, with y going down from the top as negative values. Child
            // 22 is in column 1 of row 1, which gives x = 64 + 30 = 94 and y = -(44 + 20) = -64.
            const float x = static_cast<float>(i % perRow) * (kCell.x + kSpacing.x) + kCell.x * 0.5f;
            const float y = -(static_cast<float>(i / perRow) * (kCell.y + kSpacing.y) + kCell.y * 0.5f);
            at[static_cast<std::size_t>(i)] = {x, y};
        }
        for (const Vector2& p : at) sink += p.x + p.y;
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
}

BENCHMARK(GridLayout);
BENCHMARK(GridLayoutHandWritten);

}  // namespace

BENCHMARK_MAIN();
