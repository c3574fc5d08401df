#include "ui/ui_components.h"

#include "engine/assets/component_registry.h"
#include "ui/empty_graphic.h"
#include "ui/ui_atlas_holder.h"
#include "ui/ui_image.h"

namespace {

// The fields every graphic of a template may carry: "color" [r, g, b, a] and "raycastTarget".
void GraphicFields(engine::Graphic& g, const nlohmann::json& f) {
    if (auto it = f.find("color"); it != f.end() && it->is_array() && it->size() == 4) {
        bool numbers = true;
        for (const auto& v : *it) numbers = numbers && v.is_number();
        if (numbers) g.SetColor({(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()});
    }
    g.raycastTarget = f.value("raycastTarget", g.raycastTarget);
}

}  // namespace

void RegisterUIComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<UILib::Image>("UILib.Image", [](UILib::Image& i, const nlohmann::json& f) {
        GraphicFields(i, f);
        i.autoNativeSize = f.value("autoNativeSize", i.autoNativeSize);
    });
    ComponentRegistry::Register<UILib::RawImage>("UILib.RawImage", [](UILib::RawImage& r, const nlohmann::json& f) {
        GraphicFields(r, f);
        r.autoNativeSize = f.value("autoNativeSize", r.autoNativeSize);
        if (auto it = f.find("eventSize"); it != f.end() && it->is_array() && it->size() == 2 && (*it)[0].is_number() &&
                                           (*it)[1].is_number())
            r.eventSize = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    });
    ComponentRegistry::Register<UILib::EmptyGraphic>(
        "UILib.EmptyGraphic", [](UILib::EmptyGraphic& g, const nlohmann::json& f) { GraphicFields(g, f); });
    UIAtlasHolder::Register();
}
