// deps: ui
// Opening and closing a view of 200 widgets whose template the UI asset cache already holds
// (the table bound, nothing to restore, "_OnLoadedUI" called, the object destroyed and every pin
// given back), against instantiating and destroying the same template alone. Each round ends
// with a frame, which carries out the deferred destruction in both.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/game_object_template.h"
#include "engine/canvas_components.h"
#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/player.h"
#include "resources/bundle_cache_manager.h"
#include "ui/ui_components.h"
#include "ui/ui_lua.h"
#include "ui/ui_manager.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_view.h"
#include "ui/ui_view_components.h"

namespace {

constexpr int kWidgets = 200;

// Builds a flat tree of 201 nodes: the panel at index 0 and the widgets directly under it, naming
// their parent by that index.
std::shared_ptr<engine::GameObjectTemplate> Panel() {
    std::vector<engine::TemplateNode> nodes(1);
    nodes[0].name = "panel";
    const nlohmann::json none = nlohmann::json::object();
    nodes[0].components = {{"RectTransform", none}, {"UILib.UIPrefab", none}};
    for (int i = 0; i < kWidgets; ++i) {
        engine::TemplateNode n;
        n.parent = 0;
        n.name = "w";
        n.name += std::to_string(i);
        nlohmann::json rect = nlohmann::json::object();
        rect["sizeDelta"] = {40, 20};
        // Twenty widgets to a row, spaced by exactly their size of 40 by 20. Widget 47 has column
        // 7 and row 2, so it sits at (280, 40).
        rect["anchoredPosition"] = {i % 20 * 40, i / 20 * 20};
        n.components = {{"RectTransform", rect}, {i % 2 ? "UILib.Text" : "UILib.Image", none}};
        nodes.push_back(std::move(n));
    }
    return std::make_shared<engine::GameObjectTemplate>("panel", std::move(nodes));
}

struct World {
    World() {
        engine::RegisterCanvasComponents();
        RegisterUIComponents();
        RegisterUIViewComponents();
        lua.Start();
        BindEngineLua(lua.L());
        BindUILua(lua.L());
        // The assetPath here and the "bench", "panel" pair in the cache key below have to name the
        // same asset; change them together, or the view will not find the cached template.
        lua.DoString("view = {assetPath = 'bench/panel', uiName = 'panel', isRootUI = false, _OnLoadedUI = function() end}");
        BundleCacheManager::Instance()->Init();
        prefab = Panel();
        BundleCacheManager::Instance()->UICache()->AddCache(
            UI::UIResManager::GetAssetCacheKey(UI::UIResManager::GetUIPrefabABPath("bench", "panel"), "panel"), prefab);
        UI::UIResManager::Instance()->Init();
    }
    // Hands out the same global Lua table on each call. The pop balances the push of
    // lua_getglobal, so the stack does not grow over the iterations.
    engine::lua::LuaTable Table() {
        lua_getglobal(lua.L(), "view");
        engine::lua::LuaTable t = engine::lua::LuaTable::FromStack(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return t;
    }

    engine::Player player;
    engine::lua::LuaState lua;
    std::shared_ptr<engine::GameObjectTemplate> prefab;
};

World& TheWorld() {
    // Built on first use, before the caller's timed loop, and shared by both benchmarks. It is
    // never deleted, so no engine or Lua teardown runs at exit.
    static World* w = new World();
    return *w;
}

void BM_OpenAndCloseCachedView(benchmark::State& state) {
    World& w = TheWorld();
    UI::UIManager* ui = UI::UIManager::Instance();
    int opened = 0;
    for (auto _ : state) {
        auto view = UI::UIView::Create(w.Table());
        ui->OpenUI(view);
        // Looked at before the frame is ticked, so a view counts only if OpenUI itself produced
        // its object.
        opened += view->gameObject ? 1 : 0;
        ui->CloseUI(view);
        w.player.Tick(1.0 / 60.0);
    }
    // One round without an object is enough to reject the run, since its time would leave out the
    // instantiation.
    if (opened != static_cast<int>(state.iterations())) state.SkipWithError("the cached template was not answered at once");
}
BENCHMARK(BM_OpenAndCloseCachedView)->Unit(benchmark::kMicrosecond);

void BM_InstantiateAndDestroyTemplate(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        // The same template object that World put into the cache, so both benchmarks build the
        // same nodes and the difference in time is the cost of the view handling.
        engine::SceneObject* go = engine::Instantiate(w.prefab);
        benchmark::DoNotOptimize(go);
        engine::Destroy(go);
        w.player.Tick(1.0 / 60.0);
    }
}
BENCHMARK(BM_InstantiateAndDestroyTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
