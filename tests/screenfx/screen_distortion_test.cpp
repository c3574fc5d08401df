// The distortions, waves, twirls, blurs and the lightning flash on a 1280 × 720 main camera, as
// the switchboard opens them and its countdown starts them: what each draws in the engine's frame
// (read from the render record), how the rings grow and end, and their end callbacks, which are
// real Lua functions.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/util.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/lua/state.h"
#include "engine/lua/stack.h"
#include "engine/player.h"
#include "engine/random.h"
#include "engine/render_texture.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "fx/character_plane_shadow.h"
#include "resources/shader_manager.h"
#include "screenfx/image_effect_manager.h"
#include "screenfx/motion_blur.h"
#include "screenfx/screen_distortion.h"
#include "tests/support/app_folders.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::Graphics;
using engine::RenderCommand;
using engine::RenderCommandType;
using engine::RenderTexture;
using engine::Shader;
using engine::Vector2;
using M = ImageEffectManager;

// The shaders are registered under these names and the recorded commands are filtered by them.
// Both motion blurs draw with the same shader, so a test that looks for its blits should have just
// one of them running.
constexpr const char* kRing1 = "Z9/ScreenEffect/ScreenDistortionEffect";
constexpr const char* kRing2 = "Z9/FX/ScreenDistortionEffect2";
constexpr const char* kRing3 = "Z9/FX/ScreenDistortionEffect3";
constexpr const char* kRing4 = "Z9/FX/ScreenDistortionEffect4";
constexpr const char* kWater = "Z9/FX/ScreenWaterWaveEffect";
constexpr const char* kWave = "Z9/ScreenEffect/ScreenWave";
constexpr const char* kTwirl = "Z9/ScreenEffect/Twirt_Effect_Shader";
constexpr const char* kRapid = "Z9/ScreenEffect/Rapid_Blur_Effect";
constexpr const char* kBlur = "Z9/ScreenEffect/MotionBlurScreen_Effect_Shader";
constexpr const char* kFlash = "Z9/ScreenEffect/FlashScreen_Effect_Shader";

// An empty shader name matches every command of the type. The pointers lead into the render record
// and are good until the next frame or a Clear().
std::vector<const RenderCommand*> Commands(RenderCommandType type, const std::string& shader = "") {
    std::vector<const RenderCommand*> out;
    for (const RenderCommand& c : Graphics::record().commands())
        if (c.type == type && (shader.empty() || c.shaderName == shader)) out.push_back(&c);
    return out;
}

// The main loop's tick of the switchboard, in the frame's update as the client runs it.
class Tick : public engine::Component {
protected:
    // Delays run down here, so without this component on an object an effect opened with a real
    // delay would stay off.
    void Update() override { M::Update(); }
};

class ScreenDistortions : public ::testing::Test {
protected:
    // The main loop object and the tagged main camera come first, since the switchboard puts its
    // effects on that camera and counts their delays in that loop.
    void SetUp() override {
        Util::Initpath();
        QLog::OpenLog(5);
        engine::Screen::SetSize(1280, 720);
        engine::SceneObject::Create("main loop")->AddComponent<Tick>();
        engine::SceneObject* o = engine::SceneObject::Create("Main Camera");
        o->SetTag("MainCamera");
        camera = o->AddComponent<engine::Camera>();
        // Effects find their shaders in this list by name. An entry left out leads to the case the
        // screen wave test makes on purpose, where the effect logs and stays off.
        for (const char* name : {kRing1, kRing2, kRing3, kRing4, kWater, kWave, kTwirl, kRapid, kBlur, kFlash})
            ShaderManager::Instance()->mShaderList[name] = std::make_shared<Shader>(name);
        // Ender(name) makes a Lua closure that adds one to ended[name]. The count starts as nil,
        // hence the "or 0". Counting, rather than setting a flag, lets the tests catch a callback
        // that runs twice.
        lua.DoString("ended = {} function Ender(name) return function() ended[name] = (ended[name] or 0) + 1 end end");
    }
    // The plane shadow's camera and switch are static, and the camera goes with this test's scene,
    // so both are reset before another test can read them.
    void TearDown() override {
        CharacterPlaneShadow::EnabledShadow = false;
        CharacterPlaneShadow::PlaneShadowCam = nullptr;
        ShaderManager::DestroyInstance();
        QLog::QuitGame();
    }
    engine::SceneObject* Cam() const { return camera->sceneObject(); }
    void Frame() { player.Tick(1.0 / 60.0); }
    // The closure passes through the global __f, which the next call overwrites, so it is fetched
    // straight away. The name is pasted into Lua source between single quotes and must not contain
    // one.
    engine::lua::LuaFunction Ender(const std::string& name) {
        lua.DoString("__f = Ender('" + name + "')");
        return lua.GetFunction("__f");
    }
    // Gives 0 for a name that was not called back yet. The pop takes the pushed number off again,
    // so repeated calls leave the Lua stack level.
    int Ended(const std::string& name) {
        lua.DoString("__n = ended['" + name + "'] or 0");
        lua_getglobal(lua.L(), "__n");
        const int n = static_cast<int>(lua_tointeger(lua.L(), -1));
        lua_pop(lua.L(), 1);
        return n;
    }
    std::string ClientLog() const { return testing_support::ReadFile(folders.data() / "client.log"); }

