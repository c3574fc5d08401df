// Render textures, their pool of temporaries, and the video player on the manual clock.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/image.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/render_texture.h"
#include "engine/system_info.h"
#include "engine/video/video_player.h"

using namespace engine;

namespace {

// These tests move time only through Player::Tick, so what a video has done at a given moment can
// be worked out from the steps taken. The clips need no media files: a "test:" URL states size,
// frame count, rate, preparation time and error time, and TestVideo::Parse turns it into a
// description. The fixture's Make builds a player whose callbacks all write into one list, and the
// tests compare that list and the target's pixels with what the elapsed time calls for. The render
// texture test stands apart and follows the pool's counts through taking, releasing and reusing.
TEST(RenderTexture, TemporariesComeFromAPoolAndDrawLikeAnyTexture) {
    Player player(ClockKind::Manual);
    auto a = RenderTexture::GetTemporary(64, 32);
    EXPECT_EQ(RenderTexture::temporariesInUse(), 1);
    EXPECT_TRUE(a->isTemporary());
    EXPECT_EQ(a->depth(), 0);
    EXPECT_EQ(a->filterMode(), FilterMode::Bilinear);
    EXPECT_EQ(a->wrapMode(), TextureWrapMode::Clamp);
    a->pixels().Clear({10, 20, 30, 255});
    a->MarkChanged();
    // Read through the base class, since this is how code that knows nothing of render textures
    // will use it.
    const Texture& asTexture = *a;
    EXPECT_EQ(asTexture.uploaded().width, 64);
    EXPECT_TRUE(asTexture.uploaded().uniform);
    EXPECT_EQ(asTexture.uploaded().uniformColor, (Color32{10, 20, 30, 255}));

    RenderTexture::ReleaseTemporary(a);
    EXPECT_EQ(RenderTexture::temporariesInUse(), 0);
    EXPECT_EQ(RenderTexture::temporariesPooled(), 1);
    // The same size again reuses it; another size or depth makes a new one.
    EXPECT_EQ(RenderTexture::GetTemporary(64, 32), a);
    EXPECT_NE(RenderTexture::GetTemporary(64, 32, 24), a);
    EXPECT_NE(RenderTexture::GetTemporary(32, 64), a);
    // Three are out: a, the one with depth 24 and the 32x64 one. The last two pointers were
    // dropped at once, so the count follows the calls to GetTemporary and ReleaseTemporary, not
    // who still holds a pointer.
    EXPECT_EQ(RenderTexture::temporariesInUse(), 3);
    // Releasing twice, or what is no temporary, is refused.
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(std::make_shared<RenderTexture>(8, 8));
    RenderTexture::ReleaseTemporary(nullptr);
    // Only the first release of a counted: 3 - 1 = 2.
    EXPECT_EQ(RenderTexture::temporariesInUse(), 2);

    // Sizes stay within what the device can hold.
    SystemInfo info;
    info.maxTextureSize = 4096;
    SystemInfo::Set(info);
    // Both ends of the range at once: 100000 comes down to the limit of 4096, and 0 goes up to 1.
    auto huge = std::make_shared<RenderTexture>(100000, 0);
    EXPECT_EQ(huge->width(), 4096);
    EXPECT_EQ(huge->height(), 1);
    // The limit is shared state, so it is put back before anything else makes a texture.
    SystemInfo::Reset();

    // A raw image shows it.
    auto* raw = SceneObject::Create("raw")->AddComponent<RawImage>();
    raw->SetTexture(a);
    EXPECT_EQ(raw->mainTexture(), a);
}

TEST(TestVideoUrl, ParsesWhatTheSourceNames) {
    auto v = TestVideo::Parse("test:1280x720?frames=90&fps=25&prepare=0.5&error=2&audio=0");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->width, 1280);
    EXPECT_EQ(v->height, 720);
    EXPECT_EQ(v->frames, 90);
    EXPECT_DOUBLE_EQ(v->fps, 25);
    EXPECT_DOUBLE_EQ(v->prepareSeconds, 0.5);
    EXPECT_DOUBLE_EQ(v->errorAt, 2);
    EXPECT_FALSE(v->audio);
    // Without options the clip has 30 frames and sound, and a negative errorAt, which keeps "no
    // error" apart from an error at time 0.
    auto d = TestVideo::Parse("test:2x3");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->frames, 30);
    EXPECT_LT(d->errorAt, 0);
    EXPECT_TRUE(d->audio);
    // One bad part refuses the whole URL: a missing or non-positive side, a width of 99999, a zero
    // rate, an unknown key, a key without a value, or an audio flag other than 0 or 1.
    for (const char* bad : {"", "intro.mp4", "file:///a.mp4", "test:", "test:10", "test:0x10", "test:10x-1", "test:10x10?fps=0",
                            "test:10x10?frames=x", "test:10x10?colour=red", "test:10x10?audio=2", "test:10x10?frames",
                            "test:99999x10"})
        EXPECT_FALSE(TestVideo::Parse(bad)) << bad;
}

