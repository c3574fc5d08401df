// The camera image effects and their switchboard on a 1280 × 720 main camera: what each draws in
// the engine's frame (read from the render record), their timed fades and splashes, the start
// check, the size guard, and how the switchboard finds, adds, closes and clears them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/hard_ware_quality.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/player.h"
#include "engine/render_texture.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "resources/shader_manager.h"
#include "screenfx/image_effect_manager.h"
#include "screenfx/image_effects.h"
#include "tests/support/app_folders.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::Graphics;
using engine::RenderCommand;
using engine::RenderCommandType;
using engine::RenderTexture;
using engine::Shader;
using M = ImageEffectManager;

// SetUp registers one Shader under each of these names, and the tests pass the same strings to
// Blits. A spelling that differs between the two makes the filter come back empty.
constexpr const char* kShaders[] = {
    "Hidden/Bloom",
    "Z9/ScreenEffect/Bloom_Effect_Shader",
    "Z9/ScreenEffect/BlurScreen_Effect_Shader",
    "Z9/ScreenEffect/Colour_ScreenEffect_Shader",
    "Z9/ScreenEffect/GrayScreen_Effect_Shader",
    "Z9/ScreenEffect/RedScreen_Effect_Shader",
    "Z9/FX/ScreenFadeOut",
    "Z9/ScreenEffect/FastBloom",
};

// Keeps the order in which the frame recorded the draws, so an index is a step in an effect's pass
// sequence. The pointers refer to the record's own commands, which is why tests fetch them again
// after each Frame.
std::vector<const RenderCommand*> Blits(const std::string& shader) {
    std::vector<const RenderCommand*> out;
    for (const RenderCommand& c : Graphics::record().commands())
        if (c.type == RenderCommandType::Blit && c.shaderName == shader) out.push_back(&c);
    return out;
}

// The defaulted comparison checks both numbers, which lets a whole size be matched in one
// EXPECT_EQ.
struct Size {
    int w, h;
    friend bool operator==(const Size&, const Size&) = default;
};

// The size of every temporary handed out this frame, by texture.
std::map<const engine::Texture*, Size> TemporarySizes() {
    // A texture taken more than once in a frame keeps the size of its last command, because later
    // entries overwrite earlier ones.
    std::map<const engine::Texture*, Size> out;
    for (const RenderCommand& c : Graphics::record().commands())
        if (c.type == RenderCommandType::TemporaryTaken) out[c.target] = {c.width, c.height};
    return out;
}

int Count(RenderCommandType type) {
    int n = 0;
    for (const RenderCommand& c : Graphics::record().commands()) n += c.type == type ? 1 : 0;
    return n;
}

// A target the device reports with no width.
class EmptyTarget : public RenderTexture {
public:
    // The base is a real 1 × 1 target and only the width is overridden, so the guard has to trip
    // on width alone while the height stays positive.
    EmptyTarget() : RenderTexture(1, 1) {}
    int width() const override { return 0; }
};

// Gives each test a fresh main camera, a fresh shader list and an open log, then steps time by
// hand. Tests add effects to the camera, call Frame, and read what was drawn from the render
// record.
class CameraEffects : public ::testing::Test {
protected:
    // The screen size is set before the camera exists, and the texture sizes expected in the tests
    // are all fractions or multiples of this 1280 × 720.
    void SetUp() override {
        Util::Initpath();
        QLog::OpenLog(5);
        engine::Screen::SetSize(1280, 720);
        camera = MakeMainCamera();
        for (const char* name : kShaders) ShaderManager::Instance()->mShaderList[name] = std::make_shared<Shader>(name);
    }
    // The support flag is static and one test turns it off, so it is restored here even if that
    // test stops early. Otherwise later tests would start with image effects disabled.
    void TearDown() override {
        ShaderManager::DestroyInstance();
        HardWareQuality::supportImageEffects = true;
        QLog::QuitGame();
    }
    // The tag is what makes this the main camera for the switchboard; a camera object without it
    // is ignored by the switches.
    static engine::Camera* MakeMainCamera() {
        engine::SceneObject* o = engine::SceneObject::Create("Main Camera");
        o->SetTag("MainCamera");
        return o->AddComponent<engine::Camera>();
    }
    engine::SceneObject* Cam() const { return camera->sceneObject(); }
    // One step is a sixtieth of a second, so 60 calls make one second and the frame counts in the
    // fade tests convert directly to time.
    void Frame() { player.Tick(1.0 / 60.0); }
    // Reads the file anew on each call, so take the text after the calls whose messages are
    // expected.
    std::string ClientLog() const { return testing_support::ReadFile(folders.data() / "client.log"); }

