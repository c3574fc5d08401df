/*
 * Keeps a list of named clip states and moves their clocks. Play and Stop only set flags, times
 * and weights on the states; time passes in Advance, which AnimationStep calls each frame on the
 * components enrolled by the constructor. States are found by name with a linear search, and
 * AddClip keeps those names unique and their clips non-null, which CopyFrom relies on.
 */
#include "engine/animation.h"

#include <string>

#include "engine/animation_step.h"
#include "engine/clone.h"
#include "engine/debug.h"

namespace engine {

Animation::Animation() { AnimationStep::Enroll(this); }

Animation::~Animation() { AnimationStep::Leave(this); }

// A state that already bears the clip's name is left as it is. A null clip clears the default and
// removes no state.
void Animation::SetClip(std::shared_ptr<AnimationClip> clip) {
    clip_ = std::move(clip);
    if (clip_ && !GetState(clip_->name())) AddClip(clip_, clip_->name());
}

void Animation::AddClip(std::shared_ptr<AnimationClip> clip, std::string name) {
    if (!clip) {
        Debug::LogWarning("Animation.AddClip: the clip for '" + name + "' on '" + this->name() + "' is null");
        return;
    }
    // Swapping the clip inside the existing state keeps its time, speed and flags, and pointers
    // handed out by GetState stay valid.
    if (AnimationState* s = GetState(name)) {
        s->clip_ = std::move(clip);
        return;
    }
    auto s = std::make_unique<AnimationState>();
    s->name_ = std::move(name);
    s->clip_ = std::move(clip);
    states_.push_back(std::move(s));
}

// Destroys the state, so pointers to it dangle and later indexes move down by one. The default
// clip is not cleared: if its state goes, Play() warns and returns false.
void Animation::RemoveClip(std::string_view name) {
    std::erase_if(states_, [name](const auto& s) { return s->name() == name; });
}

AnimationState* Animation::GetState(std::string_view name) {
    for (auto& s : states_)
        if (s->name() == name) return s.get();
    return nullptr;
}

const AnimationState* Animation::GetState(std::string_view name) const {
    return const_cast<Animation*>(this)->GetState(name);
}

AnimationState* Animation::GetStateAt(int index) {
    if (index < 0 || index >= GetClipCount()) return nullptr;
    return states_[static_cast<std::size_t>(index)].get();
}

bool Animation::Play() {
    if (!clip_) {
        Debug::LogWarning("Animation.Play: '" + name() + "' has no default clip");
        return false;
    }
    return Play(clip_->name());
}

// The target is looked up before anything is touched, so an unknown name leaves the current play
// undisturbed. The target's own time is not reset, which lets a caller set time first and play
// from there.
bool Animation::Play(std::string_view stateName) {
    AnimationState* target = GetState(stateName);
    if (!target) {
        Debug::LogWarning("Animation.Play: the animation state " + std::string(stateName) + " of '" + name() +
                          "' could not be played because it couldn't be found");
        return false;
    }
    for (auto& s : states_) {
        if (s.get() == target) continue;
        s->enabled = false;
        s->time = 0.0f;
        s->weight = 0.0f;
    }
    target->enabled = true;
    target->weight = 1.0f;
    return true;
}

void Animation::Stop() {
    for (auto& s : states_) {
        s->enabled = false;
        s->time = 0.0f;
    }
}

void Animation::Stop(std::string_view stateName) {
    if (AnimationState* s = GetState(stateName)) {
        s->enabled = false;
        s->time = 0.0f;
    }
}

bool Animation::IsPlaying(std::string_view stateName) const {
    const AnimationState* s = GetState(stateName);
    return s && s->enabled;
}

bool Animation::isPlaying() const {
    for (const auto& s : states_)
        if (s->enabled) return true;
    return false;
}

void Animation::OnEnable() {
    // Testing clip_ here avoids the warning that Play() would log for a component with no default
    // clip.
    if (playAutomatically && clip_) Play();
}

// The state's own mode wins, then the component's, then Once. A Default state on a Loop component
// therefore loops.
WrapMode Animation::EffectiveWrap(const AnimationState& s) const {
    if (s.wrapMode != WrapMode::Default) return s.wrapMode;
    return wrapMode != WrapMode::Default ? wrapMode : WrapMode::Once;
}

void Animation::Advance(float deltaTime) {
    for (auto& s : states_) {
        if (!s->enabled) continue;
        s->time += deltaTime * s->speed;
        // A 2-second clip at 1.9 with a step of 0.2 reaches 2.1 and stops; the extra 0.1 is
        // dropped. A clip without length ends on its first step.
        if (EffectiveWrap(*s) == WrapMode::Once && s->time >= s->length()) {
            s->enabled = false;
            s->time = 0.0f;
        }
    }
}

void Animation::CopyFrom(const Component& original, const CloneMap& map) {
    Component::CopyFrom(original, map);
    const auto& o = static_cast<const Animation&>(original);
    states_.clear();
    for (const auto& s : o.states_) {
        AddClip(s->clip_, s->name_);
        // AddClip has just appended this state: the list was cleared, names in the source are
        // unique and no clip there is null, so back() is the copy. Time, weight and enabled are
        // not carried over, so the copied states start out stopped.
        AnimationState* copy = states_.back().get();
        copy->speed = s->speed;
        copy->wrapMode = s->wrapMode;
    }
    clip_ = o.clip_;
    wrapMode = o.wrapMode;
    playAutomatically = o.playAutomatically;
    cullingType = o.cullingType;
}

}  // namespace engine
