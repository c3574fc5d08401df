// The sound manager over real sound bundles and loader batches: which source an interface sound
// takes, requests that share a bundle still loading, the clip cache and its clearing, music,
// positional sounds and the mixer routing.
#include <gtest/gtest.h>

#include <any>

#include "engine/player.h"
#include "tests/services/audio_test_support.h"

using audiotest::AudioWorld;
using engine::AudioClip;
using engine::AudioSource;
using engine::SceneObject;

namespace {

// Runs the sound manager against a simulated audio world. A play request either finds its clip in
// the cache and starts at once, or queues a bundle load that finishes while frames are run, so
// tests call Loaded() between request and check. The world w is declared before s because the
// manager creates its scene objects when it is first asked for.
class SoundManagerTest : public ::testing::Test {
protected:
    SoundManagerTest() {
        w.AddSound("ui/click", audiotest::Wav(0.2f));
        w.AddSound("scene/loading_music", audiotest::Wav(1.0f));
        w.AddSound("a/b", audiotest::Wav(0.5f));
    }

    AudioSource* UI(int i) { return s->UISource(i); }
    // A loaded clip put in the cache under the name, as a finished load leaves it.
    std::shared_ptr<AudioClip> Cached(const std::string& name, float seconds = 1.0f) {
        // 1000 samples per second in one channel, so the sample count is the length in
        // milliseconds.
        auto clip = AudioClip::Create(name, static_cast<int>(seconds * 1000), 1, 1000);
        s->SoundCacheList.AddClip(name, clip);
        return clip;
    }
    void Loaded(int max = 20) {
        // Runs frames until no batch is pending. Reaching max does not fail by itself; the checks
        // that follow do.
        for (int i = 0; i < max && BatchManager::Existing() && BatchManager::Existing()->pendingBatchCount() > 0; ++i)
            w.Frame();
    }

    AudioWorld w;
    soundManager* s = soundManager::GetInstance();
};

TEST_F(SoundManagerTest, MakesItsObjectsAndSourcesOnce) {
    SceneObject* sound = SceneObject::Find("Sound");
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->keptAcrossScenes());
    EXPECT_NE(sound->GetComponent<engine::AudioListener>(), nullptr);
    ASSERT_EQ(sound->childCount(), 2);
    EXPECT_EQ(sound->GetChild(0)->name(), "BackGroundMusic");
    EXPECT_EQ(soundManager::BackGroundSource.Get(), sound->GetChild(0)->GetComponent<AudioSource>());
    EXPECT_TRUE(soundManager::BackGroundSource->loop());
    SceneObject* ui = sound->GetChild(1);
    EXPECT_EQ(ui->name(), "UISound");
    EXPECT_EQ(ui->componentCount(), 32);
    EXPECT_EQ(s->UISourceList.size(), 32u);
    for (int i = 0; i < 32; ++i) EXPECT_FALSE(UI(i)->loop()) << i;
    // Asking again gives the same manager and must not build a second set of sources.
    EXPECT_EQ(soundManager::GetInstance(), s);
}

TEST_F(SoundManagerTest, AnIndexBelow28NamesItsSourceAnyOtherTakesTheFirstIdleOfTheLastFour) {
    // No frame runs in this test, so time stands still and a source that was started stays busy.
    Cached("ui/click");
    s->PlayUISound("ui/click", false, 27);
    EXPECT_TRUE(UI(27)->isPlaying());
    EXPECT_EQ(UI(27)->outputAudioMixerGroup()->name(), "SFX");

    UI(28)->SetClip(AudioClip::Create("busy", 1000, 1, 1000));
    UI(28)->Play();
    for (int index : {28, 32, -1}) {
        s->PlayUISound("UI/Click", true, index);  // names are lower-cased
        // Source 28 is busy, so the three requests land on 29, 30 and 31 in turn, even the one
        // that asks for 28.
        EXPECT_EQ(UI(29 + (index == 28 ? 0 : index == 32 ? 1 : 2))->clip(), s->SoundCacheList.GetClip("ui/click"))
            << index;
    }
    for (int i = 28; i < 32; ++i) EXPECT_TRUE(UI(i)->isPlaying()) << i;
    EXPECT_TRUE(UI(29)->loop());
    // All four busy: the sound is dropped.
    s->PlayUISound("ui/click", false, 30);
    // The dropped sound must not spill over to the lower sources. 27 is left out because it is
    // playing from the first request.
    for (int i = 0; i < 27; ++i) EXPECT_FALSE(UI(i)->isPlaying()) << i;
    // An empty name plays nothing.
    UI(3)->Stop();
    s->PlayUISound("", false, 3);
    EXPECT_FALSE(UI(3)->isPlaying());

    // Pause and stop take all 32 indices.
    s->PauseUISound(30);
    EXPECT_FALSE(UI(30)->isPlaying());
    s->StopUISound(31);
    EXPECT_FALSE(UI(31)->isPlaying());
    // Stopping also takes the clip away from the source.
    EXPECT_EQ(UI(31)->clip(), nullptr);
    // Indices outside 0 to 31 are ignored; source 29 keeps playing.
    s->PauseUISound(32);
    s->StopUISound(-1);
    EXPECT_TRUE(UI(29)->isPlaying());
}

