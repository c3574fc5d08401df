#include "client/builtin_resources.h"

#include <fstream>
#include <iterator>

#include "engine/assets/asset.h"
#include "engine/assets/asset_types.h"
#include "engine/audio/audio_mixer.h"
#include "foundation/qlog.h"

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

std::shared_ptr<engine::Font> MakeLegacyRuntimeFont() {
    // Read once per process: every start-up (and every whole-client test) makes the font again.
    static const engine::Bytes bytes = [] {
        std::ifstream in(kLegacyRuntimeFontFile, std::ios::binary);
        engine::Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) b.clear();
        if (b.empty()) QLog::LogError("The built-in font LegacyRuntime cannot be read from {0}", kLegacyRuntimeFontFile);
        return b;
    }();
    return std::make_shared<engine::Font>("LegacyRuntime", nullptr, bytes);
}

void InstallBuiltinResources() {
    engine::Resources::AddBuiltin("AudioMixer", MakeAudioMixer());
    engine::Resources::AddBuiltin("LegacyRuntime", MakeLegacyRuntimeFont());
}

}  // namespace client
