// The engine's audio on the manual clock: sources that play and stop by the clock, clips and
// their data, mixers with groups, parameters and snapshots, the microphone, the listener, and
// the built-in resources.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/microphone.h"
#include "engine/audio/wav_codec.h"
#include "engine/player.h"
#include "engine/time.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;
using engine_test::LogCapture;

namespace {

// Seconds of clock per Tick; the expected times below are multiples of it.
constexpr double kFrame = 0.1;

// Rounds to the nearest frame, so a product that falls just below a whole number does not lose
// one. Clip(0.35f) is meant to have 350 frames at 1000 a second.
std::shared_ptr<AudioClip> Clip(float seconds, int frequency = 1000) {
    return AudioClip::Create("clip", static_cast<int>(std::lround(seconds * static_cast<float>(frequency))), 1, frequency);
}

// Members are initialised in the order they are declared, so the log captures from the start and
// the player exists before the first scene object is created. The listener is needed because
// without an enabled one every source has a gain of 0.
struct World {
    LogCapture log;
    Player player;
    SceneObject* listenerObject = SceneObject::Create("Sound");
    AudioListener* listener = listenerObject->AddComponent<AudioListener>();
    AudioSource* source = SceneObject::Create("speaker")->AddComponent<AudioSource>();
};

TEST(AudioSource, PlaysFromTheFrameAfterPlayUntilItsClipEndsByTheClock) {
    World w;
    w.player.Tick(kFrame);
    w.source->SetClip(Clip(0.35f));
    w.source->Play();
    EXPECT_TRUE(w.source->isPlaying());
    w.player.Tick(kFrame);  // the clock moves it on from here
    w.player.Tick(kFrame);
    w.player.Tick(kFrame);
    EXPECT_TRUE(w.source->isPlaying());
    // Three ticks of 0.1 s, still inside the 0.35 s clip; the fourth reaches 0.4 s, which ends it
    // and puts the time back to 0.
    EXPECT_NEAR(w.source->time(), 0.3, 1e-6);
    w.player.Tick(kFrame);
    EXPECT_FALSE(w.source->isPlaying());
    EXPECT_EQ(w.source->time(), 0.0f);

    // Looping wraps instead; pitch is the rate.
    w.source->SetLoop(true);
    // Two ticks at double pitch advance the clip by 2 * 0.1 * 2 = 0.4 s; less one length of 0.35 s
    // this leaves 0.05 s.
    w.source->SetPitch(2.0f);
    w.source->Play();
    w.player.Tick(kFrame);
    w.player.Tick(kFrame);  // 0.4 s into a 0.35 s clip
    EXPECT_TRUE(w.source->isPlaying());
    EXPECT_NEAR(w.source->time(), 0.05, 1e-6);

    // Real time, not game time: a time scale of 0 does not hold the sound.
    w.source->SetLoop(false);
    w.source->SetPitch(1.0f);
    w.source->Play();
    Time::SetTimeScale(0.0);
    // 0.5 s of clock, enough to end the 0.35 s clip if the sound really ignores the time scale.
    for (int i = 0; i < 5; ++i) w.player.Tick(kFrame);
    EXPECT_FALSE(w.source->isPlaying());
}

// Starts its source after a stall in its first Update, as a frame that saved a file would.
class StalledStarter : public Component {
public:
    // Has to be set before the first tick, because Update uses it without a check.
    AudioSource* source = nullptr;

protected:
    void Update() override {
        if (done_) return;
        done_ = true;
        // Moves the clock on in the middle of the frame, so the Play below happens 0.3 s after the
        // frame began.
        Player::Current()->AdvanceClock(0.3);
        source->Play();
    }

private:
    bool done_ = false;
};

TEST(AudioSource, ASoundStartedLateInALongFrameHasPlayedOnlySinceItStarted) {
    World w;
    w.source->SetClip(Clip(1.0f));
    auto* starter = SceneObject::Create("starter")->AddComponent<StalledStarter>();
    starter->source = w.source;
    w.player.Tick(kFrame);  // the stall and the Play
    EXPECT_TRUE(w.source->isPlaying());
    EXPECT_EQ(w.source->time(), 0.0f);
    w.player.Tick(kFrame);  // that frame took 0.4 s of clock, of which 0.1 s came after the Play
    // Charging the sound with the whole length of the frame would give 0.4 here.
    EXPECT_NEAR(w.source->time(), 0.1, 1e-6);
}

TEST(AudioSource, PauseHoldsStopRewindsAndASwitchedOffSourceIsSilent) {
    World w;
    w.source->SetClip(Clip(1.0f));
    w.source->Play();
    w.player.Tick(kFrame);
    w.player.Tick(kFrame);
    w.source->Pause();
    EXPECT_FALSE(w.source->isPlaying());
    // Two seconds, twice the length of the clip: a source that ran on while paused would have
    // ended long before.
    for (int i = 0; i < 20; ++i) w.player.Tick(kFrame);
    w.source->UnPause();
    EXPECT_TRUE(w.source->isPlaying());
    EXPECT_NEAR(w.source->time(), 0.2, 1e-6);
    w.source->Stop();
    w.source->UnPause();  // nothing to resume after a stop
    EXPECT_FALSE(w.source->isPlaying());

    w.source->Play();
    // Disabling ends the playing, and a Play while disabled is refused with a warning instead of
    // being remembered.
    w.source->SetEnabled(false);
    EXPECT_FALSE(w.source->isPlaying());
    w.source->Play();
    EXPECT_FALSE(w.source->isPlaying());
    EXPECT_TRUE(w.log.Has(LogType::Warning, "Can not play a disabled audio source"));
    // Play on awake: switching it back on plays its clip.
    w.source->SetEnabled(true);
    EXPECT_TRUE(w.source->isPlaying());

    // A new clip stops the old one; a destroyed clip stops its source.
    w.source->SetClip(Clip(1.0f));
    EXPECT_FALSE(w.source->isPlaying());
    w.source->Play();
    // The source still holds its pointer to the clip, so it has to notice by itself that the asset
    // is destroyed. It does so in the following frames, and a later Play does not start it again.
    DestroyAsset(w.source->clip().get());
    w.player.Tick(kFrame);
    w.player.Tick(kFrame);
    EXPECT_FALSE(w.source->isPlaying());
    w.source->Play();
    EXPECT_FALSE(w.source->isPlaying());
}

TEST(AudioSource, SettingsAreKeptInTheirRanges) {
    World w;
    AudioSource& s = *w.source;
    // Values outside the range are moved to the nearest end, not refused.
    s.SetVolume(3.0f);
    EXPECT_EQ(s.volume(), 1.0f);
    s.SetVolume(-1.0f);
    EXPECT_EQ(s.volume(), 0.0f);
    // Comparisons with NaN are false, so a simple clamp can let it through; the volume has to
    // remain a number.
    s.SetVolume(NAN);
    EXPECT_EQ(s.volume(), 0.0f);
    s.SetPitch(9.0f);
    EXPECT_EQ(s.pitch(), 3.0f);
    s.SetDopplerLevel(0.0f);
    EXPECT_EQ(s.dopplerLevel(), 0.0f);
    s.SetDopplerLevel(7.0f);
    EXPECT_EQ(s.dopplerLevel(), 5.0f);
    s.SetMinDistance(-2.0f);
    EXPECT_EQ(s.minDistance(), 0.0f);
    s.SetMaxDistance(40.0f);
    EXPECT_EQ(s.maxDistance(), 40.0f);
    s.SetRolloffMode(AudioRolloffMode::Linear);
    EXPECT_EQ(s.rolloffMode(), AudioRolloffMode::Linear);
}

TEST(AudioClip, DataIsInterleavedWrapsAroundAndGoesWithTheClip) {
    World w;
    // Four frames of two channels make eight values. Offsets are given in frames, while the sizes
    // of the buffers count single values.
    auto clip = AudioClip::Create("two", 4, 2, 8000);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->loadState(), AudioDataLoadState::Loaded);
    EXPECT_EQ(clip->length(), 4.0f / 8000.0f);
    const std::vector<float> in = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(clip->SetData(in, 0));
    std::vector<float> out(4);
    ASSERT_TRUE(clip->GetData(out, 3));  // frame 3 is values 6 and 7; then back to the start
    EXPECT_EQ(out, (std::vector<float>{7, 8, 1, 2}));
    // Starts at frame 3, which is value 6: two values fill the end and the third wraps to value 0.
    // The data is then 9, 2, 3, 4, 5, 6, 9, 9.
    ASSERT_TRUE(clip->SetData(std::vector<float>{9, 9, 9}, 3));
    ASSERT_TRUE(clip->GetData(out, 0));
    EXPECT_EQ(out, (std::vector<float>{9, 2, 3, 4}));

