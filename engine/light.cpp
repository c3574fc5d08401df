/*
 * Carries a light's values over when its component is cloned, and registers the component so that
 * template fields can set them.
 */
#include "engine/light.h"

#include "engine/assets/component_registry.h"
#include "engine/assets/template_fields.h"

namespace engine {

void Light::CopyFrom(const Component& original, const CloneMap& map) {
    Component::CopyFrom(original, map);
    const auto& o = static_cast<const Light&>(original);
    type = o.type;
    intensity_ = o.intensity_;
    color_ = o.color_;
}

void RegisterLightComponents() {
    ComponentRegistry::Register<Light>("Light", [](Light& l, const nlohmann::json& f) {
        using namespace TemplateFields;
        // The names stand in the order of LightType's values: Spot 0, Directional 1, Point 2.
        l.type = EnumOf<LightType, 3>(f, "type", l.type, {"Spot", "Directional", "Point"});
        l.SetIntensity(FloatOf(f, "intensity", l.intensity()));
        l.SetColor(ColorOf(f, "color", l.color()));
    });
    ComponentRegistry::DeclareFields("Light", {"type", "intensity", "color"});
}

}  // namespace engine
