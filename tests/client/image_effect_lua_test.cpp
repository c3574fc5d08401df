// The camera-effect switchboard as scripts drive it, in the Lua host started with the client's
// own binder: the effects it puts on the main camera, both fade-out forms, clearing, the features
// it offers, arguments of the wrong kind, and the bloom the client gives a model's own camera.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/client_install.h"
#include "client/client_lua.h"
#include "core/xclient_proxy.h"
#include "engine/camera.h"
#include "engine/player.h"
#include "engine/time.h"
#include "model/model_bloom.h"
#include "resources/shader_manager.h"
#include "screenfx/image_effects.h"
#include "screenfx/motion_blur.h"
#include "screenfx/screen_distortion.h"
#include "tests/core/lua_host_test_support.h"

namespace {

// The switchboard's tick as the client installed it, run in the frame's update as the main loop
// runs its ticks.
class InstalledTick : public engine::Component {
protected:
    void Update() override {
        // Picks the tick by the text of its name among those the client installed. If no name
        // matches, nothing runs and nothing is reported here; the test of the delayed effects
        // would notice, because its callbacks would not arrive.
        for (const ClientTick& t : xClientProxy::Steps().ticks)
            if (std::string(t.name) == "ImageEffectManager") t.tick(static_cast<float>(engine::Time::deltaTime()));
    }
};

class ImageEffectLua : public LuaHostTest {
protected:
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        // The client's steps are installed before the base starts the Lua host, so they are in
        // place for whatever runs afterwards. InstalledTick reads its tick from them.
        client::Install();
        LuaHostTest::SetUp();
        // Time moves only through Tick on this manual clock, which lets the delay test below count
        // frames exactly.
        player = std::make_unique<engine::Player>(engine::ClockKind::Manual);
        cam = engine::SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<engine::Camera>();
    }
    void TearDown() override {
        player.reset();
        // One test fills the shader manager's list by hand. Destroying the singleton keeps those
        // entries from reaching the next test.
        ShaderManager::DestroyInstance();
        LuaHostTest::TearDown();
    }
    // Turns one expression into text, so a missing value reads "nil" and a boolean "true" or
    // "false". tostring uses just its first argument: a failing pcall gives false and a message,
    // and the result is "false".
    std::string Eval(const std::string& expr) {
        mgr->DoString("__r = tostring(" + expr + ")");
        return GlobalText("__r");
    }

    std::unique_ptr<engine::Player> player;
    // A plain pointer to the scene's camera object, set again by every SetUp and not deleted by
    // the fixture.
    engine::SceneObject* cam = nullptr;
};

