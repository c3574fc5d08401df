#include "ui/ui_manager.h"

#include <string>

#include "core/common_const.h"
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

struct LayerDef {
    const char* name;
    const int* objectLayer;
};

// Index order is draw order: each layer's canvas sorts at index x 100.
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

}  // namespace

void UIManager::Init() {
    if (uiRootGo) return;
    if (engine::Player::Current() == nullptr) {
        engine::Debug::LogError("UIManager.Init: no running scene; the UI root is not built");
        return;
    }
    using engine::SceneObject;
    SceneObject* root = SceneObject::Create("UI");
    const engine::Vector2 rootAt = UIDefine::UIRootPosOffset();
    root->SetPosition({rootAt.x, rootAt.y, 0.0f});
    engine::DontDestroyOnLoad(root);
    SceneObject* canvasRoot = SceneObject::Create("UICanvasRoot", root);
    SceneObject* canvasGo = SceneObject::Create("UICanvas", canvasRoot);
    canvasGo->AddComponent<engine::Canvas>();
    auto* scaler = canvasGo->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = UIDefine::StandardResolution();
    scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::Expand;
    scaler->referencePixelsPerUnit = UIDefine::PixelsPerUnit;
    canvasGo->AddComponent<engine::GraphicRaycaster>();
    SceneObject* events = SceneObject::Create("EventSystem", canvasRoot);
    events->AddComponent<engine::EventSystem>()->pixelDragThreshold = 5;
    events->AddComponent<engine::StandaloneInputModule>();
    SetLayerIfNamed(root, engine::LayerMask::NameToLayer(UIDefine::UILayerName));

    for (int i = 0; i < kLayerCount; ++i) {
        SceneObject* layer = SceneObject::Create(std::to_string(i) + "_" + kLayers[i].name, canvasGo);
        auto* c = layer->AddComponent<engine::Canvas>();
        UIUtil::SetUIFullScreen(layer->rectTransform());
        c->SetOverrideSorting(true);
        if (engine::SortingLayer::NameToID(kLayers[i].name) >= 0) c->SetSortingLayerName(kLayers[i].name);
        c->SetSortingOrder(i * UIDefine::SortingOrderSpace);
        layer->AddComponent<engine::GraphicRaycaster>();
        SetLayerIfNamed(layer, *kLayers[i].objectLayer);
        layerGos[static_cast<std::size_t>(i)] = layer;
    }
    // Placed for this screen now, not only from the next frame on.
    engine::Canvas::ForceUpdateCanvases();
    uiRootGo = root;
    uiCanvasGo = canvasGo;
    eventSystemGo = events;
    mInit = true;
}

engine::SceneObject* UIManager::GetUILayerParentNode(int index) const {
    if (index < 0 || index >= kLayerCount) return nullptr;
    return layerGos[static_cast<std::size_t>(index)].Get();
}

engine::Canvas* UIManager::GetUILayerParentNodeCanvas(int index) const {
    engine::SceneObject* o = GetUILayerParentNode(index);
    return o ? o->GetComponent<engine::Canvas>() : nullptr;
}

engine::Canvas* UIManager::GetUICanvas() const {
    engine::SceneObject* o = uiCanvasGo.Get();
    return o ? o->GetComponent<engine::Canvas>() : nullptr;
}

engine::EventSystem* UIManager::GetEventSystem() const {
    engine::SceneObject* o = eventSystemGo.Get();
    return o ? o->GetComponent<engine::EventSystem>() : nullptr;
}

}  // namespace UI
