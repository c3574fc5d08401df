/*
 * Loads the mixer once, indexes its groups by name and turns playback events into volume ramps on
 * the exposed parameters. A voice start stores the current levels if none are held and starts the
 * duck ramp. A voice stop starts the restore ramp and a delayed task that lets the stored levels
 * go. The ramps share one handle, so starting either first stops the other. The tasks outlive the
 * calls that start them and check a weak token after each wait before they touch the manager
 * again.
 */
#include "services/audio_mixer_manager.h"

#include <algorithm>
#include <cmath>

#include "core/xclient_proxy.h"
#include "engine/assets/asset.h"
#include "engine/time.h"
#include "foundation/qlog.h"

namespace {

// Frame times are sums of float steps; a ramp must not miss its end by a rounding error.
constexpr double kTimeEpsilon = 1e-9;

double Now() { return engine::Time::time(); }

// Progress of a ramp as 0 to 1, clamped so that a late frame can't overshoot. With the 0.1 s fade,
// 0.025 s after the start gives 0.25.
float RampT(double start, double now) {
    return static_cast<float>(std::clamp((now - start) / AudioMixerManager::MUTE_FADE_TIME, 0.0, 1.0));
}

}  // namespace

AudioMixerManager::AudioMixerManager() { LoadAudioMixer(); }

void AudioMixerManager::LoadAudioMixer() {
    if (isInitialized) return;
    // Set before the load is tried, so a failed load isn't repeated; the methods that use the
    // mixer then rely on their null checks.
    isInitialized = true;
    audioMixer = engine::Resources::Load<engine::AudioMixer>(DEFAULT_MIXER_PATH);
    if (!audioMixer) {
        QLog::LogWarning("Failed to load AudioMixer from Resources: {0}", DEFAULT_MIXER_PATH);
        return;
    }
    // Groups that share a name overwrite one another here, and the last one listed stays.
    for (const auto& group : audioMixer->FindMatchingGroups("")) mixerGroups[group->name()] = group;
    QLog::Log("AudioMixer loaded successfully with {0} mixer groups", mixerGroups.size());
}

std::shared_ptr<engine::AudioMixerGroup> AudioMixerManager::GetAudioMixerGroup(const std::string& groupName) {
    auto it = mixerGroups.find(groupName);
    if (it == mixerGroups.end()) {
        QLog::LogWarning("AudioMixerGroup not found: {0}", groupName);
        return nullptr;
    }
    return it->second;
}

bool AudioMixerManager::SetFloat(std::string_view name, float value) {
    return audioMixer && audioMixer->SetFloat(name, value);
}

std::tuple<bool, float> AudioMixerManager::GetFloat(std::string_view name) {
    float value = 0.0f;
    if (!audioMixer) return {false, value};
    const bool ok = audioMixer->GetFloat(name, value);
    return {ok, value};
}

bool AudioMixerManager::SetVolume(std::string_view name, float volume) {
    if (!audioMixer) return false;
    // A volume of 1 gives 0 dB, 0.5 about -6 dB and 0.1 gives -20 dB. The test keeps zero and
    // negative values away from log10, and a NaN fails it too and becomes silence. There is no
    // upper limit: 2 gives about +6 dB.
    const float db = volume > 0.0f ? 20.0f * std::log10(volume) : kSilenceDb;
    return SetFloat(name, db);
}

// Unlike GetAudioMixerGroup this fails without a warning, and the source keeps the output it had.
bool AudioMixerManager::SetAudioSourceToGroup(engine::AudioSource* source, const std::string& groupName) {
    if (source == nullptr) return false;
    auto it = mixerGroups.find(groupName);
    if (it == mixerGroups.end()) return false;
    source->SetOutputAudioMixerGroup(it->second);
    return true;
}

bool AudioMixerManager::TransitionToSnapshot(const std::string& snapshotName, float transitionTime) {
    if (!audioMixer) return false;
    std::shared_ptr<engine::AudioMixerSnapshot> snapshot = audioMixer->FindSnapshot(snapshotName);
    if (!snapshot) {
        QLog::LogWarning("AudioMixer snapshot not found: {0}", snapshotName);
        return false;
    }
    snapshot->TransitionTo(transitionTime);
    return true;
}

// Drops the success flag of GetFloat. Without a mixer the level would read as 0 dB, so the voice
// handlers test audioMixer before any path that leads here.
float AudioMixerManager::Live(const char* name) { return std::get<1>(GetFloat(name)); }

// Switching on just sets the flag: a voice already playing isn't ducked until the next
// OnVoicePlaybackStarted.
void AudioMixerManager::SetMuteEnabled(bool enabled) {
    isMuteEnabled = enabled;
    if (enabled || !isVoicePlaying || !audioMixer || !hasStoredOriginalVolume) return;
    // A duck ramp still running would pull the music down again at its end, and with ducking
    // off nothing would bring it back: it goes with the duck.
    StopRamp();
    SetFloat(BGM_VOLUME, originalBGMVolume_dB);
    SetFloat(SFX_VOLUME, originalSFXVolume_dB);
    QLog::Log("Ducking off: BGM volume back to {0}dB, SFX volume back to {1}dB", originalBGMVolume_dB,
              originalSFXVolume_dB);
}

