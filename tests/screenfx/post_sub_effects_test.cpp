// The chain's timed passes as the switchboard opens them, read from the render record: the fade
// out's ramp and end, the motion blur's hold and fade, the water wave's three seconds, the copies
// made for a down-sample of no size or a missing shader, and fresh objects after a clear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/player.h"
#include "foundation/qlog.h"
#include "resources/shader_manager.h"
#include "screenfx/post_render_effect.h"
#include "screenfx/screen_effect_manager.h"
#include "tests/support/app_folders.h"

namespace {

using engine::Graphics;
using engine::RenderCommand;
using engine::RenderCommandType;
using engine::Shader;

// These names are both the keys the shaders are registered under and the filter for the recorded
// blits, so a typo would show up as an empty list rather than a build error.
constexpr const char* kFade = "Z9/FX/ScreenFadeOut";
constexpr const char* kWave = "Z9/FX/ScreenWaterWaveEffect";
constexpr const char* kBlur = "Z9/ScreenEffect/MotionBlurScreen_Effect_Shader";

// The result points into the render record itself, which the next frame fills anew, so read it
// before calling Frame() again.
std::vector<const RenderCommand*> BlitsWith(const std::string& shader) {
    std::vector<const RenderCommand*> out;
    for (const RenderCommand& c : Graphics::record().commands())
        if (c.type == RenderCommandType::Blit && c.shaderName == shader) out.push_back(&c);
    return out;
}

// A blit without a shader name is how the record shows an image passed on unchanged.
std::size_t PlainCopies() {
    std::size_t n = 0;
    for (const RenderCommand& c : Graphics::record().commands())
        if (c.type == RenderCommandType::Blit && c.shaderName.empty()) ++n;
    return n;
}

class PostSubEffects : public ::testing::Test {
protected:
    // The openers look for the main camera and return null without one, so the tagged camera has
    // to stand before a test opens anything.
    void SetUp() override {
        Util::Initpath();
        QLog::OpenLog(5);
        engine::Screen::SetSize(1280, 720);
        engine::SceneObject* o = engine::SceneObject::Create("Main Camera");
        o->SetTag("MainCamera");
        o->AddComponent<engine::Camera>();
        // Each shader is put into the manager's list by hand, so a lookup by name finds it without
        // any bundle being loaded.
        for (const char* name : {kFade, kWave, kBlur})
            ShaderManager::Instance()->mShaderList[name] = std::make_shared<Shader>(name);
    }
    // The open flags and effect objects are static and would outlive the fixture; clearing them
    // keeps one test's passes out of the next one's frames.
    void TearDown() override {
        ScreenEffectManager::ClearPostEffect();
        ShaderManager::DestroyInstance();
        QLog::QuitGame();
    }
    // The clock is manual, so game time moves by exactly the given step. Steps of 0.25 s add up in
    // floats without rounding, which lets the tests stand right on an end time.
    void Frame(double seconds = 1.0 / 60.0) { player.Tick(seconds); }