TEST_F(SoundManagerTest, AnUncachedSoundLoadsItsBundleAndIsCached) {
    s->PlayUISound("ui/click", false, 3);
    EXPECT_FALSE(UI(3)->isPlaying());
    // The request has only queued the load: the loader can be found under the bundle's path before
    // a frame has run.
    WWWLoader* loader = BatchManager::Instance()->FindLoader("/assetbundle/android/sound/ui/click");
    ASSERT_NE(loader, nullptr);
    // The shared loader still carries the request's parameters.
    ASSERT_EQ(loader->assetParams().size(), 4u);
    // The parameters are name, sound type, loop flag and target source, in that order. any_cast
    // throws unless the stored type matches exactly, so a change of type on either side shows up
    // here.
    EXPECT_EQ(std::any_cast<std::string>(loader->assetParams()[0]), "ui/click");
    EXPECT_EQ(std::any_cast<soundManager::SoundType>(loader->assetParams()[1]), soundManager::SoundType::SOUND_DEFAULT);
    EXPECT_EQ(std::any_cast<bool>(loader->assetParams()[2]), false);
    EXPECT_EQ(std::any_cast<engine::Ref<AudioSource>>(loader->assetParams()[3]).Get(), UI(3));
    Loaded();
    ASSERT_TRUE(UI(3)->isPlaying());
    // The clip is named after the last part of the path, while the cache uses the full name as its
    // key.
    EXPECT_EQ(UI(3)->clip()->name(), "click");
    EXPECT_EQ(s->SoundCacheList.GetClip("ui/click"), UI(3)->clip());
    EXPECT_EQ(UI(3)->clip()->loadState(), engine::AudioDataLoadState::Loaded);
    // It plays for its clip's 0.2 s.
    w.Run(0.25);
    EXPECT_FALSE(UI(3)->isPlaying());

    // Played again, it comes from the cache at once.
    s->PlayUISound("ui/click", false, 4);
    // No frames are run in between, which proves that no load was needed.
    EXPECT_TRUE(UI(4)->isPlaying());
}

TEST_F(SoundManagerTest, TwoRequestsForOneLoadingSoundEachPlayAsAsked) {
    SceneObject* hero = SceneObject::Create("hero");
    s->SetSoundVolume(0.5f);
    s->PlayObjectSound(hero, "ui/click", true);
    // Joins the load that the looping object sound has started, with its own loop flag and target.
    s->PlayUISound("ui/click", false, 5);
    Loaded();
    AudioSource* own = hero->GetComponent<AudioSource>();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isPlaying());
    EXPECT_TRUE(own->loop());
    EXPECT_EQ(own->volume(), 0.5f);
    EXPECT_TRUE(UI(5)->isPlaying());
    EXPECT_FALSE(UI(5)->loop());
    EXPECT_EQ(own->clip(), UI(5)->clip());
    // The interface sound was cached; the looping object sound would not have been.
    EXPECT_EQ(s->SoundCacheList.GetClip("ui/click"), UI(5)->clip());

    // A non-looping object sound is cached; a cached one plays at once with the sound volume.
    s->SoundCacheList.caches.clear();
    SceneObject* door = SceneObject::Create("door");
    s->PlayObjectSound(door, "a/b", false);
    Loaded();
    ASSERT_NE(s->SoundCacheList.GetClip("a/b"), nullptr);
    s->PlayObjectSound(hero, "a/b", false);
    // Checked without running frames, and on the source the hero already had: a second sound
    // reuses the object's component.
    EXPECT_EQ(own->clip(), s->SoundCacheList.GetClip("a/b"));
    EXPECT_FALSE(own->loop());
    EXPECT_TRUE(own->isPlaying());
    s->StopObjectSound(hero);
    EXPECT_EQ(own->clip(), nullptr);
    s->PlayObjectSound(nullptr, "a/b", false);  // nothing
}

