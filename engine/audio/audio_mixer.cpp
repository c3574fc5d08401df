/*
 * Works out how loud each mixer group is and moves those volumes between snapshots. The mixer owns
 * its groups and snapshots, which point back to it weakly, so they do not keep it alive. A
 * transition records a start and a target volume for each group, then StepTransition, called from
 * the audio frame step, blends between them until the time is up. Exposed parameters set an
 * override on the group that hides the blended value without stopping it.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/debug.h"
#include "engine/time.h"

namespace engine {

float DecibelsToGain(float db) {
    // Written as a negated test so that NaN also gives 0. Above the limit, 20 dB is a gain of 10
    // and -20 dB is 0.1.
    if (!(db > kMixerSilenceDb)) return 0.0f;
    return std::pow(10.0f, db / 20.0f);
}

// ---- groups ----

std::string AudioMixerGroup::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

float AudioMixerGroup::gain() const {
    float g = DecibelsToGain(volume());
    // Gains multiply up the tree: -20 dB under a -20 dB parent gives 0.1 * 0.1 = 0.01. The walk
    // ends early once the product is 0.
    for (const AudioMixerGroup* p = parent_.get(); p != nullptr && g > 0.0f; p = p->parent_.get()) g *= DecibelsToGain(p->volume());
    return g;
}

// ---- snapshots ----

void AudioMixerSnapshot::TransitionTo(float seconds) {
    if (std::shared_ptr<AudioMixer> mixer = mixer_.lock()) mixer->StartTransition(*this, seconds);
}

float AudioMixerSnapshot::VolumeOf(const std::string& group) const {
    auto it = volumes_.find(group);
    // A group the snapshot does not name gets 0 dB, which is full gain and not silence.
    return it == volumes_.end() ? 0.0f : it->second;
}

// ---- the mixer ----

AudioMixer::AudioMixer(Key, std::string name) : Asset(kType, std::move(name)) {}

std::shared_ptr<AudioMixer> AudioMixer::Create(std::string name, std::string masterGroup) {
    auto mixer = std::make_shared<AudioMixer>(Key{}, std::move(name));
    auto master = std::make_shared<AudioMixerGroup>();
    master->name_ = std::move(masterGroup);
    master->mixer_ = mixer;
    // The top group has to be first and present from the start, since masterGroup() returns
    // groups_.front() without a check.
    mixer->groups_.push_back(std::move(master));
    return mixer;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::AddGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent) {
    if (name.empty()) {
        Debug::LogError("AudioMixer '" + this->name() + "': a group needs a name");
        return nullptr;
    }
    if (!parent) parent = masterGroup();
    if (parent->mixer_.lock().get() != this) {
        Debug::LogError("AudioMixer '" + this->name() + "': the parent of group '" + name + "' is another mixer's");
        return nullptr;
    }
    auto group = std::make_shared<AudioMixerGroup>();
    group->name_ = std::move(name);
    group->mixer_ = weak_from_this();
    group->parent_ = std::move(parent);
    // Gives a group added after the first snapshot the same starting volume as one that was there
    // when AddSnapshot ran.
    if (!snapshots_.empty()) group->snapshotVolume_ = snapshots_.front()->VolumeOf(group->name_);
    groups_.push_back(group);
    return group;
}

bool AudioMixer::ExposeVolume(std::string parameter, const std::shared_ptr<AudioMixerGroup>& group) {
    if (parameter.empty() || !group || group->mixer_.lock().get() != this || exposed_.count(parameter)) return false;
    // The name is copied here before the next line moves it into the map. Refusing duplicates
    // above keeps this list and the map in step.
    exposedNames_.push_back(parameter);
    exposed_.emplace(std::move(parameter), group);
    return true;
}

std::shared_ptr<AudioMixerSnapshot> AudioMixer::AddSnapshot(std::string name, std::map<std::string, float> groupVolumes) {
    auto snapshot = std::make_shared<AudioMixerSnapshot>();
    snapshot->name_ = std::move(name);
    snapshot->mixer_ = weak_from_this();
    for (auto& [group, db] : groupVolumes) db = std::clamp(db, kMixerSilenceDb, kMixerMaxDb);
    snapshot->volumes_ = std::move(groupVolumes);
    // Only the first snapshot sets volumes on being added; later ones take effect through
    // TransitionTo.
    if (snapshots_.empty())
        for (auto& g : groups_) g->snapshotVolume_ = snapshot->VolumeOf(g->name_);
    snapshots_.push_back(snapshot);
    return snapshot;
}

std::vector<std::shared_ptr<AudioMixerGroup>> AudioMixer::FindMatchingGroups(std::string_view subPath) const {
    std::vector<std::shared_ptr<AudioMixerGroup>> out;
    // The match is on the whole path, so "SFX" finds "Master/SFX" and also "Master/SFX/Steps".
    for (const auto& g : groups_)
        if (subPath.empty() || g->path().find(subPath) != std::string::npos) out.push_back(g);
    return out;
}

std::shared_ptr<AudioMixerSnapshot> AudioMixer::FindSnapshot(std::string_view name) const {
    for (const auto& s : snapshots_)
        if (s->name_ == name) return s;
    return nullptr;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::ExposedGroup(std::string_view name) const {
    auto it = exposed_.find(name);
    return it == exposed_.end() ? nullptr : it->second;
}

bool AudioMixer::SetFloat(std::string_view name, float value) {
    std::shared_ptr<AudioMixerGroup> group = ExposedGroup(name);
    if (!group || std::isnan(value)) return false;
    // The override is stored on the group, so two parameters exposing the same group share one
    // value.
    group->override_ = std::clamp(value, kMixerSilenceDb, kMixerMaxDb);
    group->hasOverride_ = true;
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& value) const {
    std::shared_ptr<AudioMixerGroup> group = ExposedGroup(name);
    if (!group) return false;
    value = group->volume();
    return true;
}

bool AudioMixer::ClearFloat(std::string_view name) {
    std::shared_ptr<AudioMixerGroup> group = ExposedGroup(name);
    if (!group) return false;
    // The volume goes straight to snapshotVolume_, which transitions kept moving while the
    // override hid it.
    group->hasOverride_ = false;
    return true;
}

void AudioMixer::StartTransition(const AudioMixerSnapshot& target, float seconds) {
    from_.clear();
    to_.clear();
    for (const auto& g : groups_) {
        // Starts from the volumes as they are now, so a transition that interrupts another carries
        // on without a jump. from_ and to_ match groups_ by index.
        from_.push_back(g->snapshotVolume_);
        to_.push_back(target.VolumeOf(g->name_));
    }
    transitionStart_ = Time::realtimeSinceStartup();
    // A time that is negative, infinite or NaN becomes 0, which applies the target at once.
    transitionTime_ = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0;
    if (transitionTime_ <= 0.0) {
        for (std::size_t i = 0; i < groups_.size(); ++i) groups_[i]->snapshotVolume_ = to_[i];
        return;
    }
    detail::TrackMixerTransition(shared_from_this());
}

void AudioMixer::StepTransition(double now) {
    // A group added during the transition makes the sizes differ; the transition then ends with
    // the volumes reached so far, as the indexes no longer cover every group.
    if (transitionTime_ <= 0.0 || from_.size() != groups_.size()) {
        transitionTime_ = 0.0;
        return;
    }
    // Going from 0 to -20 dB over 2 s, a reading 0.5 s after the start gives t = 0.25 and -5 dB.
    // The blend is linear in decibels, not in gain.
    const double t = std::clamp((now - transitionStart_) / transitionTime_, 0.0, 1.0);
    for (std::size_t i = 0; i < groups_.size(); ++i)
        groups_[i]->snapshotVolume_ = static_cast<float>(from_[i] + (to_[i] - from_[i]) * t);
    if (t >= 1.0) transitionTime_ = 0.0;
}

}  // namespace engine