    testing_support::AppFolders folders;
    engine::Player player{engine::ClockKind::Manual};
};

// The drawn value is elapsed time times speed: at speed 0.5 the first frame gives 0.25 * 0.5 =
// 0.125. At speed 2 the product 2.0 at 1 s is still drawn as it is, while at 1.25 s, where it
// would be 2.5, the shader gets 12. The second case opens the same pass again, so its time must
// start from zero.
TEST_F(PostSubEffects, FadeOutRampsThenEndsOnceItsTimeHasPassed) {
    struct Case {
        float speed;
        std::vector<float> drawn;  // "_colorFloat" at 0.25, 0.5, ... 2.0 s
    };
    const Case cases[] = {
        {0.5f, {0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f}},
        {2.0f, {0.5f, 1.0f, 1.5f, 2.0f, 12.0f, 12.0f, 12.0f, 12.0f}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(ScreenEffectManager::OpenFadeOutEffect(true, c.speed, 2, {}), nullptr);
        // Eight frames reach exactly 2.0 s, the fade's length, and the last of them is still
        // drawn.
        for (float expected : c.drawn) {
            Frame(0.25);
            auto fade = BlitsWith(kFade);
            ASSERT_EQ(fade.size(), 1u) << c.speed;
            EXPECT_FLOAT_EQ(fade[0]->GetFloat("_colorFloat"), expected) << c.speed;
            EXPECT_EQ(fade[0]->target, nullptr);
        }
        EXPECT_TRUE(PostRenderEffect::mFadeOutOpen);
        // The ninth frame stands at 2.25 s, past the length. It closes the pass, yet the image
        // still has to get through, hence one plain copy.
        Frame(0.25);
        EXPECT_FALSE(PostRenderEffect::mFadeOutOpen) << c.speed;
        EXPECT_TRUE(BlitsWith(kFade).empty());
        EXPECT_EQ(PlainCopies(), 1u);
    }
}

// The blur takes two blits: pass 0 into a target of 1280 / 4 by 720 / 4, then pass 1, which reads
// that target as its blur texture. The distance holds at 0.26 for 0.2 s and then drops by 0.02 a
// frame.
TEST_F(PostSubEffects, MotionBlurHoldsThenFadesByFramesAndRestoresItsDistance) {
    PostMotionBlurEffect* blur = ScreenEffectManager::OpenMotionBlurEffect(true, 4, 0.26f, 2.94f, 0.2f, 0, {});
    ASSERT_NE(blur, nullptr);
    int held = 0;
    std::vector<float> fading;
    // The bound of 60 frames keeps a blur that fails to close from hanging the test.
    for (int i = 0; i < 60 && PostRenderEffect::mMotionBlurOpen; ++i) {
        Frame();
        auto blits = BlitsWith(kBlur);
        // The frame that closes the blur has no blur blits to examine, so it leaves before the
        // checks.
        if (!PostRenderEffect::mMotionBlurOpen) break;
        ASSERT_EQ(blits.size(), 2u);
        EXPECT_EQ(blits[0]->pass, 0);
        ASSERT_NE(blits[0]->target, nullptr);
        EXPECT_EQ(blits[0]->target->width(), 320);
        EXPECT_EQ(blits[0]->target->height(), 180);
        EXPECT_EQ(blits[1]->pass, 1);
        EXPECT_EQ(blits[1]->Find("_BlurTex")->texture, blits[0]->target);
        EXPECT_FLOAT_EQ(blits[1]->GetFloat("_SampleStrength"), 2.94f);
        const float dist = blits[0]->GetFloat("_SampleDist");
        // The held distance is the argument passed on untouched, so comparing floats exactly is
        // right here. Once a fading value has been seen, nothing counts as held any more.
        if (fading.empty() && dist == 0.26f)
            ++held;
        else
            fading.push_back(dist);
        EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);
    }
    EXPECT_FALSE(PostRenderEffect::mMotionBlurOpen);
    // Time is checked in whole frames, so the hold may run up to two frames over 0.2 s but not
    // under it.
    EXPECT_GE(held / 60.0, 0.2 - 1e-6);
    EXPECT_LE(held / 60.0, 0.2 + 2.0 / 60.0);
    // Twelve drawn (0.24 down to 0.02), and the thirteenth fading step ends it.
    ASSERT_EQ(fading.size(), 12u);
    for (std::size_t i = 0; i < fading.size(); ++i) EXPECT_NEAR(fading[i], 0.24f - 0.02f * i, 1e-5f) << i;
    // Ending puts the opening distance back, although the fade has counted it down to nothing.
    EXPECT_FLOAT_EQ(blur->mSampleDist, 0.26f);
    EXPECT_FALSE(blur->mBeginDistude);

    // Opened again while fading: it goes on fading from the new distance.
    ScreenEffectManager::OpenMotionBlurEffect(true, 4, 0.26f, 2.94f, 0, 0, {});
    // With a hold of 0, two frames are enough to have the fade under way.
    Frame();
    Frame();
    ASSERT_TRUE(blur->mBeginDistude);
    ScreenEffectManager::OpenMotionBlurEffect(true, 4, 0.1f, 2.94f, 5, 0, {});
    Frame();
    ASSERT_EQ(BlitsWith(kBlur).size(), 2u);
    // One step down from the new distance: 0.1 - 0.02 = 0.08. Had the new 5 s hold been taken up,
    // 0.1 would be drawn.
    EXPECT_NEAR(BlitsWith(kBlur)[0]->GetFloat("_SampleDist"), 0.08f, 1e-5f);

    // At distance 0 it is a plain copy, and its first fading step ends it.
    ScreenEffectManager::OpenMotionBlurEffect(true, 4, 0, 2.94f, 0, 0, {});
    // The interrupted fade left this flag set, and opening does not reset it. Clearing it by hand
    // gives one holding frame, where the plain copy can be seen, before the fading step.
    blur->mBeginDistude = false;
    Frame();
    EXPECT_TRUE(BlitsWith(kBlur).empty());
    EXPECT_EQ(PlainCopies(), 1u);
    Frame();
    EXPECT_FALSE(PostRenderEffect::mMotionBlurOpen);
}

TEST_F(PostSubEffects, ADownSampleOfNoSizeOrAMissingShaderCopies) {
    // Zero must not be divided by, and a negative count must not give a negative size; both leave
    // width and height at 0.
    for (int count : {0, -3}) {
        PostMotionBlurEffect* blur = ScreenEffectManager::OpenMotionBlurEffect(true, count, 0.26f, 2.94f, 1, 0, {});
        ASSERT_NE(blur, nullptr);
        EXPECT_EQ(PostMotionBlurEffect::mWidth, 0);
        EXPECT_EQ(PostMotionBlurEffect::mHeight, 0);
        Frame();
        EXPECT_TRUE(BlitsWith(kBlur).empty()) << count;
        EXPECT_EQ(PlainCopies(), 1u) << count;
        EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);
    }
    // The blur is still within its 1 s hold, so it is dropped here to leave the fade's copy as the
    // one to count.
    ScreenEffectManager::ClearPostEffect();