    // Declared first, so it is built before the player and destroyed after it.
    testing_support::AppFolders folders;
    engine::Player player{engine::ClockKind::Manual};
    engine::Camera* camera = nullptr;
};

TEST_F(CameraEffects, SecondBloomBuildsItsPyramidAndGivesEveryLevelBack) {
    Cam()->AddComponent<BloomEffectSec>();
    Frame();
    const auto blits = Blits("Hidden/Bloom");
    const auto sizes = TemporarySizes();
    ASSERT_EQ(blits.size(), 12u);  // prefilter, 5 down, 5 up, final
    EXPECT_EQ(blits[0]->pass, 0);
    // log2(640) is about 9.32; less 3 it is 6.32. The whole part, 6, is the number of levels, and
    // the remaining 0.32 plus 0.5 gives a sample scale of about 0.82.
    EXPECT_NEAR(blits[0]->GetFloat("_SampleScale"), 0.5f + std::log2(640.0f) - 3 - 6, 1e-4);
    // The prefilter and the first downsample share the half size of the screen, then each level
    // halves with integer division, so 45 rows become 22.
    const Size levels[] = {{640, 360}, {640, 360}, {320, 180}, {160, 90}, {80, 45}, {40, 22}};
    EXPECT_EQ(sizes.at(blits[0]->target), levels[0]);
    // Each downsample must read what the step before it wrote, starting from the prefilter's
    // target.
    for (int k = 1; k < 6; ++k) {
        EXPECT_EQ(blits[k]->pass, 2);
        EXPECT_EQ(blits[k]->source, blits[k - 1]->target);
        EXPECT_EQ(sizes.at(blits[k]->target), levels[k]) << k;
    }
    // Upsampling reuses the downsample targets in reverse: i = 0 writes to blits[4] at 80 × 45 and
    // i = 4 writes to blits[0] at 640 × 360. The smallest level, blits[5], is never written again.
    for (int i = 0; i < 5; ++i) {
        const RenderCommand* up = blits[6 + i];
        EXPECT_EQ(up->pass, 4);
        EXPECT_EQ(up->target, blits[4 - i]->target);  // level 4 down to level 0
        ASSERT_NE(up->Find("_BloomTex"), nullptr);
        EXPECT_EQ(up->Find("_BloomTex")->texture, up->target);
    }
    // The last upsample left its result in the prefilter's target, so the final pass reads that
    // and combines it with the untouched camera image in _SourceTex. A null target is the screen.
    const RenderCommand* last = blits[11];
    EXPECT_EQ(last->pass, 6);
    EXPECT_EQ(last->source, blits[0]->target);
    EXPECT_EQ(last->target, nullptr);
    ASSERT_NE(last->Find("_SourceTex"), nullptr);
    EXPECT_EQ(last->Find("_SourceTex")->texture, blits[0]->source);
    // Zero outstanding means every temporary was released within the frame, and the null slots
    // show that the component keeps no handle to a released one.
    EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);
    for (const auto& t : Cam()->GetComponent<BloomEffectSec>()->textures) EXPECT_EQ(t, nullptr);
}

