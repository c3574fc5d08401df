#pragma once
// What the application carries among the engine's built-in resources, outside any bundle.
#include <memory>

namespace engine {
class AudioMixer;
}

namespace client {

// "AudioMixer": the top group "Master" with "SFX" (interface sounds), "BGM" (music) and "Voice"
// (voice messages) below it; their volumes exposed as "MASTER_VOLUME", "SFX_VOLUME",
// "BGM_VOLUME" and "VOICE_VOLUME"; one snapshot, "Snapshot", with every group at 0 dB.
std::shared_ptr<engine::AudioMixer> MakeAudioMixer();

// Puts every built-in resource in place.
void InstallBuiltinResources();

}  // namespace client
