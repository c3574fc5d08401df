// deps: engine
// The canvas UI's two hot paths on 2,000 nested rectangles (20 panels of 9 rows of 10 cells on a
// 1440 x 720 overlay canvas), each beside a hand-written loop doing the same work on flat arrays:
//   Layout    the whole tree laid out again after its root changed size, every rectangle's world
//             corners read; against a loop that works out each rectangle from its parent's in
//             arrays (parents first).
//   RayTest   the event system's all-hit ray test at 100 points, front-most first; against a loop
//             over the 2,000 screen rectangles, precomputed and sorted front to back.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#include "engine/application.h"
#include "engine/canvas.h"
#include "engine/debug.h"
#include "engine/event_system.h"
#include "engine/graphic_raycaster.h"
#include "engine/input_module.h"
#include "engine/player.h"
#include "engine/rect_transform.h"

namespace {

using engine::Vector2;

constexpr int kPanels = 20, kRows = 9, kCells = 10;

// One rectangle as the hand-written loop keeps it.
struct Node {
    int parent;  // -1: the root
    Vector2 anchorMin, anchorMax, anchored, sizeDelta, pivot;
};

struct Tree {
    std::vector<Node> nodes;  // parents before children
};

// Panels side by side over the root's width, rows stacked in a panel, cells side by side in a row.
Tree MakeTree() {
    Tree t;
    t.nodes.push_back({-1, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1400, 700}, {0.5f, 0.5f}});
    for (int p = 0; p < kPanels; ++p) {
        const int panel = static_cast<int>(t.nodes.size());
        const float x0 = static_cast<float>(p) / kPanels;
        t.nodes.push_back({0, {x0, 0}, {x0 + 1.0f / kPanels, 1}, {0, 0}, {-4, -4}, {0.5f, 0.5f}});
        for (int r = 0; r < kRows; ++r) {
            const int row = static_cast<int>(t.nodes.size());
            const float y0 = static_cast<float>(r) / kRows;
            t.nodes.push_back({panel, {0, y0}, {1, y0 + 1.0f / kRows}, {0, 0}, {-2, -2}, {0.5f, 0.5f}});
            for (int c = 0; c < kCells; ++c) {
                const float cx = (static_cast<float>(c) + 0.5f) / kCells;
                t.nodes.push_back({row, {cx, 0.5f}, {cx, 0.5f}, {0, 0}, {5, 5}, {0.5f, 0.5f}});
            }
        }
    }
    return t;
}

// The same tree as scene objects with graphics under an overlay canvas with a raycaster.
struct Scene {
    engine::Player player;
    engine::Canvas* canvas = nullptr;
    engine::EventSystem* events = nullptr;
    std::vector<engine::RectTransform*> rects;  // node order

    explicit Scene(const Tree& t) {
        engine::Screen::SetSize(1440, 720);
        engine::SceneObject* c = engine::SceneObject::Create("Canvas");
        canvas = c->AddComponent<engine::Canvas>();
        c->AddComponent<engine::GraphicRaycaster>();
        engine::SceneObject* es = engine::SceneObject::Create("EventSystem");
        events = es->AddComponent<engine::EventSystem>();
        es->AddComponent<engine::StandaloneInputModule>();
        std::vector<engine::SceneObject*> objects;
        for (const Node& n : t.nodes) {
            engine::SceneObject* o = engine::SceneObject::Create("n", n.parent < 0 ? c : objects[static_cast<std::size_t>(n.parent)]);
            o->AddComponent<engine::Graphic>();
            engine::RectTransform* r = o->rectTransform();
            r->SetAnchorMin(n.anchorMin);
            r->SetAnchorMax(n.anchorMax);
            r->SetPivot(n.pivot);
            r->SetSizeDelta(n.sizeDelta);
            r->SetAnchoredPosition(n.anchored);
            objects.push_back(o);
            rects.push_back(r);
        }
        engine::Canvas::ForceUpdateCanvases();
    }
};

// Lower-left and upper-right corners in screen pixels (the root's pivot at the screen's centre).
struct Corners {
    float x0, y0, x1, y1;
};