class VideoClock : public ::testing::Test {
protected:
    void Step(double seconds) { player.Tick(seconds); }

    // Turns play on awake off so that each test decides when playback starts. The callbacks
    // capture the fixture, so several players made in one test write to the same list.
    VideoPlayer* Make(const std::string& url) {
        auto* o = SceneObject::Create("video");
        auto* vp = o->AddComponent<VideoPlayer>();
        vp->SetPlayOnAwake(false);
        vp->SetUrl(url);
        // The message is kept behind a fixed prefix, so tests can recognise an error without
        // relying on its wording.
        vp->errorReceived = [this](VideoPlayer&, const std::string& m) { events.push_back("error:" + m); };
        vp->prepareCompleted = [this](VideoPlayer&) { events.push_back("prepared"); };
        vp->loopPointReached = [this](VideoPlayer&) { events.push_back("loop"); };
        vp->frameReady = [this](VideoPlayer&, std::int64_t f) { events.push_back("frame" + std::to_string(f)); };
        return vp;
    }

    Player player{ClockKind::Manual};
    // One list for every kind of event, so the order between kinds is checked too, such as
    // "frame2" coming before "loop".
    std::vector<std::string> events;
};

TEST_F(VideoClock, PreparesPlaysAndDrawsEachFrameByTheClock) {
    VideoPlayer* vp = Make("test:8x4?frames=3&fps=10&prepare=0.25");
    auto target = RenderTexture::GetTemporary(16, 8);
    vp->SetRenderMode(VideoRenderMode::RenderTexture);
    vp->SetTargetTexture(target);
    vp->SetSendFrameReadyEvents(true);
    vp->Prepare();
    EXPECT_FALSE(vp->isPrepared());
    EXPECT_EQ(vp->width(), 0);
    // 0.2 s is short of the 0.25 s preparation; the next step brings it to 0.3 s.
    Step(0.2);
    EXPECT_FALSE(vp->isPrepared());
    Step(0.1);
    ASSERT_TRUE(vp->isPrepared());
    EXPECT_EQ(vp->width(), 8);
    EXPECT_EQ(vp->frameCount(), 3u);
    EXPECT_DOUBLE_EQ(vp->length(), 0.3);
    vp->Play();
    EXPECT_TRUE(vp->isPlaying());
    EXPECT_EQ(vp->frame(), -1);
    Step(0.05);
    EXPECT_EQ(vp->frame(), -1);  // frame 0 is ready one frame interval in
    // 0.05 + 0.06 = 0.11 s, just past the first interval of 0.1 s, so frame 0 is due.
    Step(0.06);
    EXPECT_EQ(vp->frame(), 0);
    EXPECT_EQ(target->pixels().GetPixel(3, 3), VideoPlayer::FrameColor(0));
    vp->Pause();
    // Longer than the whole 0.3 s clip, so a pause that let time run on would show up as a later
    // frame.
    Step(1.0);
    EXPECT_TRUE(vp->isPaused());
    EXPECT_EQ(vp->frame(), 0);
    vp->Play();
    // Play goes on from 0.11 s to 0.21 s, where the second interval is over and frame 1 is due.
    Step(0.1);
    EXPECT_EQ(vp->frame(), 1);
    EXPECT_EQ(target->pixels().GetPixel(0, 0), VideoPlayer::FrameColor(1));
    Step(0.2);  // the end of a clip that does not loop
    EXPECT_FALSE(vp->isPlaying());
    EXPECT_EQ(vp->frame(), 2);
    EXPECT_EQ(events, (std::vector<std::string>{"prepared", "frame0", "frame1", "frame2", "loop"}));
    // Frames need different colours, or the pixel checks could not tell a new frame from one left
    // over.
    EXPECT_NE(VideoPlayer::FrameColor(1), VideoPlayer::FrameColor(2));
}

