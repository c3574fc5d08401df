/*
 * Runs the delayed showing of an effect part and answers which object names curves or clips belong
 * to. Enabling a DelayedAttacher restarts its clock and hides the child, Update adds game time
 * until the delay is reached, and Attach then runs once until the next enable.
 */
#include "engine/effect_package.h"

#include <algorithm>
#include <cmath>

#include "engine/animation.h"
#include "engine/clone.h"
#include "engine/time.h"

namespace engine {

bool CurveAnimator::HasCurveFor(std::string_view name) const {
    return std::find(targets.begin(), targets.end(), name) != targets.end();
}

void CurveAnimator::CopyFrom(const Component& original, const CloneMap& map) {
    Component::CopyFrom(original, map);
    targets = static_cast<const CurveAnimator&>(original).targets;
}

bool DelayedAttacher::PlaysAnimation(std::string_view name) const {
    return std::find(animations.begin(), animations.end(), name) != animations.end();
}

void DelayedAttacher::OnEnable() {
    elapsed_ = 0.0;
    attached_ = false;
    // The part waits for its time, however the template stored it.
    if (SceneObject* c = child.Get(); c != nullptr && c != sceneObject()) c->SetActive(false);
}

void DelayedAttacher::OnDisable() { attached_ = false; }

void DelayedAttacher::Update() {
    if (attached_) return;
    elapsed_ += Time::deltaTime();
    // A negative, NaN or infinite delay counts as 0, so the part shows on the first Update.
    const double wait = std::isfinite(delay) && delay > 0.0f ? delay : 0.0;
    // The small margin absorbs rounding: ten double steps of 0.1 sum to just under 1 and still
    // meet a delay of 1.
    if (elapsed_ + 1e-9 >= wait) Attach();
}

void DelayedAttacher::Attach() {
    // Set before the hook and the clips run, so an exception there does not make the next Update
    // attach again.
    attached_ = true;
    SceneObject* c = child.Get();
    if (c != nullptr && c != sceneObject()) {
        c->SetActive(true);
        if (spawnHook) spawnHook(*this, *c);
    }
    if (animations.empty() || sceneObject() == nullptr) return;
    // Runs after the child is switched on, so clips inside it already pass the active test.
    for (Animation* a : ComponentsInHierarchy<Animation>(*sceneObject(), true))
        if (a->sceneObject()->activeInHierarchy() && PlaysAnimation(a->sceneObject()->name())) a->Play();
}

void DelayedAttacher::CopyFrom(const Component& original, const CloneMap& map) {
    Component::CopyFrom(original, map);
    const auto& o = static_cast<const DelayedAttacher&>(original);
    delay = o.delay;
    hideMode = o.hideMode;
    // Mapped so that a clone can refer to its own part. The clock and the attached flag are not
    // copied.
    child = map.Map(o.child.Get());
    animations = o.animations;
}

}  // namespace engine
