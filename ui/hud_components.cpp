/*
 * Makes the world-anchored text, follow and orientation components known to the registry by name,
 * and reads the template data of the orientation adapter. Its reader lambda walks the JSON list,
 * resolves each target and hands the two layouts to Config, which fetches every field through
 * Numbers. A malformed number array costs that one field, and the rest of the entry still loads.
 */
#include "ui/hud_components.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/component_registry.h"
#include "engine/assets/game_object_template.h"
#include "engine/debug.h"
#include "ui/hud_text.h"
#include "ui/orientation_adapt_behaviour.h"
#include "ui/ui_follow_target.h"
#include "ui/ui_mesh_text.h"

namespace {

using nlohmann::json;

// n numbers of the field into out; a field that is there but not n numbers is logged and ignored.
bool Numbers(const json& f, const char* key, float* out, std::size_t n) {
    auto it = f.find(key);
    if (it == f.end()) return false;
    if (!it->is_array() || it->size() != n) {
        engine::Debug::LogWarning(std::string("Template field \"") + key + "\" needs " + std::to_string(n) + " numbers; ignored");
        return false;
    }
    // All elements are checked before the first is written, so a false return leaves out
    // untouched: for [1, "x", 3] with n = 3 the check stops at index 1.
    for (std::size_t i = 0; i < n; ++i)
        if (!(*it)[i].is_number()) {
            engine::Debug::LogWarning(std::string("Template field \"") + key + "\" needs " + std::to_string(n) +
                                      " numbers; ignored");
            return false;
        }
    for (std::size_t i = 0; i < n; ++i) out[i] = (*it)[i].get<float>();
    return true;
}

// A field that is absent or rejected keeps the struct's default; a layout that is not an object
// gives all defaults, without a log line.
OrientationAdapterConfigRectTransform Config(const json& f) {
    OrientationAdapterConfigRectTransform c;
    if (!f.is_object()) return c;
    // Shared by the calls below and left uninitialised: it is read only after Numbers returned
    // true and filled the first n slots. Four slots fit the longest field, localRotation.
    float v[4];
    if (Numbers(f, "localScale", v, 3)) c.localScale = {v[0], v[1], v[2]};
    if (Numbers(f, "anchoredPosition", v, 3)) c.anchoredPosition = {v[0], v[1], v[2]};
    if (Numbers(f, "localRotation", v, 4)) c.localRotation = {v[0], v[1], v[2], v[3]};
    if (Numbers(f, "pivot", v, 2)) c.pivot = {v[0], v[1]};
    if (Numbers(f, "anchorMin", v, 2)) c.anchorMin = {v[0], v[1]};
    if (Numbers(f, "anchorMax", v, 2)) c.anchorMax = {v[0], v[1]};
    if (Numbers(f, "sizeDelta", v, 2)) c.sizeDelta = {v[0], v[1]};
    return c;
}

}  // namespace

void RegisterHudComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<UIMeshText>("UIMeshText");
    ComponentRegistry::Register<HUDText>("HUDText");
    ComponentRegistry::Register<HUDTextControl>("HUDTextControl");
    ComponentRegistry::Register<UIFollowTarget>("UIFollowTarget");
    ComponentRegistry::Register<OrientationAdaptBehaviour>("OrientationAdaptBehaviour", [](OrientationAdaptBehaviour& b,
                                                                                         const json& f) {
        auto it = f.find("rectTransformAdapters");
        if (it == f.end() || !it->is_array()) return;
        for (const json& a : *it) {
            // Dropped without a log line, so adapter indices can differ from those in the JSON.
            if (!a.is_object()) continue;
            OrientationRectTransformAdapter adapter;
            // An entry with a missing or null target is still added, with the target at its
            // default.
            if (auto t = a.find("target"); t != a.end() && !t->is_null())
                adapter.target = engine::TemplateRefs::Find<engine::RectTransform>(*t);
            if (auto c = a.find("landscapeConfig"); c != a.end()) adapter.landscapeConfig = Config(*c);
            if (auto c = a.find("portraitConfig"); c != a.end()) adapter.portraitConfig = Config(*c);
            b.rectTransformAdapters.push_back(std::move(adapter));
        }
    });
    ComponentRegistry::DeclareFields("OrientationAdaptBehaviour", {"rectTransformAdapters"});
}