    testing_support::AppFolders folders;
    engine::Player player{engine::ClockKind::Manual};
    engine::Camera* camera = nullptr;
    engine::lua::LuaState lua;
};

TEST_F(ScreenDistortions, RingOneGrowsByFramesAndEndsOnceWithItsCallback) {
    M::ScreenDistortionEffect(true, {0.3f, 0.7f}, 0.01f, 1.34f, 0.2f, 0, Ender("ring"));
    auto* ring = Cam()->GetExactComponent<ScreenDistortionEffect>();
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->enabled());  // no delay to wait for

    // The radii the shader sees, frame by frame, and the frame that ends it, worked out in floats.
    std::vector<float> expected;
    // The same sums as the effect's, in the same float type and order. The radius goes 0.01,
    // 0.025, 0.045, because the step itself grows by 0.005 a frame. After 21 frames it is about
    // 1.26 and after 22 about 1.375, so the list has 22 entries and the last one lies beyond the
    // limit of 1.34.
    float r = 0, step = 0.01f;
    while (r < 1.34f) {
        r += step;
        expected.push_back(r);
        step = std::min(step + 0.005f, 0.51f);
    }
    std::vector<float> seen;
    // Forty frames leave room beyond the 22 needed, while a ring that fails to end still stops the
    // loop.
    for (int i = 0; i < 40 && ring->enabled(); ++i) {
        Frame();
        const auto blits = Commands(RenderCommandType::Blit, kRing1);
        if (blits.empty()) break;
        ASSERT_EQ(blits.size(), 1u);
        // The centre and wave size are set once on opening, so checking them on the first blit is
        // enough.
        if (seen.empty()) {
            EXPECT_FLOAT_EQ(blits[0]->GetFloat("_CenterX"), 0.3f);
            EXPECT_FLOAT_EQ(blits[0]->GetFloat("_CenterY"), 0.7f);
            EXPECT_FLOAT_EQ(blits[0]->GetFloat("_WaveSize"), 0.2f);
        }
        EXPECT_EQ(blits[0]->pass, -1);
        seen.push_back(blits[0]->GetFloat("_Radius"));
    }
    ASSERT_GE(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen[0], 0.01f);
    EXPECT_FLOAT_EQ(seen[1], 0.025f);
    EXPECT_FLOAT_EQ(seen[2], 0.045f);
    // An exact comparison: a different order of additions in the effect would show up here as
    // rounding.
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(ring->enabled());
    // The end puts radius and step back to their opening values, so another run does not carry on
    // from the grown ones.
    EXPECT_EQ(ring->mCurRadius, 0);
    EXPECT_EQ(ring->mDeltaRadius, 0.01f);
    EXPECT_EQ(Ended("ring"), 1);
    // One more frame shows that the ended ring does not call back again.
    Frame();
    EXPECT_EQ(Ended("ring"), 1);

    // A close on the way never calls back.
    M::ScreenDistortionEffect(true, {0.5f, 0.5f}, 0.01f, 1.34f, 0.2f, 0, Ender("closed"));
    Frame();
    M::ScreenDistortionEffect(false, {}, 0, 0, 0, 0, {});
    // More frames than a whole run takes, so a callback merely postponed by the close would have
    // come by now.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(Ended("closed"), 0);
    EXPECT_FALSE(ring->enabled());
}