TEST_F(CameraEffects, SecondBloomSettings) {
    auto* bloom = Cam()->AddComponent<BloomEffectSec>();
    // A ratio of -1 doubles the width of the half-size base from 640 to 1280 and leaves the height
    // at 360.
    bloom->anamorphicRatio = -1;
    Frame();
    EXPECT_EQ(TemporarySizes().at(Blits("Hidden/Bloom")[0]->target), (Size{1280, 360}));

    // Diffusion 10 asks for nine levels; the iteration count caps them and never passes the 16 slots.
    struct Case {
        // With n levels the count is one prefilter, n - 1 down, n - 1 up and one final. Nine
        // levels give 18 blits and three give 6, while zero iterations still draw the prefilter
        // and the final pass.
        int iterations;
        std::size_t blits;
    } cases[] = {{40, 1 + 8 + 8 + 1}, {16, 1 + 8 + 8 + 1}, {3, 1 + 2 + 2 + 1}, {0, 2}};
    // Back to 0 so the level count is again worked out from the 640 × 360 base.
    bloom->anamorphicRatio = 0;
    bloom->diffusion = 10;
    for (const Case& c : cases) {
        bloom->iterations = c.iterations;
        Frame();
        EXPECT_EQ(Blits("Hidden/Bloom").size(), c.blits) << c.iterations;
        EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);
    }

    // The setter clamps to the range 0 to 10, so 12 becomes 10 and -1 becomes 0.
    bloom->SetThreshold(12);
    EXPECT_EQ(bloom->threshold, 10);
    bloom->SetThreshold(-1);
    EXPECT_EQ(bloom->threshold, 0);
    bloom->SetThreshold(1);
    bloom->softThreshold = 0.5f;
    Frame();
    // These values follow from a knee of 1 × 0.5 + 0.00001 = 0.50001: x is the threshold, y the
    // threshold less the knee, z twice the knee, and w is 0.25 divided by the knee.
    const engine::Vector4 f = Blits("Hidden/Bloom")[0]->GetVector("_Filter");
    EXPECT_NEAR(f.x, 1, 1e-6);
    EXPECT_NEAR(f.y, 0.49999f, 1e-6);
    EXPECT_NEAR(f.z, 1.00002f, 1e-6);
    EXPECT_NEAR(f.w, 0.49999f, 1e-5);
}

TEST_F(CameraEffects, TargetsOfNoSizeAreSkippedWithAWarning) {
    auto* bloom = Cam()->AddComponent<BloomEffectSec>();
    auto* grey = Cam()->AddComponent<GrayScreenEffect>();
    Frame();
    // The frame above drew both effects normally. Clearing the record makes the zero count below
    // speak only for the two direct calls.
    Graphics::mutableRecord().Clear();
    const screenfx::RT empty = std::make_shared<EmptyTarget>();
    const screenfx::RT fine = std::make_shared<RenderTexture>(64, 64);
    // The two calls split the guard: one has an empty source, the other a good source and an empty
    // destination. The null destination here means the screen and is not itself a missing size.
    bloom->OnRenderImage(empty, nullptr);
    grey->OnRenderImage(fine, empty);
    EXPECT_EQ(Count(RenderCommandType::Blit), 0);
    const std::string log = ClientLog();
    EXPECT_NE(log.find("BloomEffectSec OnRenderImage source width or height <= 0"), std::string::npos);
    EXPECT_NE(log.find("GrayScreenEffect OnRenderImage destination width or height <= 0"), std::string::npos);
}