TEST_F(VideoClock, LoopsSendsTrackZeroToItsAudioSourceAndFailsAtTheErrorTime) {
    VideoPlayer* vp = Make("test:4x4?frames=2&fps=10&prepare=0&error=0.55");
    auto* as = vp->sceneObject()->AddComponent<AudioSource>();
    // Off, so that when the source is found playing it was the video that started it.
    as->SetPlayOnAwake(false);
    vp->SetLooping(true);
    vp->SetAudioOutputMode(VideoAudioOutputMode::AudioSource);
    vp->SetTargetAudioSource(0, as);
    vp->Play();  // prepares first
    Step(0.01);
    ASSERT_TRUE(vp->isPlaying());
    EXPECT_EQ(vp->audioTrackCount(), 1);
    EXPECT_TRUE(as->isPlaying());
    ASSERT_TRUE(as->clip());
    EXPECT_NEAR(as->clip()->length(), 0.2, 1e-3);
    vp->Pause();
    EXPECT_FALSE(as->isPlaying());
    vp->Play();
    EXPECT_TRUE(as->isPlaying());
    // Five steps bring playback to about 0.5 s. The clip lasts 2 / 10 = 0.2 s, so it has wrapped
    // at 0.2 and 0.4, and the error at 0.55 is still ahead.
    for (int i = 0; i < 5; ++i) Step(0.1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "loop"), 2);
    EXPECT_TRUE(vp->isPlaying());
    // About 0.6 s, past the error time. A position inside the 0.2 s clip could never reach 0.55,
    // so the error time counts across loops.
    Step(0.1);
    EXPECT_FALSE(vp->isPlaying());
    EXPECT_FALSE(as->isPlaying());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().rfind("error:", 0), 0u) << events.back();
}

TEST_F(VideoClock, OtherSourcesRaiseAnErrorAtTheNextStep) {
    for (const char* url : {"intro.mp4", "", "test:oops"}) {
        // Players from earlier rounds are still in the scene and share this list. The count of one
        // below therefore also shows that they do not report their error again.
        events.clear();
        VideoPlayer* vp = Make(url);
        vp->Play();
        // Play itself reports nothing; the error waits for the next tick, so a caller is not
        // called back from inside Play.
        EXPECT_TRUE(events.empty());
        Step(0.016);
        ASSERT_EQ(events.size(), 1u) << url;
        EXPECT_EQ(events[0].rfind("error:", 0), 0u);
        EXPECT_FALSE(vp->isPrepared());
        EXPECT_FALSE(vp->isPlaying());
    }
}

TEST_F(VideoClock, PlayOnAwakePlaysWhenEnabledWithAUrl) {
    auto* o = SceneObject::Create("auto");
    // Inactive while it is set up, so that the URL is already there when the component is first
    // enabled. Make is not used because it turns play on awake off.
    o->SetActive(false);
    auto* vp = o->AddComponent<VideoPlayer>();
    vp->SetUrl("test:4x4?prepare=0");
    o->SetActive(true);
    Step(0.1);
    EXPECT_TRUE(vp->isPlaying());
    o->SetActive(false);
    EXPECT_FALSE(vp->isPlaying());
    EXPECT_FALSE(vp->isPrepared());
}

}  // namespace
