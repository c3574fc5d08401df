#include "ui/ui_material_components.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/component_registry.h"
#include "engine/debug.h"
#include "ui/post_ui_material.h"
#include "ui/text_outline.h"
#include "ui/ui_clipper.h"

namespace {

using nlohmann::json;

void Warn(const char* key, const char* wanted) {
    engine::Debug::LogWarning(std::string("Template field \"") + key + "\" needs " + wanted + "; ignored");
}

void ReadFloat(const json& f, const char* key, float& out) {
    auto it = f.find(key);
    if (it == f.end()) return;
    if (it->is_number())
        out = it->get<float>();
    else
        Warn(key, "a number");
}

void ReadBool(const json& f, const char* key, bool& out) {
    auto it = f.find(key);
    if (it == f.end()) return;
    if (it->is_boolean())
        out = it->get<bool>();
    else
        Warn(key, "true or false");
}

void ReadColor(const json& f, const char* key, engine::Color& out) {
    auto it = f.find(key);
    if (it == f.end()) return;
    if (!it->is_array() || it->size() != 4) return Warn(key, "[r, g, b, a]");
    for (const auto& v : *it)
        if (!v.is_number()) return Warn(key, "[r, g, b, a]");
    out = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
}

}  // namespace

void RegisterUIMaterialComponents() {
    using engine::ComponentRegistry;
    using namespace UI;
    ComponentRegistry::Register<TextOutline>("UI.TextOutline", [](TextOutline& o, const json& f) {
        ReadColor(f, "OutlineColor", o.OutlineColor);
        ReadFloat(f, "OutlineWidth", o.OutlineWidth);
    });
    ComponentRegistry::Register<UIClipper>("UI.UIClipper");
    ComponentRegistry::Register<PostUIBlurMaterial>("UI.PostUIBlurMaterial", [](PostUIBlurMaterial& m, const json& f) {
        ReadBool(f, "IsFastBlur", m.IsFastBlur);
        ReadFloat(f, "blurFactor", m.blurFactor);
        ReadFloat(f, "luminance", m.luminance);
    });
    ComponentRegistry::Register<PostUIDiscolorMaterial>(
        "UI.PostUIDiscolorMaterial", [](PostUIDiscolorMaterial& m, const json& f) { ReadFloat(f, "scale", m.scale); });
    ComponentRegistry::Register<PostUIDissolveMaterial>("UI.PostUIDissolveMaterial");
    ComponentRegistry::Register<PostUIFrostedGlassMaterial>(
        "UI.PostUIFrostedGlassMaterial", [](PostUIFrostedGlassMaterial& m, const json& f) { ReadFloat(f, "scale", m.scale); });
    ComponentRegistry::Register<PostUIGrayMaterial>(
        "UI.PostUIGrayMaterial", [](PostUIGrayMaterial& m, const json& f) { ReadFloat(f, "luminance", m.luminance); });
    ComponentRegistry::Register<PostUILinearDodgeMaterial>(
        "UI.PostUILinearDodgeMaterial", [](PostUILinearDodgeMaterial& m, const json& f) {
            ReadColor(f, "color", m.color);
            ReadFloat(f, "weight", m.weight);
        });
    ComponentRegistry::Register<PostUILuminanceMaterial>(
        "UI.PostUILuminanceMaterial", [](PostUILuminanceMaterial& m, const json& f) { ReadFloat(f, "luminance", m.luminance); });
}
