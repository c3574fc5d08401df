/*
 * Turns the JSON fields of a template into settings on effect components, and registers those
 * component types by name with ComponentRegistry. The Apply functions hand the component's present
 * value to the field readers as the fallback, so a template needs to give just what differs.
 * Values checked here are logged when bad, then counted as 0 or skipped, so one bad entry does not
 * stop a template from loading. RegisterEffectComponents ties the functions to their types and
 * declares the field names, which must stay in step with the keys the functions read.
 */
#include "engine/effect_components.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/component_registry.h"
#include "engine/assets/game_object_template.h"
#include "engine/assets/template_fields.h"
#include "engine/debug.h"
#include "engine/effect_package.h"
#include "engine/model_components.h"
#include "engine/particle_system.h"
#include "engine/rendering.h"

namespace engine {

namespace {

using nlohmann::json;
using namespace TemplateFields;

// Times, sizes, rates and speeds: a negative or non-finite value counts as 0.
float AmountOf(const json& f, const char* key, float fallback) {
    // The check runs on whatever FloatOf returns, the fallback included. NaN would already fail
    // the comparison with 0; isfinite is there to catch positive infinity. So -0.5 and infinity
    // both give 0, while 0 itself passes without a warning.
    const float v = FloatOf(f, key, fallback);
    if (std::isfinite(v) && v >= 0.0f) return v;
    Debug::LogWarning(std::string("Template field \"") + key + "\" is negative or not finite; counted as 0");
    return 0.0f;
}

// Takes the list whole or not at all: ["a", "b"] replaces the fallback, ["a", 3] gives the
// fallback with a warning, and a missing key gives it silently. An empty array is valid and
// returns an empty list, because both sizes are 0.
std::vector<std::string> NamesOf(const json& f, const char* key, std::vector<std::string> fallback) {
    auto it = f.find(key);
    if (it == f.end()) return fallback;
    std::vector<std::string> out;
    if (it->is_array()) {
        for (const json& n : *it) {
            if (!n.is_string()) {
                // Emptying the list makes the size test below fail, since the array holds at least
                // this one entry, and so leads to the warning.
                out.clear();
                break;
            }
            out.push_back(n.get<std::string>());
        }
        if (out.size() == it->size()) return out;
    }
    Debug::LogWarning(std::string("Template field \"") + key + "\" needs a list of names; ignored");
    return fallback;
}

void ApplyParticleFields(ParticleSystem& ps, const json& f) {
    ps.loop = BoolOf(f, "loop", ps.loop);
    ps.duration = AmountOf(f, "duration", ps.duration);
    ps.startDelay = AmountOf(f, "startDelay", ps.startDelay);
    ps.startLifetime = AmountOf(f, "startLifetime", ps.startLifetime);
    ps.startSize = AmountOf(f, "startSize", ps.startSize);
    ps.simulationSpeed = AmountOf(f, "simulationSpeed", ps.simulationSpeed);
    ps.playOnAwake = BoolOf(f, "playOnAwake", ps.playOnAwake);
    // IntOf is not followed by the range check AmountOf makes for floats, so counts are clamped by
    // hand here and in the bursts below.
    ps.maxParticles = IntOf(f, "maxParticles", ps.maxParticles);
    if (ps.maxParticles < 0) {
        Debug::LogWarning("Template field \"maxParticles\" is negative; counted as 0");
        ps.maxParticles = 0;
    }
    ps.SetEmissionEnabled(BoolOf(f, "emissionEnabled", ps.emissionEnabled()));
    ps.rateOverTime = AmountOf(f, "rateOverTime", ps.rateOverTime);
    if (auto it = f.find("bursts"); it != f.end()) {
        if (!it->is_array()) {
            Debug::LogWarning("Template field \"bursts\" needs a list of {\"time\": s, \"count\": n}; ignored");
            // This leaves the whole function, which works because bursts are read last. A field
            // read after this block would be skipped whenever bursts is malformed.
            return;
        }
        // A given list replaces the bursts the component had, so [] removes them. Unlike NamesOf,
        // a bad entry is dropped alone and the rest are kept.
        ps.bursts.clear();
        for (const json& b : *it) {
            if (!b.is_object()) {
                Debug::LogWarning("Template field \"bursts\" needs a list of {\"time\": s, \"count\": n}; an entry ignored");
                continue;
            }
            // Missing keys count as 0. For example {"time": -1, "count": 5} becomes 5 particles at
            // time 0, and a count of -3 is still stored, as a burst of 0.
            ParticleBurst burst{AmountOf(b, "time", 0.0f), IntOf(b, "count", 0)};
            if (burst.count < 0) {
                Debug::LogWarning("Template field \"count\" of a burst is negative; counted as 0");
                burst.count = 0;
            }
            ps.bursts.push_back(burst);
        }
    }
}

void ApplyLineFields(LineRenderer& r, const json& f) {
    ApplyRendererFields(r, f);
    if (auto it = f.find("positions"); it != f.end()) {
        if (it->is_array()) {
            // The count is set first so that the indices written below exist; an empty list leaves
            // the line with no points.
            r.SetPositionCount(static_cast<int>(it->size()));
            for (std::size_t i = 0; i < it->size(); ++i) {
                // Vector3Of looks a value up by key, so each point is wrapped in an object with
                // one key. The double braces matter: nlohmann reads a list of string and value
                // pairs as an object. A zero vector is the fallback, so a point keeps its index
                // whatever its entry holds.
                const json one = {{"positions", (*it)[i]}};
                r.SetPosition(static_cast<int>(i), Vector3Of(one, "positions", Vector3{}));
            }
        } else {
            Debug::LogWarning("Template field \"positions\" needs a list of [x, y, z]; ignored");
        }
    }
    r.startWidth = AmountOf(f, "startWidth", r.startWidth);
    r.endWidth = AmountOf(f, "endWidth", r.endWidth);
    r.startColor = ColorOf(f, "startColor", r.startColor);
    r.endColor = ColorOf(f, "endColor", r.endColor);
    r.useWorldSpace = BoolOf(f, "useWorldSpace", r.useWorldSpace);
}

void ApplyTrailFields(TrailRenderer& r, const json& f) {
    ApplyRendererFields(r, f);
    r.time = AmountOf(f, "time", r.time);
    r.minVertexDistance = AmountOf(f, "minVertexDistance", r.minVertexDistance);
    r.startWidth = AmountOf(f, "startWidth", r.startWidth);
    r.endWidth = AmountOf(f, "endWidth", r.endWidth);
}

void ApplyCurveAnimatorFields(CurveAnimator& a, const json& f) { a.targets = NamesOf(f, "targets", a.targets); }

void ApplyAttacherFields(DelayedAttacher& a, const json& f) {
    a.delay = AmountOf(f, "delay", a.delay);
    // The names stand in the numeric order of EffectHideMode, 0 to 3, and the 4 is their number; a
    // new mode needs a change to all three.
    a.hideMode = EnumOf<EffectHideMode, 4>(f, "hideMode", a.hideMode,
                                           {"HideHighLevel", "HideMiddleLevel", "NotHide", "NotPlay"});
    // Three cases: a missing key keeps the present child, null clears it, and other values are
    // resolved to an object through TemplateRefs.
    if (auto it = f.find("child"); it != f.end()) a.child = it->is_null() ? nullptr : TemplateRefs::FindObject(*it);
    a.animations = NamesOf(f, "animations", a.animations);
}

}  // namespace

// The name given to Register and to DeclareFields must be the same string for each type. A key
// added to an Apply function above belongs in the matching list here too.
void RegisterEffectComponents() {
    ComponentRegistry::Register<ParticleSystem>("ParticleSystem", &ApplyParticleFields);
    ComponentRegistry::DeclareFields("ParticleSystem", {"loop", "duration", "startDelay", "startLifetime", "startSize",
                                                        "simulationSpeed", "playOnAwake", "maxParticles", "emissionEnabled",
                                                        "rateOverTime", "bursts"});
    // This type has no fields of its own, so the shared renderer function is registered directly;
    // the line and trail functions call it first and then read their extras.
    ComponentRegistry::Register<ParticleSystemRenderer>("ParticleSystemRenderer", &ApplyRendererFields);
    ComponentRegistry::DeclareFields("ParticleSystemRenderer", RendererFieldNames());
    ComponentRegistry::Register<LineRenderer>("LineRenderer", &ApplyLineFields);
    ComponentRegistry::DeclareFields("LineRenderer", RendererFieldNames({"positions", "startWidth", "endWidth", "startColor",
                                                                         "endColor", "useWorldSpace"}));
    ComponentRegistry::Register<TrailRenderer>("TrailRenderer", &ApplyTrailFields);
    ComponentRegistry::DeclareFields("TrailRenderer", RendererFieldNames({"time", "minVertexDistance", "startWidth", "endWidth"}));
    ComponentRegistry::Register<CurveAnimator>("CurveAnimator", &ApplyCurveAnimatorFields);
    ComponentRegistry::DeclareFields("CurveAnimator", {"targets"});
    ComponentRegistry::Register<DelayedAttacher>("DelayedAttacher", &ApplyAttacherFields);
    ComponentRegistry::DeclareFields("DelayedAttacher", {"delay", "hideMode", "child", "animations"});
}

}  // namespace engine