TEST_F(SoundManagerTest, ASourceGoneBeforeItsLoadEndsIsWarnedAboutAndTheBatchLetGo) {
    SceneObject* hero = SceneObject::Create("hero");
    s->PlayObjectSound(hero, "ui/click", false);
    // The object goes while its bundle is still loading, so the finished load finds its target
    // source missing.
    engine::Destroy(hero);
    Loaded();
    EXPECT_TRUE(w.Logged("Audio Source param is null"));
    // The clip did load, but with no source to play it, it is not cached either.
    EXPECT_EQ(s->SoundCacheList.GetClip("ui/click"), nullptr);
    w.Frame(3);
    // The failed request must still release its batch, or the bundle would stay held.
    EXPECT_EQ(BatchManager::Instance()->finishedBatchCount(), 0);
}

TEST_F(SoundManagerTest, ClearingKeepsWhatWasUsedLatelyOrIsPlaying) {
    engine::Player& p = *w.env.player;
    // The times are chosen around a limit of 180 seconds before the clearing at 1000: 181 is too
    // old and 179 is not.
    p.SetTime(700.0);
    auto recent = Cached("recent");  // stored 300 s before the clearing...
    p.SetTime(819.0);
    auto idle = Cached("idle");  // 181 s before
    auto playing = Cached("playing");
    p.SetTime(821.0);
    auto fresh = Cached("fresh");  // 179 s before
    p.SetTime(900.0);
    // The lookup is part of the setup: it renews the clip's time from 700 to 900.
    ASSERT_EQ(s->SoundCacheList.GetClip("recent"), recent);  // ...but looked up 100 s before
    p.SetTime(1000.0);
    UI(2)->SetClip(playing);
    // This clip is as old as the idle one, so playing is the one thing that saves it.
    UI(2)->Play();
    UI(3)->SetClip(idle);  // held, not playing
    s->ClearSoundCache();
    EXPECT_TRUE(w.Logged("[key-path] SoundManager to ClearSoundCache"));
    EXPECT_TRUE(idle->destroyed());
    EXPECT_TRUE(idle->data().empty());
    EXPECT_EQ(s->SoundCacheList.caches.count("idle"), 0u);
    // Holding a clip does not protect it: once the clip is destroyed, the source shows none.
    EXPECT_EQ(UI(3)->clip(), nullptr);
    for (const auto& kept : {recent, playing, fresh}) EXPECT_FALSE(kept->destroyed()) << kept->name();
    EXPECT_EQ(s->SoundCacheList.caches.size(), 3u);
    EXPECT_EQ(UI(2)->clip(), playing);
    EXPECT_TRUE(UI(2)->isPlaying());
}

TEST_F(SoundManagerTest, MusicLoopsKeepsItsBundleAndStopsAtASceneChangeClearing) {
    s->PlayBGMusic("scene/loading_music", true);
    Loaded();
    AudioSource* bg = soundManager::BackGroundSource.Get();
    ASSERT_TRUE(bg->isPlaying());
    EXPECT_TRUE(bg->loop());
    EXPECT_EQ(bg->outputAudioMixerGroup()->name(), "BGM");
    EXPECT_EQ(s->SoundCacheList.caches.count("scene/loading_music"), 0u);  // music is never cached
    const WWWLoaderBatchHandle first = soundManager::BackGroundBatch;
    ASSERT_FALSE(first.IsNull());
    // Still one reference although first is a second copy of the handle, so copying does not add
    // one.
    EXPECT_EQ(first.BatchRefCount(), 1);
    // Longer than the one-second clip, so the music can still be playing only because it loops.
    w.Run(1.5);
    EXPECT_TRUE(bg->isPlaying());

    // New music lets the old bundle go once it has arrived.
    s->PlayBGMusic("a/b", false);
    Loaded();
    EXPECT_EQ(bg->clip()->name(), "b");
    EXPECT_FALSE(bg->loop());
    // The manager now holds another batch than the one copied before the change.
    EXPECT_FALSE(soundManager::BackGroundBatch == first);

    s->SetBGMusicVolume(0.25f);
    EXPECT_EQ(bg->volume(), 0.25f);
    s->PauseBGMusic();
    EXPECT_FALSE(bg->isPlaying());
    s->ResumeBGMusic();
    EXPECT_TRUE(bg->isPlaying());
    s->UnLoadSoundCache(true);
    EXPECT_FALSE(bg->isPlaying());
    EXPECT_EQ(bg->clip(), nullptr);
    EXPECT_FALSE(soundManager::BackGroundBatch.IsNull());  // held until the next music or a stop
    s->StopBGMusic();
    EXPECT_TRUE(soundManager::BackGroundBatch.IsNull());
}

