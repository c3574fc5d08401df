#pragma once
// The engine's audio as a frame system: what the audio classes tell it. Engine-internal.
#include <memory>

namespace engine {
class AudioMixer;
class AudioSource;
class AudioListener;
}  // namespace engine

namespace engine::detail {

// The first call registers the audio's end-of-frame step and its reset with the player.
void UseAudio();

void AddAudioSource(AudioSource* source);
void RemoveAudioSource(AudioSource* source);
void AddAudioListener(AudioListener* listener);
void RemoveAudioListener(AudioListener* listener);
AudioListener* FirstActiveListener();
int ActiveListenerCount();
// Steps the mixer's transition every frame until it ends or the mixer goes.
void TrackMixerTransition(std::shared_ptr<AudioMixer> mixer);

// The microphone's part of the frame step and of the reset (microphone.cpp).
void StepMicrophone();
void ResetMicrophone();

}  // namespace engine::detail
