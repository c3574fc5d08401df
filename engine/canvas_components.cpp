#include "engine/canvas_components.h"

#include "engine/assets/component_registry.h"
#include "engine/canvas.h"
#include "engine/event_system.h"
#include "engine/graphic_raycaster.h"
#include "engine/input_module.h"
#include "engine/rect_transform.h"

namespace engine {

namespace {

// [x, y] of a field, or the fallback when it is missing or not two numbers.
Vector2 Vec2(const nlohmann::json& f, const char* key, Vector2 fallback) {
    auto it = f.find(key);
    if (it == f.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        return fallback;
    return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

}  // namespace

void RegisterCanvasComponents() {
    ComponentRegistry::Register<RectTransform>("RectTransform", [](RectTransform& r, const nlohmann::json& f) {
        r.SetAnchorMin(Vec2(f, "anchorMin", r.anchorMin()));
        r.SetAnchorMax(Vec2(f, "anchorMax", r.anchorMax()));
        r.SetPivot(Vec2(f, "pivot", r.pivot()));
        r.SetSizeDelta(Vec2(f, "sizeDelta", r.sizeDelta()));
        r.SetAnchoredPosition(Vec2(f, "anchoredPosition", r.anchoredPosition()));
    });
    ComponentRegistry::Register<Canvas>("Canvas", [](Canvas& c, const nlohmann::json& f) {
        c.SetOverrideSorting(f.value("overrideSorting", c.overrideSorting()));
        c.SetSortingOrder(f.value("sortingOrder", c.sortingOrder()));
        if (auto it = f.find("sortingLayerName"); it != f.end() && it->is_string())
            c.SetSortingLayerName(it->get<std::string>());
    });
    ComponentRegistry::Register<CanvasScaler>("CanvasScaler", [](CanvasScaler& s, const nlohmann::json& f) {
        s.referenceResolution = Vec2(f, "referenceResolution", s.referenceResolution);
        s.referencePixelsPerUnit = f.value("referencePixelsPerUnit", s.referencePixelsPerUnit);
    });
    ComponentRegistry::Register<GraphicRaycaster>("GraphicRaycaster", [](GraphicRaycaster& g, const nlohmann::json& f) {
        g.ignoreReversedGraphics = f.value("ignoreReversedGraphics", g.ignoreReversedGraphics);
    });
    ComponentRegistry::Register<EventSystem>("EventSystem");
    ComponentRegistry::Register<StandaloneInputModule>("StandaloneInputModule");
}

}  // namespace engine