TEST_F(ImageEffectLua, ScriptsSwitchTheEffectsOnTheMainCamera) {
    EXPECT_EQ(Eval("Util.IsFunExist('ScreenCameraFadeOut')"), "true");
    EXPECT_EQ(Eval("ImageEffectManager.IsCameraMainValid()"), "true");
    EXPECT_EQ(Eval("ImageEffectManager.GetMainCameraObject().name"), "Main Camera");
    // These names are absent from the table that scripts see, so reading them gives nil and raises
    // no error.
    for (const char* hidden : {"RainLightEffect", "CreateMesh", "PolygonMesh", "SquareMesh"})
        EXPECT_EQ(Eval(std::string("ImageEffectManager.") + hidden), "nil") << hidden;

    // Blur is switched on and then off to show that off disables the component and leaves it on
    // the camera. The fade is given here without an object, in the form that goes to the main
    // camera.
    mgr->DoString(R"lua(
        ImageEffectManager.FadeInGrayScreenEffect(2, 0.5)
        ImageEffectManager.RedScreenEffect(true)
        ImageEffectManager.BlurScreenEffect(true)
        ImageEffectManager.BlurScreenEffect(false)
        ImageEffectManager.ScreenCameraFadeOut(true, 0.25)
    )lua");
    auto* grey = cam->GetExactComponent<GrayScreenEffect>();
    ASSERT_NE(grey, nullptr);
    EXPECT_TRUE(grey->mOpenFadeInOut);
    EXPECT_FLOAT_EQ(grey->mIntensity, 0.5f);
    ASSERT_NE(cam->GetExactComponent<RedScreenEffect>(), nullptr);
    ASSERT_NE(cam->GetExactComponent<BlurScreenEffect>(), nullptr);
    EXPECT_FALSE(cam->GetExactComponent<BlurScreenEffect>()->enabled());
    ASSERT_NE(cam->GetExactComponent<ScreenFadeOut>(), nullptr);
    EXPECT_FLOAT_EQ(cam->GetExactComponent<ScreenFadeOut>()->fadeout_speed, 0.25f);

    // The object form takes the object it is given; clearing leaves the fade in place.
    mgr->DoString(R"lua(
        ImageEffectManager.ScreenCameraFadeOut(ImageEffectManager.GetMainCameraObject(), false, 3)
        ImageEffectManager.clearEffect()
    )lua");
    // The lookup by base class covers every effect derived from it, so null means clearing took
    // them all away. The fade is still found on the next line, so it is not one of that family.
    EXPECT_EQ(cam->GetComponent<ImageEffectBase>(), nullptr);
    ASSERT_NE(cam->GetExactComponent<ScreenFadeOut>(), nullptr);
    EXPECT_FALSE(cam->GetExactComponent<ScreenFadeOut>()->enabled());
    // The second fade call changed the component that was already there: false disabled it and 3
    // replaced the speed of 0.25.
    EXPECT_FLOAT_EQ(cam->GetExactComponent<ScreenFadeOut>()->fadeout_speed, 3);
}

TEST_F(ImageEffectLua, WrongArgumentsAreLuaErrors) {
    EXPECT_EQ(Eval("pcall(ImageEffectManager.RedScreenEffect, 'yes')"), "false");
    EXPECT_EQ(Eval("pcall(ImageEffectManager.FadeInGrayScreenEffect, 'two', 1)"), "false");
    EXPECT_EQ(Eval("pcall(ImageEffectManager.ScreenCameraFadeOut, true, 'fast')"), "false");
    EXPECT_EQ(Eval("pcall(ImageEffectManager.ScreenCameraFadeOut, 7, true, 1)"), "false");
    // A nil object is refused and does not fall back to the main camera.
    EXPECT_EQ(Eval("pcall(ImageEffectManager.ScreenCameraFadeOut, nil, true, 1)"), "false");
    // The one component is the Camera from SetUp. A refused call must fail before it adds an
    // effect, or this count would rise.
    EXPECT_EQ(cam->componentCount(), 1);
}

TEST_F(ImageEffectLua, AModelsBloomGoesOnTheFirstCameraUnderItEvenAnInactiveOne) {
    engine::SceneObject* model = engine::SceneObject::Create("Model");
    // With no camera under the model there is nothing to carry the bloom, and the call reports
    // that with false.
    EXPECT_FALSE(model_bloom::AddBloom(*model, 2));
    engine::SceneObject* rig = engine::SceneObject::Create("Rig");
    rig->SetParent(model);
    // The rig is switched off on purpose: a search that skipped inactive objects would find no
    // camera and return false.
    rig->SetActive(false);
    rig->AddComponent<engine::Camera>();
    ASSERT_TRUE(model_bloom::AddBloom(*model, 12));
    auto* bloom = rig->GetExactComponent<BloomEffectSec>();
    ASSERT_NE(bloom, nullptr);
    // The threshold is limited to 10, so the 12 that was asked for is cut down, while the 0.5
    // given later is kept as it is.
    EXPECT_FLOAT_EQ(bloom->threshold, 10);
    ASSERT_TRUE(model_bloom::AddBloom(*model, 0.5f));
    // The second call reuses the component. One bloom is on the rig, and the pointer taken earlier
    // shows the new threshold.
    EXPECT_EQ(rig->GetComponents<BloomEffectSec>().size(), 1u);
    EXPECT_FLOAT_EQ(bloom->threshold, 0.5f);
}

