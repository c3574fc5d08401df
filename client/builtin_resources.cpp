#include "client/builtin_resources.h"

#include "engine/assets/asset.h"
#include "engine/audio/audio_mixer.h"

namespace client {

std::shared_ptr<engine::AudioMixer> MakeAudioMixer() {
    auto mixer = engine::AudioMixer::Create("AudioMixer", "Master");
    mixer->ExposeVolume("MASTER_VOLUME", mixer->masterGroup());
    mixer->ExposeVolume("SFX_VOLUME", mixer->AddGroup("SFX"));
    mixer->ExposeVolume("BGM_VOLUME", mixer->AddGroup("BGM"));
    mixer->ExposeVolume("VOICE_VOLUME", mixer->AddGroup("Voice"));
    mixer->AddSnapshot("Snapshot");
    return mixer;
}

void InstallBuiltinResources() { engine::Resources::AddBuiltin("AudioMixer", MakeAudioMixer()); }

}  // namespace client
