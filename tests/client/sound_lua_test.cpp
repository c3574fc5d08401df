// Sound, the mixer and the voice recorder in the running client: a game's Lua plays interface
// sounds and music from sound bundles that xpack built, records from the microphone and plays
// the recording back, through the client's own registrations; the host's recorder messages reach
// the recorder through "GameMain".
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <string>
#include <vector>

#include "core/hard_ware_quality.h"
#include "core/lua_script_mgr.h"
#include "core/main_loop_switches.h"
#include "core/main_start.h"
#include "engine/audio/microphone.h"
#include "engine/audio/wav_codec.h"
#include "engine/player.h"
#include "resources/bundle_cache_manager.h"
#include "resources/script_loader.h"
#include "resources/shader_manager.h"
#include "services/audio_mixer_manager.h"
#include "services/sound_manager.h"
#include "services/sound_recorder.h"
#include "tests/client/config_scripts.h"
#include "tests/client/package_parts.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/player_loop.h"
#include "tests/support/temp_dir.h"
#include "tools/xpack/xpack.h"
#include "update/update_controller_ex.h"

namespace {

namespace fs = std::filesystem;
// Frame counts below are therefore durations on the manual clock: 30 frames are half a second.
constexpr double kFrame = 1.0 / 60.0;

// The script leaves its results in globals, which the test reads through get(). Tables are indexed
// from 1, so finished[2] is the file name and finished[3] the size. playBack builds its path from
// finished[2] and so works only after the recording has been stopped. The pcall wrappers return
// the error as text instead of letting it leave the script.
constexpr const char* kMain = R"(
function start()
    local sounds = soundManager.GetInstance()
    sounds:PlayUISound("UI/Click", false, 0)
    sounds:PlayBGMusic("scene/loading_music", true)
    AudioMixerManager.GetInstance():SetSFXVolume(0.5)
    local ok, db = AudioMixerManager.GetInstance():GetFloat("SFX_VOLUME")
    sfx = {ok, db}
    recording = SoundRecorder.GetInstance():StartRecord(
        function(ok, name, size) finished = {ok, name, size} end,
        function(level) lastLevel = level end)
    started = true
end
function stopRecording() return SoundRecorder.GetInstance():StopRecord() end
function playBack() SoundRecorder.GetInstance():PlayRecord("record/local/" .. finished[2]) end
function wrongType()
    local ok, err = pcall(function() soundManager.GetInstance():SetSoundVolume("loud") end)
    return ok, tostring(err)
end
function moveMissing()
    local ok, err = pcall(function() SoundRecorder.GetInstance():MoveRecord("record/none.wav", "record/b.wav") end)
    return ok, tostring(err)
end
function get(name, i)
    local v = _G[name]
    if type(v) == "table" then return v[i] end
    return v
end
)";

// Each test packs a small game into a temporary folder, then starts the client on it with a manual
// clock and a scripted microphone. StartLua has to succeed before Call is used, since Call goes
// straight to the current script manager.
class SoundInTheClient : public ::testing::Test {
protected:
    void SetUp() override {
        // Singletons outlive a test within the process, so leftovers are dropped before the new
        // paths are set.
        config_scripts::ResetTargets();
        LuaLoader::DestroyInstance();
        ShaderManager::DestroyInstance();
        UpdateControllerEx::DestroyInstance();
        BundleCacheManager::DestroyInstance();
        // The persistent path is the temporary folder itself, which is why the checks find
        // client.log and record/local directly below it. The package lies in a subfolder and
        // serves as both the streaming and the data path.
        engine::Application::SetPersistentDataPath(dir.str());
        engine::Application::SetStreamingAssetsPath(pkg().string());
        engine::Application::SetTemporaryCachePath(dir.str() + "/cache");
        engine::Application::SetDataPath(pkg().string());
        HardWareQuality::scriptUpdateDelta = 0.0f;
        MainLoopSwitches::mLuaMgrUpdate = true;
        MainLoopSwitches::mXClientUpdate = true;
        // Three seconds at 16000 samples a second, longer than the test records. The wave flips
        // every 20 samples, giving 400 Hz at amplitude 0.2. Sample 5 lies in the first positive
        // half, so its expected value after recording is positive.
        std::vector<float> voice(16000 * 3);
        for (std::size_t i = 0; i < voice.size(); ++i) voice[i] = (i % 40 < 20 ? 0.2f : -0.2f);
        engine::Microphone::SetInput(voice, 16000);
        Package();
    }

    void TearDown() override {
        // The player goes first, while the script manager its components may call still exists.
        // Both checks matter when a test stops early, before the client or its Lua came up.
        if (player) player->Shutdown();
        player.reset();
        if (LuaScriptMgr::Current()) LuaScriptMgr::Current()->Destroy();
        LuaScriptMgr::DestroyInstance();
        LuaScriptMgr::SetLuaPath(nullptr);
        LuaScriptMgr::SetLuaGetBuf(nullptr);
        QLog::QuitGame();
        LuaLoader::DestroyInstance();
        ShaderManager::DestroyInstance();
        UpdateControllerEx::DestroyInstance();
        BundleCacheManager::DestroyInstance();
        engine::Microphone::ClearInput();
        config_scripts::ResetTargets();
    }