TEST_F(CameraEffects, BloomDrawsFourPassesAtAQuarterAndNothingWithoutItsShader) {
    auto* bloom = Cam()->AddComponent<BloomEffect>();
    bloom->SetArgs({1, 2, 3, 4}, {0.5f, 0, 0, 0}, 2, 0.3f, 1);
    Frame();
    const auto blits = Blits("Z9/ScreenEffect/Bloom_Effect_Shader");
    const auto sizes = TemporarySizes();
    ASSERT_EQ(blits.size(), 4u);
    // The first three passes work at a quarter of the screen, 1280 / 4 by 720 / 4, and only the
    // fourth draws at full size.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(blits[i]->pass, i);
        EXPECT_EQ(sizes.at(blits[i]->target), (Size{320, 180}));
    }
    // The final pass starts again from the original image and takes the result of the third pass
    // through _Bloom.
    EXPECT_EQ(blits[0]->source, blits[3]->source);
    EXPECT_EQ(blits[3]->pass, 3);
    EXPECT_EQ(blits[3]->target, nullptr);
    EXPECT_EQ(blits[3]->Find("_Bloom")->texture, blits[2]->target);
    EXPECT_EQ(blits[0]->GetVector("_FilterValue"), (engine::Vector4{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(blits[0]->GetFloat("_Combine"), 0.3f);
    // The arguments have reached the material by now, as the values above show, so the flag that
    // marks them as pending is down.
    EXPECT_FALSE(bloom->hasChange);
    EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);

    // Blits filters by shader name, so this proves that no bloom pass ran; a plain copy of the
    // image would not be counted.
    bloom->shader = nullptr;
    Frame();
    EXPECT_TRUE(Blits("Z9/ScreenEffect/Bloom_Effect_Shader").empty());
}

TEST_F(CameraEffects, TheStartCheckTurnsOffWhatTheDeviceOrShaderCannotDo) {
    // The check runs when the component starts, inside the next Frame, so the flag must stay false
    // until that frame is over. It is then restored so the second half fails on the shader alone.
    HardWareQuality::supportImageEffects = false;
    auto* unsupportedDevice = Cam()->AddComponent<BloomEffect>();
    Frame();
    EXPECT_FALSE(unsupportedDevice->enabled());
    HardWareQuality::supportImageEffects = true;

    // Replaces the registered entry with a shader marked unsupported, and must come before the
    // effect is added and started.
    ShaderManager::Instance()->mShaderList["Z9/ScreenEffect/Colour_ScreenEffect_Shader"] =
        std::make_shared<Shader>("Z9/ScreenEffect/Colour_ScreenEffect_Shader", false);
    engine::SceneObject* other = engine::SceneObject::Create("Other Camera");
    other->AddComponent<engine::Camera>();
    auto* unsupportedShader = other->AddComponent<ColourScreenEffect>();
    Frame();
    EXPECT_FALSE(unsupportedShader->enabled());
}

TEST_F(CameraEffects, GreyFadeRisesFallsAndEndsSoAPlainOpenStaysOn) {
    // A fade of 2 seconds rises for the first 60 frames and falls for the next 60. The intensity
    // stays at 0.7 throughout; only _GrayPercent moves.
    M::FadeInGrayScreenEffect(2, 0.7f);
    auto* grey = Cam()->GetExactComponent<GrayScreenEffect>();
    ASSERT_NE(grey, nullptr);
    int frame = 0;
    for (; frame < 60; ++frame) {
        Frame();
        const auto blits = Blits("Z9/ScreenEffect/GrayScreen_Effect_Shader");
        ASSERT_EQ(blits.size(), 1u);
        EXPECT_FLOAT_EQ(blits[0]->GetFloat("_intensity"), 0.7f);
        EXPECT_EQ(blits[0]->pass, -1);
    }
    EXPECT_NEAR(Blits("Z9/ScreenEffect/GrayScreen_Effect_Shader")[0]->GetFloat("_GrayPercent"), 1, 1e-3);
    // The limit of 200 ends the loop even if the fade never switches itself off.
    while (grey->enabled() && frame < 200) {
        Frame();
        ++frame;
    }
    // One frame of slack allows for rounding in the summed time steps.
    EXPECT_NEAR(frame, 120, 1);
    EXPECT_FALSE(grey->enabled());
    EXPECT_FALSE(grey->mOpenFadeInOut);

    // Opens the effect after a timed fade has finished. If the fade state were left over, the
    // effect would switch itself off again during these frames.
    M::GrayScreenEffect(true);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(grey->enabled());
    EXPECT_EQ(Blits("Z9/ScreenEffect/GrayScreen_Effect_Shader").size(), 1u);
}

TEST_F(CameraEffects, RedScreenPulsesThenFadesAndEverySecondOpenSplashesAgain) {
    for (int round = 0; round < 2; ++round) {
        M::RedScreenEffect(true);
        auto* red = Cam()->GetExactComponent<RedScreenEffect>();
        ASSERT_NE(red, nullptr);
        // Taken after the effect opens and before the first tick, so the elapsed time below covers
        // the whole splash.
        double opened = engine::Time::time();
        float previous = 0;
        bool pulsing = true;
        int frames = 0;
        while (red->enabled() && frames < 400) {
            Frame();
            ++frames;
            const double since = engine::Time::time() - opened;
            // The splash lasts 1.35 seconds, or 81 frames. The small margin keeps a rounded sum
            // just under 1.35 from being counted as still pulsing.
            if (since < 1.35 - 1e-6) {
                // The pulse runs between 0.3 and 0.8 and follows the absolute clock, not the time
                // since opening, so the second round begins at a different phase.
                const float expected = std::abs(std::cos(static_cast<float>(engine::Time::time()) * 5)) * 0.5f + 0.3f;
                EXPECT_NEAR(red->speed, expected, 1e-5);
            } else if (red->enabled()) {
                // On the first frame after the splash, the previous value still belongs to the
                // pulse, so the steady drop of 0.5 / 60 is compared only from the second one.
                if (!pulsing) {
                    EXPECT_NEAR(previous - red->speed, 0.5f / 60, 1e-5);
                }
                pulsing = false;
            }
            previous = red->speed;
            if (red->enabled()) {
                const auto blits = Blits("Z9/ScreenEffect/RedScreen_Effect_Shader");
                ASSERT_EQ(blits.size(), 1u);
                EXPECT_FLOAT_EQ(blits[0]->GetFloat("_Speed"), red->speed);
                // Neither texture is in this build's resources: the pass draws without one.
                const auto* tex = blits[0]->Find("_RedScreen");
                EXPECT_TRUE(tex == nullptr || tex->texture == nullptr);
            }
        }
        EXPECT_FALSE(red->enabled()) << round;
        EXPECT_EQ(red->speed, 0);
        // At least the splash and a fade from 0.3 or more at 0.5 per second.
        EXPECT_GE(frames, 81 + 36) << round;
    }
}

TEST_F(CameraEffects, FadeOutReachesBlackAtItsSpeedAndHolds) {
    M::ScreenCameraFadeOut(true, 0.5f);
    for (int frame = 1; frame <= 180; ++frame) {
        Frame();
        const auto blits = Blits("Z9/FX/ScreenFadeOut");
        ASSERT_EQ(blits.size(), 1u);
        const float value = blits[0]->GetFloat("_colorFloat");
        // At 0.5 per second the value is 0.5 after 60 frames and 1 after 120; the last 60 frames
        // check that it neither overshoots nor drops back.
        if (frame == 60) {
            EXPECT_NEAR(value, 0.5f, 1e-4);
        }
        if (frame >= 120) {
            EXPECT_NEAR(value, 1.0f, 1e-4) << frame;
        }
    }
    // Closing takes effect at once, with no fade back, so the very next frame has no blit.
    M::ScreenCameraFadeOut(false, 0.5f);
    Frame();
    EXPECT_TRUE(Blits("Z9/FX/ScreenFadeOut").empty());
}

TEST_F(CameraEffects, ColourAdjustmentRedirectsTheCameraAndDrawsItsTargetToTheScreen) {
    auto* colour = Cam()->AddComponent<ColourScreenEffect>();
    colour->saturation = 0.5f;
    colour->contrast = 1.2f;
    colour->addColorValue = 0.25f;
    Frame();
    const RenderCommand* render = nullptr;
    for (const RenderCommand& c : Graphics::record().commands())
        if (c.type == RenderCommandType::CameraRender) render = &c;
    ASSERT_NE(render, nullptr);
    // A non-null target shows that the camera drew into a texture instead of straight to the
    // screen, and the blit below must then read that same texture.
    ASSERT_NE(render->target, nullptr);
    EXPECT_EQ(render->target->name(), "colourScreenEffectRT 1280x720_16");
    EXPECT_EQ(render->target->depth(), 16);
    const auto blits = Blits("Z9/ScreenEffect/Colour_ScreenEffect_Shader");
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0]->source, render->target);
    EXPECT_EQ(blits[0]->target, nullptr);
    EXPECT_EQ(blits[0]->pass, 0);
    EXPECT_FLOAT_EQ(blits[0]->GetFloat("_Saturation"), 0.5f);
    // The test never sets this one, so 1 is the default that reaches the shader.
    EXPECT_FLOAT_EQ(blits[0]->GetFloat("_Value"), 1);
    EXPECT_FLOAT_EQ(blits[0]->GetFloat("_Contrast"), 1.2f);
    EXPECT_FLOAT_EQ(blits[0]->GetFloat("_AddColorValue"), 0.25f);
    EXPECT_NE(blits[0]->Find("_AddColor"), nullptr);
    // The redirection lasts only for the render: afterwards the camera points at the screen again
    // and the temporary has been given back.
    EXPECT_EQ(camera->targetTexture(), nullptr);
    EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);
}

