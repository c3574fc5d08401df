// The view operations of the UI root: opening and closing views, making a loaded view a root
// view of a layer with its own canvas and sorting order, binding a view's named objects into
// Lua, and the end-of-frame notice.
#include <algorithm>
#include <string>

#include "engine/canvas.h"
#include "engine/debug.h"
#include "engine/graphic_raycaster.h"
#include "ui/ui_define.h"
#include "ui/ui_late_frame_event.h"
#include "ui/ui_manager.h"
#include "ui/ui_view.h"
#include "ui/ui_view_components.h"

namespace UI {

void UIManager::OpenUI(const std::shared_ptr<UIView>& uiView) {
    if (!uiView) {
        engine::Debug::LogError("[UIManager]Error: Open uiView is null !");
        return;
    }
    uiView->LoadPrefab();
}

void UIManager::OnLoadedUI(const std::shared_ptr<UIView>& uiView) {
    if (uiView) uiView->CallLuaFunc(UIView::LuaFunctionNames::OnLoadedUI);
}

void UIManager::CloseUI(const std::shared_ptr<UIView>& uiView) {
    if (!uiView) {
        engine::Debug::LogError("[UIManager]Error: Close uiView is null !");
        return;
    }
    if (uiView->isRootUI)
        if (RootList* list = GetLayerRootUIs(uiView->uiLayer)) std::erase(*list, uiView);
    uiView->CloseUI();
}

void UIManager::InitRootUI(const std::shared_ptr<UIView>& uiView, int uiLayer, int extraSortingOrderNum) {
    if (!uiView) {
        engine::Debug::LogError("[UIManager]Error: InitRootUI uiView is null !");
        return;
    }
    engine::SceneObject* go = uiView->gameObject.Get();
    RootList* list = GetLayerRootUIs(uiLayer);
    engine::Canvas* layerCanvas = GetUILayerParentNodeCanvas(uiLayer);
    // Outside 0..9 there is no layer to sort in; before the load there is no object.
    if (go == nullptr || list == nullptr || layerCanvas == nullptr) {
        engine::Debug::LogError("[UIManager]Error: InitRootUI needs a loaded view and a layer 0..9, got " +
                                std::to_string(uiLayer) + " for " + uiView->uiName);
        return;
    }
    go->SetActive(true);
    auto* canvas = go->GetComponent<engine::Canvas>();
    if (canvas == nullptr) canvas = go->AddComponent<engine::Canvas>();
    canvas->SetOverrideSorting(true);
    canvas->SetPixelPerfect(false);
    canvas->SetSortingLayerName(layerCanvas->sortingLayerName());
    canvas->SetSortingOrder(0);
    canvas->SetAdditionalShaderChannels(static_cast<std::uint32_t>(engine::AdditionalCanvasShaderChannels::None));
    auto* raycaster = go->GetComponent<engine::GraphicRaycaster>();
    if (raycaster == nullptr) raycaster = go->AddComponent<engine::GraphicRaycaster>();
    raycaster->ignoreReversedGraphics = true;
    raycaster->blockingObjects = engine::GraphicRaycaster::BlockingObjects::All;
    uiView->InitRootUI(uiLayer, canvas, raycaster, extraSortingOrderNum);
    go->SetActive(false);

    // Orders are never renumbered: a new view goes above whichever view is last now.
    int order = uiLayer * UIDefine::SortingOrderSpace;
    if (!list->empty() && list->back()) order = list->back()->GetSortingOder() + list->back()->extraSortingOrderNum + 1;
    list->push_back(uiView);
    canvas->SetSortingOrder(order);
}

void UIManager::AutoBindField(const std::shared_ptr<UIView>& uiView) {
    if (!uiView || !uiView->gameObject) return;
    if (uiView->gameObject->GetComponent<UILib::UIViewer>() == nullptr) return;
    if (!uiView->autoBindFields.IsAlive()) {
        engine::Debug::LogWarning("UIManager.AutoBindField: " + uiView->uiName + " has no autoBindFields table");
        return;
    }
    UILib::UIViewer::InitUIViewBinder(uiView->gameObject.Get(), uiView->autoBindFields);
}

void UIManager::AddUILateFrameEvent(const std::shared_ptr<UIView>& uiView) {
    if (!uiView || !uiView->gameObject) {
        engine::Debug::LogWarning("UIManager.AddUILateFrameEvent: the view has no object");
        return;
    }
    uiView->gameObject->AddComponent<UILateFrameEvent>()->SetUIView(uiView);
}

}  // namespace UI
