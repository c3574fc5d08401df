#pragma once
// Keyframed float curves: keys of time, value and in/out tangents (value per unit of time), a
// cubic Hermite piece between neighbouring keys, and the first or last key's value outside them.
//
//   engine::AnimationCurve c;
//   c.AddKey({0, 0, 0, 2});
//   c.AddKey({1, 1, 0, 0});
//   c.Evaluate(0.5f);   // the Hermite blend of the two keys
//
// A curve without keys is 0 everywhere; one key gives its value everywhere.
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys in any order; of two keys at one time the first is kept.
    explicit AnimationCurve(const std::vector<Keyframe>& keys);

    // The key's index in time order; -1 (nothing added) when a key at that time exists already
    // or the time or value is not a finite number.
    int AddKey(Keyframe key);
    // Index out of range is ignored.
    void RemoveKey(int index);

    float Evaluate(float time) const;

    int length() const { return static_cast<int>(keys_.size()); }
    // In time order.
    const std::vector<Keyframe>& keys() const { return keys_; }

private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