    // The test's own pointer keeps the object alive, but its samples are released and cannot be
    // loaded again.
    DestroyAsset(clip.get());
    EXPECT_EQ(clip->loadState(), AudioDataLoadState::Unloaded);
    EXPECT_TRUE(clip->data().empty());
    EXPECT_FALSE(clip->GetData(out, 0));
    EXPECT_FALSE(clip->LoadAudioData());

    // A length of zero gives a null clip and a logged error, not an empty clip.
    EXPECT_FALSE(AudioClip::Create("none", 0, 1, 8000));
    EXPECT_TRUE(w.log.Has(LogType::Error, "needs positive lengths"));
}

TEST(AudioClip, AClipOfABundleDecodesItsFileWhenFirstPlayed) {
    World w;
    const std::vector<float> samples = {0.5f, -0.5f, 0.25f, 0.0f};
    auto clip = std::make_shared<AudioClip>("beep", 4, 1, 8000, wav::Encode16(samples, 1, 8000));
    EXPECT_EQ(clip->loadState(), AudioDataLoadState::Unloaded);
    std::vector<float> out(4);
    // Reading does not decode the file by itself; it fails until something has loaded the clip,
    // here the Play below.
    EXPECT_FALSE(clip->GetData(out, 0));
    w.source->SetClip(clip);
    w.source->Play();
    EXPECT_TRUE(w.source->isPlaying());
    EXPECT_EQ(clip->loadState(), AudioDataLoadState::Loaded);
    ASSERT_TRUE(clip->GetData(out, 0));
    // 16-bit samples are about 0.00003 apart, so the round trip is close but not exact.
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], samples[i], 1e-4);

    // Only the first four bytes of a header. Play has to fail, log why and leave the clip marked
    // as failed.
    auto broken = std::make_shared<AudioClip>("broken", 4, 1, 8000, Bytes{'R', 'I', 'F', 'F'});
    w.source->SetClip(broken);
    w.source->Play();
    EXPECT_FALSE(w.source->isPlaying());
    EXPECT_EQ(broken->loadState(), AudioDataLoadState::Failed);
    EXPECT_TRUE(w.log.Has(LogType::Error, "AudioClip 'broken': cannot load its audio data: no RIFF/WAVE header"));

    // A clip stored without its file is silence of the stated length.
    auto silent = std::make_shared<AudioClip>("silent", 3, 2, 8000);
    ASSERT_TRUE(silent->LoadAudioData());
    // 3 frames of 2 channels give 6 zeros.
    EXPECT_EQ(silent->data(), std::vector<float>(6, 0.0f));
}

