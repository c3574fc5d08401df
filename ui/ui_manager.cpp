/*
 * Builds the UI tree and then answers lookups by layer index. Init makes a kept root with a
 * camera, a screen canvas and an event system, then walks kLayers to hang ten sorted canvases
 * under the screen canvas. It works on local pointers and stores them in the members at the end,
 * while the entries of layers are filled inside the loop. The lookups read those entries, and the
 * view operations use them to place and sort root views.
 */
#include "ui/ui_manager.h"

#include <string>

#include "core/common_const.h"
#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/debug.h"
#include "engine/event_system.h"
#include "engine/graphic_raycaster.h"
#include "engine/input_module.h"
#include "engine/layer_mask.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "ui/ui_define.h"
#include "ui/ui_util.h"

namespace UI {

namespace {

// The object layer is held by address and read only when Init runs, so Init sees the value of that
// moment, not one copied during static initialisation.
struct LayerDef {
    const char* name;
    const int* objectLayer;
};

// Index order is draw order: each layer's canvas sorts at index x 100. Popup lies below Highest,
// and the system layer's objects sit on the engine's default layer.
const LayerDef kLayers[UIManager::kLayerCount] = {
    {"UILowest", &CommonConst::UILowestLayer},   {"UIBottom", &CommonConst::UIBottomLayer},
    {"UINormal", &CommonConst::UINormalLayer},   {"UITop", &CommonConst::UITopLayer},
    {"UIFullScreen", &CommonConst::UIFullScreenLayer}, {"UIPopup", &CommonConst::UIPopupLayer},
    {"UIHighest", &CommonConst::UIHighestLayer}, {"UILoading", &CommonConst::UILoadingLayer},
    {"UITips", &CommonConst::UITipsLayer},       {"UISystem", &CommonConst::DefaultLayer},
};

// A project without the layer keeps the object on its current layer.
void SetLayerIfNamed(engine::SceneObject* o, int layer) {
    if (layer >= 0 && layer < engine::LayerMask::kLayerCount) UIUtil::SetUILayer(o, layer);
}

// A project without the sorting layer keeps the canvas on the default one.
void SetSortingLayerIfNamed(engine::Canvas* c, const char* name) {
    if (engine::SortingLayer::NameToID(name) >= 0) c->SetSortingLayerName(name);
}

engine::GraphicRaycaster* AddRaycaster(engine::SceneObject* o) {
    auto* r = o->AddComponent<engine::GraphicRaycaster>();
    r->ignoreReversedGraphics = true;
    r->blockingObjects = engine::GraphicRaycaster::BlockingObjects::All;
    return r;
}

}  // namespace

void UIManager::Init() {
    if (uiRootGo) return;
    // Checked before any object is made, so a refused call leaves no half-built tree and Init can
    // be called again later.
    if (engine::Player::Current() == nullptr) {
        engine::Debug::LogError("UIManager.Init: no running scene; the UI root is not built");
        return;
    }
    using engine::SceneObject;
    SceneObject* root = SceneObject::Create("UI");
    const engine::Vector2 rootAt = UIDefine::UIRootPosOffset();
    root->SetPosition({rootAt.x, rootAt.y, 0.0f});
    engine::DontDestroyOnLoad(root);

    SceneObject* cameraRoot = SceneObject::Create("CameraRoot", root);
    SceneObject* cameraGo = SceneObject::Create("UICamera", cameraRoot);
    cameraGo->SetLocalPosition({0.0f, 0.0f, 0.0f});
    auto* camera = cameraGo->AddComponent<engine::Camera>();
    // Clearing depth alone keeps the colours that cameras of lower depth have drawn, so the scene
    // stays visible behind the UI.
    camera->SetClearFlags(engine::CameraClearFlags::Depth);
    camera->SetCullingMask(UIDefine::UILayerMask());
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(UIDefine::StandardOrthographicSize());
    camera->SetNearClipPlane(UIDefine::UICameraNearClipPlane);
    camera->SetFarClipPlane(UIDefine::UICameraFarClipPlane);
    camera->SetDepth(UIDefine::UICameraDepth);
    camera->useOcclusionCulling = false;
    camera->allowHDR = false;
    camera->allowMSAA = false;

    SceneObject* canvasRoot = SceneObject::Create("UICanvasRoot", root);
    SceneObject* canvasGo = SceneObject::Create("UICanvas", canvasRoot);
    auto* rtf = canvasGo->AddComponent<engine::RectTransform>();
    auto* canvas = canvasGo->AddComponent<engine::Canvas>();
    canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera);
    // The distance has to lie between the camera's near and far planes, or the canvas is clipped
    // away.
    canvas->SetPlaneDistance(UIDefine::PlaneDistance);
    canvas->SetPixelPerfect(false);
    SetSortingLayerIfNamed(canvas, kLayers[0].name);
    canvas->SetSortingOrder(0);
    canvas->SetAdditionalShaderChannels(static_cast<std::uint32_t>(engine::AdditionalCanvasShaderChannels::None));
    auto* scaler = canvasGo->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = UIDefine::StandardResolution();
    // Expand takes the smaller of the two scale factors, so the design area always fits. With a
    // reference of 1000 x 500 and a screen of 2000 x 2000 the factors are 2 and 4; 2 is used and
    // the canvas measures 1000 x 1000.
    scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::Expand;
    scaler->referencePixelsPerUnit = UIDefine::PixelsPerUnit;
    auto* raycaster = AddRaycaster(canvasGo);

