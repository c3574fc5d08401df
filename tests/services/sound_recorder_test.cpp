// The voice recorder on the stand-in microphone: the file a recording writes (byte for byte), the
// levels it reports, the ways a recording fails, playback through the "Voice" group with the
// ducking around it, and the paths it refuses. Handlers are functions of a real Lua state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "engine/lua/lua.h"
#include "services/platform_msg_handler.h"
#include "tests/services/audio_test_support.h"

using audiotest::AudioWorld;
using engine::LogType;
using engine::Microphone;

namespace {

namespace fs = std::filesystem;

// The world advances in sixtieths of a second, so at this rate 6 frames bring 0.1 s or 1600
// samples. The sample counts and file sizes expected below depend on that.
constexpr int kRate = 16000;

// What the golden file was recorded from (tests/services/fixtures/temp_record_golden.wav, made
// with Python's wave module from the same formula): values k/4096 sweeping -4095..4095 in steps
// of 37, so the 2.5 gain both clamps some and keeps others exact.
std::vector<float> SweepInput(std::size_t n) {
    std::vector<float> v(n);
    // The remainder is cast to int before 4095 is taken off, because std::size_t is unsigned and a
    // small remainder would wrap to a huge number. For i = 0 this gives -4095/4096; for i = 222,
    // 8214 % 8191 = 23 gives -4072/4096. Dividing by a power of two is exact in float, so the
    // input is the same on each run.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<float>(static_cast<int>((i * 37) % 8191) - 4095) / 4096.0f;
    return v;
}

// Drives the recorder and reads back through Lua what its handlers were told. The members are
// built in the order declared, so the world stands before the Lua state and before GetInstance is
// called, and the Lua state is destroyed while the world still exists. Keep that order when adding
// members.
class Recorder : public ::testing::Test {
protected:
    // The handlers append to Lua tables, and the small global functions hand the entries back as
    // plain values. Lua counts from 1, so the first finish is finish(1). levelList joins the
    // levels with commas, which makes an empty string mean that no level was reported.
    Recorder() {
        lua.Start();
        lua.DoString(R"(
            finishes, levels = {}, {}
            function onFinish(ok, text, size) finishes[#finishes + 1] = {ok, text, size} end
            function onLevel(level) levels[#levels + 1] = level end
            function finishCount() return #finishes end
            function finish(i) local f = finishes[i] return f[1], f[2], f[3] end
            function levelList() return table.concat(levels, ",") end
        )");
    }

    bool Start() { return r->StartRecord(lua.GetFunction("onFinish"), lua.GetFunction("onLevel")); }
    int Finishes() { return static_cast<int>(Call("finishCount").at(0).AsNumber()); }
    std::vector<engine::lua::LuaValue> Finish(int i) { return Call("finish", {i}); }
    std::string Levels() { return Call("levelList").at(0).ToString(); }
    // A call without a result becomes an empty vector. The helpers above read it with at(0), so a
    // broken handler script ends the test with an exception instead of an undefined read.
    std::vector<engine::lua::LuaValue> Call(const char* f, std::initializer_list<engine::lua::LuaValue> args = {}) {
        std::vector<engine::lua::LuaValue> a(args);
        return lua.CallGlobal(f, a).value_or(std::vector<engine::lua::LuaValue>{});
    }
    fs::path Writable(const std::string& rel) const { return w.env.writable / rel; }
    std::string Record() const { return testing_support::ReadFile(Writable("record/local/temp_record.wav")); }
    // The folder is made first because a file stream does not create missing parents. ASSERT_TRUE
    // needs a void function and leaves just this helper, so after a failed write the calling test
    // is marked failed but still runs on.
    void WriteWav(const std::string& rel, const std::vector<float>& samples, int channels = 1, int rate = kRate) {
        fs::create_directories(Writable(rel).parent_path());
        ASSERT_TRUE(engine::wav::WriteFile(Writable(rel), samples, channels, rate));
    }

    AudioWorld w;
    engine::lua::LuaState lua;
    SoundRecorder* r = SoundRecorder::GetInstance();
};

TEST_F(Recorder, ARecordingOfAKnownCaptureWritesTheGoldenFile) {
    Microphone::SetInput(SweepInput(kRate), kRate);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(r->m_isRecording);
    EXPECT_TRUE(fs::is_directory(Writable("record/local")));
    w.Frame(15);  // 0.25 s: 4000 samples
    ASSERT_TRUE(r->StopRecord());
    EXPECT_FALSE(r->m_isRecording);
    EXPECT_FALSE(Microphone::IsRecording(""));
    // No frame runs between the stop and this check, so the finish handler must have been called
    // by the time StopRecord returns.
    ASSERT_EQ(Finishes(), 1);
    const auto f = Finish(1);
    EXPECT_TRUE(f.at(0).AsBool());
    EXPECT_EQ(f.at(1).ToString(), "temp_record.wav");
    // 44 bytes of header and 4000 samples of 2 bytes: 44 + 8000 = 8044.
    EXPECT_EQ(f.at(2).AsNumber(), 8044);

    // The variable must point at the source tree. The null check has to stop the test here, since
    // building a path from a null pointer is undefined.
    const char* root = std::getenv("XC_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const std::string golden = testing_support::ReadFile(fs::path(root) / "tests/services/fixtures/temp_record_golden.wav");
    ASSERT_EQ(golden.size(), 8044u);
    // Compared as a bool, so a mismatch prints the short message and not two binary strings of 8
    // KB.
    EXPECT_TRUE(Record() == golden) << "the recording differs from the golden file";
    // A second recording overwrites the first, leaving nothing else in the folder.
    ASSERT_TRUE(Start());
    // 6 frames are 0.1 s, so this recording has 1600 samples and 3244 bytes.
    w.Frame(6);
    ASSERT_TRUE(r->StopRecord());
    EXPECT_EQ(Finish(2).at(2).AsNumber(), 44 + 2 * 1600);
    // A default-built directory_iterator is the end marker, so the distance is the number of
    // entries in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(Writable("record/local")), fs::directory_iterator()), 1);
}

TEST_F(Recorder, TheGainIsClampedToNinetyNineHundredths) {
    std::vector<float> input(kRate, 0.1f);
    input[0] = 0.5f;
    input[1] = -0.5f;
    Microphone::SetInput(input, kRate);
    ASSERT_TRUE(Start());
    w.Frame(6);
    ASSERT_TRUE(r->StopRecord());
    std::optional<engine::wav::Sound> saved = engine::wav::ReadFile(Writable("record/local/temp_record.wav"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->samples.size(), 1600u);
    // A 16-bit sample moves in steps of about 0.00003, so a tolerance of 1e-4 leaves room for the
    // rounding in the file.
    EXPECT_NEAR(saved->samples[0], 0.99f, 1e-4);  // 0.5 × 2.5 = 1.25, clamped
    EXPECT_NEAR(saved->samples[1], -0.99f, 1e-4);
    EXPECT_NEAR(saved->samples[2], 0.25f, 1e-4);  // 0.1 × 2.5

    // Played back, the gain goes on again: 0.25 plays as about 0.625.
    r->PlayRecord("record/local/temp_record.wav");
    engine::AudioSource* source = r->m_audioSource.Get();
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->clip()->data().at(2), 0.625f, 1e-3);
    // The saved 0.99 is amplified again to 2.475 and clamped back to 0.99. The clamp therefore has
    // to work in playback as well as in recording.
    EXPECT_NEAR(source->clip()->data().at(0), 0.99f, 1e-4);
}

TEST_F(Recorder, LevelsAreSumsReportedOnlyWhenTheyMoveByMoreThanFive) {
    const struct {
        float value;
        // For these inputs the level is the sum of the samples times 100, rounded, and at most
        // 100. 1024 samples of 0.0001 sum to 0.1024, giving 10.24 and so 10; 1024 of 0.5 sum to
        // 512 and stop at 100. Dividing 0.125 by 1024 is exact in float, so the sum hits 12.5
        // exactly.
        int level;
    } cases[] = {{0.0001f, 10}, {0.125f / 1024.0f, 12}, {1.0f / 1024.0f, 100}, {0.5f, 100}, {0.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SoundRecorder::LevelOf(std::vector<float>(1024, c.value)), c.level) << c.value;
    std::vector<float> one(1024, 0.0f);
    one[7] = 0.125f;  // 12.5 rounds to the even 12
    EXPECT_EQ(SoundRecorder::LevelOf(one), 12);
    // About 13.5 must give 14 while 12.5 gave 12. Cutting off the fraction would give 13 here, and
    // rounding halves up would have given 13 above, so the two cases together fix the rounding.
    one[7] = 0.135f;
    EXPECT_EQ(SoundRecorder::LevelOf(one), 14);

    // 0.2 s at level 45, then level 46; the last level told was 40.
    std::vector<float> input(kRate, 0.46f / 1024.0f);
    // The first 3200 samples are 0.2 s, the span of the first two steps of 6 frames below.
    std::fill(input.begin(), input.begin() + 3200, 0.45f / 1024.0f);
    Microphone::SetInput(input, kRate);
    // Set before the start, which has to leave it alone: counted from 0, level 45 would be a move
    // of 45 and would be reported.
    r->m_lastVolume = 40;
    ASSERT_TRUE(Start());
    w.Frame(6);
    w.Frame(6);
    EXPECT_EQ(Levels(), "");  // 45: within 5 of 40
    // After 0.3 s the capture holds 4800 samples, the last 1600 of them at the higher value, so
    // the latest 1024 give 46. That is 6 away from 40 and gets reported, where 45 was exactly 5
    // away.
    w.Frame(6);
    EXPECT_EQ(Levels(), "46");
    EXPECT_EQ(r->m_lastVolume, 46);
    ASSERT_TRUE(r->StopRecord());
    w.Frame(12);
    EXPECT_EQ(Levels(), "46");  // the monitor ended with the capture
}

TEST_F(Recorder, FailedStartsAndStops) {
    // No microphone: the handlers are kept all the same.
    EXPECT_FALSE(Start());
    EXPECT_TRUE(w.engineLog.Has(LogType::Error, "没有可用的麦克风设备"));
    EXPECT_TRUE(SoundRecorder::GetRecordFinishHandler().IsAlive());
    EXPECT_TRUE(SoundRecorder::GetVolumeChangeHandler().IsAlive());
    EXPECT_TRUE(r->m_audioSourceObj);  // the playback source was made first

    // Nothing recording: false, nobody told.
    EXPECT_FALSE(r->StopRecord());
    EXPECT_EQ(Finishes(), 0);

    // Stopped before the first sample came.
    Microphone::SetInput(SweepInput(kRate), kRate);
    ASSERT_TRUE(Start());
    // No frame has run since the start, so the capture is empty. Unlike a stop with nothing
    // recording, this one does tell the finish handler, with false, a text and size 0.
    EXPECT_FALSE(r->StopRecord());
    ASSERT_EQ(Finishes(), 1);
    const auto f = Finish(1);
    EXPECT_FALSE(f.at(0).AsBool());
    EXPECT_EQ(f.at(1).ToString(), "录音长度为0");
    EXPECT_EQ(f.at(2).AsNumber(), 0);
    EXPECT_TRUE(w.engineLog.Has(LogType::Warning, "录音长度为0，无法保存录音"));
    EXPECT_FALSE(fs::exists(Writable("record/local/temp_record.wav")));

    // The folder cannot be made: the start fails with the reason.
    fs::remove_all(Writable("record"));
    // The start above made the folder, so it is removed first. With a plain file of that name in
    // its place, record/local cannot be created.
    testing_support::WriteFile(Writable("record"), "a file where the folder goes");
    EXPECT_FALSE(Start());
    EXPECT_TRUE(w.engineLog.Has(LogType::Error, "开始录音失败: "));
    EXPECT_FALSE(r->m_isRecording);
}

TEST_F(Recorder, PlaybackGoesToVoiceDucksAndRestoresWhenTheVoiceEnds) {
    AudioMixerManager* mixer = AudioMixerManager::GetInstance();
    mixer->SetFloat("BGM_VOLUME", -4.0f);
    WriteWav("voices/hello.wav", std::vector<float>(kRate / 2, 0.1f));  // 0.5 s
    r->SetPlaybackVolume(7.0f);
    // The setter stores at most 3, so 7 becomes 3. The limit of 1 checked below belongs to the
    // source and leaves the stored value as it is.
    EXPECT_EQ(r->m_playbackVolume, 3.0f);
    r->PlayRecord("voices/hello.wav");
    engine::SceneObject* obj = engine::SceneObject::Find(SoundRecorder::kPlaybackObject);
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(obj->keptAcrossScenes());
    engine::AudioSource* source = obj->GetComponent<engine::AudioSource>();
    ASSERT_TRUE(source && source->isPlaying());
    EXPECT_EQ(source->outputAudioMixerGroup()->name(), "Voice");
    EXPECT_EQ(source->volume(), 1.0f);  // 3 asked; a source plays at most at full volume
    EXPECT_TRUE(mixer->isVoicePlaying);
    w.Frame(6);
    // Compared exactly, so the ducking must have reached its final value within 6 frames, not just
    // be on its way from -4 to -30.
    EXPECT_EQ(std::get<1>(mixer->GetFloat("BGM_VOLUME")), -30.0f);

    // A missing file is reported and leaves the voice playing.
    r->PlayRecord("voices/missing.wav");
    EXPECT_TRUE(w.engineLog.Has(LogType::Error, "录音文件不存在: " + Writable("voices/missing.wav").string()));
    EXPECT_TRUE(source->isPlaying());

    // 0.1 s of the 0.5 s voice has already played, so this ends at 0.7 s, later than the end of
    // the voice plus one check of the monitor.
    w.Run(0.6);  // the voice ends; the monitor sees it within 0.1 s
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(mixer->isVoicePlaying);
    // The flag falls first, and the music gets its own 6 frames to come back to the -4 set before
    // the voice began.
    w.Frame(6);
    EXPECT_EQ(std::get<1>(mixer->GetFloat("BGM_VOLUME")), -4.0f);

    // EndRecord stops a voice at once.
    r->PlayRecord("voices/hello.wav");
    // This is the pointer taken during the first playback, so the recorder must reuse its source
    // for the next voice.
    ASSERT_TRUE(source->isPlaying());
    r->EndRecord();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(mixer->isVoicePlaying);
}

TEST_F(Recorder, AFileThatDoesNotHoldTogetherIsRefusedNotPlayed) {
    // The lambda writes a whole file and hands over its path, so the bytes are read after the
    // write. Cutting the last 100 leaves the header as it was, and its stated size then runs past
    // the end of the file.
    std::string bytes = testing_support::ReadFile([&] {
        WriteWav("voices/cut.wav", std::vector<float>(1600, 0.1f));
        return Writable("voices/cut.wav");
    }());
    testing_support::WriteFile(Writable("voices/cut.wav"), bytes.substr(0, bytes.size() - 100));  // chunk past the end
    r->PlayRecord("voices/cut.wav");
    EXPECT_TRUE(w.engineLog.Has(LogType::Error, "加载音频文件失败: the RIFF chunk states"));
    ASSERT_TRUE(r->m_audioSource);
    EXPECT_FALSE(r->m_audioSource->isPlaying());
    EXPECT_FALSE(AudioMixerManager::GetInstance()->isVoicePlaying);
}

TEST_F(Recorder, PathsLeavingTheWritableFolderAreRefused) {
    const fs::path outside = w.env.dir / "outside.wav";
    testing_support::WriteFile(outside, "keep me");
    WriteWav("voices/a.wav", std::vector<float>(160, 0.1f));
    for (const std::string& bad :
         std::vector<std::string>{"../outside.wav", outside.string(), "voices\\a.wav", "voices/./a.wav", "", "C:a.wav"}) {
        // Cleared on each round so that the count below covers one path: play, remove and a move
        // in either direction log one error each, 4 in all. The form of a path decides, since
        // voices/./a.wav would lead to a file that exists.
        w.engineLog.entries.clear();
        r->PlayRecord(bad);
        r->RemoveRecord(bad);
        r->MoveRecord("voices/a.wav", bad);
        r->MoveRecord(bad, "voices/b.wav");
        EXPECT_EQ(w.engineLog.Count(LogType::Error), 4) << bad;
        EXPECT_TRUE(w.engineLog.Has(LogType::Error, "voice files stay inside the writable folder")) << bad;
    }
    EXPECT_EQ(testing_support::ReadFile(outside), "keep me");
    EXPECT_TRUE(fs::exists(Writable("voices/a.wav")));
    EXPECT_FALSE(fs::exists(Writable("voices/b.wav")));
    EXPECT_FALSE(r->m_audioSource->isPlaying());
}

TEST_F(Recorder, MoveCopiesOverTheDestinationAndRemoveDeletes) {
    WriteWav("voices/a.wav", std::vector<float>(160, 0.1f));
    const std::string a = testing_support::ReadFile(Writable("voices/a.wav"));
    testing_support::WriteFile(Writable("voices/b.wav"), "an older b");
    r->MoveRecord("voices/a.wav", "voices/b.wav");
    EXPECT_FALSE(fs::exists(Writable("voices/a.wav")));
    EXPECT_EQ(testing_support::ReadFile(Writable("voices/b.wav")), a);
    // A missing source throws, while a refused path is logged and the call returns. Callers have
    // to be ready for both.
    EXPECT_THROW(r->MoveRecord("voices/a.wav", "voices/c.wav"), std::runtime_error);
    r->RemoveRecord("voices/b.wav");
    EXPECT_FALSE(fs::exists(Writable("voices/b.wav")));
    r->RemoveRecord("voices/b.wav");  // gone already: nothing
    EXPECT_EQ(w.engineLog.Count(LogType::Error), 0);
    // Nothing is left, so the failed move created no c.wav either.
    EXPECT_EQ(std::distance(fs::directory_iterator(Writable("voices")), fs::directory_iterator()), 0);
}

TEST_F(Recorder, SettingsAreClampedAndTheHostsOldMessagesAreOnlyLogged) {
    // Playback volume keeps to 0 through 3 and amplification to 1 through 5. So -1 becomes 0 and
    // 1.5 stays, while 0.2 becomes 1 and 9 becomes 5.
    r->SetPlaybackVolume(-1.0f);
    EXPECT_EQ(r->m_playbackVolume, 0.0f);
    r->SetPlaybackVolume(1.5f);
    EXPECT_EQ(r->m_playbackVolume, 1.5f);
    r->SetSignalAmplification(0.2f);
    EXPECT_EQ(r->m_signalAmplification, 1.0f);
    r->SetSignalAmplification(9.0f);
    EXPECT_EQ(r->m_signalAmplification, 5.0f);

    // Init has to come before the lookup, because the messages are sent to the GameMain object
    // found by name.
    PlatformMsgHandler::Init();
    engine::SceneObject* gameMain = engine::SceneObject::Find("GameMain");
    ASSERT_NE(gameMain, nullptr);
    EXPECT_TRUE(gameMain->SendMessage("SoundRecorderHelper_OnRecordFinish", "{\"ok\":1}"));
    EXPECT_TRUE(gameMain->SendMessage("SoundRecorderHelper_VolumeChanged", "37"));
    EXPECT_TRUE(w.engineLog.Has(LogType::Log, "nativeOnRecordFinish 方法已被弃用，使用新的 Orvel 原生录音实现"));
    EXPECT_TRUE(w.engineLog.Has(LogType::Log, "nativeOnVolumeChanged 方法已被弃用，使用新的 Orvel 原生录音实现"));
    EXPECT_EQ(Finishes(), 0);
}

}  // namespace
