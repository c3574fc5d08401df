// Templates and scenes carry the lighting components with their saved values.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/component_registry.h"
#include "engine/assets/game_object_template.h"
#include "engine/assets/template_fields.h"
#include "screenfx/pbr_controller.h"
#include "screenfx/wet_effect_setting.h"

namespace {

using nlohmann::json;
using namespace engine::TemplateFields;

// The named asset, or the fallback (logged) when the value is no name or names nothing; null
// clears it.
template <class T, class Out = T>
std::shared_ptr<Out> AssetField(const json& f, const char* key, std::shared_ptr<Out> fallback) {
    // A missing key and an explicit null differ: without the key the component keeps what it has,
    // while null empties the field.
    auto it = f.find(key);
    if (it == f.end()) return fallback;
    if (it->is_null()) return nullptr;
    if (!it->is_string()) {
        engine::Debug::LogWarning(std::string("Template field \"") + key + "\" needs an asset name; ignored");
        return fallback;
    }
    // T says what kind of asset is looked up; Out is deduced from the field's own pointer, so a
    // field typed as a base class can take a more derived asset. A lookup that finds nothing hands
    // back the fallback, so a misspelt name does not empty the field.
    std::shared_ptr<Out> found = engine::TemplateAssets::Find<T>(it->get<std::string>());
    return found ? found : fallback;
}

// Each reader gets the field's current value as its fallback, so a template that names three
// fields changes those three and leaves the others alone. The keys are saved data: their spelling,
// "cubeIntenstiy" included, has to agree here, in the declared list and in the templates.
void ApplyPbrFields(PbrController& p, const json& f) {
    p.ambientMode = EnumOf<XAmbientMode, 3>(f, "ambientMode", p.ambientMode, {"Trilight", "Vector", "TrilightVector"});
    p.skyColor = ColorOf(f, "skyColor", p.skyColor);
    p.equatorColor = ColorOf(f, "equatorColor", p.equatorColor);
    p.groundColor = ColorOf(f, "groundColor", p.groundColor);
    p.ambientVector = Vector3Of(f, "ambientVector", p.ambientVector);
    if (auto it = f.find("xxx"); it != f.end()) {
        // The count is all or nothing: an array of eight or ten entries is refused whole and the
        // old nine triples stay.
        if (it->is_array() && it->size() == 9) {
            PbrController::Triples t = p.xxx;
            // Vector3Of reads a field by key, so each element is wrapped in a throwaway object
            // under "k". The old triple goes in as the fallback for its own slot, and the copy is
            // written back once all nine are read.
            for (std::size_t k = 0; k < 9; ++k) t[k] = Vector3Of(json{{"k", (*it)[k]}}, "k", t[k]);
            p.xxx = t;
        } else {
            engine::Debug::LogWarning("Template field \"xxx\" needs nine [r, g, b] triples; ignored");
        }
    }
    p.AmbientBalance = FloatOf(f, "AmbientBalance", p.AmbientBalance);
    p.cube = AssetField<engine::Cubemap>(f, "cube", p.cube);
    p.cubeIntenstiy = FloatOf(f, "cubeIntenstiy", p.cubeIntenstiy);
    p.cameraLightColor = ColorOf(f, "cameraLightColor", p.cameraLightColor);
    p.characterMainLightColor = ColorOf(f, "characterMainLightColor", p.characterMainLightColor);
    p.characterMainLightIntensity = FloatOf(f, "characterMainLightIntensity", p.characterMainLightIntensity);
    p.addLightColor = ColorOf(f, "addLightColor", p.addLightColor);
}

// Works like ApplyPbrFields, with current values as fallbacks. The three textures go through
// AssetField, so null in a template takes a texture away.
void ApplyWetFields(WetEffectSetting& w, const json& f) {
    w.wetBumpTex = AssetField<engine::Texture2D>(f, "wetBumpTex", w.wetBumpTex);
    w.wetBumpTillingOffset1 = Vector4Of(f, "wetBumpTillingOffset1", w.wetBumpTillingOffset1);
    w.wetBumpTillingOffset2 = Vector4Of(f, "wetBumpTillingOffset2", w.wetBumpTillingOffset2);
    w.wetFactor = FloatOf(f, "wetFactor", w.wetFactor);
    w.defaultRippleEffectIndex = IntOf(f, "defaultRippleEffectIndex", w.defaultRippleEffectIndex);
    w.defaultWetEffectEnabled = BoolOf(f, "defaultWetEffectEnabled", w.defaultWetEffectEnabled);
    w.defaultRippleEffectEnabled = BoolOf(f, "defaultRippleEffectEnabled", w.defaultRippleEffectEnabled);
    w.rippleTex = AssetField<engine::Texture2D>(f, "rippleTex", w.rippleTex);
    w.rippleTex2 = AssetField<engine::Texture2D>(f, "rippleTex2", w.rippleTex2);
    w.rippleTillingOffset = Vector4Of(f, "rippleTillingOffset", w.rippleTillingOffset);
    w.rippleSpeed = FloatOf(f, "rippleSpeed", w.rippleSpeed);
    w.rippleStrength = FloatOf(f, "rippleStrength", w.rippleStrength);
    w.rippleTillingOffset2 = Vector4Of(f, "rippleTillingOffset2", w.rippleTillingOffset2);
    w.rippleSpeed2 = FloatOf(f, "rippleSpeed2", w.rippleSpeed2);
    w.rippleStrength2 = FloatOf(f, "rippleStrength2", w.rippleStrength2);
    w.specularColor = ColorOf(f, "specularColor", w.specularColor);
    w.thunderInterval = FloatOf(f, "thunderInterval", w.thunderInterval);
    w.thunderOffset = FloatOf(f, "thunderOffset", w.thunderOffset);
    w.lightCurve = CurveOf(f, "lightCurve", w.lightCurve);
    w.maxThunderMultiplier = FloatOf(f, "maxThunderMultiplier", w.maxThunderMultiplier);
    w.maxLightIntensity = FloatOf(f, "maxLightIntensity", w.maxLightIntensity);
    // The light is an object reference and not a named asset, so AssetField does not serve here. A
    // missing key and null both keep the current light; any other value replaces it with whatever
    // the lookup answers, without falling back to the old one.
    if (auto it = f.find("_mainLight"); it != f.end() && !it->is_null()) w._mainLight = engine::TemplateRefs::Find<engine::Light>(*it);
    w.lightIntensity = FloatOf(f, "lightIntensity", w.lightIntensity);
    w.lightColor = ColorOf(f, "lightColor", w.lightColor);
    w.transitionDuration = FloatOf(f, "transitionDuration", w.transitionDuration);
    w.switchCooldown = FloatOf(f, "switchCooldown", w.switchCooldown);
}

}  // namespace