// Builds the mixer shared by the tests below: BGM and SFX under the master group, and UI under
// SFX.
std::shared_ptr<AudioMixer> Mixer() {
    auto mixer = AudioMixer::Create("AudioMixer");
    auto music = mixer->AddGroup("BGM");
    auto sfx = mixer->AddGroup("SFX");
    mixer->AddGroup("UI", sfx);
    EXPECT_TRUE(mixer->ExposeVolume("BGM_VOLUME", music));
    EXPECT_TRUE(mixer->ExposeVolume("MASTER_VOLUME", mixer->masterGroup()));
    // The name already belongs to the music group, so it is refused and keeps its first owner.
    EXPECT_FALSE(mixer->ExposeVolume("BGM_VOLUME", sfx));
    // Lists no volumes, so its groups rest at 0 dB; the transition test below counts on that when
    // it goes back.
    mixer->AddSnapshot("Normal");
    mixer->AddSnapshot("Quiet", {{"BGM", -20.0f}, {"SFX", -10.0f}});
    return mixer;
}

TEST(AudioMixer, GroupsAreFoundByPathAndPassOnTheirParentsGain) {
    World w;
    auto mixer = Mixer();
    std::vector<std::string> names;
    for (const auto& g : mixer->FindMatchingGroups("")) names.push_back(g->path());
    EXPECT_EQ(names, (std::vector<std::string>{"Master", "Master/BGM", "Master/SFX", "Master/SFX/UI"}));
    // The text matches anywhere along the path, so SFX finds the group itself and also UI below
    // it.
    ASSERT_EQ(mixer->FindMatchingGroups("SFX").size(), 2u);
    auto music = mixer->FindMatchingGroups("BGM").at(0);

    w.source->SetClip(Clip(1.0f));
    w.source->SetVolume(0.5f);
    w.source->SetOutputAudioMixerGroup(music);
    EXPECT_EQ(w.source->outputGain(), 0.0f);  // not playing
    w.source->Play();
    // The gain is the source's volume times the gain of its group and of every group above it. All
    // groups are at 0 dB, a factor of 1, which leaves 0.5.
    EXPECT_FLOAT_EQ(w.source->outputGain(), 0.5f);
    // -6.0206 dB is a factor of 10^(-6.0206 / 20) = 0.5, so the gain becomes 0.5 * 0.5 = 0.25.
    EXPECT_TRUE(mixer->SetFloat("BGM_VOLUME", -6.0206f));
    EXPECT_NEAR(w.source->outputGain(), 0.25f, 1e-4);
    // Exactly 0, although the formula alone would give a factor of 0.0001: the bottom of the range
    // counts as silence. It reaches the music group through its parent.
    EXPECT_TRUE(mixer->SetFloat("MASTER_VOLUME", -80.0f));
    EXPECT_EQ(w.source->outputGain(), 0.0f);
    // Without a group the mixer has no say, and only the source's own volume is left.
    w.source->SetOutputAudioMixerGroup(nullptr);
    EXPECT_FLOAT_EQ(w.source->outputGain(), 0.5f);
    w.source->SetMute(true);
    EXPECT_EQ(w.source->outputGain(), 0.0f);
    w.source->SetMute(false);
    w.listener->SetEnabled(false);
    EXPECT_EQ(w.source->outputGain(), 0.0f);  // nobody hears it
}

