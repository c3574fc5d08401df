/*
 * Exposes views and their template components to Lua. BindUIViewLua registers the view class, the
 * hook through which UIManager pushes a view to a script, and the late frame event;
 * BindUIViewComponentsLua registers the component classes. Most bindings forward straight to the
 * C++ members, so the checks for a closed view or an absent service are made there. CallLuaFunc
 * alone reads the Lua stack by hand, because its number of arguments varies.
 */
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/graphic_raycaster.h"
#include "engine/lua/lua.h"
#include "ui/ui_image.h"
#include "ui/ui_late_frame_event.h"
#include "ui/ui_lua.h"
#include "ui/ui_manager.h"
#include "ui/ui_text.h"
#include "ui/ui_view.h"
#include "ui/ui_view_components.h"

namespace {

using engine::lua::LuaFunction;
using engine::lua::LuaTable;
using engine::lua::LuaValue;

// (view, funcName, ...): the rest of the arguments go to the function as they are.
int CallLuaFuncLua(lua_State* L) {
    // The throw for a missing view happens inside Protected, so it doesn't unwind straight into
    // Lua's own frames. The shared_ptr holds the view for the whole call, even if the called
    // function drops the script's last reference to it.
    return engine::lua::detail::Protected(L, [L] {
        std::shared_ptr<UI::UIView> view = engine::lua::Read<std::shared_ptr<UI::UIView>>(L, 1);
        const std::string name = engine::lua::Read<std::string>(L, 2);
        if (!view) throw std::invalid_argument("UIView.CallLuaFunc: no view");
        std::vector<LuaValue> args;
        // Stack slots 1 and 2 are the view and the name. For view:CallLuaFunc("OnBuy", 7, "x") the
        // top is 4 and slots 3 and 4 are passed on; with a top of 2 args stays empty.
        for (int i = 3; i <= lua_gettop(L); ++i) args.push_back(LuaValue::FromStack(L, i));
        view->CallLuaFunc(name, args);
        // No results are pushed: whatever the called function returns is not handed back to the
        // script.
        return 0;
    });
}

}  // namespace

void BindUIViewLua(lua_State* L) {
    using UI::UIView;
    // Properties with one lambda have no setter here, among them uiName, assetPath and isLoading.
    // Setting gameObject only swaps the reference: the table entries and allGraphic stay as they
    // were, but LoadPrefab then refuses to open and CloseUI destroys the object that was set.
    // LoadPrefab isn't bound, so scripts can't start loading through this class.
    engine::lua::ClassBuilder<UIView, UI::IUIResourceUser>(L, "UI.UIView")
        .StaticFunction("New", [](LuaTable t) { return UIView::Create(std::move(t)); })
        .Property("ResourceUserIdentifier", [](UIView& v) { return v.ResourceUserIdentifier(); })
        .Property("uiName", [](UIView& v) { return v.uiName; })
        .Property("assetPath", [](UIView& v) { return v.assetPath; })
        .Property("isRootUI", [](UIView& v) { return v.isRootUI; }, [](UIView& v, bool b) { v.isRootUI = b; })
        .Property("uiLayer", [](UIView& v) { return v.uiLayer; }, [](UIView& v, int l) { v.uiLayer = l; })
        .Property("isLoading", [](UIView& v) { return v.isLoading; })
        .Property("gameObject", [](UIView& v) { return v.gameObject.Get(); },
                  [](UIView& v, engine::SceneObject* go) { v.gameObject = go; })
        .Property("uiViewer", [](UIView& v) { return v.uiViewer.Get(); })
        .Property("uiCanvas", [](UIView& v) { return v.uiCanvas.Get(); },
                  [](UIView& v, engine::Canvas* c) { v.uiCanvas = c; })
        .Property("graphicRaycaster", [](UIView& v) { return v.graphicRaycaster.Get(); },
                  [](UIView& v, engine::GraphicRaycaster* r) { v.graphicRaycaster = r; })
        .Property("extraSortingOrderNum", [](UIView& v) { return v.extraSortingOrderNum; },
                  [](UIView& v, int n) { v.extraSortingOrderNum = n; })
        .Method("InitRootUI", &UIView::InitRootUI)
        .Method("OnVisible", &UIView::OnVisible)
        .Method("OnInvisible", &UIView::OnInvisible)
        .Method("CloseUI", &UIView::CloseUI)
        .Method("GetSortingOder", &UIView::GetSortingOder)
        .Method("CallLuaFunc", &CallLuaFuncLua)
        .Method("RestoreAssets", &UIView::RestoreAssets)
        .Method("SetSprite", [](UIView& v, UILib::Image* image, const std::string& atlas, const std::string& sprite,
                                LuaFunction fn) { v.SetSprite(image, atlas, sprite, std::move(fn)); })
        .Method("SetTexture", [](UIView& v, UILib::RawImage* raw, const std::string& dir, const std::string& name,
                                 LuaFunction fn) { v.SetTexture(raw, dir, name, std::move(fn)); })
        .Method("SetStaticFont", [](UIView& v, UILib::Text* text, const std::string& name,
                                    LuaFunction fn) { v.SetStaticFont(text, name, std::move(fn)); })
        .Method("SetDynamicsFont", [](UIView& v, UILib::Text* text, const std::string& name,
                                      LuaFunction fn) { v.SetDynamicsFont(text, name, std::move(fn)); })
        .Method("LoadUIPrefab", [](UIView& v, const std::string& path, LuaFunction fn, std::optional<int> priority) {
            // A script may leave the priority out, which gives 0; LoadUIPrefab ignores the value,
            // so 0 and 5 load alike.
            v.LoadUIPrefab(path, std::move(fn), priority.value_or(0));
        });
    // The state comes in as an argument instead of being captured, so the hook doesn't hold on to
    // L. Binding again replaces it.
    UI::UIManager::pushView = [](lua_State* S, const std::shared_ptr<UIView>& view) { engine::lua::Push(S, view); };

    engine::lua::ClassBuilder<UI::UILateFrameEvent, engine::Component>(L, "UI.UILateFrameEvent")
        .Method("SetUIView", [](UI::UILateFrameEvent& e, std::shared_ptr<UIView> v) { e.SetUIView(std::move(v)); });
}

