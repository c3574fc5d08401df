/*
 * Makes the resources that the client builds in code and adds them, together with the assets of
 * one packaged bundle, to the engine's built-in table. InstallBuiltinResources puts in the mixer,
 * an empty "Loading" scene and the font at once; LoadBuiltinBundle runs apart from it and reads
 * the bundle through FileHelperEx. A font file or bundle that cannot be read is logged and the
 * caller goes on without it.
 */
#include "client/builtin_resources.h"

#include <optional>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/assets/asset.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/audio/audio_mixer.h"
#include "engine/scene_manager.h"
#include "foundation/qlog.h"
#include "resources/file_helper_ex.h"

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
        // The extra parentheses round the first iterator matter: without them the line would
        // declare a function named b.
        engine::Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The iterators read the stream's buffer directly and leave its state alone, so a file
        // that opened is still good here. One that did not open has failbit without eofbit and
        // ends as empty bytes.
        if (!in.good() && !in.eof()) b.clear();
        if (b.empty()) QLog::LogError("The built-in font LegacyRuntime cannot be read from {0}", kLegacyRuntimeFontFile);
        return b;
    }();
    return std::make_shared<engine::Font>("LegacyRuntime", nullptr, bytes);
}

void InstallBuiltinResources() {
    engine::Resources::AddBuiltin("AudioMixer", MakeAudioMixer());
    // The empty scene shown between two scenes needs no bundle.
    engine::TemplateNode loading;
    loading.name = "Loading";
    engine::SceneManager::AddBuiltinScene(std::make_shared<engine::SceneAsset>("Loading", std::vector<engine::TemplateNode>{loading}));
    engine::Resources::AddBuiltin("LegacyRuntime", MakeLegacyRuntimeFont());
}

int LoadBuiltinBundle() {
    const std::string path = std::string("/") + kBuiltinBundle;
    std::optional<FileHelperEx::Bytes> bytes = FileHelperEx::Instance()->ReadAllBytesInStreamingAsset(path);
    if (!bytes) {
        QLog::Log("No built-in resources: the package has no {0}", kBuiltinBundle);
        return 0;
    }
    std::string why;
    // The bytes are moved into the bundle, so the optional must not be read after this line. The
    // reason for a failure comes back in why.
    std::shared_ptr<engine::AssetBundle> bundle = engine::AssetBundle::LoadFromMemory(std::move(*bytes), 0, &why);
    if (!bundle) {
        QLog::LogError("The built-in resources bundle {0} cannot be read: {1}", kBuiltinBundle, why);
        return 0;
    }
    int added = 0;
    for (const std::string& name : bundle->GetAllAssetNames()) {
        // A name whose asset does not load is skipped and not counted: ten names with one null
        // asset return 9.
        if (std::shared_ptr<engine::Asset> asset = bundle->LoadAsset(name)) {
            engine::Resources::AddBuiltin(name, std::move(asset));
            ++added;
        }
    }
    // The assets stay; the bundle's file is not needed any more.
    bundle->Unload(false);
    QLog::Log("Built-in resources: {0} from {1}", added, kBuiltinBundle);
    return added;
}

}  // namespace client