TEST(AudioMixer, ExposedParametersOverrideSnapshotsUntilCleared) {
    World w;
    auto mixer = Mixer();
    // A value no parameter could hold, so the check below proves that GetFloat wrote the 0.
    float v = 99.0f;
    EXPECT_TRUE(mixer->GetFloat("BGM_VOLUME", v));
    EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(mixer->SetFloat("BGM_VOLUME", 30.0f));
    EXPECT_TRUE(mixer->GetFloat("BGM_VOLUME", v));
    EXPECT_EQ(v, kMixerMaxDb);
    EXPECT_TRUE(mixer->SetFloat("BGM_VOLUME", -200.0f));
    EXPECT_TRUE(mixer->GetFloat("BGM_VOLUME", v));
    EXPECT_EQ(v, kMixerSilenceDb);
    EXPECT_FALSE(mixer->SetFloat("BGM_VOLUME", NAN));
    EXPECT_FALSE(mixer->SetFloat("NO_SUCH", 0.0f));
    // A failed read has to leave the caller's variable as it was.
    v = 7.0f;
    EXPECT_FALSE(mixer->GetFloat("NO_SUCH", v));
    EXPECT_EQ(v, 7.0f);

    // Needs no tick: a duration of 0 applies the snapshot immediately.
    mixer->FindSnapshot("Quiet")->TransitionTo(0.0f);  // at once
    EXPECT_TRUE(mixer->GetFloat("BGM_VOLUME", v));
    EXPECT_EQ(v, kMixerSilenceDb);  // the parameter still holds
    // Gives the group back to the snapshot, whose -20 dB shows at once although the transition was
    // made while the parameter held.
    EXPECT_TRUE(mixer->ClearFloat("BGM_VOLUME"));
    EXPECT_TRUE(mixer->GetFloat("BGM_VOLUME", v));
    EXPECT_EQ(v, -20.0f);
    EXPECT_EQ(mixer->FindSnapshot("Loud"), nullptr);
}