TEST_F(SoundManagerTest, PauseResumeAndSwitchCoverEveryInterfaceSource) {
    Cached("ui/click", 0.1f);
    s->PlayUISound("ui/click", false, 1);
    s->PlayUISound("ui/click", false, 2);
    w.Run(0.2);  // 1 and 2 have finished but hold their clip
    s->PlayUISound("ui/click", false, 3);
    s->PauseAllSound();
    EXPECT_FALSE(UI(3)->isPlaying());
    s->ResumeAllSound();
    // Resuming starts every source that holds a clip, so 1 and 2 play again although they had
    // finished before the pause. Source 4 has no clip and stays silent.
    for (int i : {1, 2, 3}) EXPECT_TRUE(UI(i)->isPlaying()) << i;
    EXPECT_FALSE(UI(4)->isPlaying());
    s->SwitchSound(false);
    for (int i = 0; i < 32; ++i) {
        EXPECT_FALSE(UI(i)->enabled());
        // Switching off also drops the clips, so switching on again has nothing to resume.
        EXPECT_EQ(UI(i)->clip(), nullptr);
    }
    s->PlayUISound("ui/click", false, -1);  // no enabled source of the last four
    EXPECT_FALSE(UI(28)->isPlaying());
    s->SwitchSound(true);
    s->StopAllSound();
    EXPECT_EQ(UI(1)->clip(), nullptr);
    s->SwitchMusic(false);
    EXPECT_FALSE(soundManager::BackGroundSource->enabled());
}

TEST_F(SoundManagerTest, APositionalSoundLoopsAtXMinusZZUnderItsRoot) {
    s->Play3DSound("a/b", {1.0f, 5.0f, 3.0f}, 30.0f, 2.0f);
    Loaded();
    ASSERT_TRUE(Audio3D::root);
    EXPECT_EQ(Audio3D::root->name(), "Audio3DRoot");
    EXPECT_FALSE(Audio3D::root->keptAcrossScenes());
    ASSERT_EQ(Audio3D::root->childCount(), 1);
    SceneObject* o = Audio3D::root->GetChild(0);
    EXPECT_EQ(o->name(), "a/b");
    // The y of 5 is not used: x stays 1, and z gives both the height of -3 and the depth of 3.
    EXPECT_EQ(o->position(), (engine::Vector3{1.0f, -3.0f, 3.0f}));
    AudioSource* a = o->GetComponent<AudioSource>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->clip()->name(), "b");
    EXPECT_TRUE(a->isPlaying());
    EXPECT_TRUE(a->loop());
    EXPECT_EQ(a->maxDistance(), 30.0f);
    EXPECT_EQ(a->minDistance(), 2.0f);
    EXPECT_EQ(a->dopplerLevel(), 0.0f);
    EXPECT_EQ(a->rolloffMode(), engine::AudioRolloffMode::Linear);
    // Four times the length of the half-second clip, so it must have looped.
    w.Run(2.0);
    EXPECT_TRUE(a->isPlaying());
    s->CleanAll3DSound();
    // The objects are gone after the next frame, so one is run before looking for them.
    w.Frame();
    EXPECT_FALSE(Audio3D::root);
    EXPECT_EQ(SceneObject::Find("a/b"), nullptr);

    // Names are not lower-cased here; a sound with no bundle plays nothing.
    s->Play3DSound("A/B", {0, 0, 0}, 10, 1);
    s->Play3DSound("", {0, 0, 0}, 10, 1);
    Loaded();
    w.Frame(3);
    // Requests that bring no sound must not leave a root object behind.
    EXPECT_FALSE(Audio3D::root);
}

TEST(SoundManagerWithoutMixer, AMissingGroupIsLoggedAndTheSoundPlaysOnItsCurrentOutput) {
    // Builds its own world, because the fixture's world comes with a mixer.
    AudioWorld w(/*withMixer=*/false);
    soundManager* s = soundManager::GetInstance();
    // Cached beforehand, so the sound starts without a bundle and the missing group is the only
    // thing out of the ordinary.
    s->SoundCacheList.AddClip("ui/click", AudioClip::Create("click", 100, 1, 1000));
    s->PlayUISound("ui/click", false, 0);
    EXPECT_TRUE(s->UISource(0)->isPlaying());
    EXPECT_EQ(s->UISource(0)->outputAudioMixerGroup(), nullptr);
    EXPECT_TRUE(w.Logged("AudioMixerGroup not found: SFX"));
    // The engine's log gets its own warning in addition to the manager's line above.
    EXPECT_TRUE(w.engineLog.Has(engine::LogType::Warning, "no mixer group SFX"));
}

}  // namespace