TEST_F(CameraEffects, AReEnabledEffectStartsFromAFreshMaterial) {
    M::BlurScreenEffect(true);
    auto* blur = Cam()->GetExactComponent<BlurScreenEffect>();
    Frame();
    const auto before = blur->material();
    // Marks the old material, so the missing property at the end shows that the new one was not
    // copied from it.
    before->SetFloat("_Spread", 3);
    M::BlurScreenEffect(false);
    // Closing the effect destroys its material straight away, without waiting for another frame.
    EXPECT_FALSE(engine::IsAlive(before));
    M::BlurScreenEffect(true);
    Frame();
    EXPECT_NE(blur->material(), before);
    EXPECT_FALSE(blur->material()->HasProperty("_Spread"));
}

TEST_F(CameraEffects, EffectsOnOneCameraDrawInComponentOrderThroughOneIntermediate) {
    M::GrayScreenEffect(true);
    M::ScreenCameraFadeOut(true, 0.5f);
    Frame();
    const auto grey = Blits("Z9/ScreenEffect/GrayScreen_Effect_Shader");
    const auto fade = Blits("Z9/FX/ScreenFadeOut");
    ASSERT_EQ(grey.size(), 1u);
    ASSERT_EQ(fade.size(), 1u);
    // Both pointers lie in the same command list, so the lower address is the earlier draw. Grey
    // was opened first and therefore comes first.
    EXPECT_LT(grey[0], fade[0]);
    // Only the last effect in the chain draws to the screen; the one before it writes to a texture
    // that the next one reads.
    ASSERT_NE(grey[0]->target, nullptr);
    EXPECT_EQ(fade[0]->source, grey[0]->target);
    EXPECT_EQ(fade[0]->target, nullptr);
}