// The frame counts are found by repeating the countdown's float subtraction instead of dividing,
// since rounding could move the result by a frame. For 0.5 s, 29 frames leave about 0.0167, still
// over 0.01, and the thirtieth takes it to about 0.
TEST_F(ScreenDistortions, DelaysAreCountedDownByTheMainLoopAndShortOnesShowAtOnce) {
    // Counted down by frame times; on in the frame its remaining delay goes under 0.01.
    M::ScreenDistortionEffect(true, {0.5f, 0.5f}, 0.01f, 1.34f, 0.2f, 0.5f, {});
    auto* ring = Cam()->GetExactComponent<ScreenDistortionEffect>();
    float delay = 0.5f;
    int frames = 0;
    while (delay > 0.01f) {
        delay -= static_cast<float>(1.0 / 60.0);
        ++frames;
    }
    // Runs one frame short of the due one and checks that the ring is still off after each.
    for (int i = 1; i < frames; ++i) {
        Frame();
        ASSERT_FALSE(ring->enabled()) << i;
    }
    Frame();
    EXPECT_TRUE(ring->enabled());

    // At or below the threshold: on from the open call, which no countdown would ever do.
    M::ScreenDistortionEffect(true, {0.5f, 0.5f}, 0.01f, 1.34f, 0.2f, 0.01f, {});
    EXPECT_TRUE(ring->enabled());
    for (float d : {0.0f, 0.0001f}) {
        EXPECT_NE(M::MotionBlurScreenEffect(true, 4, 0.26f, 2.94f, 0.2f, d, {}), nullptr);
        M::MotionBlurScreenEffectSec(true, 4, 0.26f, 2.94f, 0.1f, 0.2f, 1, d, {});
        EXPECT_TRUE(Cam()->GetExactComponent<MotionBlurScreenEffect>()->enabled()) << d;
        EXPECT_TRUE(Cam()->GetExactComponent<MotionBlurScreenEffectSec>()->enabled()) << d;
    }
    auto* blur = M::MotionBlurScreenEffect(true, 4, 0.26f, 2.94f, 0.2f, 0.05f, {});
    EXPECT_FALSE(blur->enabled());
    // 0.05 s is three frames of 1/60 s: about 0.033, 0.017 and then 0.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(blur->enabled());

    // A new distortion 2 runs at once whatever its delay; one that has ended waits for its own.
    M::ScreenDistortionEffect2(true, {0.5f, 0.5f}, 0.4f, 0.5f, 1, 2, Ender("two"));
    auto* two = Cam()->GetExactComponent<ScreenDistortionEffect2>();
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(two->enabled());
    while (two->enabled()) Frame();
    EXPECT_EQ(Ended("two"), 1);
    M::ScreenDistortionEffect2(true, {0.5f, 0.5f}, 0.4f, 0.5f, 1, 0.1f, Ender("again"));
    int due = 0;
    // For 0.1 s the fifth subtraction leaves about 0.0167 and the sixth about 0, so the ring is
    // due in frame 6.
    for (float d = 0.1f; d > RingDistortion::kDelayThreshold; d -= static_cast<float>(1.0 / 60.0)) ++due;
    int shownAt = 0;
    // If the ring does not show within 20 frames, shownAt stays 0 and the comparison below fails
    // instead of the loop running on.
    for (int i = 1; i <= 20 && shownAt == 0; ++i) {
        Frame();
        if (two->enabled()) shownAt = i;
    }
    EXPECT_EQ(shownAt, due);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Ended("again"), 1);
}

// The effect has the camera render into a temporary target of half the screen's size, then draws
// that target to the screen through a mesh. The order matters: the target may be given back once
// the mesh that samples it has been drawn, and the camera must be let go of it as well.
TEST_F(ScreenDistortions, RingTwoRendersTheSceneSmallAndDrawsItThroughTheGrid) {
    M::ScreenDistortionEffect2(true, {0.5f, 0.5f}, 0.1f, 0.01f, 1.34f, 0.5f, 0, 2, {});
    Frame();
    const auto renders = Commands(RenderCommandType::CameraRender);
    ASSERT_EQ(renders.size(), 1u);
    const RenderTexture* target = renders[0]->target;
    ASSERT_NE(target, nullptr);
    // The name carries size and depth, 1280 / 2 by 720 / 2 with 16 bits, so one comparison covers
    // them together.
    EXPECT_EQ(target->name(), "screenDistortionEffect2RT 640x360_16");
    EXPECT_EQ(target->width(), 640);
    EXPECT_EQ(target->depth(), 16);
    EXPECT_EQ(target->filterMode(), engine::FilterMode::Bilinear);

    // After the render: cleared screen, the target as main texture, pass 0 of the grid, given back.
    std::vector<RenderCommandType> after;
    // Commands before the camera's render are passed over; what follows it is the effect's own
    // work, compared in order.
    bool seenRender = false;
    for (const RenderCommand& c : Graphics::record().commands()) {
        if (c.type == RenderCommandType::CameraRender) seenRender = true;
        else if (seenRender) after.push_back(c.type);
    }
    EXPECT_EQ(after, (std::vector<RenderCommandType>{RenderCommandType::Clear, RenderCommandType::DrawMesh,
                                                     RenderCommandType::TemporaryReturned}));
    const auto draws = Commands(RenderCommandType::DrawMesh, kRing2);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->meshName, "PolygonMesh");
    EXPECT_EQ(draws[0]->pass, 0);
    EXPECT_EQ(draws[0]->target, nullptr);
    ASSERT_NE(draws[0]->Find("_MainTex"), nullptr);
    EXPECT_EQ(draws[0]->Find("_MainTex")->texture, target);
    // The wave width of 0.5 reaches the shader as an angular frequency: 2π / 0.5, about 12.57.
    EXPECT_FLOAT_EQ(draws[0]->GetFloat("_WaveSize"), 2 * std::numbers::pi_v<float> / 0.5f);
    EXPECT_EQ(Commands(RenderCommandType::Clear)[0]->target, nullptr);
    EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);
    // Left set, the camera would go on rendering into a target that has already been given back.
    EXPECT_EQ(camera->targetTexture(), nullptr);

    // Full size draws with point filtering; a down-sample of no size skips the frame.
    M::ScreenDistortionEffect2(true, {0.5f, 0.5f}, 0.1f, 0.01f, 1.34f, 0.5f, 0, 1, {});
    Frame();
    EXPECT_EQ(Commands(RenderCommandType::CameraRender)[0]->target->filterMode(), engine::FilterMode::Point);
    M::ScreenDistortionEffect2(true, {0.5f, 0.5f}, 0.1f, 0.01f, 1.34f, 0.5f, 0, 0, {});
    Frame();
    // With a down-sample of 0 the camera renders straight to the screen, so the scene stays
    // visible although the ring is not drawn.
    EXPECT_EQ(Commands(RenderCommandType::CameraRender)[0]->target, nullptr);
    EXPECT_TRUE(Commands(RenderCommandType::DrawMesh).empty());
    EXPECT_NE(ClientLog().find("ScreenDistortionEffect2 OnRenderImage source width or height <= 0"), std::string::npos);
}

