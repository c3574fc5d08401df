#pragma once
// The clip-based animation component, headless: a list of clips, each with its own state (time,
// speed, wrap mode, weight, playing or not). Nothing is posed.
//
// Each frame, after Update (the BeforeLateUpdate phase, beside the animators), an enabled
// component on an active object moves every playing state on by deltaTime x the state's speed. A
// state that plays once stops at the end of its clip (its time back to 0); looping, ping-pong
// and clamp-forever states go on playing, their time running past the clip's length.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/object.h"

namespace engine {

// How a clip plays past its end. Default takes the component's mode (and Once when that is
// Default too).
enum class WrapMode { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

enum class AnimationCullingType { AlwaysAnimate = 0, BasedOnRenderers = 1 };

class AnimationState {
public:
    const std::string& name() const { return name_; }
    const std::shared_ptr<AnimationClip>& clip() const { return clip_; }
    // Seconds.
    float length() const { return clip_ ? clip_->length() : 0.0f; }

    bool enabled = false;  // playing
    float weight = 0.0f;
    float speed = 1.0f;
    float time = 0.0f;  // seconds since the start of the play
    WrapMode wrapMode = WrapMode::Default;

    // Time as a fraction of the clip's length (0 for a clip without length).
    float normalizedTime() const { return length() > 0.0f ? time / length() : 0.0f; }
    void SetNormalizedTime(float t) { time = t * length(); }

private:
    friend class Animation;
    std::string name_;
    std::shared_ptr<AnimationClip> clip_;
};

class Animation : public Component {
public:
    Animation();
    ~Animation() override;

    // The default clip, played by Play() and, with playAutomatically, when the component is
    // enabled. Setting one adds its state when there is none of that name.
    const std::shared_ptr<AnimationClip>& clip() const { return clip_; }
    void SetClip(std::shared_ptr<AnimationClip> clip);
    // A state named `name` for the clip (replacing the clip of a state of that name).
    void AddClip(std::shared_ptr<AnimationClip> clip, std::string name);
    void RemoveClip(std::string_view name);
    int GetClipCount() const { return static_cast<int>(states_.size()); }
    // Null when there is no state of that name.
    AnimationState* GetState(std::string_view name);
    const AnimationState* GetState(std::string_view name) const;
    AnimationState* GetStateAt(int index);

    WrapMode wrapMode = WrapMode::Default;
    bool playAutomatically = true;
    AnimationCullingType cullingType = AnimationCullingType::AlwaysAnimate;

    // Plays the default clip (or the named state), stopping the others; a state already playing
    // goes on from where it is. False (and a warning) without such a clip.
    bool Play();
    bool Play(std::string_view name);
    // Stops every state (or the named one), its time back to 0.
    void Stop();
    void Stop(std::string_view name);
    bool IsPlaying(std::string_view name) const;
    bool isPlaying() const;

protected:
    void OnEnable() override;
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    void Advance(float deltaTime);
    WrapMode EffectiveWrap(const AnimationState& s) const;

    std::shared_ptr<AnimationClip> clip_;
    // Stable addresses: callers keep state pointers across AddClip.
    std::vector<std::unique_ptr<AnimationState>> states_;

    friend struct AnimationStep;
};

}  // namespace engine