    SceneObject* events = SceneObject::Create("EventSystem", canvasRoot);
    auto* eventSystem = events->AddComponent<engine::EventSystem>();
    eventSystem->sendNavigationEvents = true;
    eventSystem->pixelDragThreshold = 5;
    auto* input = events->AddComponent<engine::StandaloneInputModule>();

    // Runs before the layer nodes exist, so it cannot touch the object layer that each of them is
    // given in the loop.
    SetLayerIfNamed(root, UIDefine::UILayer());

    for (int i = 0; i < kLayerCount; ++i) {
        SceneObject* go = SceneObject::Create(std::to_string(i) + "_" + kLayers[i].name, canvasGo);
        auto* c = go->AddComponent<engine::Canvas>();
        UIUtil::SetUIFullScreen(go->rectTransform());
        // A nested canvas follows its parent's sorting unless it overrides it; without this the
        // order set below would have no effect.
        c->SetOverrideSorting(true);
        c->SetPixelPerfect(false);
        SetSortingLayerIfNamed(c, kLayers[i].name);
        // Index 5, UIPopup, gets 500. InitRootUI starts from the same base, so a layer's root
        // views count up from here.
        c->SetSortingOrder(i * UIDefine::SortingOrderSpace);
        c->SetAdditionalShaderChannels(static_cast<std::uint32_t>(engine::AdditionalCanvasShaderChannels::None));
        Layer& layer = layers[static_cast<std::size_t>(i)];
        layer.raycaster = AddRaycaster(go);
        SetLayerIfNamed(go, *kLayers[i].objectLayer);
        layer.go = go;
        layer.canvas = c;
    }
    // Placed for this screen now, not only from the next frame on.
    engine::Canvas::ForceUpdateCanvases();
    uiRootGo = root;
    cameraRootGo = cameraRoot;
    uiCameraGo = cameraGo;
    uiCameraCom = camera;
    uiCanvasRootGo = canvasRoot;
    uiCanvasGo = canvasGo;
    uiCanvasRTF = rtf;
    uiCanvasCom = canvas;
    uiCanvasScalerCom = scaler;
    uiCanvasRaycasterCom = raycaster;
    eventSystemGo = events;
    eventSystemCom = eventSystem;
    inputModuleCom = input;
    mInit = true;
}

// The range test comes before the cast, which would turn -1 into a huge index. A valid layer still
// gives null before Init or once its node is destroyed.
engine::SceneObject* UIManager::GetUILayerParentNode(int uiLayer) const {
    if (uiLayer < 0 || uiLayer >= kLayerCount) return nullptr;
    return layers[static_cast<std::size_t>(uiLayer)].go.Get();
}

engine::Canvas* UIManager::GetUILayerParentNodeCanvas(int uiLayer) const {
    if (uiLayer < 0 || uiLayer >= kLayerCount) return nullptr;
    return layers[static_cast<std::size_t>(uiLayer)].canvas.Get();
}

// The list belongs to the manager and exists even before Init, so null here means only a layer out
// of range. Callers change the list through this pointer.
UIManager::RootList* UIManager::GetLayerRootUIs(int uiLayer) {
    if (uiLayer < 0 || uiLayer >= kLayerCount) return nullptr;
    return &layers[static_cast<std::size_t>(uiLayer)].rootUIs;
}

}  // namespace UI
