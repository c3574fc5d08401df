#pragma once
// The world of the sound tests: storage folders and a manual-clock player (the resource tests'
// environment), the loader batches over real bundle files in the package, the main-loop
// component that runs the sound services' tasks, a mixer like the application's among the
// built-in resources, the client log and the engine log.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/client_info.h"
#include "core/xclient_proxy.h"
#include "engine/assets/asset.h"
#include "engine/assets/bundle_writer.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/microphone.h"
#include "engine/audio/wav_codec.h"
#include "foundation/audit_manager.h"
#include "foundation/md5.h"
#include "foundation/qlog.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "services/audio_mixer_manager.h"
#include "services/sound_manager.h"
#include "services/sound_recorder.h"
#include "tests/engine/engine_test_util.h"
#include "tests/resources/res_test_support.h"

namespace audiotest {

constexpr double kFrame = 1.0 / 60.0;

// The groups, parameters and snapshots the services look for, plus a quiet snapshot.
inline std::shared_ptr<engine::AudioMixer> Mixer() {
    auto mixer = engine::AudioMixer::Create("AudioMixer", "Master");
    mixer->ExposeVolume("MASTER_VOLUME", mixer->masterGroup());
    mixer->ExposeVolume("SFX_VOLUME", mixer->AddGroup("SFX"));
    mixer->ExposeVolume("BGM_VOLUME", mixer->AddGroup("BGM"));
    mixer->ExposeVolume("VOICE_VOLUME", mixer->AddGroup("Voice"));
    mixer->AddSnapshot("Snapshot");
    mixer->AddSnapshot("Quiet", {{"BGM", -20.0f}, {"SFX", -10.0f}});
    return mixer;
}

// Mono 16-bit samples at 1000 Hz.
inline std::vector<std::uint8_t> Wav(float seconds, float value = 0.25f) {
    return engine::wav::Encode16(std::vector<float>(static_cast<std::size_t>(seconds * 1000.0f), value), 1, 1000);
}

class AudioWorld {
public:
    explicit AudioWorld(bool withMixer = true) {
        env.RunBundleLoadsOnTheTaskHost();
        QLog::OpenLog();
        if (withMixer) engine::Resources::AddBuiltin("AudioMixer", Mixer());
        engine::SceneObject::Create("Main Camera")->AddComponent<xClientProxy>();
        Package();
    }
    ~AudioWorld() {
        SoundRecorder::DestroyInstance();
        soundManager::DestroyInstance();
        AudioMixerManager::DestroyInstance();
        SoundRecorder::m_record_finish_handler = {};
        SoundRecorder::m_volume_change_handler = {};
        WWWLoader::SetTaskRunner({});
        engine::Resources::ClearBuiltins();
        engine::Microphone::ClearInput();
        BundleCacheManager::DestroyInstance();
    }
    AudioWorld(const AudioWorld&) = delete;
    AudioWorld& operator=(const AudioWorld&) = delete;

    // A sound bundle "sound/{name}" in the package holding the clip as its last name part.
    void AddSound(const std::string& name, const std::vector<std::uint8_t>& wav) {
        const std::string path = "/assetbundle/android/sound/" + name;
        const std::string asset = name.substr(name.rfind('/') + 1);
        const engine::wav::Info info = *engine::wav::ReadInfo(wav);
        engine::BundleWriter w(path);
        w.AddAudioClip(asset, static_cast<int>(info.frames), info.channels, info.frequency, wav);
        w.SetMainAsset(asset);
        const res_test::Bytes bytes = *w.ToBytes();
        env.PackageBytes(path.substr(1), bytes);
        list_[path] = PathInfo(1, Md5::OfText(std::string(bytes.begin(), bytes.end())));
        Package();
    }

    // One frame as the main loop runs it: the player, the resource service and caches, then the
    // batches' late step.
    void Frame(int n = 1, double seconds = kFrame) {
        for (int i = 0; i < n; ++i) {
            env.player->Tick(seconds);
            if (ResService* s = ResService::GetInstance(0)) s->Update();
            BundleCacheManager::Instance()->OnUpdate();
            if (BatchManager* m = BatchManager::Existing()) m->OnLateUpdate();
        }
    }
    // Frames until `seconds` of clock have passed.
    void Run(double seconds) {
        const int n = static_cast<int>(seconds / kFrame + 0.5);
        Frame(n);
    }

    std::string Log() {
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(env.writable / "client.log");
        QLog::OpenLog();
        return text;
    }
    bool Logged(const std::string& line) { return Log().find(line) != std::string::npos; }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
        return n;
    }

    engine_test::LogCapture engineLog;
    res_test::ResEnv env;

private:
    void Package() {
        env.PackagedList(list_);
        env.Service()->Reset();
    }
    std::map<std::string, PathInfo> list_;
};

}  // namespace audiotest
