#pragma once
// Audio sources and the listener.
//
// There is no sound card here: a source keeps the state a player would (which clip, where in
// it, playing or paused) and the engine's audio moves every playing source on at the end of each
// frame by the real time (the player's clock) since Play, UnPause or its last move, times its
// pitch. A source that is not looping stops by itself at its clip's end, so isPlaying reads false
// from then on. outputGain() says how loud the source reaches the listener: its volume times its mixer
// group's gain, and nothing without a listener.
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/object.h"

namespace engine {

enum class AudioRolloffMode { Logarithmic = 0, Linear = 1, Custom = 2 };

class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // A new clip stops what was playing.
    void SetClip(std::shared_ptr<AudioClip> clip);
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    // 0..1.
    float volume() const { return volume_; }
    void SetVolume(float volume);
    // -3..3; the playback rate (0 holds the position).
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);
    bool mute() const { return mute_; }
    void SetMute(bool mute) { mute_ = mute; }
    // Plays the clip when the source is enabled (on by default).
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool play) { playOnAwake_ = play; }
    // Null: straight to the listener.
    const std::shared_ptr<AudioMixerGroup>& outputAudioMixerGroup() const { return output_; }
    void SetOutputAudioMixerGroup(std::shared_ptr<AudioMixerGroup> group) { output_ = std::move(group); }

    // 3D settings: distances are at least 0, the Doppler level 0..5.
    float minDistance() const { return minDistance_; }
    void SetMinDistance(float d);
    float maxDistance() const { return maxDistance_; }
    void SetMaxDistance(float d);
    float dopplerLevel() const { return dopplerLevel_; }
    void SetDopplerLevel(float level);
    AudioRolloffMode rolloffMode() const { return rolloff_; }
    void SetRolloffMode(AudioRolloffMode mode) { rolloff_ = mode; }

    // From the start of the clip; its data is loaded first when needed. Nothing without a clip
    // whose data loads; a warning on a source that is not active and enabled.
    void Play();
    void Pause();
    void UnPause();
    void Stop();
    bool isPlaying() const { return playing_; }
    // Seconds into the clip.
    float time() const { return static_cast<float>(position_); }

    // 0 when muted, not playing or without a listener.
    float outputGain() const;

    // The engine's audio: moves the position on to the clock's reading `now`.
    void Advance(double now);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<AudioClip> clip_;
    std::shared_ptr<AudioMixerGroup> output_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    float minDistance_ = 1.0f;
    float maxDistance_ = 500.0f;
    float dopplerLevel_ = 1.0f;
    AudioRolloffMode rolloff_ = AudioRolloffMode::Logarithmic;
    bool loop_ = false;
    bool mute_ = false;
    bool playOnAwake_ = true;
    bool playing_ = false;
    bool paused_ = false;
    double position_ = 0.0;
    double clock_ = 0.0;  // the clock's reading the position belongs to
};

// Where the application hears from. One is expected; a second enabled one is warned about.
class AudioListener : public Component {
public:
    AudioListener();
    ~AudioListener() override;

    // The enabled listener of an active object, or null.
    static AudioListener* Current();

protected:
    void OnEnable() override;
};

}  // namespace engine
