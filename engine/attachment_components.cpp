/*
 * Keeps the state a renderer would draw for weapon trails and outline highlights, and registers
 * these components and the projector by name. Per-frame updates collect blade positions and
 * advance the flash phase, while the setters switch those updates on and off. The outline colour
 * is worked out from the stored phase when asked for.
 */
#include "engine/attachment_components.h"

#include <cmath>

#include "engine/assets/component_registry.h"
#include "engine/time.h"

namespace engine {

void WeaponTrail::Init() {
    samples_.clear();
    inited_ = true;
}

void WeaponTrail::SetActive(bool active) {
    // Clears on the change from off to on, so a new swing does not join up with the last one;
    // repeated calls with true keep the samples.
    if (active && !active_) samples_.clear();
    active_ = active;
}

void WeaponTrail::LateUpdate() {
    if (!active_ || !inited_) return;
    SceneObject* s = startPoint.Get();
    SceneObject* e = endPoint.Get();
    if (s == nullptr || e == nullptr) return;
    // At 32 samples the oldest goes first, so the vector stays in time order and never exceeds the
    // limit.
    if (samples_.size() == kMaxSamples) samples_.erase(samples_.begin());
    samples_.emplace_back(s->position(), e->position());
}

void OutlineHighlight::ConstantOn(Color color) {
    constant_ = true;
    constantColor_ = color;
}

void OutlineHighlight::ConstantOff() { constant_ = false; }

void OutlineHighlight::FlashingOn(Color from, Color to, float frequency) {
    flashing_ = true;
    flashFrom_ = from;
    flashTo_ = to;
    frequency_ = frequency;
    // Restarting the phase makes each flash begin at the from colour.
    phase_ = 0.0f;
}

void OutlineHighlight::FlashingOff() { flashing_ = false; }

Color OutlineHighlight::CurrentColor() const {
    // Flashing wins over the constant colour, which shows again after FlashingOff if it is still
    // on.
    if (flashing_) {
        // One full swing from the first colour to the second and back per period.
        const float t = 0.5f - 0.5f * std::cos(phase_ * 2.0f * 3.14159265f);
        // Phase 0 gives t = 0 and flashFrom_, 0.25 gives the midpoint, and 0.5 gives t = 1 and
        // flashTo_.
        return {flashFrom_.r + (flashTo_.r - flashFrom_.r) * t, flashFrom_.g + (flashTo_.g - flashFrom_.g) * t,
                flashFrom_.b + (flashTo_.b - flashFrom_.b) * t, flashFrom_.a + (flashTo_.a - flashFrom_.a) * t};
    }
    if (constant_) return constantColor_;
    return {};
}

void OutlineHighlight::Die() { Destroy(this); }

void OutlineHighlight::Update() {
    if (!flashing_) return;
    // Keeps the fraction alone, so precision does not fade over time: 0.9 plus a step of 0.2
    // becomes 0.1.
    phase_ = std::fmod(phase_ + static_cast<float>(Time::deltaTime()) * frequency_, 1.0f);
}

void RegisterAttachmentComponents() {
    // A key absent from the template keeps the component's current value. The material is not read
    // here.
    ComponentRegistry::Register<Projector>("Projector", [](Projector& p, const nlohmann::json& f) {
        p.nearClipPlane = f.value("nearClipPlane", p.nearClipPlane);
        p.farClipPlane = f.value("farClipPlane", p.farClipPlane);
        p.orthographic = f.value("orthographic", p.orthographic);
        p.orthographicSize = f.value("orthographicSize", p.orthographicSize);
        p.aspectRatio = f.value("aspectRatio", p.aspectRatio);
        p.ignoreLayers = f.value("ignoreLayers", p.ignoreLayers);
    });
    ComponentRegistry::DeclareFields(
        "Projector", {"nearClipPlane", "farClipPlane", "orthographic", "orthographicSize", "aspectRatio", "ignoreLayers"});
    ComponentRegistry::Register<WeaponTrail>("WeaponTrail");
    ComponentRegistry::Register<OutlineHighlight>("OutlineHighlight");
}

}  // namespace engine