TEST(AudioMixer, ASnapshotTransitionReachesItsValuesAfterItsTimeInRealTime) {
    World w;
    auto mixer = Mixer();
    auto sfx = mixer->FindMatchingGroups("Master/SFX").at(0);
    w.player.Tick(kFrame);
    Time::SetTimeScale(0.0);  // transitions keep going regardless
    // Each group moves in a straight line in decibels, from its value at this moment to the
    // snapshot's.
    mixer->FindSnapshot("Quiet")->TransitionTo(0.5f);
    EXPECT_TRUE(mixer->isTransitioning());
    w.player.Tick(kFrame);
    w.player.Tick(kFrame);
    float v = 0.0f;
    EXPECT_TRUE(mixer->GetFloat("BGM_VOLUME", v));
    EXPECT_NEAR(v, -8.0f, 1e-4);  // 0.2 of 0.5 s
    // The same share of the way, 0.4, towards this group's own goal: 0.4 * -10 = -4.
    EXPECT_NEAR(sfx->volume(), -4.0f, 1e-4);
    for (int i = 0; i < 3; ++i) w.player.Tick(kFrame);
    EXPECT_TRUE(mixer->GetFloat("BGM_VOLUME", v));
    EXPECT_FLOAT_EQ(v, -20.0f);
    EXPECT_FLOAT_EQ(sfx->volume(), -10.0f);
    EXPECT_FALSE(mixer->isTransitioning());

    // Back, part of the way, then somewhere else from where it got to.
    mixer->FindSnapshot("Normal")->TransitionTo(1.0f);
    w.player.Tick(kFrame);
    w.player.Tick(kFrame);
    w.player.Tick(kFrame);
    EXPECT_TRUE(mixer->GetFloat("BGM_VOLUME", v));
    // 0.3 of the way from -20 back to 0.
    EXPECT_NEAR(v, -14.0f, 1e-4);
    // Starts from the -14 dB reached so far, not from either snapshot. Half of the 0.2 s covers
    // half of the remaining 6 dB, which gives -17.
    mixer->FindSnapshot("Quiet")->TransitionTo(0.2f);
    w.player.Tick(kFrame);
    EXPECT_TRUE(mixer->GetFloat("BGM_VOLUME", v));
    EXPECT_NEAR(v, -17.0f, 1e-4);
}

class MicrophoneTest : public ::testing::Test {
protected:
    // The input is static and would stay for the next test. The destructor's body runs before the
    // members are destroyed, so the player and the log still exist at this point.
    ~MicrophoneTest() override { Microphone::ClearInput(); }
    LogCapture log;
    Player player;
};

TEST_F(MicrophoneTest, WithoutAnInputThereIsNoDevice) {
    EXPECT_TRUE(Microphone::devices().empty());
    EXPECT_EQ(Microphone::Start("", false, 60, 16000), nullptr);
    EXPECT_TRUE(log.Has(LogType::Error, "there is no microphone device"));
    EXPECT_FALSE(Microphone::IsRecording(""));
    EXPECT_EQ(Microphone::GetPosition(""), 0);
}