void AudioMixerManager::OnVoicePlaybackStarted() {
    if (!isMuteEnabled || !audioMixer) return;
    // The levels must be read before the ramp writes to the same parameters. While a stored pair
    // is held it is kept, because the live levels may then be the ducked ones.
    if (!hasStoredOriginalVolume) {
        originalBGMVolume_dB = Live(BGM_VOLUME);
        originalSFXVolume_dB = Live(SFX_VOLUME);
        QLog::Log("Stored original BGM volume: {0}dB", originalBGMVolume_dB);
        QLog::Log("Stored original SFX volume: {0}dB", originalSFXVolume_dB);
        hasStoredOriginalVolume = true;
    }
    isVoicePlaying = true;
    StopRamp();
    StartRamp(DuckRamp(life_));
}

void AudioMixerManager::OnVoicePlaybackStopped() {
    if (!isMuteEnabled || !isVoicePlaying || !audioMixer) return;
    isVoicePlaying = false;
    StopRamp();
    StartRamp(RestoreRamp(life_));
    xClientProxy::StartCoroutineFunc(FlagReset(life_));
}

// Clearing the handle keeps a later StopRamp from stopping the same task twice.
void AudioMixerManager::StopRamp() {
    if (currentRamp_) xClientProxy::StopCoroutineFunc(currentRamp_);
    currentRamp_ = {};
}

void AudioMixerManager::StartRamp(engine::Task task) {
    // The first step runs inside the call; a ramp that ends there leaves no handle worth keeping.
    currentRamp_ = xClientProxy::StartCoroutineFunc(std::move(task));
}

engine::Task AudioMixerManager::DuckRamp(std::weak_ptr<int> life) {
    const double start = Now();
    const double end = start + MUTE_FADE_TIME;
    // From the stored levels, not the live ones: a voice during a restore ducks from the original.
    const float from = originalBGMVolume_dB;
    QLog::Log("Muting BGM from {0}dB to {1}dB", from, kDuckVolumeDb);
    for (;;) {
        const double now = Now();
        if (now + kTimeEpsilon >= end) break;
        // From 0 dB, a quarter of the way through gives 0 + 0.25 * (-30) = -7.5 dB.
        SetFloat(BGM_VOLUME, from + RampT(start, now) * (kDuckVolumeDb - from));
        co_await engine::NextFrame{};
        // The manager may have been destroyed during the wait, so this test has to come before the
        // next use of a member.
        if (life.expired()) co_return;
    }
    // The loop ends without a step at t = 1, so the exact end level is written here.
    SetFloat(BGM_VOLUME, kDuckVolumeDb);
    SetFloat(SFX_VOLUME, kDuckVolumeDb);
}

engine::Task AudioMixerManager::RestoreRamp(std::weak_ptr<int> life) {
    const double start = Now();
    const double end = start + MUTE_FADE_TIME;
    // Starts from the live levels, since the voice may stop in the middle of the duck. With music
    // stored at 0 dB and caught at -15 dB, the ramp runs from -15 and is at -7.5 halfway. Effects
    // not yet dropped start at their target and stay there.
    const float bgmFrom = Live(BGM_VOLUME);
    const float sfxFrom = Live(SFX_VOLUME);
    const float bgmTo = originalBGMVolume_dB;
    const float sfxTo = originalSFXVolume_dB;
    QLog::Log("Restoring BGM from {0}dB to {1}dB", bgmFrom, bgmTo);
    QLog::Log("Restoring SFX from {0}dB to {1}dB", sfxFrom, sfxTo);
    for (;;) {
        const double now = Now();
        if (now + kTimeEpsilon >= end) break;
        const float t = RampT(start, now);
        SetFloat(BGM_VOLUME, bgmFrom + t * (bgmTo - bgmFrom));
        SetFloat(SFX_VOLUME, sfxFrom + t * (sfxTo - sfxFrom));
        co_await engine::NextFrame{};
        if (life.expired()) co_return;
    }
    SetFloat(BGM_VOLUME, bgmTo);
    SetFloat(SFX_VOLUME, sfxTo);
}

engine::Task AudioMixerManager::FlagReset(std::weak_ptr<int> life) {
    co_await engine::WaitForSecondsRealtime{kFlagResetDelay};
    // StopRamp doesn't cancel this task, as its handle isn't kept; this test is what leaves the
    // stored levels alone when a voice is playing as the delay ends.
    if (life.expired() || isVoicePlaying) co_return;
    hasStoredOriginalVolume = false;
    QLog::Log("Reset volume storage flag");
}