void BindUIViewComponentsLua(lua_State* L) {
    using namespace UILib;
    using engine::lua::ClassBuilder;
    ClassBuilder<UIPrefab, engine::Component>(L, "UILib.UIPrefab");
    ClassBuilder<UIViewBinder, engine::Component>(L, "UILib.UIViewBinder");
    // InitLuaView doesn't bind the listed objects by itself; InitUIViewBinder is offered so that a
    // script can do so with the view's object and table.
    ClassBuilder<UIViewer, engine::Component>(L, "UILib.UIViewer")
        .StaticFunction("InitUIViewBinder",
                        [](engine::SceneObject* uiGo, LuaTable luaData) { UIViewer::InitUIViewBinder(uiGo, luaData); })
        .Property("binders", [](UIViewer& v) {
            // Returns a new list without the references that have become empty, so positions may
            // shift: with the second of three binders gone, the third is found in second place.
            std::vector<UIViewBinder*> out;
            for (const auto& b : v.binders)
                if (b) out.push_back(b.Get());
            return out;
        });
    // The widget is read through Get(), so a script receives null once the reference is empty,
    // while the names remain readable.
    ClassBuilder<SpriteReference, engine::Component>(L, "UILib.SpriteReference")
        .Property("image", [](SpriteReference& r) { return r.image.Get(); })
        .Property("atlasName", &SpriteReference::atlasName)
        .Property("spriteName", &SpriteReference::spriteName);
    ClassBuilder<TextureReference, engine::Component>(L, "UILib.TextureReference")
        .Property("rawImage", [](TextureReference& r) { return r.rawImage.Get(); })
        .Property("dirName", &TextureReference::dirName)
        .Property("textureName", &TextureReference::textureName);
    // Has the same two properties as the dynamic class below, but the type decides the route:
    // RestoreAssets sends this one to SetStaticFont, and its exception for "LegacyRuntime" applies
    // to dynamic references only.
    ClassBuilder<StaticFontReference, engine::Component>(L, "UILib.StaticFontReference")
        .Property("text", [](StaticFontReference& r) { return r.text.Get(); })
        .Property("fontName", &StaticFontReference::fontName);
    ClassBuilder<DynamicFontReference, engine::Component>(L, "UILib.DynamicFontReference")
        .Property("text", [](DynamicFontReference& r) { return r.text.Get(); })
        .Property("fontName", &DynamicFontReference::fontName);
}
