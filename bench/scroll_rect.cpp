// deps: ui
// The late update of 100 coasting pagers, each with a list inside it, on a 1440 x 720 overlay
// canvas:
//   Nested         nested scrolling on: each pager coasts through its parent extension after a
//                  child-driven fling (the lists hold child extensions and sit still);
//   EngineInertia  nested scrolling off: the same pagers coast by the engine scroll view's own
//                  inertia.
// One iteration is one frame's late steps of all 200 views. Every 120 frames each pager is put
// back at its start with its speed, in both runs alike. "allocs/frame" counts heap allocations
// after the warm-up frames.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/application.h"
#include "engine/canvas.h"
#include "engine/debug.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "ui/scroll_rect_extension.h"
#include "ui/ui_scroll_rect.h"

namespace {

using engine::Vector2;

constexpr int kPagers = 100;
constexpr float kSpeed = -3000;  // local units per second, leftwards
constexpr int kRearmEvery = 120;

engine::RectTransform* TopLeft(engine::SceneObject* parent, Vector2 size) {
    engine::SceneObject* o = engine::SceneObject::Create("r", parent);
    engine::RectTransform* r = o->AddComponent<engine::RectTransform>();
    r->SetAnchorMin({0, 1});
    r->SetAnchorMax({0, 1});
    r->SetPivot({0, 1});
    r->SetSizeDelta(size);
    return r;
}

struct Nests {
    engine::Player player;
    std::vector<UILib::ScrollRect*> pagers;
    std::vector<UILib::ScrollRect*> views;  // pagers and lists, in late-update order
    bool nested;

    explicit Nests(bool nestedOn) : nested(nestedOn) {
        engine::Debug::SetConsoleOutput(false);
        engine::Screen::SetSize(1440, 720);
        engine::SceneObject* canvas = engine::SceneObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        for (int i = 0; i < kPagers; ++i) {
            engine::SceneObject* o = engine::SceneObject::Create("pager", canvas);
            auto* pager = o->AddComponent<UILib::ScrollRect>();
            o->rectTransform()->SetSizeDelta({400, 300});
            engine::RectTransform* pages = TopLeft(o, {40000, 300});
            pager->SetContent(pages);
            pager->vertical = false;
            pager->movementType = engine::ScrollRect::MovementType::Clamped;
            auto* list = TopLeft(pages->sceneObject(), {400, 300})->sceneObject()->AddComponent<UILib::ScrollRect>();
            list->SetContent(TopLeft(list->sceneObject(), {400, 900}));
            list->horizontal = false;
            pager->SetNeedExtension(nested);
            list->SetNeedExtension(nested);
            pagers.push_back(pager);
            views.push_back(pager);
            views.push_back(list);
        }
        // The first frame wakes everything; the nested views acquire their extensions in it.
        player.Tick(1.0 / 60.0);
        Rearm();
    }

    void Rearm() {
        for (UILib::ScrollRect* p : pagers) {
            p->content()->SetAnchoredPosition({0, 0});
            if (nested)
                p->StateData.Velocity = {kSpeed, 0};
            else
                p->SetVelocity({kSpeed, 0});
        }
    }

    void Frame(long long n) {
        if (n % kRearmEvery == 0) Rearm();
        for (UILib::ScrollRect* v : views) v->LateUpdate();
    }
};

void Run(benchmark::State& state, bool nested) {
    UILib::ScrollRectExtensionReferencePool::ReleasePool();
    Nests nests(nested);
    long long frame = 1;
    for (int i = 0; i < 2 * kRearmEvery; ++i) nests.Frame(frame++);
    const long long before = bench_support::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        nests.Frame(frame++);
        ++frames;
    }
    state.counters["allocs/frame"] = frames ? double(bench_support::Allocations() - before) / double(frames) : 0.0;
    state.counters["pager_x"] = nests.pagers.front()->content()->anchoredPosition().x;
    nests.player.Shutdown();
}

void Nested(benchmark::State& state) { Run(state, true); }
void EngineInertia(benchmark::State& state) { Run(state, false); }

BENCHMARK(Nested)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineInertia)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