TEST_F(ScreenDistortions, RingsThreeAndFourGrowTheirOwnWays) {
    // Three: the sum in floats stays just under 1.34 after 124 steps and ends after 125.
    M::ScreenDistortionEffect3(true, {0.5f, 0.5f}, 0.1f, 0.01f, 1.34f, 0.5f, 0, 2, 3, 2, Ender("three"));
    // Counts the frames after which the ring is still on; the frame that ends it is left out. The
    // limit of 200 stops a ring that does not end.
    int advancing = 0;
    auto* three = Cam()->GetExactComponent<ScreenDistortionEffect3>();
    while (three->enabled() && advancing < 200) {
        Frame();
        const auto blits = Commands(RenderCommandType::Blit, kRing3);
        if (three->enabled()) {
            ASSERT_EQ(blits.size(), 1u);
            EXPECT_FLOAT_EQ(blits[0]->GetFloat("_RadiusSize"), 2);
            EXPECT_FLOAT_EQ(blits[0]->GetFloat("_BeginDist"), 3);
            ++advancing;
        }
    }
    // Starting at 0.1 and growing by 0.01, exact arithmetic would reach 1.34 after 124 steps. The
    // float sum falls just short, which costs one more step.
    EXPECT_EQ(advancing, 125);
    EXPECT_EQ(Ended("three"), 1);
    EXPECT_FLOAT_EQ(three->mCurRadius, 0.1f);

    // Four: the first frame shows the start radius, at the screen's aspect, drawn at full size.
    M::ScreenDistortionEffect4(true, {0.5f, 0.5f}, 0.2f, 0.05f, 1.5f, 0.5f, 0, 1, 1.5f, 3, {});
    Frame();
    auto draws = Commands(RenderCommandType::DrawMesh, kRing4);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0]->GetFloat("_Radius"), 0.2f);
    EXPECT_FLOAT_EQ(draws[0]->GetFloat("_ScreenRate"), 1280.0f / 720.0f);
    // The 3 passed on opening arrives as 0.03, a hundredth of it.
    EXPECT_FLOAT_EQ(draws[0]->GetFloat("_Amplitude"), 0.03f);
    const RenderTexture* target = Commands(RenderCommandType::CameraRender)[0]->target;
    EXPECT_EQ(target->width(), 1280);
    EXPECT_EQ(target->depth(), 24);
    EXPECT_EQ(target->filterMode(), engine::FilterMode::Point);
    Frame();
    // Radius three and four differ from ring one in that the step stays the same: 0.2 + 0.05 =
    // 0.25.
    EXPECT_FLOAT_EQ(Commands(RenderCommandType::DrawMesh, kRing4)[0]->GetFloat("_Radius"), 0.25f);
}