    fs::path pkg() const { return dir.path() / "package"; }

    // All the builders get the same output folder and the same version list, so scripts, shaders
    // and sounds end up in one package. The sources must be written before the builder that reads
    // them runs.
    void Package() {
        config_scripts::Write(pkg(), config_scripts::WithConfigServer(std::string(config_scripts::kPlatform)));
        const fs::path list = pkg() / "pack/rawpack/local_res.json";
        const fs::path scripts = dir.path() / "scripts";
        testing_support::WriteFile(scripts / "game.pak/main.lua", kMain);
        xpack::ScriptPackOptions s;
        s.source = scripts;
        s.out = pkg();
        s.versionList = list;
        xpack::BuildScriptPacks(s);
        package_parts::BuildShaderBundles(pkg(), list, dir.path());
        Sound("ui/click.wav", 0.1f);
        Sound("scene/loading_music.wav", 1.0f);
        xpack::SoundBundleOptions o;
        o.source = dir.path() / "sounds";
        o.out = pkg();
        o.versionList = list;
        xpack::BuildSoundBundles(o);
    }
    void Sound(const std::string& rel, float seconds) {
        // A constant 0.3 in one channel at 8000 samples a second: 0.1 s gives 800 samples, 1 s
        // gives 8000.
        const auto bytes = engine::wav::Encode16(std::vector<float>(static_cast<std::size_t>(seconds * 8000), 0.3f), 1, 8000);
        testing_support::WriteFile(dir.path() / "sounds" / rel, std::string(bytes.begin(), bytes.end()));
    }

    void StartClient() {
        player = std::make_unique<engine::Player>(engine::ClockKind::Manual);
        engine::SceneObject::Create("Main Camera")->SetTag("MainCamera");
        engine::SceneObject::Create("Main")->AddComponent<MainStart>();
        Tick();
    }
    // The update's configuration answer comes over a real socket: frames give it real time too.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            player->Tick(kFrame);
            // The manual clock does not wait for other threads. With this pause, 30 frames advance
            // the game by 0.5 s and also leave the loaders at least 9 ms of real time.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    // The start waits for bundle loads and the configuration answer on other threads: frames
    // until the game says it started, however long a busy machine takes to get there.
    bool StartLua() {
        // Until the script manager and get() exist, Get returns an empty value that reads as
        // false, so polling may begin with the very first frame.
        return testing_support::FramesUntilInRealTime([&] { return Get("started").AsBool(); },
                                                      [&] { player->Tick(kFrame); });
    }
    // Reads a global through the script's own get(). The index counts only for tables, so the
    // default 0 suits plain values such as started; on these tables it would give nil.
    engine::lua::LuaValue Get(const char* name, int i = 0) {
        LuaScriptMgr* lua = LuaScriptMgr::Current();
        if (!lua || !lua->IsFuncExists("get")) return {};
        auto r = lua->CallLuaFunction("get", {engine::lua::LuaValue(name), engine::lua::LuaValue(i)});
        return r && !r->empty() ? (*r)[0] : engine::lua::LuaValue();
    }
    std::vector<engine::lua::LuaValue> Call(const char* f) {
        // A failed call becomes an empty list, so the at(0) in the checks throws instead of
        // reading past the end.
        return LuaScriptMgr::Current()->CallLuaFunction(f).value_or(std::vector<engine::lua::LuaValue>{});
    }
    std::string Log() { return testing_support::ReadFile(dir.path() / "client.log"); }

    testing_support::TempDir dir;
    engine_test::LogCapture capture;
    std::unique_ptr<engine::Player> player;
};

