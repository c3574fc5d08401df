#pragma once
// The UI root: one root object kept across scene changes, the orthographic UI camera, the screen
// canvas it draws (scaling the design area UIDefine::StandardResolution to the screen), the
// pointer event system, and the ten layer nodes, stretched over the canvas, that views are placed
// under (0 the lowest, 9 the highest). Each layer also keeps the root views placed on it, in the
// order they were placed. Main thread only; messages go to the engine's log.
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "foundation/singleton.h"

namespace engine {
class Camera;
class Canvas;
class CanvasScaler;
class EventSystem;
class GraphicRaycaster;
class RectTransform;
class StandaloneInputModule;
}  // namespace engine

struct lua_State;

namespace UI {

class UIView;

class UIManager : public Singleton<UIManager> {
public:
    static constexpr int kLayerCount = 10;
    using RootList = std::vector<std::shared_ptr<UIView>>;
    // How a root view reaches Lua; set where the view class is bound.
    static inline void (*pushView)(lua_State* L, const std::shared_ptr<UIView>& view) = nullptr;

    // Builds the root in the current scene; does nothing while the root from an earlier call is
    // still there. Needs a running player (logged error otherwise).
    void Init();
    bool mInit = false;

    // The UI camera's object "UICamera".
    engine::SceneObject* GetUICameraRoot() const { return uiCameraGo.Get(); }
    engine::Canvas* GetUICanvas() const { return uiCanvasCom.Get(); }
    engine::CanvasScaler* GetUICanvasScaler() const { return uiCanvasScalerCom.Get(); }
    // No step makes a 3D UI root, so this is always null.
    engine::SceneObject* GetUI3DRoot() const { return ui3DRootGo.Get(); }
    // The layer node, its canvas and its root views for 0..9; null for other layers or before Init.
    engine::SceneObject* GetUILayerParentNode(int uiLayer) const;
    engine::Canvas* GetUILayerParentNodeCanvas(int uiLayer) const;
    RootList* GetLayerRootUIs(int uiLayer);
    // Asked by views for templates they keep; nothing is kept apart from the asset cache.
    void AddStaticCacheUIAsset(std::string_view assetPath) { static_cast<void>(assetPath); }

    // ---- views (ui/ui_manager_views.cpp) ----
    // Starts loading the view's template; a cached one is answered before this returns.
    void OpenUI(const std::shared_ptr<UIView>& uiView);
    // Lua "_OnLoadedUI" of the view, once its object is ready.
    void OnLoadedUI(const std::shared_ptr<UIView>& uiView);
    // Takes a root view off its layer's list, then closes it. A null view is logged.
    void CloseUI(const std::shared_ptr<UIView>& uiView);
    // Gives the loaded view its own canvas and raycaster on the layer and the sorting order
    // above the layer's last root view (the layer's base order for the first); the object is
    // left inactive for the scripts to show.
    void InitRootUI(const std::shared_ptr<UIView>& uiView, int uiLayer, int extraSortingOrderNum);
    // Binds the view object's binders into its "autoBindFields" table.
    void AutoBindField(const std::shared_ptr<UIView>& uiView);
    // The view's Lua "_OnLateFrameEvent" at the end of this frame.
    void AddUILateFrameEvent(const std::shared_ptr<UIView>& uiView);

    engine::SceneObject* GetUIRoot() const { return uiRootGo.Get(); }
    engine::EventSystem* GetEventSystem() const { return eventSystemCom.Get(); }
    engine::Camera* GetUICamera() const { return uiCameraCom.Get(); }

    // ---- the root, for the subsystems that place things on it ----
    engine::Ref<engine::SceneObject> uiRootGo;
    engine::Ref<engine::SceneObject> cameraRootGo;
    engine::Ref<engine::SceneObject> uiCameraGo;
    engine::Ref<engine::Camera> uiCameraCom;
    engine::Ref<engine::SceneObject> uiCanvasRootGo;
    engine::Ref<engine::SceneObject> uiCanvasGo;
    engine::Ref<engine::RectTransform> uiCanvasRTF;
    engine::Ref<engine::Canvas> uiCanvasCom;
    engine::Ref<engine::CanvasScaler> uiCanvasScalerCom;
    engine::Ref<engine::GraphicRaycaster> uiCanvasRaycasterCom;
    engine::Ref<engine::SceneObject> eventSystemGo;
    engine::Ref<engine::EventSystem> eventSystemCom;
    engine::Ref<engine::StandaloneInputModule> inputModuleCom;
    engine::Ref<engine::SceneObject> ui3DRootGo;
    engine::Ref<engine::SceneObject> ui3DCameraGo;
    engine::Ref<engine::Camera> ui3DCameraCom;

    struct Layer {
        engine::Ref<engine::SceneObject> go;
        engine::Ref<engine::Canvas> canvas;
        engine::Ref<engine::GraphicRaycaster> raycaster;
        RootList rootUIs;
    };
    // By index: lowest, bottom, normal, top, full screen, popup, highest, loading, tips, system.
    std::array<Layer, kLayerCount> layers;
};

}  // namespace UI