void HandLayout(const Tree& t, Vector2 rootSize, std::vector<Corners>& out) {
    out.resize(t.nodes.size());
    std::vector<Vector2> size(t.nodes.size()), pivotAt(t.nodes.size());
    for (std::size_t i = 0; i < t.nodes.size(); ++i) {
        const Node& n = t.nodes[i];
        Vector2 parentSize{0, 0}, parentMin{720, 360};
        if (n.parent >= 0) {
            const auto p = static_cast<std::size_t>(n.parent);
            parentSize = size[p];
            parentMin = {out[p].x0, out[p].y0};
        }
        const Vector2 s = n.parent < 0 ? rootSize
                                       : Vector2{parentSize.x * (n.anchorMax.x - n.anchorMin.x) + n.sizeDelta.x,
                                                 parentSize.y * (n.anchorMax.y - n.anchorMin.y) + n.sizeDelta.y};
        const Vector2 a{n.anchorMin.x + (n.anchorMax.x - n.anchorMin.x) * n.pivot.x,
                        n.anchorMin.y + (n.anchorMax.y - n.anchorMin.y) * n.pivot.y};
        const Vector2 at{parentMin.x + a.x * parentSize.x + n.anchored.x, parentMin.y + a.y * parentSize.y + n.anchored.y};
        size[i] = s;
        pivotAt[i] = at;
        out[i] = {at.x - n.pivot.x * s.x, at.y - n.pivot.y * s.y, at.x + (1 - n.pivot.x) * s.x,
                  at.y + (1 - n.pivot.y) * s.y};
    }
}

void Layout(benchmark::State& state) {
    engine::Debug::SetConsoleOutput(false);
    const Tree tree = MakeTree();
    Scene scene(tree);
    bool wide = false;
    float sink = 0;
    for (auto _ : state) {
        wide = !wide;
        scene.rects[0]->SetSizeDelta(wide ? Vector2{1400, 700} : Vector2{1300, 650});
        for (engine::RectTransform* r : scene.rects) {
            const std::array<engine::Vector3, 4> c = r->GetWorldCorners();
            sink += c[0].x + c[2].y;
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(tree.nodes.size()));
    scene.player.Shutdown();
}

void LayoutHandWritten(benchmark::State& state) {
    const Tree tree = MakeTree();
    std::vector<Corners> out;
    bool wide = false;
    float sink = 0;
    for (auto _ : state) {
        wide = !wide;
        HandLayout(tree, wide ? Vector2{1400, 700} : Vector2{1300, 650}, out);
        for (const Corners& c : out) sink += c.x0 + c.y1;
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(tree.nodes.size()));
}

std::vector<Vector2> Points() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(0, 1440), y(0, 720);
    std::vector<Vector2> p;
    for (int i = 0; i < 100; ++i) p.push_back({x(rng), y(rng)});
    return p;
}

void RayTest(benchmark::State& state) {
    engine::Debug::SetConsoleOutput(false);
    const Tree tree = MakeTree();
    Scene scene(tree);
    const std::vector<Vector2> points = Points();
    engine::PointerEventData data(scene.events);
    std::vector<engine::RaycastResult> hits;
    std::size_t found = 0;
    for (auto _ : state) {
        for (const Vector2& p : points) {
            data.position = p;
            scene.events->RaycastAll(data, hits);
            found += hits.size();
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits/test"] = static_cast<double>(found) / static_cast<double>(state.iterations() * points.size());
    state.SetItemsProcessed(state.iterations() * static_cast<long>(points.size()));
    scene.player.Shutdown();
}

void RayTestHandWritten(benchmark::State& state) {
    const Tree tree = MakeTree();
    std::vector<Corners> rects;
    HandLayout(tree, {1400, 700}, rects);
    // Front to back: later nodes (children, later siblings) are drawn over earlier ones.
    std::vector<std::pair<Corners, int>> sorted;
    for (int i = static_cast<int>(rects.size()) - 1; i >= 0; --i) sorted.push_back({rects[static_cast<std::size_t>(i)], i});
    const std::vector<Vector2> points = Points();
    std::vector<int> hits;
    std::size_t found = 0;
    for (auto _ : state) {
        for (const Vector2& p : points) {
            hits.clear();
            for (const auto& [c, index] : sorted)
                if (p.x >= c.x0 && p.x <= c.x1 && p.y >= c.y0 && p.y <= c.y1) hits.push_back(index);
            found += hits.size();
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits/test"] = static_cast<double>(found) / static_cast<double>(state.iterations() * points.size());
    state.SetItemsProcessed(state.iterations() * static_cast<long>(points.size()));
}

BENCHMARK(Layout);
BENCHMARK(LayoutHandWritten);
BENCHMARK(RayTest);
BENCHMARK(RayTestHandWritten);

}  // namespace

BENCHMARK_MAIN();