TEST_F(MicrophoneTest, ACaptureFillsItsClipByTheClockAndEndsByItselfWhenFull) {
    std::vector<float> input(1500);
    // Dividing by a power of two is exact in a float, so the captured samples can be compared for
    // equality below.
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(i) / 2048.0f;
    Microphone::SetInput(input, 1000);
    ASSERT_EQ(Microphone::devices(), std::vector<std::string>{Microphone::kDeviceName});
    player.Tick(kFrame);
    auto clip = Microphone::Start("", false, 2, 1000);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 2000);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 1000);
    EXPECT_TRUE(Microphone::IsRecording(""));
    EXPECT_EQ(Microphone::GetPosition(""), 0);
    for (int i = 0; i < 3; ++i) player.Tick(kFrame);
    // 3 ticks of 0.1 s at 1000 frames a second.
    EXPECT_EQ(Microphone::GetPosition(Microphone::kDeviceName), 300);
    std::vector<float> got(300);
    ASSERT_TRUE(clip->GetData(got, 0));
    EXPECT_EQ(got, std::vector<float>(input.begin(), input.begin() + 300));
    EXPECT_EQ(clip->data()[300], 0.0f);  // not heard yet

    // The input runs out after 1.5 s: silence follows; the clip is full at 2 s.
    player.Tick(1.0);
    // Brings the clock to 2.3 s, beyond the 2 s the clip can hold, so the capture has to stop at
    // frame 2000 and not run over.
    player.Tick(1.0);
    EXPECT_FALSE(Microphone::IsRecording(""));
    EXPECT_EQ(Microphone::GetPosition(""), 2000);  // a full capture stays at its end
    EXPECT_EQ(clip->data()[1499], input[1499]);
    EXPECT_EQ(clip->data()[1500], 0.0f);
    // An explicit End forgets the capture, and with it the position.
    Microphone::End("");
    EXPECT_EQ(Microphone::GetPosition(""), 0);
}

TEST_F(MicrophoneTest, ALoopingCaptureWrapsAndAnotherRateIsResampled) {
    std::vector<float> input(4000);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(i);
    Microphone::SetInput(input, 2000);  // twice the capture rate: every second value is heard
    // A looping clip of 1000 frames. Frame n of the capture hears input value 2n.
    auto clip = Microphone::Start("", true, 1, 1000);
    ASSERT_TRUE(clip);
    player.Tick(1.0);
    player.Tick(0.25);
    EXPECT_TRUE(Microphone::IsRecording(""));
    // 1.25 s are 1250 frames, which is 250 after one wrap.
    EXPECT_EQ(Microphone::GetPosition(""), 250);
    EXPECT_EQ(clip->data()[0], 2000.0f);  // frame 1000 overwrote frame 0
    // Frame 1249 of the capture, which hears input value 2498.
    EXPECT_EQ(clip->data()[249], 2498.0f);
    EXPECT_EQ(clip->data()[250], 500.0f);  // still from the first second

    // An unknown device, a length of 0 and a rate of 0 are each refused with a null clip.
    EXPECT_EQ(Microphone::Start("Headset", false, 1, 1000), nullptr);
    EXPECT_EQ(Microphone::Start("", false, 0, 1000), nullptr);
    EXPECT_EQ(Microphone::Start("", false, 1, 0), nullptr);
}

TEST(AudioListener, ASecondListenerIsWarnedAbout) {
    World w;
    EXPECT_EQ(AudioListener::Current(), w.listener);
    // Adding the component is enough for the warning; no tick is needed.
    SceneObject::Create("camera")->AddComponent<AudioListener>();
    EXPECT_TRUE(w.log.Has(LogType::Warning, "There are 2 audio listeners in the scene"));
}

TEST(BuiltinResources, AreFoundByPathAndType) {
    auto mixer = AudioMixer::Create("AudioMixer");
    Resources::AddBuiltin("AudioMixer", mixer);
    EXPECT_EQ(Resources::Load("AudioMixer"), mixer);
    EXPECT_EQ(Resources::Load<AudioMixer>("AudioMixer"), mixer);
    // The path exists but holds another type, which gives null and not a wrongly typed pointer.
    EXPECT_EQ(Resources::Load<AudioClip>("AudioMixer"), nullptr);
    // Paths are case-sensitive.
    EXPECT_EQ(Resources::Load("audiomixer"), nullptr);
    // Adding null under a path takes the resource away.
    Resources::AddBuiltin("AudioMixer", nullptr);
    EXPECT_EQ(Resources::Load("AudioMixer"), nullptr);
    // The table is static, so it is emptied for the tests that follow.
    Resources::ClearBuiltins();
}

}  // namespace