// The wave's clock starts when it is enabled. The second opening comes at 3 s with other values;
// if it restarted the clock, the end would come near 8 s instead of just after 5 s.
TEST_F(ScreenDistortions, WaterWaveRunsFiveSecondsFromItsEnableEvenWhenOpenedAgain) {
    M::ScreenWaterWaveEffect(60, -30, 1, 0.3f, 0.6f, Ender("water"));
    auto* water = Cam()->GetExactComponent<ScreenWaterWaveEffect>();
    // Read after the opening and before the first frame, so it is the moment the wave was enabled.
    // One frame later the distance is 1/60 * 0.6 = 0.01.
    const double start = engine::Time::time();
    Frame();
    auto blits = Commands(RenderCommandType::Blit, kWater);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_FLOAT_EQ(blits[0]->GetFloat("_curWaveDis"), static_cast<float>(engine::Time::time() - start) * 0.6f);
    EXPECT_FLOAT_EQ(blits[0]->GetFloat("_distanceFactor"), 60);
    while (engine::Time::time() - start < 3) Frame();
    M::ScreenWaterWaveEffect(10, -10, 2, 0.5f, 0.6f, Ender("water"));
    while (water->enabled() && engine::Time::time() - start < 10) Frame();
    // The end is noticed on a frame, so it lies after 5 s by less than two frames.
    EXPECT_GT(engine::Time::time() - start, 5);
    EXPECT_LT(engine::Time::time() - start, 5 + 2.0 / 60);
    EXPECT_EQ(Ended("water"), 1);
    // Opening again neither restarted the clock nor changed what the shader had.
    EXPECT_FLOAT_EQ(water->mMaterial->GetFloat("_distanceFactor"), 60);

    M::ScreenWaterWaveEffect(60, -30, 1, 0.3f, 0.6f, Ender("closed"));
    Frame();
    M::CloseScreenWaterWaveEffect();
    // 400 frames are about 6.7 s, past the five seconds at which a wave left running would have
    // called back.
    for (int i = 0; i < 400; ++i) Frame();
    EXPECT_EQ(Ended("closed"), 0);
}

// Unlike the rings, which borrow a target for one frame, this effect takes its target on opening
// and keeps it until it is closed. While it runs it also renders the shadow camera into that
// target itself, after the main camera, so that the wave bends the shadows together with the
// scene.
TEST_F(ScreenDistortions, ScreenWaveHoldsItsTargetAndHandsItToThePlaneShadow) {
    engine::SceneObject* shadowObject = engine::SceneObject::Create("planeShadowCamera");
    engine::Camera* shadow = shadowObject->AddComponent<engine::Camera>();
    shadow->SetDepth(1);
    CharacterPlaneShadow::PlaneShadowCam = shadow;
    CharacterPlaneShadow::EnabledShadow = true;
    M::ScreenWaveEffect(true, 2, {0.5f, 0.5f}, 1, 2, 3, 0.4f);
    auto* wave = Cam()->GetExactComponent<ScreenWaveEffect>();
    ASSERT_TRUE(wave->enabled());
    ASSERT_TRUE(wave->mMainRT);
    EXPECT_EQ(wave->mMainRT->width(), 640);
    EXPECT_EQ(wave->mMainRT->height(), 360);
    EXPECT_EQ(wave->mMainRT->depth(), 24);
    // Kept to show that later frames reuse this very target instead of fetching another.
    const RenderTexture* held = wave->mMainRT.get();
    for (int i = 0; i < 2; ++i) {
        Frame();
        EXPECT_EQ(wave->mMainRT.get(), held);
        // One temporary stays in use between frames: the held one. A higher count would mean a
        // target leaked by the frame.
        EXPECT_EQ(RenderTexture::temporariesInUse(), 1);
        // The main camera, then the shadow camera, both into the held target; then the grid.
        const auto renders = Commands(RenderCommandType::CameraRender);
        ASSERT_EQ(renders.size(), 2u);
        EXPECT_EQ(renders[0]->camera, camera);
        EXPECT_EQ(renders[1]->camera, shadow);
        EXPECT_EQ(renders[0]->target, held);
        EXPECT_EQ(renders[1]->target, held);
        const auto draws = Commands(RenderCommandType::DrawMesh, kWave);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_FLOAT_EQ(draws[0]->GetFloat("_WaveWidth"), 0.4f);
        // The shadow camera is switched off while the effect renders it, otherwise it would draw a
        // second time on its own.
        EXPECT_FALSE(shadow->enabled());
    }
    // Closing has two duties: giving the target back and switching the shadow camera on again.
    // Without the second, the shadows would be gone after the wave.
    M::ScreenWaveEffect(false, 2, {}, 0, 0, 0, 0);
    EXPECT_EQ(wave->mMainRT, nullptr);
    EXPECT_EQ(RenderTexture::temporariesInUse(), 0);
    EXPECT_TRUE(shadow->enabled());

    // Without the plane shadow a 16-bit depth buffer does.
    CharacterPlaneShadow::EnabledShadow = false;
    M::ScreenWaveEffect(true, 2, {0.5f, 0.5f}, 1, 2, 3, 0.4f);
    ASSERT_TRUE(wave->mMainRT);
    EXPECT_EQ(wave->mMainRT->depth(), 16);
    M::ScreenWaveEffect(false, 2, {}, 0, 0, 0, 0);

    // No shader: logged, and it stays off.
    ShaderManager::Instance()->mShaderList.erase(kWave);
    M::ScreenWaveEffect(true, 2, {0.5f, 0.5f}, 1, 2, 3, 0.4f);
    EXPECT_FALSE(wave->enabled());
    EXPECT_EQ(RenderTexture::temporariesInUse(), 0);
    EXPECT_NE(ClientLog().find("ScreenDistortionEffect Z9/ScreenEffect/ScreenWave shader create failed"),
              std::string::npos);
}

