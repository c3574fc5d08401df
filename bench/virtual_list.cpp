// deps: ui
// A 400 x 300 scroll view over 10,000 items of 100 x 50, one to a line, scrolled 37 units a frame
// (down the list and back) for 600 frames of the player:
//   VirtualListScroll600       the items are a virtual list's: seven live items, recycled as the
//                              window moves, placed on every scroll change (allocations per frame
//                              after warm-up counted);
//   StaticLiveCountScroll600   the same content, as tall, holding only as many plain objects as
//                              the list keeps live (seven) that never change: the same scroll with
//                              nothing to recycle or place;
//   StaticContentScroll600     the same content holding all 10,000 items as plain objects that
//                              never change: what moving the content costs with nothing to do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "bench/alloc_counter.h"
#include "engine/application.h"
#include "engine/canvas.h"
#include "engine/canvas_components.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "ui/ui_components.h"
#include "ui/ui_scroll_rect.h"
#include "ui/ui_virtual_list.h"

namespace {

constexpr int kItems = 10000;
constexpr int kFrames = 600;
constexpr float kStep = 37.0f;
// What the list below keeps live: its six display lines and one more.
constexpr int kLiveItems = 7;

struct Scene {
    engine::Player player;
    engine::RectTransform* content = nullptr;
    UIVirtualList* list = nullptr;
    float y = 0;
    float dir = 1;

    // staticItems: without a list, the plain objects the content holds.
    explicit Scene(bool virtualList, int staticItems = kItems) {
        engine::Screen::SetSize(1440, 720);
        engine::RegisterCanvasComponents();
        RegisterUIComponents();
        RegisterVirtualListComponents();
        engine::SceneObject* c = engine::SceneObject::Create("Canvas");
        c->AddComponent<engine::Canvas>();
        engine::SceneObject* so = engine::SceneObject::Create("scroll", c);
        so->AddComponent<engine::RectTransform>();
        so->rectTransform()->SetPivot({0, 1});
        so->rectTransform()->SetSizeDelta({400, 300});
        auto* scroll = so->AddComponent<UILib::ScrollRect>();
        scroll->horizontal = false;
        scroll->inertia = false;
        engine::SceneObject* vo = engine::SceneObject::Create("viewport", so);
        auto* viewport = vo->AddComponent<engine::RectTransform>();
        viewport->SetAnchorMin({0, 0});
        viewport->SetAnchorMax({1, 1});
        viewport->SetSizeDelta({0, 0});
        viewport->SetPivot({0, 1});
        viewport->SetAnchoredPosition({0, 0});
        scroll->SetViewport(viewport);
        engine::SceneObject* co = engine::SceneObject::Create("content", vo);
        content = co->AddComponent<engine::RectTransform>();
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
        if (virtualList) {
            engine::SceneObject* cell = engine::SceneObject::Create("cell", c);
            cell->AddComponent<engine::RectTransform>()->SetSizeDelta({100, 50});
            cell->SetActive(false);
            list = vo->AddComponent<UIVirtualList>();
            list->arrangement = UIVirtualList::Arrangement::Vertical;
            list->displayLine = 6;
            list->cellWidth = 100;
            list->cellHeight = 50;
            list->scrollRect = scroll;
            list->content = content;
            list->goItemPrefab = cell;
            list->Init(kItems);
        } else {
            content->SetSizeDelta({400, 50.0f * kItems});
            for (int i = 0; i < staticItems; ++i) {
                engine::SceneObject* item = engine::SceneObject::Create("item", co);
                auto* r = item->AddComponent<engine::RectTransform>();
                r->SetSizeDelta({100, 50});
                item->SetLocalPosition({0, -50.0f * static_cast<float>(i), 0});
            }
        }
    }

    void Frame() {
        const float end = content->sizeDelta().y - 300;
        y += dir * kStep;
        if (y > end || y < 0) {
            dir = -dir;
            y = std::clamp(y, 0.0f, end);
        }
        content->SetAnchoredPosition({0, y});
        player.Tick(1.0 / 60.0);
    }
};

void VirtualListScroll600(benchmark::State& state) {
    Scene scene(true);
    for (int i = 0; i < kFrames; ++i) scene.Frame();
    const long long before = bench_support::Allocations();
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) scene.Frame();
        benchmark::DoNotOptimize(scene.list->curScrollPerLineIndex);
    }
    state.counters["allocs/frame"] = static_cast<double>(bench_support::Allocations() - before) /
                                     static_cast<double>(std::max<long long>(1, state.iterations() * kFrames));
    state.counters["live_items"] = static_cast<double>(scene.list->listItem.size());
}
BENCHMARK(VirtualListScroll600)->Unit(benchmark::kMillisecond);

void StaticContentScroll600(benchmark::State& state) {
    Scene scene(false);
    for (int i = 0; i < kFrames; ++i) scene.Frame();
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) scene.Frame();
        benchmark::DoNotOptimize(scene.content->anchoredPosition());
    }
}
BENCHMARK(StaticContentScroll600)->Unit(benchmark::kMillisecond);

void StaticLiveCountScroll600(benchmark::State& state) {
    Scene scene(false, kLiveItems);
    for (int i = 0; i < kFrames; ++i) scene.Frame();
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) scene.Frame();
        benchmark::DoNotOptimize(scene.content->anchoredPosition());
    }
}
BENCHMARK(StaticLiveCountScroll600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