TEST_F(ImageEffectLua, ScriptsStartTheDelayedEffectsAndHearThemEnd) {
    // The shaders are entered in the manager's list under their names before any effect is
    // started, so a lookup by name finds them there.
    for (const char* name : {"Z9/ScreenEffect/ScreenDistortionEffect", "Z9/FX/ScreenWaterWaveEffect",
                             "Z9/ScreenEffect/MotionBlurScreen_Effect_Shader", "Z9/FX/ScreenDistortionEffect2",
                             "Z9/FX/ScreenDistortionEffect3", "Z9/ScreenEffect/ScreenWave"})
        ShaderManager::Instance()->mShaderList[name] = std::make_shared<engine::Shader>(name);
    // MainStart does not run in this fixture, so this object gives the switchboard its tick in
    // each frame.
    engine::SceneObject::Create("main loop")->AddComponent<InstalledTick>();
    for (const char* word : {"ScreenDistortion", "ScreenDistortionEffect4", "ScreenWaterWaveEffect",
                             "CloseScreenWaterWaveEffect", "OtherCameraMotionBlur", "MotionBlurScreenEffectSec",
                             "RapidBlurEffect"})
        EXPECT_EQ(Eval(std::string("Util.IsFunExist('") + word + "')"), "true") << word;

    // The callbacks count their calls, so a second call would show as 2 and fail the checks for 1.
    // A nil in the last place means that no callback is wanted, and is accepted.
    mgr->DoString(R"lua(
        ended = {}
        local c = { x = 0.5, y = 0.5 }
        ImageEffectManager.ScreenDistortionEffect(true, c, 0.01, 1.34, 0.2, 0.5, function() ended.ring = (ended.ring or 0) + 1 end)
        ImageEffectManager.ScreenWaterWaveEffect(60, -30, 1, 0.3, 0.6, function() ended.water = (ended.water or 0) + 1 end)
        blur = ImageEffectManager.MotionBlurScreenEffect(true, 4, 0.26, 2.94, 0.2, 0, function() ended.blur = true end)
        blur:SetArg(0.3, 2)
        ImageEffectManager.MotionBlurScreenEffectSec(true, 2, 0.5, 2, 0.1, 0.2, 1, 0, nil)
        ImageEffectManager.ScreenDistortionEffect2(true, c, 0.4, 0.5, 1, 0, nil)
        ImageEffectManager.ScreenDistortionEffect2(true, c, 0.2, 0.4, 0.5, 1, 0, 1, nil)
        ImageEffectManager.ScreenDistortionEffect3(true, c, 0.01, 1.34, 0.5, 0, 1, 1.5, nil)
        ImageEffectManager.ScreenDistortionEffect4(true, c, 0.1, 0.01, 1.5, 0.5, 0, 1, 1.5, 2, nil)
        ImageEffectManager.ScreenWaveEffect(true, 2, c, 1, 2, 3, 0.4)
        ImageEffectManager.RapidBlurEffect(true, 1, 2, 2)
        ImageEffectManager.waterWaveEffect()
        ImageEffectManager.OtherCameraMotionBlur(ImageEffectManager.GetMainCameraObject(), 2, 0.2, 1, 0.5)
    )lua");
    auto* ring = cam->GetExactComponent<ScreenDistortionEffect>();
    ASSERT_NE(ring, nullptr);
    EXPECT_FALSE(ring->enabled());  // waits for its delay
    auto* two = cam->GetExactComponent<ScreenDistortionEffect2>();
    ASSERT_NE(two, nullptr);
    EXPECT_FLOAT_EQ(two->mOrgRadius, 0.2f);  // the long form came last
    EXPECT_FLOAT_EQ(two->mDownSampleCount, 1);
    // Neither this 0.1 nor the 0.02 on the next line is among the arguments of its call, so both
    // are set on the C++ side.
    EXPECT_FLOAT_EQ(cam->GetExactComponent<ScreenDistortionEffect3>()->mOrgRadius, 0.1f);
    EXPECT_FLOAT_EQ(cam->GetExactComponent<ScreenDistortionEffect4>()->mAmplitude, 0.02f);
    EXPECT_TRUE(cam->GetExactComponent<ScreenWaveEffect>()->enabled());
    EXPECT_EQ(cam->GetExactComponent<RapidBlurEffect>()->DownSampleNum, 2);
    // Three components of one type share the camera here, so a lookup that returns a single one
    // would not show them all.
    EXPECT_EQ(cam->GetComponents<TwirlEffect>().size(), 3u);
    auto* blur = cam->GetExactComponent<MotionBlurScreenEffect>();
    ASSERT_NE(blur, nullptr);
    EXPECT_FLOAT_EQ(blur->mSampleStrength, 1);  // the other-camera form came last, on the same object

    // The ring was started with a delay of 0.5 seconds, which is 30 frames. After 20 frames, about
    // 0.33 seconds, it must still be off; after 40, about 0.67 seconds, it must have begun.
    for (int i = 0; i < 20; ++i) player->Tick(1.0 / 60.0);
    EXPECT_FALSE(ring->enabled());
    for (int i = 0; i < 20; ++i) player->Tick(1.0 / 60.0);
    // Both outcomes are accepted, since the ring may already have finished by this frame and be
    // disabled again.
    EXPECT_TRUE(ring->enabled() || Eval("ended.ring") == "1");
    // Until the callback runs, the expression reads "nil". The limit of 400 frames, under seven
    // seconds of engine time, makes a lost callback a failed check and not an endless loop.
    for (int i = 0; i < 400 && Eval("ended.water") != "1"; ++i) player->Tick(1.0 / 60.0);
    EXPECT_EQ(Eval("ended.ring"), "1");
    EXPECT_EQ(Eval("ended.water"), "1");

    mgr->DoString("ImageEffectManager.CloseScreenWaterWaveEffect() ImageEffectManager.ScreenWaveEffect(false, 2, {x=0,y=0}, 0, 0, 0, 0)");
    // Closing the wave leaves its component on the camera, disabled, so it can still be looked up
    // here.
    EXPECT_FALSE(cam->GetExactComponent<ScreenWaveEffect>()->enabled());
}