TEST_F(CameraEffects, ClearRemovesOnlyTheImageEffectFamily) {
    M::GrayScreenEffect(true);
    M::RedScreenEffect(true);
    M::BlurScreenEffect(true);
    M::ScreenCameraFadeOut(true, 1);
    Cam()->AddComponent<BloomEffectSec>();
    M::clearEffect();
    // The lookup by base class finds none of the grey, red or blur effects, while the fade and the
    // second bloom survive because they are outside that family.
    EXPECT_EQ(Cam()->GetComponent<ImageEffectBase>(), nullptr);
    ASSERT_NE(Cam()->GetComponent<ScreenFadeOut>(), nullptr);
    EXPECT_TRUE(Cam()->GetComponent<ScreenFadeOut>()->enabled());
    EXPECT_NE(Cam()->GetComponent<BloomEffectSec>(), nullptr);

    // An object without the fade gets a disabled one; one without a camera says so.
    std::vector<std::string> errors;
    // The callback holds a reference to the local list, so it is unsubscribed right after the call
    // under test and hears nothing later.
    const auto sub = engine::Application::logMessageReceived.Subscribe(
        [&](const std::string& text, const std::string&, engine::LogType type) {
            if (type == engine::LogType::Error) errors.push_back(text);
        });
    engine::SceneObject* plain = engine::SceneObject::Create("Plain");
    // Closing a fade that does not exist still adds the component and stores the speed, but leaves
    // it disabled.
    M::ScreenCameraFadeOut(*plain, false, 2);
    engine::Application::logMessageReceived.Unsubscribe(sub);
    auto* fade = plain->GetExactComponent<ScreenFadeOut>();
    ASSERT_NE(fade, nullptr);
    EXPECT_FALSE(fade->enabled());
    EXPECT_FLOAT_EQ(fade->fadeout_speed, 2);
    EXPECT_EQ(errors, std::vector<std::string>{"You must attach this script to a camera!"});
}