// Ties each component name to its type and to the function that applies its fields. Both calls for
// a component must use the same name, and a key added to an Apply function belongs in the matching
// list as well: the lists hold the same 13 and 26 keys that the two functions read.
void RegisterLightingComponents() {
    engine::ComponentRegistry::Register<PbrController>("PbrController", &ApplyPbrFields);
    engine::ComponentRegistry::DeclareFields(
        "PbrController",
        {"ambientMode", "skyColor", "equatorColor", "groundColor", "ambientVector", "xxx", "AmbientBalance", "cube",
         "cubeIntenstiy", "cameraLightColor", "characterMainLightColor", "characterMainLightIntensity", "addLightColor"});
    engine::ComponentRegistry::Register<WetEffectSetting>("WetEffectSetting", &ApplyWetFields);
    engine::ComponentRegistry::DeclareFields(
        "WetEffectSetting",
        {"wetBumpTex", "wetBumpTillingOffset1", "wetBumpTillingOffset2", "wetFactor", "defaultRippleEffectIndex",
         "defaultWetEffectEnabled", "defaultRippleEffectEnabled", "rippleTex", "rippleTex2", "rippleTillingOffset",
         "rippleSpeed", "rippleStrength", "rippleTillingOffset2", "rippleSpeed2", "rippleStrength2", "specularColor",
         "thunderInterval", "thunderOffset", "lightCurve", "maxThunderMultiplier", "maxLightIntensity", "_mainLight",
         "lightIntensity", "lightColor", "transitionDuration", "switchCooldown"});
}
