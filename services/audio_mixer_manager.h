#pragma once
// The application's one audio mixer: its groups by name for the sound manager and the voice
// recorder, linear volumes as the decibels of its exposed parameters, and the ducking of music
// and effects while a voice message plays.
//
// Ducking: the first voice of a sequence stores the music and effects levels; the music ramps to
// the duck level over MUTE_FADE_TIME while the effects drop there at the ramp's end; when the
// voice stops both ramp back to the stored levels, and 0.2 s later, unless a voice plays again,
// the stored levels are let go. A voice that starts during that time ducks from the levels
// stored before the first, so a half-restored level is never taken for the original. The ramps
// are frame-spanning tasks of the main-loop component.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/task.h"
#include "foundation/singleton.h"

class AudioMixerManager : public Singleton<AudioMixerManager> {
public:
    static constexpr const char* DEFAULT_MIXER_PATH = "AudioMixer";
    static constexpr const char* MASTER_VOLUME = "MASTER_VOLUME";
    static constexpr const char* BGM_VOLUME = "BGM_VOLUME";
    static constexpr const char* SFX_VOLUME = "SFX_VOLUME";
    static constexpr const char* VOICE_VOLUME = "VOICE_VOLUME";
    static constexpr double MUTE_FADE_TIME = 0.1;  // seconds of both ramps
    static constexpr float kDuckVolumeDb = -30.0f;
    static constexpr float kSilenceDb = -80.0f;
    static constexpr double kFlagResetDelay = 0.2;

    // Loads the mixer (once).
    AudioMixerManager();

    const std::shared_ptr<engine::AudioMixer>& GetAudioMixer() const { return audioMixer; }
    // Null, with the warning "AudioMixerGroup not found: " + name, for a name the mixer lacks.
    std::shared_ptr<engine::AudioMixerGroup> GetAudioMixerGroup(const std::string& groupName);

    // False without a mixer; else the mixer's answer.
    bool SetFloat(std::string_view name, float value);
    // (false, 0) without a mixer; else the mixer's answer and the value.
    std::tuple<bool, float> GetFloat(std::string_view name);
    // 20·log10(volume) dB, or the silence level for 0 and below.
    bool SetVolume(std::string_view name, float volume);
    bool SetMasterVolume(float volume) { return SetVolume(MASTER_VOLUME, volume); }
    bool SetBGMVolume(float volume) { return SetVolume(BGM_VOLUME, volume); }
    bool SetSFXVolume(float volume) { return SetVolume(SFX_VOLUME, volume); }
    bool SetVoiceVolume(float volume) { return SetVolume(VOICE_VOLUME, volume); }
    // False when the source is missing or the group is not in the map.
    bool SetAudioSourceToGroup(engine::AudioSource* source, const std::string& groupName);
    // False without a mixer or such a snapshot (warned); else the transition starts.
    bool TransitionToSnapshot(const std::string& snapshotName, float transitionTime);

    // Ducking on or off. Off while a voice plays puts both levels back at once.
    void SetMuteEnabled(bool enabled);
    void OnVoicePlaybackStarted();
    void OnVoicePlaybackStopped();

    // ---- state ----

    std::shared_ptr<engine::AudioMixer> audioMixer;
    std::map<std::string, std::shared_ptr<engine::AudioMixerGroup>> mixerGroups;
    bool isInitialized = false;
    bool isMuteEnabled = true;
    bool isVoicePlaying = false;
    bool hasStoredOriginalVolume = false;
    float originalBGMVolume_dB = 0.0f;
    float originalSFXVolume_dB = 0.0f;

private:
    void LoadAudioMixer();
    void StopRamp();
    void StartRamp(engine::Task task);
    // The tasks hold `life`: they end at their next step once the manager is gone.
    engine::Task DuckRamp(std::weak_ptr<int> life);
    engine::Task RestoreRamp(std::weak_ptr<int> life);
    engine::Task FlagReset(std::weak_ptr<int> life);
    float Live(const char* name);

    engine::TaskHandle currentRamp_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
