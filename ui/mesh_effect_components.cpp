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
#include "ui/text_link.h"
#include "ui/text_mesh_effects.h"
#include "ui/toggle_view_govern.h"
#include "ui/ui_outline.h"

namespace {

using nlohmann::json;

engine::Color ColorOf(const json& f, const char* key, engine::Color fallback) {
    auto it = f.find(key);
    if (it == f.end()) return fallback;
    if (!it->is_array() || it->size() != 4 || !(*it)[0].is_number() || !(*it)[1].is_number() || !(*it)[2].is_number() ||
        !(*it)[3].is_number()) {
        engine::Debug::LogWarning(std::string("Template field \"") + key + "\" needs [r, g, b, a]; ignored");
        return fallback;
    }
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
}

float FloatOf(const json& f, const char* key, float fallback) {
    auto it = f.find(key);
    if (it == f.end()) return fallback;
    if (!it->is_number()) {
        engine::Debug::LogWarning(std::string("Template field \"") + key + "\" needs a number; ignored");
        return fallback;
    }
    return it->get<float>();
}

int IntOf(const json& f, const char* key, int fallback) {
    auto it = f.find(key);
    if (it == f.end()) return fallback;
    if (!it->is_number_integer()) {
        engine::Debug::LogWarning(std::string("Template field \"") + key + "\" needs a whole number; ignored");
        return fallback;
    }
    return it->get<int>();
}

// Its value, or its name among `names` (index = value).
template <class E, std::size_t N>
E EnumOf(const json& f, const char* key, E fallback, const std::array<std::string_view, N>& names) {
    auto it = f.find(key);
    if (it == f.end()) return fallback;
    if (it->is_number_integer()) {
        const auto v = it->get<long long>();
        if (v >= 0 && static_cast<std::size_t>(v) < N) return static_cast<E>(v);
    } else if (it->is_string()) {
        const std::string s = it->get<std::string>();
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == s) return static_cast<E>(i);
    }
    engine::Debug::LogWarning(std::string("Template field \"") + key + "\" has the unknown value " + it->dump() + "; ignored");
    return fallback;
}

// The object a reference field names; the field's value stays without one.
void ObjectField(const json& f, const char* key, engine::Ref<engine::SceneObject>& out) {
    auto it = f.find(key);
    if (it == f.end() || it->is_null()) return;
    if (engine::SceneObject* o = engine::TemplateRefs::FindObject(*it)) out = o;
}

}  // namespace

void RegisterMeshEffectComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<GraphicColorGradientEffect>(
        "GraphicColorGradientEffect", [](GraphicColorGradientEffect& e, const json& f) {
            e.type = EnumOf<GraphicColorGradientEffect::DirectionType, 2>(f, "type", e.type, {"Horizontal", "Vertical"});
            e.gradientAdjust = FloatOf(f, "gradientAdjust", e.gradientAdjust);
            e.startColor = ColorOf(f, "startColor", e.startColor);
            e.endColor = ColorOf(f, "endColor", e.endColor);
        });
    ComponentRegistry::Register<GraphicFlipEffect>("GraphicFlipEffect", [](GraphicFlipEffect& e, const json& f) {
        e.type = EnumOf<GraphicFlipEffect::FlipType, 4>(f, "type", e.type,
                                                       {"None", "Horizontal", "Vertical", "HorizontalAndVertical"});
    });
    ComponentRegistry::Register<GraphicMirrorEffect>("GraphicMirrorEffect", [](GraphicMirrorEffect& e, const json& f) {
        e.mirrorType =
            EnumOf<GraphicMirrorEffect::MirrorType, 3>(f, "mirrorType", e.mirrorType, {"Horizontal", "Vertical", "Quarter"});
    });
    ComponentRegistry::Register<ImageMirror>("ImageMirror", [](ImageMirror& e, const json& f) {
        e._direction = EnumOf<ImageMirror::MirrorDir, 3>(f, "_direction", e._direction, {"Horizontal", "Vertical", "Quater"});
    });
    ComponentRegistry::Register<ToggleViewGovern>("ToggleViewGovern", [](ToggleViewGovern& g, const json& f) {
        ObjectField(f, "onView", g.onView);
        ObjectField(f, "offView", g.offView);
    });
    ComponentRegistry::Register<TextBoldEffect>("TextBoldEffect", [](TextBoldEffect& e, const json& f) {
        e.Alpha = FloatOf(f, "Alpha", e.Alpha);
        e.Strength = IntOf(f, "Strength", e.Strength);
    });
    ComponentRegistry::Register<TextColorGradientEffect>("TextColorGradientEffect", [](TextColorGradientEffect& e, const json& f) {
        e.topColor = ColorOf(f, "topColor", e.topColor);
        e.bottomColor = ColorOf(f, "bottomColor", e.bottomColor);
    });
    ComponentRegistry::Register<TextSpaceEffect>(
        "TextSpaceEffect", [](TextSpaceEffect& e, const json& f) { e.textSpace = FloatOf(f, "textSpace", e.textSpace); });
    ComponentRegistry::Register<TextSpaceColorGradientEffect>(
        "TextSpaceColorGradientEffect", [](TextSpaceColorGradientEffect& e, const json& f) {
            e.textSpace = FloatOf(f, "textSpace", e.textSpace);
            e.topColor = ColorOf(f, "topColor", e.topColor);
            e.bottomColor = ColorOf(f, "bottomColor", e.bottomColor);
        });
    ComponentRegistry::Register<TextLink>(
        "TextLink", [](TextLink& l, const json& f) { l.verticalOffset = FloatOf(f, "verticalOffset", l.verticalOffset); });
    ComponentRegistry::Register<TextLink_2>(
        "TextLink_2", [](TextLink_2& l, const json& f) { l.verticalOffset = FloatOf(f, "verticalOffset", l.verticalOffset); });
    ComponentRegistry::Register<UILib::Outline>("UILib.Outline",
                                                [](UILib::Outline& o, const json& f) { engine::ApplyShadowFields(o, f); });
}