// Asking twice must not stack six twirls on the camera. The three sit side by side at x = 0.25,
// 0.5 and 0.75, and each adds one blit to the frame.
TEST_F(ScreenDistortions, TwirlsAreThreeHoweverOftenAskedAndTurnWithTime) {
    M::waterWaveEffect();
    M::waterWaveEffect();
    const auto twirls = Cam()->GetComponents<TwirlEffect>();
    ASSERT_EQ(twirls.size(), 3u);
    const float factors[] = {0.5f, 0.5f, 0.7f}, centres[] = {0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(twirls[i]->factor, factors[i]);
        EXPECT_EQ(twirls[i]->center.x, centres[i]);
        EXPECT_EQ(twirls[i]->center.y, 0.5f);
        EXPECT_EQ(twirls[i]->radius.x, 0.3f);
        EXPECT_EQ(twirls[i]->radius.y, 0.8f);
    }
    for (int i = 0; i < 10; ++i) Frame();
    const auto blits = Commands(RenderCommandType::Blit, kTwirl);
    ASSERT_EQ(blits.size(), 3u);
    // The angle swings as sin(time * factor) * 1.3, in degrees, with the third twirl's factor of
    // 0.7. The shader takes radians, hence the π / 180 below.
    const float angle = std::sin(static_cast<float>(engine::Time::time()) * 0.7f) * 1.3f;
    EXPECT_FLOAT_EQ(twirls[2]->angle, angle);
    EXPECT_FLOAT_EQ(blits[2]->GetFloat("_Angle"), angle * std::numbers::pi_v<float> / 180);
    EXPECT_FLOAT_EQ(blits[2]->GetVector("_CenterRadius").x, 0.75f);

    // A flipped source mirrors the centre and the turn.
    Graphics::mutableRecord().Clear();
    twirls[0]->center = {0.25f, 0.2f};
    twirls[0]->angle = 1;
    auto flipped = std::make_shared<RenderTexture>(64, 64);
    flipped->SetFlipped(true);
    EXPECT_LT(flipped->texelHeight(), 0);
    // Called directly, the drawing step uses the angle of 1 as set here, since the swing is not
    // worked out in it. The centre's y becomes 1 - 0.2 = 0.8 and the angle changes sign.
    twirls[0]->OnRenderImage(flipped, nullptr);
    const auto one = Commands(RenderCommandType::Blit, kTwirl);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FLOAT_EQ(one[0]->GetVector("_CenterRadius").y, 0.8f);
    EXPECT_FLOAT_EQ(one[0]->GetFloat("_Angle"), -std::numbers::pi_v<float> / 180);
}

// A frame costs one down-sampling blit and two for each iteration: 1 + 2 * 2 = 5 at first, then 1
// + 2 * 1 = 3 with the new values. The size is found by shifting, so 1280 >> 2 is 320, and the
// spread of 3 is scaled by the same quarter to 0.75.
TEST_F(ScreenDistortions, RapidBlurRunsWithTheLatestValuesAndSkipsAShiftToNothing) {
    M::RapidBlurEffect(true, 1, 1, 2);
    Frame();
    EXPECT_EQ(Commands(RenderCommandType::Blit, kRapid).size(), 1u + 2 * 2);
    M::RapidBlurEffect(true, 3, 2, 1);
    Frame();
    const auto blits = Commands(RenderCommandType::Blit, kRapid);
    ASSERT_EQ(blits.size(), 1u + 2 * 1);
    EXPECT_FLOAT_EQ(blits[0]->GetFloat("_DownSampleValue"), 3 * 0.25f);
    EXPECT_EQ(blits[0]->target->width(), 1280 >> 2);
    EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 0);

    // A shift by 11 takes both 1280 and 720 to 0, so there is no target to make and the blur is
    // left out of the frame.
    M::RapidBlurEffect(true, 1, 11, 2);
    Frame();
    EXPECT_TRUE(Commands(RenderCommandType::Blit, kRapid).empty());
    M::RapidBlurEffect(false, 0, 0, 0);
    EXPECT_FALSE(Cam()->GetExactComponent<RapidBlurEffect>()->enabled());
}