TEST_F(ImageEffectLua, WrongArgumentsToTheDelayedEffectsAreLuaErrors) {
    // Each call has one argument of the wrong kind, such as 5 for the centre, 7 or 'cb' for the
    // callback, or nil for the camera object. The call is kept as text so that a failure can print
    // it.
    for (const char* call : {
             "ImageEffectManager.ScreenDistortionEffect(true, 5, 0.01, 1.34, 0.2, 0, nil)",
             "ImageEffectManager.ScreenDistortionEffect(true, {x=0,y=0}, 0.01, 1.34, 0.2, 0, 7)",
             "ImageEffectManager.ScreenDistortionEffect2(true, {x=0,y=0}, 'a', 1.34, 0.2, 0, nil)",
             "ImageEffectManager.ScreenDistortionEffect3(true, {x=0,y=0}, 0.1, 0.01, 1.34, 0.2, 0, 1, 1.5, 2, 'cb')",
             "ImageEffectManager.MotionBlurScreenEffect('open', 4, 0.26, 2.94, 0.2, 0, nil)",
             "ImageEffectManager.ScreenWaterWaveEffect(60, -30, 1, 0.3, 'fast', nil)",
             "ImageEffectManager.OtherCameraMotionBlur(nil, 2, 0.2, 1, 0.5)",
             "ImageEffectManager.RapidBlurEffect(true, 'wide', 2, 2)",
         })
        EXPECT_EQ(Eval(std::string("pcall(function() ") + call + " end)"), "false") << call;
    // After eight refused calls the camera still has just its Camera, so no half-started effect
    // was left behind.
    EXPECT_EQ(cam->componentCount(), 1);
}

}  // namespace
