#pragma once
// The state-machine animation component, headless: its controller's clips are its states, each
// named after its clip, on one layer (0). Nothing is posed; what it keeps is what callers read
// back: the current and the next state, their normalized times, transitions, speed and the
// boolean parameters.
//
// Each frame, after Update (the BeforeLateUpdate phase), an enabled animator on an active object
// moves its states on by deltaTime x speed / the state's length: normalized time runs past 1 on,
// as a looping state's does. A cross-fade lasts its normalized duration times the target state's
// length, in the same scaled time; meanwhile both states move on, and at its end the target
// becomes the current state. Play and CrossFade take effect at once; Update(dt) moves the
// animator on by dt outside the frame step.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/assets/asset_types.h"
#include "engine/object.h"

namespace engine {

enum class AnimatorCullingMode { AlwaysAnimate = 0, CullUpdateTransforms = 1, CullCompletely = 2 };

// A state as an animator reports it. Hashes are Animator::StringToHash of the state's name
// (shortNameHash) and of "Base Layer." + name (fullPathHash). An empty record (no state) has zero
// hashes, time and length.
struct AnimatorStateInfo {
    int shortNameHash = 0;
    int fullPathHash = 0;
    float normalizedTime = 0.0f;
    float length = 0.0f;  // seconds
    float speed = 1.0f;   // the animator's speed
    bool IsName(std::string_view name) const;
};

class Animator : public Component {
public:
    Animator();
    ~Animator() override;

    // A stable 32-bit number for a name (its CRC-32).
    static int StringToHash(std::string_view name);

    const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return controller_; }
    // The first clip's state becomes current at time 0; a controller without clips leaves none.
    void SetRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller);

    float speed() const { return speed_; }
    void SetSpeed(float speed) { speed_ = speed; }
    AnimatorCullingMode cullingMode() const { return cullingMode_; }
    void SetCullingMode(AnimatorCullingMode mode) { cullingMode_ = mode; }
    static constexpr int layerCount() { return 1; }

    // Jumps to the state on the layer (-1: the first layer holding it) at a normalized time; a
    // time that is not finite starts the state from 0, or keeps the time of the state already
    // current. An unknown state or layer is a logged warning and changes nothing.
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = kKeepTime);
    void Play(int stateNameHash, int layer = -1, float normalizedTime = kKeepTime);
    // A transition into the state lasting normalizedDuration x its length, the state starting at
    // normalizedOffset (not finite: 0). A duration of 0 or less jumps as Play does.
    void CrossFade(std::string_view stateName, float normalizedDuration, int layer = -1,
                   float normalizedOffset = kKeepTime);
    void CrossFade(int stateNameHash, float normalizedDuration, int layer = -1, float normalizedOffset = kKeepTime);
    bool HasState(int layer, int stateNameHash) const;

    // Parameters by name or by StringToHash of the name; one never set reads false.
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    void SetBool(int id, bool value) { bools_[id] = value; }
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    bool GetBool(int id) const;

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The state a transition is entering; empty outside a transition.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;

    // Moves the states on by deltaTime (scaled by speed) now, whether or not the animator is
    // enabled; 0 only settles what Play and CrossFade asked for. It keeps the engine's name: the
    // frame callback of that name it hides is the player's, never called on an animator.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
    void Update(float deltaTime);
#pragma GCC diagnostic pop

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    struct State {
        int clip = -1;  // index in the controller's clips; -1: none
        float normalizedTime = 0.0f;
    };

    // The clip index of a state hash on the layer; -1 (warning logged) when there is none.
    int FindState(int stateNameHash, int layer, const char* operation) const;
    float LengthOf(int clip) const;
    AnimatorStateInfo InfoOf(const State& s) const;
    void Advance(float deltaTime);
    void JumpTo(int clip, float normalizedTime);
    void StartTransition(int clip, float normalizedDuration, float normalizedOffset);

    std::shared_ptr<AnimatorController> controller_;
    float speed_ = 1.0f;
    AnimatorCullingMode cullingMode_ = AnimatorCullingMode::AlwaysAnimate;
    State current_;
    State next_;
    float transitionElapsed_ = 0.0f;   // seconds of scaled time
    float transitionDuration_ = 0.0f;  // seconds; next_ is meaningful while a transition runs
    bool inTransition_ = false;
    std::unordered_map<int, bool> bools_;

    friend struct AnimationStep;
};

}  // namespace engine