TEST_F(ScreenDistortions, MotionBlurHoldsThenNarrowsByFramesAndEnds) {
    auto* blur = M::MotionBlurScreenEffect(true, 4, 0.26f, 2.94f, 0.2f, 0, Ender("blur"));
    ASSERT_NE(blur, nullptr);
    // Held while the time summed in floats has not passed 0.2 s.
    int expectHeld = 0;
    // Twelve frames of 1/60 s come to about 0.2, and float rounding decides whether that already
    // passes the limit. Summing as the effect does settles the count without guessing.
    for (float p = 0; !(p > 0.2f); p += static_cast<float>(1.0 / 60.0)) ++expectHeld;
    int held = 0, fading = 0;
    for (int i = 0; i < 100 && blur->enabled(); ++i) {
        // Read before the frame, because the frame moves the time on and may begin the fade;
        // afterwards it could no longer be told what that frame had started as.
        const bool holding = !blur->mBeginDistude && !(blur->mPassTime > blur->mLastTime);
        Frame();
        (holding ? held : fading) += 1;
        if (!blur->enabled()) break;
        const auto blits = Commands(RenderCommandType::Blit, kBlur);
        ASSERT_EQ(blits.size(), 2u);
        EXPECT_EQ(blits[0]->target->width(), 320);
        EXPECT_EQ(blits[1]->target, nullptr);
        EXPECT_FLOAT_EQ(blits[1]->GetFloat("_SampleDist"), blur->mSampleDist);
    }
    EXPECT_EQ(held, expectHeld);
    // From 0.26 in steps of 0.02 makes 13 frames. The last of them reaches nothing and ends the
    // blur, and it is counted here though it draws no blur.
    EXPECT_EQ(fading, 13);
    EXPECT_EQ(Ended("blur"), 1);
    EXPECT_FLOAT_EQ(blur->mSampleDist, 0.26f);

    // No size to blur at: nothing divided, nothing drawn.
    M::OtherCameraMotionBlur(*Cam(), 0, 0.26f, 2.94f, 1);
    EXPECT_TRUE(blur->enabled());
    EXPECT_EQ(MotionBlurScreenEffect::mWidth, 0);
    Frame();
    EXPECT_TRUE(Commands(RenderCommandType::Blit, kBlur).empty());
}

TEST_F(ScreenDistortions, SecondMotionBlurRampsInAndOut) {
    struct Case {
        float s;
        float firstValue;  // _SampleDist drawn in the first frame
    };
    for (const Case& c : {Case{0.1f, 0.0f}, Case{0, 0.0f}}) {
        M::MotionBlurScreenEffectSec(true, 2, 0.5f, 2, c.s, 0.2f, 1, 0, Ender("sec"));
        auto* sec = Cam()->GetExactComponent<MotionBlurScreenEffectSec>();
        std::vector<std::pair<double, float>> drawn;  // pass time before the frame, value
        // Both cases count under the same name, so the end is checked as one more than before.
        const int before = Ended("sec");
        for (int i = 0; i < 100 && sec->enabled(); ++i) {
            // A frame draws with the time reached before it and moves the time on afterwards, so
            // the value is paired with the earlier time.
            const double p = sec->mPassTime;
            Frame();
            if (!sec->enabled()) {
                EXPECT_GE(p, 1 - 1e-5);
                break;
            }
            drawn.emplace_back(p, Commands(RenderCommandType::Blit, kBlur)[1]->GetFloat("_SampleDist"));
        }
        EXPECT_EQ(Ended("sec"), before + 1);
        ASSERT_FALSE(drawn.empty());
        EXPECT_FLOAT_EQ(drawn.front().second, c.firstValue);
        float lastRamp = 0;
        for (const auto& [p, v] : drawn) {
            // The fall is tested first, then the climb, and what remains is the hold. The small
            // margins keep a time that rounding put right on a boundary in the earlier phase.
            if (p > 0.8 + 1e-6) {
                EXPECT_NEAR(v, (1 - (p - 0.8) / 0.2) * 0.5, 1e-4) << p;
            } else if (c.s > 0 && p <= 0.1 + 1e-6) {
                EXPECT_NEAR(v, p / 0.1 * 0.5, 1e-4) << p;
                lastRamp = v;
            } else {
                // Compared exactly, since the hold repeats the last value and does not work it out
                // again. That value may lie a little under 0.5 if no frame falls right on 0.1 s.
                EXPECT_EQ(v, lastRamp) << p;  // held at its last ramp value (0 without a ramp-in)
            }
        }
    }
}

