/*
 * Tracks which clip of a controller is playing and how far along it is, with an optional fade to a
 * second clip. Requests by name or hash go through FindState to a clip index, then to JumpTo or
 * StartTransition; Advance moves the clocks and turns next_ into current_ when the fade ends.
 * next_ and the transition times count only while inTransition_ is set. Times are stored as
 * fractions of the clip's length.
 */
#include "engine/animator.h"

#include <cmath>
#include <string>

#include <zlib.h>

#include "engine/animation_step.h"
#include "engine/clone.h"
#include "engine/debug.h"

namespace engine {

namespace {

constexpr const char* kLayerPrefix = "Base Layer.";

}  // namespace

// Accepts the bare and the layer-qualified name: for a clip "Run", both "Run" and "Base Layer.Run"
// match.
bool AnimatorStateInfo::IsName(std::string_view name) const {
    const int h = Animator::StringToHash(name);
    return h == shortNameHash || h == fullPathHash;
}

Animator::Animator() { AnimationStep::Enroll(this); }

Animator::~Animator() { AnimationStep::Leave(this); }

// This is zlib's CRC-32, reinterpreted as a signed int, so hashes are often negative and the sign
// carries no meaning. "123456789" gives 0xCBF43926, which becomes -873187034.
int Animator::StringToHash(std::string_view name) {
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size()));
    return static_cast<int>(static_cast<std::uint32_t>(crc));
}

// Starts at the first clip, at time 0, and drops any fade, since the stored indexes refer to the
// old controller's list. Index -1 stands for no clip; speed and bool parameters are kept.
void Animator::SetRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller) {
    controller_ = std::move(controller);
    inTransition_ = false;
    next_ = {};
    const bool hasClips = controller_ && !controller_->animationClips().empty();
    current_ = {hasClips ? 0 : -1, 0.0f};
}

// Returns 0 for a missing controller, an index out of range or a null entry. Callers take 0 as
// nothing to advance or fade over, which also spares them a division by zero.
float Animator::LengthOf(int clip) const {
    if (!controller_ || clip < 0) return 0.0f;
    const auto& clips = controller_->animationClips();
    if (clip >= static_cast<int>(clips.size()) || !clips[static_cast<std::size_t>(clip)]) return 0.0f;
    return clips[static_cast<std::size_t>(clip)]->length();
}

// Layer -1 is accepted as well as 0. If two clips share a name the first wins. Both failures warn
// and return -1, and the callers then leave the playing state alone.
int Animator::FindState(int stateNameHash, int layer, const char* operation) const {
    if (layer != -1 && layer != 0) {
        Debug::LogWarning(std::string("Animator.") + operation + ": invalid layer index " + std::to_string(layer) + " on '" +
                          name() + "'");
        return -1;
    }
    if (controller_) {
        const auto& clips = controller_->animationClips();
        for (std::size_t i = 0; i < clips.size(); ++i)
            if (clips[i] && StringToHash(clips[i]->name()) == stateNameHash) return static_cast<int>(i);
    }
    Debug::LogWarning(std::string("Animator.") + operation + ": state could not be found on '" + name() + "'");
    return -1;
}

// A silent query, unlike FindState, and stricter about the layer: -1 gives false here.
bool Animator::HasState(int layer, int stateNameHash) const {
    if (layer != 0 || !controller_) return false;
    for (const auto& clip : controller_->animationClips())
        if (clip && StringToHash(clip->name()) == stateNameHash) return true;
    return false;
}

void Animator::JumpTo(int clip, float normalizedTime) {
    // Compared before current_ changes. A non-finite time means that no position was asked for:
    // the clip already playing keeps its place, and another starts at 0. Replaying a clip at 0.4
    // this way leaves it at 0.4. A running fade is cancelled in either case.
    const bool same = current_.clip == clip;
    inTransition_ = false;
    next_ = {};
    if (std::isfinite(normalizedTime))
        current_ = {clip, normalizedTime};
    else if (!same)
        current_ = {clip, 0.0f};
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    Play(StringToHash(stateName), layer, normalizedTime);
}

void Animator::Play(int stateNameHash, int layer, float normalizedTime) {
    const int clip = FindState(stateNameHash, layer, "Play");
    if (clip >= 0) JumpTo(clip, normalizedTime);
}

