#pragma once
// The run-time components effect templates carry from their authoring tool: a curve animator,
// which drives the named objects of the effect by its own curves (so their clip animations must
// not be played over it), and a delayed attacher, which switches a child part of the effect on a
// set time after the effect shows and plays the clip animations it names.
//
// What the attacher shows goes through spawnHook first, so that the effect code above the engine
// can trim it by the attacher's hide mode the way it trims the whole effect.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"

namespace engine {

// How an effect is cut down for the quality level; numbered as the effect code numbers it.
enum class EffectHideMode : int { HideHighLevel = 0, HideMiddleLevel = 1, NotHide = 2, NotPlay = 3 };

class CurveAnimator : public Component {
public:
    // Names of the objects whose motion the curves drive.
    std::vector<std::string> targets;
    bool HasCurveFor(std::string_view name) const;

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;
};

class DelayedAttacher : public Component {
public:
    // Seconds of game time after the object is switched on.
    float delay = 0.0f;
    EffectHideMode hideMode = EffectHideMode::NotHide;
    // The part shown after the delay (kept off until then); none: only the clips are played.
    Ref<SceneObject> child;
    // Names of the objects whose clip animations this attacher plays when it shows its part.
    std::vector<std::string> animations;

    bool PlaysAnimation(std::string_view name) const;
    bool attached() const { return attached_; }

    // Called with the attacher and its part right after the part is switched on.
    static inline std::function<void(DelayedAttacher&, SceneObject&)> spawnHook;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    void Attach();

    double elapsed_ = 0.0;
    bool attached_ = false;
};

}  // namespace engine