    // No shader and no default: warned, and the pass copies until its time is up.
    ShaderManager::Instance()->mShaderList.erase(kFade);
    // Opening still returns an object although its material is null; the length of 0.5 s is passed
    // between the frames at 0.25 s and 0.75 s.
    ASSERT_NE(ScreenEffectManager::OpenFadeOutEffect(true, 1, 0.5f, {}), nullptr);
    EXPECT_EQ(PostRenderEffect::fadeOut()->material(), nullptr);
    Frame(0.25);
    EXPECT_EQ(PlainCopies(), 1u);
    EXPECT_TRUE(PostRenderEffect::mFadeOutOpen);
    Frame(0.5);
    EXPECT_FALSE(PostRenderEffect::mFadeOutOpen);
}

// Twelve frames of 0.25 s reach exactly 3.0 s, which is still drawn, and the thirteenth ends the
// wave. At speed 0.5 the distance runs from 0.125 to 1.5; at speed 0 it stays 0, which shows that
// time and not distance decides the end.
TEST_F(PostSubEffects, WaterWaveSpreadsWithItsSpeedAndEndsAfterThreeSecondsWhateverTheSpeed) {
    for (float speed : {0.5f, 0.0f}) {
        PostWaterWaveEffect* wave = ScreenEffectManager::OpenWaterWaveEffect(true, 60, -30, 1, 0.3f, speed, {});
        ASSERT_NE(wave, nullptr);
        double elapsed = 0;
        for (int i = 0; i < 12; ++i) {
            Frame(0.25);
            elapsed += 0.25;
            auto blits = BlitsWith(kWave);
            ASSERT_EQ(blits.size(), 1u) << speed << " " << elapsed;
            EXPECT_FLOAT_EQ(blits[0]->GetFloat("_curWaveDis"), static_cast<float>(elapsed) * speed);
            EXPECT_FLOAT_EQ(blits[0]->GetFloat("_distanceFactor"), 60);
            EXPECT_FLOAT_EQ(blits[0]->GetFloat("_waveWidth"), 0.3f);
        }
        Frame(0.25);
        EXPECT_FALSE(PostRenderEffect::mWaterWaveOpen) << speed;
        EXPECT_TRUE(BlitsWith(kWave).empty());
    }
}

