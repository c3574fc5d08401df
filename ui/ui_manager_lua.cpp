/*
 * Exposes the UI manager and the UIDepth component to Lua. Most manager methods are bound directly
 * to their C++ members; GetLayerRootUIs goes through a hand-written function, because its result
 * has to be turned into a Lua table view by view. That conversion relies on UIManager::pushView,
 * which is set elsewhere.
 */
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/lua_singleton_ref.h"
#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/lua/lua.h"
#include "ui/ui_depth.h"
#include "ui/ui_lua.h"
#include "ui/ui_manager.h"
#include "ui/ui_view.h"

// A specialisation has to be declared before the first use that would instantiate it, so this
// stays above the binding functions.
template <>
struct LuaSingletonHandle<UI::UIManager> : std::true_type {};

namespace {

// (manager, uiLayer): the layer's root views as a list, nil outside 0..9.
int GetLayerRootUIsLua(lua_State* L) {
    UI::UIManager* m = nullptr;
    int layer = 0;
    bool failed = false;
    {
        std::string error;
        try {
            m = engine::lua::Read<UI::UIManager*>(L, 1);
            layer = engine::lua::Read<int>(L, 2);
        } catch (const std::exception& e) {
            error = e.what();
            failed = true;
        }
        // Lua keeps its own copy of the message, so the string may be destroyed at the end of this
        // block.
        if (failed) lua_pushlstring(L, error.data(), error.size());
    }
    // Raised once nothing with a destructor is left in this frame.
    if (failed) return lua_error(L);
    // A null manager and a layer out of range both end as nil, while a layer without views gives
    // an empty table.
    UI::UIManager::RootList* list = m != nullptr ? m->GetLayerRootUIs(layer) : nullptr;
    if (list == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, static_cast<int>(list->size()), 0);
    int i = 1;
    // The table is a snapshot in placing order, counted from 1: the view placed first is at [1].
    // Changing it in Lua leaves the manager's list alone.
    for (const auto& view : *list) {
        // Exactly one value must be pushed on either path, since lua_rawseti pops one and expects
        // the table just below it.
        if (UI::UIManager::pushView != nullptr)
            UI::UIManager::pushView(L, view);
        else
            lua_pushnil(L);
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

}  // namespace

void BindUIManagerLua(lua_State* L) {
    using UI::UIManager;
    engine::lua::ClassBuilder<UIManager>(L, "UI.UIManager")
        .StaticProperty("Instance", [] { return UIManager::Instance(); })
        .Method("Init", &UIManager::Init)
        .Method("GetUICameraRoot", &UIManager::GetUICameraRoot)
        .Method("GetUICanvas", &UIManager::GetUICanvas)
        .Method("GetUICanvasScaler", &UIManager::GetUICanvasScaler)
        .Method("GetUI3DRoot", &UIManager::GetUI3DRoot)
        .Method("GetUILayerParentNode", &UIManager::GetUILayerParentNode)
        .Method("GetUILayerParentNodeCanvas", &UIManager::GetUILayerParentNodeCanvas)
        .Method("GetLayerRootUIs", &GetLayerRootUIsLua)
        .Method("AddStaticCacheUIAsset", [](UIManager& m, const std::string& path) { m.AddStaticCacheUIAsset(path); })
        .Property("uiCameraGo", [](UIManager& m) { return m.uiCameraGo.Get(); })
        .Method("OpenUI", &UIManager::OpenUI)
        .Method("CloseUI", &UIManager::CloseUI)
        .Method("InitRootUI", &UIManager::InitRootUI)
        .Method("AutoBindField", &UIManager::AutoBindField)
        .Method("AddUILateFrameEvent", &UIManager::AddUILateFrameEvent);
}

// The names in quotes are what scripts use, so they have to stay when a C++ member is renamed.
void BindUIDepthLua(lua_State* L) {
    using UI::UIDepth;
    engine::lua::ClassBuilder<UIDepth, engine::Component>(L, "UI.UIDepth")
        .Method("SetDepth", &UIDepth::SetDepth)
        .Property("type", &UIDepth::type)
        .Property("layerName", &UIDepth::layerName)
        .Property("sortingOrder", &UIDepth::sortingOrder);
    engine::lua::EnumBuilder<UIDepth::TargetType>(L, "UI.UIDepth.TargetType")
        .Value("UI", UIDepth::TargetType::UI)
        .Value("Effect", UIDepth::TargetType::Effect);
}