TEST_F(SoundInTheClient, TheGamePlaysRecordsAndPlaysBackThroughItsLua) {
    StartClient();
    ASSERT_TRUE(StartLua());
    EXPECT_NE(Log().find("AudioMixer loaded successfully with 4 mixer groups"), std::string::npos);
    EXPECT_TRUE(Get("sfx", 1).AsBool());
    // The mixer works in decibels: a volume of 0.5 is 20 × log10(0.5) = -6.0206.
    EXPECT_NEAR(Get("sfx", 2).AsNumber(), -6.0206, 1e-3);
    EXPECT_TRUE(Get("recording").AsBool());

    // The bundles arrive through the loader batches of the main loop's late step.
    soundManager* sounds = soundManager::GetInstance();
    // Stops as soon as both sounds play. The limit of 30 frames also bounds the recording, which
    // has been running since start().
    for (int i = 0; i < 30 && !(sounds->UISource(0)->isPlaying() && soundManager::BackGroundSource->isPlaying()); ++i) Tick();
    ASSERT_TRUE(sounds->UISource(0)->isPlaying());
    // The script asked for "UI/Click" while the file is ui/click.wav, so the lookup has to ignore
    // case; the clip carries the lower-case file name without folder or extension.
    EXPECT_EQ(sounds->UISource(0)->clip()->name(), "click");
    EXPECT_EQ(sounds->UISource(0)->outputAudioMixerGroup()->name(), "SFX");
    // The same setting seen at the output: -6.02 dB in the group comes back as a factor of 0.5.
    EXPECT_NEAR(sounds->UISource(0)->outputGain(), 0.5f, 1e-3);
    ASSERT_TRUE(soundManager::BackGroundSource->isPlaying());
    EXPECT_EQ(soundManager::BackGroundSource->clip()->name(), "loading_music");
    EXPECT_TRUE(soundManager::BackGroundSource->loop());

    // Half a second of the microphone, then the file.
    Tick(30);
    EXPECT_EQ(Get("lastLevel").AsNumber(), 100);  // a sum, so ordinary speech reaches 100
    // No frame runs between this call and the checks on finished, so both the callback and the
    // file must be complete when StopRecord returns.
    ASSERT_TRUE(Call("stopRecording").at(0).AsBool());
    EXPECT_TRUE(Get("finished", 1).AsBool());
    EXPECT_EQ(Get("finished", 2).ToString(), "temp_record.wav");
    const fs::path file = dir.path() / "record/local/temp_record.wav";
    ASSERT_TRUE(fs::exists(file));
    // The size reported to Lua is that of the whole file, header included, not of the samples
    // alone.
    EXPECT_EQ(Get("finished", 3).AsNumber(), static_cast<double>(fs::file_size(file)));
    std::optional<engine::wav::Sound> saved = engine::wav::ReadFile(file);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->frequency, 16000);
    // 30 frames at 60 a second are 0.5 s, or 8000 samples at 16000 a second. The upper bound is
    // one second, so the frames before that must stay under another half.
    EXPECT_GE(saved->samples.size(), 8000u);  // half a second and the frames the bundles took
    EXPECT_LT(saved->samples.size(), 16000u);
    EXPECT_NEAR(saved->samples.at(5), 0.5f, 1e-3);  // 0.2 × 2.5

    // Played back: "Voice", the music ducked, and back when it ends.
    Call("playBack");
    SoundRecorder* recorder = SoundRecorder::GetInstance();
    ASSERT_TRUE(recorder->m_audioSource && recorder->m_audioSource->isPlaying());
    EXPECT_EQ(recorder->m_audioSource->outputAudioMixerGroup()->name(), "Voice");
    AudioMixerManager* mixer = AudioMixerManager::GetInstance();
    EXPECT_TRUE(mixer->isVoicePlaying);
    // The ducked value is read some frames later, about 0.17 s into the playback, which is still
    // running because the recording lasts at least 0.5 s.
    Tick(10);
    EXPECT_EQ(std::get<1>(mixer->GetFloat("BGM_VOLUME")), -30.0f);
    // The recording is shorter than a second, so it ends within 60 frames. The limit of 80 only
    // keeps a playback that never ends from hanging the test.
    for (int i = 0; i < 80 && mixer->isVoicePlaying; ++i) Tick();
    EXPECT_FALSE(mixer->isVoicePlaying);
    Tick(10);
    EXPECT_EQ(std::get<1>(mixer->GetFloat("BGM_VOLUME")), 0.0f);

    // A wrong argument is a Lua error; so is moving a file that is not there.
    auto wrong = Call("wrongType");
    EXPECT_FALSE(wrong.at(0).AsBool());
    // The message has to name the expected type, so that a script author can see what was wrong
    // with "loud".
    EXPECT_NE(wrong.at(1).ToString().find("number"), std::string::npos) << wrong.at(1).ToString();
    auto missing = Call("moveMissing");
    EXPECT_FALSE(missing.at(0).AsBool());
    EXPECT_NE(missing.at(1).ToString().find("does not exist"), std::string::npos) << missing.at(1).ToString();

    // The host's recorder messages reach the recorder through "GameMain".
    engine::SceneObject* gameMain = engine::SceneObject::Find("GameMain");
    // The test itself creates only "Main Camera" and "Main", so this object has to come from the
    // client's own start.
    ASSERT_NE(gameMain, nullptr);
    EXPECT_TRUE(gameMain->SendMessage("SoundRecorderHelper_OnRecordFinish", "done"));
    EXPECT_TRUE(gameMain->SendMessage("SoundRecorderHelper_VolumeChanged", "12"));
    // The Chinese text says that the method is deprecated. The log line is the evidence that the
    // message was delivered to its handler.
    EXPECT_TRUE(capture.Has(engine::LogType::Log, "nativeOnRecordFinish 方法已被弃用"));
    EXPECT_TRUE(capture.Has(engine::LogType::Log, "nativeOnVolumeChanged 方法已被弃用"));
}

}  // namespace
