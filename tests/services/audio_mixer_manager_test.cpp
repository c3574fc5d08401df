// The mixer manager: linear volumes as decibels, the mixer's absence, and the ducking of music and
// effects around voice messages, frame by frame on the main-loop component.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/services/audio_test_support.h"

using audiotest::AudioWorld;

namespace {

// Checks AudioMixerManager against a mixer built in memory, reading levels back in decibels
// through Param, which drops GetFloat's success flag. AudioWorld must exist before the manager is
// first asked for, since it registers the mixer asset, and it destroys the manager at the end. The
// ducking tests start and stop a voice, step frames of 1/60 s and compare the levels with the
// expected ramp. The manager's stored original levels carry over from one voice to the next until
// a delayed reset clears them.
float Param(const char* name) { return std::get<1>(AudioMixerManager::GetInstance()->GetFloat(name)); }

TEST(AudioMixerManager, WithoutTheMixerAssetItWarnsOnceAndDoesNothing) {
    AudioWorld w(/*withMixer=*/false);
    AudioMixerManager* m = AudioMixerManager::GetInstance();
    EXPECT_FALSE(m->GetAudioMixer());
    // Initialisation counts as done even though the asset was not found. The count of 1 further
    // down shows that the later calls add no further load messages.
    EXPECT_TRUE(m->isInitialized);
    EXPECT_FALSE(m->SetFloat("BGM_VOLUME", -3.0f));
    EXPECT_FALSE(m->SetVolume("BGM_VOLUME", 0.5f));
    EXPECT_FALSE(m->SetMasterVolume(1.0f));
    EXPECT_EQ(m->GetFloat("BGM_VOLUME"), std::make_tuple(false, 0.0f));
    EXPECT_FALSE(m->TransitionToSnapshot("Snapshot", 1.0f));
    EXPECT_EQ(m->GetAudioMixerGroup("SFX"), nullptr);
    m->OnVoicePlaybackStarted();
    EXPECT_FALSE(m->isVoicePlaying);
    EXPECT_FALSE(m->hasStoredOriginalVolume);
    // Log closes the client log, reads the file and opens it again, so the text is taken once and
    // searched twice.
    const std::string log = w.Log();
    EXPECT_EQ(AudioWorld::Count(log, "Failed to load AudioMixer from Resources: AudioMixer"), 1);
    EXPECT_NE(log.find("AudioMixerGroup not found: SFX"), std::string::npos);
}

TEST(AudioMixerManager, LinearVolumesBecomeDecibels) {
    AudioWorld w;
    AudioMixerManager* m = AudioMixerManager::GetInstance();
    EXPECT_TRUE(w.Logged("AudioMixer loaded successfully with 4 mixer groups"));
    // The master group counts too: Master, SFX, BGM and Voice.
    ASSERT_EQ(m->mixerGroups.size(), 4u);
    const struct {
        float volume;
        float db;
    } cases[] = {{0.0f, -80.0f}, {-0.5f, -80.0f}, {1.0f, 0.0f}, {0.5f, -6.0206f}, {2.0f, 6.0206f}, {0.1f, -20.0f}};
    for (const auto& c : cases) {
        EXPECT_TRUE(m->SetBGMVolume(c.volume)) << c.volume;
        EXPECT_NEAR(Param("BGM_VOLUME"), c.db, 1e-3) << c.volume;
    }
    EXPECT_TRUE(m->SetMasterVolume(0.5f));
    EXPECT_TRUE(m->SetSFXVolume(0.5f));
    EXPECT_TRUE(m->SetVoiceVolume(0.5f));
    for (const char* p : {"MASTER_VOLUME", "SFX_VOLUME", "VOICE_VOLUME"}) EXPECT_NEAR(Param(p), -6.0206f, 1e-3) << p;
    EXPECT_FALSE(m->SetVolume("NO_SUCH_VOLUME", 1.0f));
    EXPECT_EQ(std::get<0>(m->GetFloat("NO_SUCH_VOLUME")), false);

    // Sources are routed only to groups of the mixer.
    engine::AudioSource* source = engine::SceneObject::Create("s")->AddComponent<engine::AudioSource>();
    EXPECT_FALSE(m->SetAudioSourceToGroup(nullptr, "SFX"));
    EXPECT_FALSE(m->SetAudioSourceToGroup(source, "Ambience"));
    // The refused calls must leave the source unrouted.
    EXPECT_EQ(source->outputAudioMixerGroup(), nullptr);
    EXPECT_TRUE(m->SetAudioSourceToGroup(source, "Voice"));
    EXPECT_EQ(source->outputAudioMixerGroup()->name(), "Voice");
}

TEST(AudioMixerManager, ASnapshotTransitionReachesItsValuesAfterItsTime) {
    AudioWorld w;
    AudioMixerManager* m = AudioMixerManager::GetInstance();
    m->GetAudioMixer()->ClearFloat("BGM_VOLUME");
    EXPECT_FALSE(m->TransitionToSnapshot("Loud", 1.0f));
    EXPECT_TRUE(w.Logged("AudioMixer snapshot not found: Loud"));
    EXPECT_TRUE(m->TransitionToSnapshot("Quiet", 0.5f));
    // 15 frames, half of the 0.5 s transition: halfway from 0 to the snapshot's -20 dB is -10.
    w.Run(0.25);
    EXPECT_NEAR(Param("BGM_VOLUME"), -10.0f, 0.5f);
    // 18 more frames bring the total to 0.55 s, past the end, so the values must be the snapshot's
    // own.
    w.Run(0.3);
    EXPECT_FLOAT_EQ(Param("BGM_VOLUME"), -20.0f);
    EXPECT_FLOAT_EQ(Param("SFX_VOLUME"), -10.0f);
}

// Starts from two different levels, -5 and -2 dB, so that a mix-up of music and effects would show
// in the restored values.
class Ducking : public ::testing::Test {
protected:
    Ducking() {
        m->SetFloat("BGM_VOLUME", -5.0f);
        m->SetFloat("SFX_VOLUME", -2.0f);
        w.Frame();
    }
    // Declared before the manager pointer on purpose: members are initialised in this order, and
    // the mixer must be registered before GetInstance runs.
    AudioWorld w;
    AudioMixerManager* m = AudioMixerManager::GetInstance();
};

TEST_F(Ducking, AVoiceDucksTheMusicOverTheFadeAndTheEffectsAtItsEndThenBothReturn) {
    m->OnVoicePlaybackStarted();
    EXPECT_TRUE(m->isVoicePlaying);
    EXPECT_TRUE(m->hasStoredOriginalVolume);
    EXPECT_EQ(m->originalBGMVolume_dB, -5.0f);
    EXPECT_EQ(m->originalSFXVolume_dB, -2.0f);
    EXPECT_FLOAT_EQ(Param("BGM_VOLUME"), -5.0f);  // the first step, at t = 0
    w.Frame(3);                                    // half way through the 0.1 s
    // The ramp is linear in decibels from -5 to -30, so its middle is -17.5.
    EXPECT_NEAR(Param("BGM_VOLUME"), -5.0f + 0.5f * -25.0f, 1e-3);
    EXPECT_EQ(Param("SFX_VOLUME"), -2.0f);  // effects hold during the ramp
    // Five of six frames: the music is near -25.8, and the effects have not moved yet.
    w.Frame(2);
    EXPECT_GT(Param("BGM_VOLUME"), -30.0f);
    EXPECT_EQ(Param("SFX_VOLUME"), -2.0f);
    w.Frame();  // 0.1 s
    EXPECT_EQ(Param("BGM_VOLUME"), -30.0f);
    EXPECT_EQ(Param("SFX_VOLUME"), -30.0f);
    w.Frame(30);
    EXPECT_EQ(Param("BGM_VOLUME"), -30.0f);  // held while the voice plays

    m->OnVoicePlaybackStopped();
    EXPECT_FALSE(m->isVoicePlaying);
    w.Frame(3);
    // Both levels climb together on the way back: -30 + 12.5 for the music and -30 + 14 for the
    // effects.
    EXPECT_NEAR(Param("BGM_VOLUME"), -17.5f, 1e-3);
    EXPECT_NEAR(Param("SFX_VOLUME"), -16.0f, 1e-3);
    w.Frame(3);
    EXPECT_EQ(Param("BGM_VOLUME"), -5.0f);
    EXPECT_EQ(Param("SFX_VOLUME"), -2.0f);
    EXPECT_TRUE(m->hasStoredOriginalVolume);  // kept for 0.2 s after the stop
    // This is frame 11 after the stop, about 0.183 s, so the stored levels must still be there.
    w.Frame(5);
    EXPECT_TRUE(m->hasStoredOriginalVolume);
    w.Frame();  // 12 frames: 0.2 s
    EXPECT_FALSE(m->hasStoredOriginalVolume);
    const std::string log = w.Log();
    for (const char* line : {"Stored original BGM volume: -5dB", "Stored original SFX volume: -2dB",
                             "Muting BGM from -5dB to -30dB", "Restoring BGM from -30dB to -5dB",
                             "Restoring SFX from -30dB to -2dB", "Reset volume storage flag"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(Ducking, AVoiceRestartingWithinTheResetDelayDucksFromTheLevelsStoredBeforeTheFirst) {
    m->OnVoicePlaybackStarted();
    // Longer than the 0.1 s fade, so both levels are fully down before the voice stops.
    w.Frame(10);
    m->OnVoicePlaybackStopped();
    w.Frame(3);  // half restored: -17.5 and -16
    m->SetFloat("BGM_VOLUME", -12.0f);  // whatever the live level is, it is not the original
    // Only 0.05 s after the stop, so the 0.2 s reset has not run and the stored levels are still
    // valid.
    m->OnVoicePlaybackStarted();
    EXPECT_FLOAT_EQ(Param("BGM_VOLUME"), -5.0f);  // the duck starts from the stored level
    EXPECT_EQ(m->originalBGMVolume_dB, -5.0f);
    w.Frame(6);
    EXPECT_EQ(Param("BGM_VOLUME"), -30.0f);
    w.Frame(20);  // the first stop's reset comes and goes while a voice plays
    EXPECT_TRUE(m->hasStoredOriginalVolume);
    m->OnVoicePlaybackStopped();
    w.Frame(6);
    EXPECT_EQ(Param("BGM_VOLUME"), -5.0f);
    EXPECT_EQ(Param("SFX_VOLUME"), -2.0f);
    // Two voices but one store: taking the levels again at the restart would have made -12 the
    // level to return to.
    EXPECT_EQ(AudioWorld::Count(w.Log(), "Stored original BGM volume"), 1);
}

TEST_F(Ducking, TurningDuckingOffRestoresAtOnceAndForGood) {
    m->OnVoicePlaybackStarted();
    // A third of the way into the fade, with the music near -13.3 dB, so the instant return to -5
    // is a real jump.
    w.Frame(2);
    m->SetMuteEnabled(false);
    EXPECT_EQ(Param("BGM_VOLUME"), -5.0f);
    EXPECT_EQ(Param("SFX_VOLUME"), -2.0f);
    EXPECT_TRUE(m->isVoicePlaying);
    // Ten frames outlast the 0.1 s fade, so a ramp still running would have pulled the levels down
    // by now.
    w.Frame(10);  // the duck that was under way does not come back
    EXPECT_EQ(Param("BGM_VOLUME"), -5.0f);
    EXPECT_EQ(Param("SFX_VOLUME"), -2.0f);

    // With ducking off, voices change nothing.
    m->OnVoicePlaybackStopped();
    // The stop before this clears the playing flag left from the first voice, so this is a fresh
    // start with ducking off.
    m->OnVoicePlaybackStarted();
    w.Frame(10);
    m->OnVoicePlaybackStopped();
    w.Frame(10);
    EXPECT_EQ(Param("BGM_VOLUME"), -5.0f);
    EXPECT_EQ(Param("SFX_VOLUME"), -2.0f);
}

}  // namespace
