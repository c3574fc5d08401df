/*
 * Registers the outline, the clipper and the effect materials under the names templates use. Where
 * a component has template fields, its Register call also takes a function that copies them from
 * the template's JSON into the component, and a DeclareFields call lists the same keys under the
 * same type name.
 */
#include "ui/ui_material_components.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/component_registry.h"
#include "engine/debug.h"
#include "ui/post_ui_material.h"
#include "ui/template_fields.h"
#include "ui/text_outline.h"
#include "ui/ui_clipper.h"

using nlohmann::json;
using namespace UI::TemplateFields;

void RegisterUIMaterialComponents() {
    using engine::ComponentRegistry;
    using namespace UI;
    ComponentRegistry::Register<TextOutline>("UI.TextOutline", [](TextOutline& o, const json& f) {
        // The member's current value is handed in as the fallback, so the defaults live in the
        // component class and are not repeated here. The readers below follow the same pattern.
        o.OutlineColor = ColorOf(f, "OutlineColor", o.OutlineColor);
        o.OutlineWidth = FloatOf(f, "OutlineWidth", o.OutlineWidth);
    });
    // These keys repeat the strings read in the function above; a field added, renamed or removed
    // there has to be changed here too, under the same type name.
    ComponentRegistry::DeclareFields("UI.TextOutline", {"OutlineColor", "OutlineWidth"});
    // Registered without a reader function, so no field is taken from the template;
    // UI.PostUIDissolveMaterial below is handled the same way.
    ComponentRegistry::Register<UIClipper>("UI.UIClipper");
    ComponentRegistry::Register<PostUIBlurMaterial>("UI.PostUIBlurMaterial", [](PostUIBlurMaterial& m, const json& f) {
        m.IsFastBlur = BoolOf(f, "IsFastBlur", m.IsFastBlur);
        m.blurFactor = FloatOf(f, "blurFactor", m.blurFactor);
        m.luminance = FloatOf(f, "luminance", m.luminance);
    });
    ComponentRegistry::DeclareFields("UI.PostUIBlurMaterial", {"IsFastBlur", "blurFactor", "luminance"});
    ComponentRegistry::Register<PostUIDiscolorMaterial>(
        "UI.PostUIDiscolorMaterial", [](PostUIDiscolorMaterial& m, const json& f) { m.scale = FloatOf(f, "scale", m.scale); });
    ComponentRegistry::DeclareFields("UI.PostUIDiscolorMaterial", {"scale"});
    ComponentRegistry::Register<PostUIDissolveMaterial>("UI.PostUIDissolveMaterial");
    ComponentRegistry::Register<PostUIFrostedGlassMaterial>(
        "UI.PostUIFrostedGlassMaterial", [](PostUIFrostedGlassMaterial& m, const json& f) { m.scale = FloatOf(f, "scale", m.scale); });
    ComponentRegistry::DeclareFields("UI.PostUIFrostedGlassMaterial", {"scale"});
    ComponentRegistry::Register<PostUIGrayMaterial>(
        "UI.PostUIGrayMaterial", [](PostUIGrayMaterial& m, const json& f) { m.luminance = FloatOf(f, "luminance", m.luminance); });
    ComponentRegistry::DeclareFields("UI.PostUIGrayMaterial", {"luminance"});
    ComponentRegistry::Register<PostUILinearDodgeMaterial>(
        "UI.PostUILinearDodgeMaterial", [](PostUILinearDodgeMaterial& m, const json& f) {
            m.color = ColorOf(f, "color", m.color);
            m.weight = FloatOf(f, "weight", m.weight);
        });
    ComponentRegistry::DeclareFields("UI.PostUILinearDodgeMaterial", {"color", "weight"});
    ComponentRegistry::Register<PostUILuminanceMaterial>(
        "UI.PostUILuminanceMaterial", [](PostUILuminanceMaterial& m, const json& f) { m.luminance = FloatOf(f, "luminance", m.luminance); });
    ComponentRegistry::DeclareFields("UI.PostUILuminanceMaterial", {"luminance"});
}
