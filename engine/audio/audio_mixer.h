#pragma once
// Audio mixers: a tree of groups that sources send their output to, volumes in decibels, named
// parameters exposed to code, and snapshots of group volumes to move between over time.
//
// A mixer is authored data (the application builds or carries it); code looks its groups,
// parameters and snapshots up by name. A group's volume is its current snapshot value unless an
// exposed parameter has been set for it (SetFloat), which holds until ClearFloat. What a group
// passes on is the product of its own gain and its parents' gains. Transitions run in real
// time, stepped by the engine's audio each frame.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"

namespace engine {

class AudioMixer;

// Volumes below this are silence.
inline constexpr float kMixerSilenceDb = -80.0f;
inline constexpr float kMixerMaxDb = 20.0f;

// Linear gain of a decibel value; 0 at or below kMixerSilenceDb.
float DecibelsToGain(float db);

class AudioMixerGroup {
public:
    const std::string& name() const { return name_; }
    // The mixer it belongs to; null once the mixer is gone.
    std::shared_ptr<AudioMixer> audioMixer() const { return mixer_.lock(); }
    const std::shared_ptr<AudioMixerGroup>& parent() const { return parent_; }
    // "Master/SFX": the names from the top group down.
    std::string path() const;
    // The group's own volume now, in dB.
    float volume() const { return hasOverride_ ? override_ : snapshotVolume_; }
    // Linear gain of this group and all above it.
    float gain() const;

private:
    friend class AudioMixer;
    std::string name_;
    std::weak_ptr<AudioMixer> mixer_;
    std::shared_ptr<AudioMixerGroup> parent_;
    float snapshotVolume_ = 0.0f;
    float override_ = 0.0f;
    bool hasOverride_ = false;
};

class AudioMixerSnapshot {
public:
    const std::string& name() const { return name_; }
    std::shared_ptr<AudioMixer> audioMixer() const { return mixer_.lock(); }
    // Moves the mixer's groups to this snapshot's volumes over `seconds` (at once for 0 or less).
    void TransitionTo(float seconds);
    // The volume this snapshot gives a group (0 dB for a group it does not name).
    float VolumeOf(const std::string& group) const;

private:
    friend class AudioMixer;
    std::string name_;
    std::weak_ptr<AudioMixer> mixer_;
    std::map<std::string, float> volumes_;
};

class AudioMixer : public Asset, public std::enable_shared_from_this<AudioMixer> {
public:
    static constexpr AssetType kType = AssetType::AudioMixer;

    // A mixer with only its top group.
    static std::shared_ptr<AudioMixer> Create(std::string name, std::string masterGroup = "Master");

    // ---- authoring ----

    // A group under `parent` (the top group when null). Null (logged) for an empty name or a
    // parent of another mixer.
    std::shared_ptr<AudioMixerGroup> AddGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent = nullptr);
    // Exposes the group's volume under `parameter`. False for a taken name or another mixer's group.
    bool ExposeVolume(std::string parameter, const std::shared_ptr<AudioMixerGroup>& group);
    // A snapshot of group volumes by group name. The first one added is where the mixer starts.
    std::shared_ptr<AudioMixerSnapshot> AddSnapshot(std::string name, std::map<std::string, float> groupVolumes = {});

    // ---- use ----

    const std::shared_ptr<AudioMixerGroup>& masterGroup() const { return groups_.front(); }
    // Every group whose path contains subPath, in the order they were added ("" gives all).
    std::vector<std::shared_ptr<AudioMixerGroup>> FindMatchingGroups(std::string_view subPath) const;
    std::shared_ptr<AudioMixerSnapshot> FindSnapshot(std::string_view name) const;
    const std::vector<std::string>& exposedParameters() const { return exposedNames_; }

    // Sets an exposed parameter, clamped to kMixerSilenceDb..kMixerMaxDb. False for a name that is
    // not exposed or a value that is not a number.
    bool SetFloat(std::string_view name, float value);
    // The parameter's value now. False (value untouched) for a name that is not exposed.
    bool GetFloat(std::string_view name, float& value) const;
    // Hands the parameter back to the snapshots.
    bool ClearFloat(std::string_view name);

    bool isTransitioning() const { return transitionTime_ > 0.0; }

    // The engine's audio moves a transition on to the clock's reading `now`.
    void StepTransition(double now);

private:
    friend class AudioMixerSnapshot;
    struct Key {};

public:
    AudioMixer(Key, std::string name);

private:
    void StartTransition(const AudioMixerSnapshot& target, float seconds);
    std::shared_ptr<AudioMixerGroup> ExposedGroup(std::string_view name) const;

    std::vector<std::shared_ptr<AudioMixerGroup>> groups_;
    std::vector<std::shared_ptr<AudioMixerSnapshot>> snapshots_;
    std::map<std::string, std::shared_ptr<AudioMixerGroup>, std::less<>> exposed_;
    std::vector<std::string> exposedNames_;
    // A running transition: each group from its volume at the start to the target's.
    std::vector<float> from_;
    std::vector<float> to_;
    double transitionTime_ = 0.0;
    double transitionStart_ = 0.0;  // the clock's reading when it began
};

}  // namespace engine
