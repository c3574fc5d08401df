/*
 * Stores the requested sorting in the component's fields, then pushes it to the renderers under
 * the object or to a canvas on it. The fields are written first, so they hold the request even
 * when there is no object.
 */
#include "ui/ui_depth.h"

#include "engine/canvas.h"
#include "engine/rendering.h"

namespace UI {

void UIDepth::SetDepth(TargetType targetType, const std::string& sortingLayerName, int order) {
    type = targetType;
    layerName = sortingLayerName;
    sortingOrder = order;
    engine::SceneObject* o = sceneObject();
    if (o == nullptr) return;
    if (type == TargetType::Effect) {
        // Renderers present and active now; ones added later keep their own settings.
        for (engine::Renderer* r : o->GetComponentsInChildren<engine::Renderer>(false)) {
            if (!r->isActiveAndEnabled()) continue;
            r->SetSortingLayerName(layerName);
            r->SetSortingOrder(sortingOrder);
        }
        return;
    }
    engine::Canvas* canvas = o->GetComponent<engine::Canvas>();
    if (canvas == nullptr) canvas = o->AddComponent<engine::Canvas>();
    if (canvas == nullptr) return;
    // Without the override a nested canvas sorts with its parent, and the layer and order set next
    // would not count.
    canvas->SetOverrideSorting(true);
    canvas->SetSortingLayerName(layerName);
    canvas->SetSortingOrder(sortingOrder);
}

}  // namespace UI