// The flash picks one of two brightness curves by a random draw, scales it to its length and
// switches a sprite under the camera on and off with it. Each time the sprite appears, a frame of
// its sheet is chosen through the texture offset.
TEST_F(ScreenDistortions, LightningFlashFollowsItsCurveAndShowsTheSprite) {
    engine::SceneObject* light = engine::SceneObject::Create("light");
    light->SetParent(Cam());
    auto* sprite = light->AddComponent<engine::MeshRenderer>();
    sprite->SetSharedMaterial(std::make_shared<engine::Material>("sprite"));
    sprite->SetEnabled(false);

    // Seeds that give each curve: a 1.5 s flash lasts 1 s on the five points, 1.5 s on the seven.
    for (bool seven : {false, true}) {
        std::uint32_t seed = 1;
        // Looks for a seed whose first value falls on the wanted side of 0.5, the draw that picks
        // the curve.
        for (;; ++seed) {
            engine::Random::InitState(seed);
            if ((engine::Random::value() > 0.5f) == seven) break;
        }
        // Seeded again because the search used up the first value; without this the flash would
        // draw the second.
        engine::Random::InitState(seed);
        M::RainLightEffect(1.5f, 2, 4);
        auto* flash = Cam()->GetExactComponent<RainLightScreenEffect>();
        ASSERT_TRUE(flash->enabled());
        const double start = engine::Time::time();
        std::vector<float> offsets;
        while (flash->enabled() && engine::Time::time() - start < 3) {
            // The offset is collected only in frames where the sprite goes from hidden to shown,
            // the moment a sheet frame is chosen.
            const bool wasShown = sprite->enabled();
            Frame();
            if (!wasShown && sprite->enabled() && flash->enabled())
                offsets.push_back(sprite->material()->GetTextureOffset("_MainTex").x);
            if (!flash->enabled()) break;
            const auto blits = Commands(RenderCommandType::Blit, kFlash);
            ASSERT_EQ(blits.size(), 1u);
            EXPECT_FLOAT_EQ(blits[0]->GetFloat("_intensity"), flash->intensity);
            // The added colour is a tenth of the brightness above 1, so it vanishes at the resting
            // intensity of 1; an intensity of 2 gives 0.1.
            EXPECT_FLOAT_EQ(blits[0]->GetFloat("_AddColorValue"), (flash->intensity - 1) * 0.1f);
            EXPECT_EQ(blits[0]->source->name(), "rainLightScreenEffectRT 1280x720_16");
        }
        EXPECT_NEAR(engine::Time::time() - start, seven ? 1.5 : 1.0, 1.5 / 60) << seven;
        // The end leaves brightness at rest and the sprite hidden, whatever point of the curve the
        // last frame had reached.
        EXPECT_EQ(flash->intensity, 1);
        EXPECT_FALSE(sprite->enabled());
        EXPECT_FALSE(offsets.empty());
        // Four frames on the sheet make each 0.25 wide, so the offsets are multiples of 0.25; 0.75
        // is not among those accepted.
        for (float o : offsets) EXPECT_TRUE(o == 0 || o == 0.25f || o == 0.5f) << o;
    }

    // A sheet of one frame: offset 0, nothing divided. Without the sprite: brightness alone.
    M::RainLightEffect(1.5f, 2, 1);
    while (Cam()->GetExactComponent<RainLightScreenEffect>()->enabled()) {
        Frame();
        if (sprite->enabled()) {
            EXPECT_EQ(sprite->material()->GetTextureOffset("_MainTex").x, 0);
        }
    }
    // A frame passes before the next flash, so the sprite is gone by the time the flash looks for
    // it.
    engine::Destroy(light);
    Frame();
    M::RainLightEffect(1.5f, 2, 4);
    Frame();
    EXPECT_GT(Cam()->GetExactComponent<RainLightScreenEffect>()->intensity, 1);
}

// Several effects redirect the same camera within one frame, so each has to put back what it
// found. The limits and the hold of 1e9 keep them running through all five frames.
TEST_F(ScreenDistortions, EffectsSharingOneCameraGiveBackEveryTargetButTheWaves) {
    const Vector2 c{0.5f, 0.5f};
    M::ScreenDistortionEffect(true, c, 0.01f, 1e9f, 0.2f, 0, {});
    M::ScreenDistortionEffect2(true, c, 0.1f, 0.01f, 1e9f, 0.5f, 0, 2, {});
    M::ScreenDistortionEffect3(true, c, 0.1f, 0.01f, 1e9f, 0.5f, 0, 1, 1.5f, 2, {});
    M::ScreenDistortionEffect4(true, c, 0.1f, 0.01f, 1e9f, 0.5f, 0, 1, 1.5f, 1, {});
    M::ScreenWaveEffect(true, 2, c, 1, 2, 3, 0.4f);
    M::MotionBlurScreenEffect(true, 4, 0.26f, 2.94f, 1e9f, 0, {});
    for (int i = 0; i < 5; ++i) {
        Frame();
        // The one target outstanding is the wave's, held until it is closed; the others return
        // theirs within the frame.
        EXPECT_EQ(Graphics::record().outstandingAtFrameEnd(), 1) << i;
        // Each redirect draws its own target, and the last one's is what the camera drew into.
        EXPECT_EQ(Commands(RenderCommandType::DrawMesh).size(), 3u);
    }
    EXPECT_EQ(camera->targetTexture(), nullptr);
}

}  // namespace
