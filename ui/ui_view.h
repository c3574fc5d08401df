#pragma once
// A screen of the game's UI: a Lua table that names a template, and the view object made from
// it. The view asks the UI asset service for the template, makes its scene object, writes it
// into the table ("uiView", "gameObject", "rectTransform"), restores the sprites, textures and
// fonts the template names through reference components and calls the table's "_OnLoadedUI".
// It is a resource user of the asset service: closing it destroys its object and gives back
// everything it was answered, including a template that arrives after it closed.
//
// Views are shared (scripts and the layer lists hold them); make them with UIView::Create.
// Main thread only; messages go to the engine's log.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/game_object_template.h"
#include "engine/lua/reference.h"
#include "engine/object.h"
#include "resources/ui_resource_user.h"

namespace engine {
class Canvas;
class Graphic;
class GraphicRaycaster;
class Text;
}  // namespace engine

namespace UILib {
class Image;
class RawImage;
class Text;
class UIViewer;
}  // namespace UILib

namespace UI {

class UIView : public IUIResourceUser, public std::enable_shared_from_this<UIView> {
public:
    struct LuaFunctionNames {
        static constexpr const char* OnLoadedUI = "_OnLoadedUI";
        static constexpr const char* OnLateFrameEvent = "_OnLateFrameEvent";
    };
    static constexpr int kNoLayer = 99;

    // Reads "assetPath", "uiName", "isRootUI" (a boolean, or a text reading true/false in any
    // case) and the optional table "autoBindFields". A table without the first three, or an
    // "isRootUI" of another kind, throws std::invalid_argument.
    static std::shared_ptr<UIView> Create(engine::lua::LuaTable luaData);
    explicit UIView(engine::lua::LuaTable luaData);

    // Steps of closing that run on the view's object before it is destroyed, in order (the
    // virtual list's clean-up of inactive items and lists registers here). Not run for a view
    // that has no object. The composition root fills it by assignment (it runs before every
    // test of the whole client).
    using CloseStep = std::function<void(engine::SceneObject* viewObject)>;
    static std::vector<CloseStep>& CloseSteps();

    void LoadPrefab();
    void InitRootUI(int layer, engine::Canvas* canvas, engine::GraphicRaycaster* raycaster, int extraSortingOrder);
    void OnVisible();
    void OnInvisible();
    void CloseUI();
    int GetSortingOder() const;
    // Calls luaData[funcName](args...); a missing function is logged.
    void CallLuaFunc(const std::string& funcName, const std::vector<engine::lua::LuaValue>& args = {});
    void RestoreAssets(engine::SceneObject* go);
    void WarnTextsWithoutFont(engine::SceneObject* go, const std::vector<const engine::Text*>& fontComing) const;

    void SetSprite(UILib::Image* image, const std::string& atlasName, const std::string& spriteName,
                   engine::lua::LuaFunction luaCallback);
    void SetTexture(UILib::RawImage* rawImage, const std::string& directoryName, const std::string& textureName,
                    engine::lua::LuaFunction luaCallback);
    void SetStaticFont(UILib::Text* text, const std::string& staticFontName, engine::lua::LuaFunction luaCallback);
    void SetDynamicsFont(UILib::Text* text, const std::string& dynamicFontName, engine::lua::LuaFunction luaCallback);
    // The priority is accepted for scripts written against it; templates always load at
    // DownloadPRI_UIPrefab. The Lua function gets (isSuccess, template).
    void LoadUIPrefab(const std::string& prefabPath, engine::lua::LuaFunction luaCallback, int priority);

    std::string ResourceUserIdentifier() const override { return "UIView_" + uiName; }

    bool closed() const { return closed_; }

    // ---- state ----
    engine::lua::LuaTable luaData;
    std::string assetPath;
    std::string uiName;
    bool isRootUI = false;
    engine::lua::LuaTable autoBindFields;
    int uiLayer = kNoLayer;
    bool isLoading = false;
    engine::Ref<engine::SceneObject> gameObject;
    engine::Ref<UILib::UIViewer> uiViewer;
    std::vector<engine::Ref<engine::Graphic>> allGraphic;
    engine::Ref<engine::Canvas> uiCanvas;
    engine::Ref<engine::GraphicRaycaster> graphicRaycaster;
    int extraSortingOrderNum = 0;

private:
    void OnPrefabLoaded(bool isSuccess, const std::shared_ptr<engine::GameObjectTemplate>& prefab);
    // Steps 4 to 7 of a template answer, on the view's new object.
    void TakeObject(engine::SceneObject* go);
    void InitLuaView(engine::SceneObject* go);
    void Dispose();

    bool closed_ = false;
    // When the template was asked for, in real seconds since the start.
    double loadStartTime_ = 0;
    // Templates answered to LoadUIPrefab, kept until the view closes.
    std::vector<std::shared_ptr<engine::GameObjectTemplate>> heldPrefabs_;
};

}  // namespace UI