TEST_F(CameraEffects, TheMainCameraIsLookedUpAgainOnceDestroyedAndWithoutOneNothingHappens) {
    EXPECT_EQ(M::GetMainCamera(), camera);
    EXPECT_EQ(M::GetMainCameraObject(), Cam());
    // The camera was looked up just before, so these checks fail if the switchboard goes on
    // handing out the destroyed one.
    engine::DestroyImmediate(Cam());
    EXPECT_FALSE(M::IsCameraMainValid());
    EXPECT_EQ(M::GetMainCamera(), nullptr);
    EXPECT_EQ(M::GetMainCameraObject(), nullptr);

    // An untagged camera is no main camera: the switches leave it alone.
    engine::SceneObject* side = engine::SceneObject::Create("Side Camera");
    side->AddComponent<engine::Camera>();
    M::RedScreenEffect(true);
    M::GrayScreenEffect(true);
    M::BlurScreenEffect(true);
    M::FadeInGrayScreenEffect(1, 1);
    M::ScreenCameraFadeOut(true, 1);
    M::clearEffect();
    // The one component is the camera itself, so none of the six calls above attached an effect to
    // it.
    EXPECT_EQ(side->componentCount(), 1);

    // A tagged camera created later is picked up without any reset of the switchboard.
    engine::Camera* next = MakeMainCamera();
    EXPECT_TRUE(M::IsCameraMainValid());
    EXPECT_EQ(M::GetMainCamera(), next);
}

TEST_F(CameraEffects, TheSharedGridsAcceptOnlyNull) {
    const auto polygon = M::PolygonMesh();
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->name(), "PolygonMesh");
    EXPECT_EQ(polygon->vertexCount(), 750);
    EXPECT_EQ(M::SquareMesh()->vertexCount(), 4);
    // A mesh that is not null is refused with a log message and the current grid stays in place.
    M::SetPolygonMesh(M::CreateMesh(3, 3));
    M::SetSquareMesh(M::CreateMesh(3, 3));
    EXPECT_EQ(M::PolygonMesh(), polygon);
    const std::string log = ClientLog();
    EXPECT_NE(log.find("Do not set ImageEffectManager m_PolygonMesh any other null value"), std::string::npos);
    EXPECT_NE(log.find("Do not set ImageEffectManager m_SquareMesh any other null value"), std::string::npos);
    // Null is accepted as a release: the old grid is destroyed at once, and the next call to
    // PolygonMesh builds a new one with the same vertex count.
    M::SetPolygonMesh(nullptr);
    EXPECT_FALSE(engine::IsAlive(polygon));
    EXPECT_NE(M::PolygonMesh(), polygon);
    EXPECT_EQ(M::PolygonMesh()->vertexCount(), 750);
}

}  // namespace