TEST_F(PostSubEffects, AClearDropsTheObjectsAndTheNextOpeningMakesAFreshChain) {
    ScreenEffectManager::OpenBloom(true, 2, 0.5f, 0.5f, 0, 5, {0, 0, 0, 0}, false);
    // Closing passes zeros, and they must not overwrite the stored settings: the intensity stays
    // at 2.
    ScreenEffectManager::OpenBloom(false, 0, 0, 0, 0, 0, {0, 0, 0, 0}, false);
    PostRenderEffect* chain = ScreenEffectManager::chain();
    ASSERT_NE(chain, nullptr);
    EXPECT_FALSE(chain->mBloomIsOpen);
    EXPECT_FLOAT_EQ(chain->mBloomIntensity, 2);
    ScreenEffectManager::OpenFadeOutEffect(true, 1, 1, {});
    ScreenEffectManager::OpenMotionBlurEffect(true, 4, 0.3f, 1, 1, 0, {});
    // A weak pointer does not keep the blur alive, so its expiry after the clear proves that no
    // owner was left.
    const std::weak_ptr<PostMotionBlurEffect> oldBlur = PostRenderEffect::motionBlur();
    // Set by hand as a mark: a chain that had survived the clear would still carry it.
    chain->mPostDofOpen = true;

    ScreenEffectManager::ClearPostEffect();
    EXPECT_EQ(ScreenEffectManager::chain(), nullptr);
    EXPECT_FALSE(PostRenderEffect::mFadeOutOpen || PostRenderEffect::mMotionBlurOpen);
    EXPECT_EQ(PostRenderEffect::fadeOut(), nullptr);
    EXPECT_TRUE(oldBlur.expired());

    PostMotionBlurEffect* blur = ScreenEffectManager::OpenMotionBlurEffect(true, 2, 0.1f, 1, 1, 0, {});
    ASSERT_NE(blur, nullptr);
    EXPECT_FLOAT_EQ(blur->mBeginSampleDist, 0.1f);
    PostRenderEffect* fresh = ScreenEffectManager::chain();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FLOAT_EQ(fresh->mBloomIntensity, 1.2f);
    EXPECT_FALSE(fresh->mPostDofOpen);
    EXPECT_FLOAT_EQ(fresh->mDofBlurDist, 0.02f);
    // Closing answers the object there is; a closed timed pass is not drawn and calls nobody.
    EXPECT_EQ(ScreenEffectManager::OpenMotionBlurEffect(false, 0, 0, 0, 0, 0, {}), blur);
    EXPECT_EQ(ScreenEffectManager::OpenWaterWaveEffect(false, 0, 0, 0, 0, 0, {}), nullptr);
    Frame();
    EXPECT_TRUE(BlitsWith(kBlur).empty());
}

TEST_F(PostSubEffects, WithoutAMainCameraNothingHappens) {
    // Destroyed at once rather than at a later frame, so the very next call already finds no main
    // camera.
    engine::DestroyImmediate(engine::Camera::main()->sceneObject());
    EXPECT_EQ(ScreenEffectManager::OpenFadeOutEffect(true, 1, 1, {}), nullptr);
    EXPECT_EQ(ScreenEffectManager::OpenMotionBlurEffect(true, 4, 0.3f, 1, 1, 0, {}), nullptr);
    EXPECT_EQ(ScreenEffectManager::OpenWaterWaveEffect(true, 1, 1, 1, 1, 1, {}), nullptr);
    ScreenEffectManager::OpenPostDofEffect(true, nullptr, 1, 1, 1, 1, 1);
    ScreenEffectManager::OpenLensFlare(true);
    ScreenEffectManager::CloseShadow(nullptr);
    EXPECT_EQ(ScreenEffectManager::chain(), nullptr);
    EXPECT_EQ(PostRenderEffect::fadeOut(), nullptr);

    // A new main camera (a scene change) gets a fresh chain and its own lens-flare layer.
    engine::SceneObject* o = engine::SceneObject::Create("Main Camera");
    o->SetTag("MainCamera");
    o->AddComponent<engine::Camera>();
    ScreenEffectManager::OpenLensFlare(true);
    ScreenEffectManager::OpenLensFlare(false);
    ASSERT_EQ(o->GetComponents<engine::FlareLayer>().size(), 1u);
    EXPECT_FALSE(o->GetComponent<engine::FlareLayer>()->enabled());
    ScreenEffectManager::OpenLensFlare(true);
    EXPECT_TRUE(o->GetComponent<engine::FlareLayer>()->enabled());
    // The lens flare works on the camera's own layer and needs no chain; the fade out is what
    // creates one.
    EXPECT_EQ(ScreenEffectManager::chain(), nullptr);
    ASSERT_NE(ScreenEffectManager::OpenFadeOutEffect(true, 1, 1, {}), nullptr);
    EXPECT_EQ(ScreenEffectManager::chain()->sceneObject(), o);
}

}  // namespace
