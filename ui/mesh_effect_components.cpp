/*
 * Makes UI mesh effects, text links and a toggle view component known to the engine's component
 * registry, so that templates can name them and set their fields. Each registration pairs a name
 * with a reader that fills a component from JSON, followed by a declaration of the field names
 * that reader looks up. The readers hand the component's present value to the field helpers as the
 * fallback, so defaults stay with the component types. A field added to a reader belongs in the
 * declaration under the same name as well.
 */
#include "ui/mesh_effect_components.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/assets/component_registry.h"
#include "engine/assets/game_object_template.h"
#include "engine/canvas_components.h"
#include "engine/debug.h"
#include "ui/graphic_mesh_effects.h"
#include "ui/template_fields.h"
#include "ui/text_link.h"
#include "ui/text_mesh_effects.h"
#include "ui/toggle_view_govern.h"
#include "ui/ui_outline.h"

namespace {

using nlohmann::json;
using namespace UI::TemplateFields;


// The object a reference field names; the field's value stays without one.
void ObjectField(const json& f, const char* key, engine::Ref<engine::SceneObject>& out) {
    // A missing key and an explicit null are treated alike: both return before any lookup, so out
    // keeps what it held.
    auto it = f.find(key);
    if (it == f.end() || it->is_null()) return;
    // The assignment happens only when the lookup yields an object, so a reference that finds
    // nothing doesn't clear an earlier value.
    if (engine::SceneObject* o = engine::TemplateRefs::FindObject(*it)) out = o;
}

}  // namespace

void RegisterMeshEffectComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<GraphicColorGradientEffect>(
        "GraphicColorGradientEffect", [](GraphicColorGradientEffect& e, const json& f) {
            // The 2 is the number of names in the list. The names carry no numbers of their own,
            // so their order is what ties them to the enumeration; a new direction means changing
            // the count and the list together.
            e.type = EnumOf<GraphicColorGradientEffect::DirectionType, 2>(f, "type", e.type, {"Horizontal", "Vertical"});
            e.gradientAdjust = FloatOf(f, "gradientAdjust", e.gradientAdjust);
            e.startColor = ColorOf(f, "startColor", e.startColor);
            e.endColor = ColorOf(f, "endColor", e.endColor);
        });
    ComponentRegistry::DeclareFields("GraphicColorGradientEffect", {"type", "gradientAdjust", "startColor", "endColor"});
    ComponentRegistry::Register<GraphicFlipEffect>("GraphicFlipEffect", [](GraphicFlipEffect& e, const json& f) {
        // Four names here, with "None" first, so the position of each flip name is one later than
        // in a list that starts at "Horizontal".
        e.type = EnumOf<GraphicFlipEffect::FlipType, 4>(f, "type", e.type,
                                                       {"None", "Horizontal", "Vertical", "HorizontalAndVertical"});
    });
    ComponentRegistry::DeclareFields("GraphicFlipEffect", {"type"});
    ComponentRegistry::Register<GraphicMirrorEffect>("GraphicMirrorEffect", [](GraphicMirrorEffect& e, const json& f) {
        // The JSON key is "mirrorType", not the "type" used by the gradient and flip effects.
        e.mirrorType =
            EnumOf<GraphicMirrorEffect::MirrorType, 3>(f, "mirrorType", e.mirrorType, {"Horizontal", "Vertical", "Quarter"});
    });
    ComponentRegistry::DeclareFields("GraphicMirrorEffect", {"mirrorType"});
    ComponentRegistry::Register<ImageMirror>("ImageMirror", [](ImageMirror& e, const json& f) {
        // The key keeps its leading underscore, and the third name is spelled "Quater", whereas
        // GraphicMirrorEffect takes "Quarter". Templates that give the name depend on each
        // spelling, so the two lists can't be merged.
        e._direction = EnumOf<ImageMirror::MirrorDir, 3>(f, "_direction", e._direction, {"Horizontal", "Vertical", "Quater"});
    });
    ComponentRegistry::DeclareFields("ImageMirror", {"_direction"});
    ComponentRegistry::Register<ToggleViewGovern>("ToggleViewGovern", [](ToggleViewGovern& g, const json& f) {
        // The two views are read independently: a template may name just one, and the other
        // reference stays as it was.
        ObjectField(f, "onView", g.onView);
        ObjectField(f, "offView", g.offView);
    });
    ComponentRegistry::DeclareFields("ToggleViewGovern", {"onView", "offView"});
    ComponentRegistry::Register<TextBoldEffect>("TextBoldEffect", [](TextBoldEffect& e, const json& f) {
        // JSON keys are case sensitive, so these two need their capital letters. Strength is read
        // as an integer, Alpha as a float.
        e.Alpha = FloatOf(f, "Alpha", e.Alpha);
        e.Strength = IntOf(f, "Strength", e.Strength);
    });
    ComponentRegistry::DeclareFields("TextBoldEffect", {"Alpha", "Strength"});
    ComponentRegistry::Register<TextColorGradientEffect>("TextColorGradientEffect", [](TextColorGradientEffect& e, const json& f) {
        e.topColor = ColorOf(f, "topColor", e.topColor);
        e.bottomColor = ColorOf(f, "bottomColor", e.bottomColor);
    });
    ComponentRegistry::DeclareFields("TextColorGradientEffect", {"topColor", "bottomColor"});
    ComponentRegistry::Register<TextSpaceEffect>(
        "TextSpaceEffect", [](TextSpaceEffect& e, const json& f) { e.textSpace = FloatOf(f, "textSpace", e.textSpace); });
    ComponentRegistry::DeclareFields("TextSpaceEffect", {"textSpace"});
    // Takes the spacing and both colours in one component, with the same keys as the two separate
    // text effects.
    ComponentRegistry::Register<TextSpaceColorGradientEffect>(
        "TextSpaceColorGradientEffect", [](TextSpaceColorGradientEffect& e, const json& f) {
            e.textSpace = FloatOf(f, "textSpace", e.textSpace);
            e.topColor = ColorOf(f, "topColor", e.topColor);
            e.bottomColor = ColorOf(f, "bottomColor", e.bottomColor);
        });
    ComponentRegistry::DeclareFields("TextSpaceColorGradientEffect", {"textSpace", "topColor", "bottomColor"});
    ComponentRegistry::Register<TextLink>(
        "TextLink", [](TextLink& l, const json& f) { l.verticalOffset = FloatOf(f, "verticalOffset", l.verticalOffset); });
    ComponentRegistry::DeclareFields("TextLink", {"verticalOffset"});
    // TextLink_2 is a type of its own and needs its own registration, although it reads the same
    // single field as TextLink.
    ComponentRegistry::Register<TextLink_2>(
        "TextLink_2", [](TextLink_2& l, const json& f) { l.verticalOffset = FloatOf(f, "verticalOffset", l.verticalOffset); });
    ComponentRegistry::DeclareFields("TextLink_2", {"verticalOffset"});
    // The registered name uses a dot where C++ has a double colon. Reading is left to the engine's
    // shadow helper.
    ComponentRegistry::Register<UILib::Outline>("UILib.Outline",
                                                [](UILib::Outline& o, const json& f) { engine::ApplyShadowFields(o, f); });
    // The names come from the engine too, so there is no list here to keep in step with
    // ApplyShadowFields.
    ComponentRegistry::DeclareFields("UILib.Outline", engine::ShadowFieldNames());
}
