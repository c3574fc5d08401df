/*
 * Keeps keys strictly increasing in time and blends between the two that surround a given time.
 * AddKey is the one way in, for the constructor too, and guards that order; Evaluate depends on it
 * for its binary search and for a gap between keys that is never zero.
 */
#include "engine/animation_curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

AnimationCurve::AnimationCurve(const std::vector<Keyframe>& keys) {
    keys_.reserve(keys.size());
    for (const Keyframe& k : keys) AddKey(k);
}

int AnimationCurve::AddKey(Keyframe key) {
    if (!std::isfinite(key.time) || !std::isfinite(key.value)) return -1;
    // One search gives both the only place where an equal time could sit and the place to insert.
    // The finiteness test must come before it, as a NaN time would break the ordering. Tangents go
    // unchecked because an infinite one has a meaning in Evaluate.
    auto at = std::lower_bound(keys_.begin(), keys_.end(), key.time, [](const Keyframe& k, float t) { return k.time < t; });
    if (at != keys_.end() && at->time == key.time) return -1;
    const auto index = at - keys_.begin();
    keys_.insert(at, key);
    return static_cast<int>(index);
}

void AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= length()) return;
    keys_.erase(keys_.begin() + index);
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    // Not-a-number times land on the first key, like times before it.
    if (!(time > keys_.front().time)) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // The time lies strictly between the first and last key here, so next is neither begin nor
    // end. At exactly an inner key's time that key becomes a, and s is 0.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    // Tangents are slopes per unit of time while s runs from 0 to 1, so they are scaled by dt
    // below. For keys {0, 0, 0, 2} and {1, 1, 0, 0} at 0.5, h10 is 0.125 and h01 is 0.5, giving
    // 0.25 + 0.5 = 0.75.
    const float dt = b.time - a.time;
    const float s = (time - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // An infinite tangent makes a step: the piece holds the key's value until the next key.
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace engine
