// The camera-effect switchboard as scripts drive it, in the Lua host started with the client's
// own binder: the effects it puts on the main camera, both fade-out forms, clearing, the features
// it offers, arguments of the wrong kind, and the bloom the client gives a model's own camera.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/client_install.h"
#include "client/client_lua.h"
#include "engine/camera.h"
#include "engine/player.h"
#include "model/model_bloom.h"
#include "resources/shader_manager.h"
#include "screenfx/image_effects.h"
#include "tests/core/lua_host_test_support.h"

namespace {

class ImageEffectLua : public LuaHostTest {
protected:
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        client::Install();
        LuaHostTest::SetUp();
        player = std::make_unique<engine::Player>(engine::ClockKind::Manual);
        cam = engine::SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<engine::Camera>();
    }
    void TearDown() override {
        player.reset();
        ShaderManager::DestroyInstance();
        LuaHostTest::TearDown();
    }
    std::string Eval(const std::string& expr) {
        mgr->DoString("__r = tostring(" + expr + ")");
        return GlobalText("__r");
    }

    std::unique_ptr<engine::Player> player;
    engine::SceneObject* cam = nullptr;
};

TEST_F(ImageEffectLua, ScriptsSwitchTheEffectsOnTheMainCamera) {
    EXPECT_EQ(Eval("Util.IsFunExist('ScreenCameraFadeOut')"), "true");
    EXPECT_EQ(Eval("ImageEffectManager.IsCameraMainValid()"), "true");
    EXPECT_EQ(Eval("ImageEffectManager.GetMainCameraObject().name"), "Main Camera");
    for (const char* hidden : {"RainLightEffect", "CreateMesh", "PolygonMesh", "SquareMesh"})
        EXPECT_EQ(Eval(std::string("ImageEffectManager.") + hidden), "nil") << hidden;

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
    EXPECT_EQ(cam->GetComponent<ImageEffectBase>(), nullptr);
    ASSERT_NE(cam->GetExactComponent<ScreenFadeOut>(), nullptr);
    EXPECT_FALSE(cam->GetExactComponent<ScreenFadeOut>()->enabled());
    EXPECT_FLOAT_EQ(cam->GetExactComponent<ScreenFadeOut>()->fadeout_speed, 3);
}

TEST_F(ImageEffectLua, WrongArgumentsAreLuaErrors) {
    EXPECT_EQ(Eval("pcall(ImageEffectManager.RedScreenEffect, 'yes')"), "false");
    EXPECT_EQ(Eval("pcall(ImageEffectManager.FadeInGrayScreenEffect, 'two', 1)"), "false");
    EXPECT_EQ(Eval("pcall(ImageEffectManager.ScreenCameraFadeOut, true, 'fast')"), "false");
    EXPECT_EQ(Eval("pcall(ImageEffectManager.ScreenCameraFadeOut, 7, true, 1)"), "false");
    EXPECT_EQ(Eval("pcall(ImageEffectManager.ScreenCameraFadeOut, nil, true, 1)"), "false");
    EXPECT_EQ(cam->componentCount(), 1);
}

TEST_F(ImageEffectLua, AModelsBloomGoesOnTheFirstCameraUnderItEvenAnInactiveOne) {
    engine::SceneObject* model = engine::SceneObject::Create("Model");
    EXPECT_FALSE(model_bloom::AddBloom(*model, 2));
    engine::SceneObject* rig = engine::SceneObject::Create("Rig");
    rig->SetParent(model);
    rig->SetActive(false);
    rig->AddComponent<engine::Camera>();
    ASSERT_TRUE(model_bloom::AddBloom(*model, 12));
    auto* bloom = rig->GetExactComponent<BloomEffectSec>();
    ASSERT_NE(bloom, nullptr);
    EXPECT_FLOAT_EQ(bloom->threshold, 10);
    ASSERT_TRUE(model_bloom::AddBloom(*model, 0.5f));
    EXPECT_EQ(rig->GetComponents<BloomEffectSec>().size(), 1u);
    EXPECT_FLOAT_EQ(bloom->threshold, 0.5f);
}

}  // namespace