void Animator::StartTransition(int clip, float normalizedDuration, float normalizedOffset) {
    const float offset = std::isfinite(normalizedOffset) ? normalizedOffset : 0.0f;
    // Written as a negated test so that NaN is caught along with zero and negative durations. The
    // offset is finite by now, so this jump sets the position even when the clip is already
    // current.
    if (!(normalizedDuration > 0.0f) || !std::isfinite(normalizedDuration)) {
        JumpTo(clip, offset);
        return;
    }
    next_ = {clip, offset};
    transitionElapsed_ = 0.0f;
    // The duration is a fraction of the target clip's length: 0.25 of a 2-second clip fades for
    // 0.5 seconds. A fade begun during another replaces next_ and leaves current_ as its starting
    // point.
    transitionDuration_ = normalizedDuration * LengthOf(clip);
    inTransition_ = true;
    // A target without length has nothing to fade over.
    if (!(transitionDuration_ > 0.0f)) Advance(0.0f);
}

void Animator::CrossFade(std::string_view stateName, float normalizedDuration, int layer, float normalizedOffset) {
    CrossFade(StringToHash(stateName), normalizedDuration, layer, normalizedOffset);
}

void Animator::CrossFade(int stateNameHash, float normalizedDuration, int layer, float normalizedOffset) {
    const int clip = FindState(stateNameHash, layer, "CrossFade");
    if (clip >= 0) StartTransition(clip, normalizedDuration, normalizedOffset);
}

// Uses find so that reading an unset id gives false without adding an entry.
bool Animator::GetBool(int id) const {
    auto it = bools_.find(id);
    return it != bools_.end() && it->second;
}

AnimatorStateInfo Animator::InfoOf(const State& s) const {
    AnimatorStateInfo info;
    if (s.clip < 0 || !controller_) return info;
    const auto& clip = controller_->animationClips()[static_cast<std::size_t>(s.clip)];
    const std::string& n = clip ? clip->name() : std::string();
    info.shortNameHash = StringToHash(n);
    info.fullPathHash = StringToHash(kLayerPrefix + n);
    info.normalizedTime = s.normalizedTime;
    info.length = LengthOf(s.clip);
    info.speed = speed_;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    return layer == 0 ? InfoOf(current_) : AnimatorStateInfo{};
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    return layer == 0 && inTransition_ ? InfoOf(next_) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) const { return layer == 0 && inTransition_; }

// Does the same work as the per-frame step, for a time chosen by the caller; the two add up if
// both run.
void Animator::Update(float deltaTime) { Advance(deltaTime); }

void Animator::Advance(float deltaTime) {
    // A controller replaced by one with fewer clips cannot leave an index past its end.
    const int clipCount = controller_ ? static_cast<int>(controller_->animationClips().size()) : 0;
    if (current_.clip >= clipCount) current_ = {};
    if (next_.clip >= clipCount) {
        next_ = {};
        inTransition_ = false;
    }
    // Speed scales the fade as well as the clips, so at speed 0 a transition waits too.
    const float scaled = deltaTime * speed_;
    auto move = [&](State& s) {
        const float length = LengthOf(s.clip);
        // The fraction is not wrapped at 1, so 2.5 means halfway through the third pass. Half a
        // second on a 2-second clip adds 0.25.
        if (length > 0.0f) s.normalizedTime += scaled / length;
    };
    move(current_);
    if (!inTransition_) return;
    // The target moves before the end test, so it keeps the progress made during the fade when it
    // becomes current.
    move(next_);
    transitionElapsed_ += scaled;
    if (transitionElapsed_ >= transitionDuration_) {
        current_ = next_;
        next_ = {};
        inTransition_ = false;
    }
}

void Animator::CopyFrom(const Component& original, const CloneMap& map) {
    Component::CopyFrom(original, map);
    const auto& o = static_cast<const Animator&>(original);
    // Goes through the setter, so the copy shares the controller but starts at its first clip and
    // outside any fade, wherever the original stood.
    SetRuntimeAnimatorController(o.controller_);
    speed_ = o.speed_;
    cullingMode_ = o.cullingMode_;
}

}  // namespace engine
