// The masked distortion on a 1920 × 1080 main camera, switched on through the switchboard (and
// from Lua): its mask camera and both targets, the run from its delay to the end of its duration,
// what it draws in the engine's frame, a second instance, missing shaders and bad arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common_const.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/layer_mask.h"
#include "engine/lua/state.h"
#include "engine/player.h"
#include "engine/render_texture.h"
#include "foundation/qlog.h"
#include "resources/shader_manager.h"
#include "screenfx/image_effect_manager.h"
#include "screenfx/mask_screen_distortion_effect.h"
#include "screenfx/screenfx_lua.h"
#include "tests/support/app_folders.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::Graphics;
using engine::RenderCommand;
using engine::RenderCommandType;
using M = ImageEffectManager;
using Effect = ::MaskScreenDistortionEffect;

constexpr const char* kDistort = "Z9/ScreenEffect/MaskScreenDistortionEffect";
constexpr const char* kMask = "Z9/ScreenEffect/MaskObj";

// Counts the mesh draws made with one shader in the engine's command record. The tests treat the
// record as holding the latest frame alone: after the effect ends, one more frame must bring the
// count back to 0.
int Draws(const std::string& shader) {
    int n = 0;
    for (const RenderCommand& c : Graphics::record().commands())
        if (c.type == RenderCommandType::DrawMesh && c.shaderName == shader) ++n;
    return n;
}

// The application folders are declared before the player, so they exist before it and are
// destroyed after it. The log that the tests search lies inside them.
class MaskDistortion : public ::testing::Test {
protected:
    void SetUp() override {
        Util::Initpath();
        QLog::OpenLog(5);
        engine::Screen::SetSize(1920, 1080);
        // The layer gets its name before InitLayer runs, so that the mask camera's culling mask
        // can come out as 1 << 12.
        engine::LayerMask::SetLayerName(12, "UI_3D");
        CommonConst::InitLayer();
        engine::SceneObject* o = engine::SceneObject::Create("Main Camera");
        // The switchboard call takes no camera; the effect lands on the object carrying this tag.
        o->SetTag("MainCamera");
        camera = o->AddComponent<engine::Camera>();
        camera->SetDepth(5);
        // Registers both shaders under the names the effect asks for. MissingShadersLeaveItOff
        // removes them again to reach the failure path.
        for (const char* name : {kDistort, kMask})
            ShaderManager::Instance()->mShaderList[name] = std::make_shared<engine::Shader>(name);
    }
    void TearDown() override {
        ShaderManager::DestroyInstance();
        QLog::QuitGame();
    }
    // Ticks of 0.1 s turn delays and durations into frame counts: 1 s is about 10 frames.
    void Frame() { player.Tick(0.1); }
    // Looks through the direct children of the main camera's object and returns null if the mask
    // camera hasn't been created.
    engine::SceneObject* MaskCameraObject() const {
        for (int i = 0; i < camera->sceneObject()->childCount(); ++i)
            if (camera->sceneObject()->GetChild(i)->name() == "additionalDistortCam") return camera->sceneObject()->GetChild(i);
        return nullptr;
    }
    // Closes the log before reading it and opens it again afterwards, so that later messages and
    // TearDown still find an open log.
    std::string ClientLog() {
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(folders.data() / "client.log");
        QLog::OpenLog(5);
        return text;
    }

    testing_support::AppFolders folders;
    engine::Player player{engine::ClockKind::Manual};
    engine::Camera* camera = nullptr;
};

TEST_F(MaskDistortion, RunsFromItsDelayForItsDurationThroughTheMask) {
    // In order: time factor 0.2, strength 0.03, delay 1 s, duration 2 s, no alpha mask, the noise
    // texture's name, then the down-samples of the mask (4) and of the main picture (1).
    M::MaskScreenDistortionEffect(true, 0.2f, 0.03f, 1, 2, false, "noise", 4, 1);
    auto* effect = camera->sceneObject()->GetExactComponent<Effect>();
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->enabled());

    // Waiting for its delay: nothing set up, the picture untouched.
    int frames = 0;
    // The cap of 30 frames turns a delay that never ends into a failed check instead of a hang.
    // The frame on which the effect begins is exempt from the no-draw check.
    while (!effect->mBegined && frames < 30) {
        Frame();
        ++frames;
        if (!effect->mBegined) {
            EXPECT_EQ(Draws(kDistort), 0);
        }
    }
    EXPECT_NEAR(frames, 10, 1);
    engine::SceneObject* maskObject = MaskCameraObject();
    ASSERT_NE(maskObject, nullptr);
    auto* mask = maskObject->GetComponent<engine::Camera>();
    // One below the main camera's depth of 5, so the mask is rendered before the picture that uses
    // it.
    EXPECT_EQ(mask->depth(), 4);
    EXPECT_EQ(mask->clearFlags(), engine::CameraClearFlags::Depth);
    EXPECT_EQ(mask->backgroundColor(), (engine::Color{0, 0, 0, 0}));
    EXPECT_EQ(mask->cullingMask(), 1u << 12);
    // Without an alpha mask, the objects on the layer are drawn with the mask shader in place of
    // their own.
    ASSERT_NE(mask->replacementShader(), nullptr);
    EXPECT_EQ(mask->replacementShader()->name(), kMask);
    ASSERT_NE(effect->mMaskRT, nullptr);
    // A quarter of the screen each way: 1920 / 4 = 480 and 1080 / 4 = 270.
    EXPECT_EQ(effect->mMaskRT->width(), 480);
    EXPECT_EQ(effect->mMaskRT->height(), 270);
    EXPECT_EQ(effect->mMaskRT->depth(), 0);
    EXPECT_EQ(mask->targetTexture(), effect->mMaskRT);

    // Running: the main camera draws into its own full-size texture, drawn back with pass 0.
    Frame();
    ASSERT_NE(effect->mMainRT, nullptr);
    EXPECT_EQ(effect->mMainRT->width(), 1920);
    EXPECT_EQ(effect->mMainRT->height(), 1080);
    EXPECT_EQ(effect->mMainRT->depth(), 16);
    EXPECT_EQ(effect->mMainRT->filterMode(), engine::FilterMode::Point);
    // The redirection into mMainRT lasts for the frame's rendering; between frames the camera must
    // have no target of its own.
    EXPECT_EQ(camera->targetTexture(), nullptr);
    EXPECT_EQ(Draws(kDistort), 1);
    const auto& material = effect->mDistortionMaterial;
    EXPECT_EQ(material->GetAnyTexture("_MaskTex"), effect->mMaskRT);
    EXPECT_FLOAT_EQ(material->GetFloat("_DistortTimeFactor"), 0.2f);
    EXPECT_FLOAT_EQ(material->GetFloat("_DistortStrength"), 0.03f);

    // About 2 s later it switches itself off and lets both targets go.
    frames = 1;
    // The count starts at 1 because one running frame has already been ticked above; 2 s at 0.1 s
    // a frame then gives about 20.
    while (effect->enabled() && frames < 40) {
        Frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 20, 1);
    EXPECT_FALSE(effect->enabled());
    EXPECT_EQ(effect->mMaskRT, nullptr);
    EXPECT_EQ(effect->mMainRT, nullptr);
    // The mask camera's object outlives the run, so this pointer is still valid; its camera is
    // merely switched off.
    EXPECT_FALSE(mask->enabled());
    Frame();
    EXPECT_EQ(Draws(kDistort), 0);

    // The noise came from its bundle path.
    EXPECT_NE(ClientLog().find("model_and_effect/model/auxTexture/commonTexture/noise.pakx"), std::string::npos);
}

TEST_F(MaskDistortion, AlphaMaskDownSamplesAndASecondInstance) {
    // Down-samples below 1 count as 1; an alpha mask keeps the objects' own shaders.
    M::MaskScreenDistortionEffect(true, 0.15f, 0.01f, 0, 5, true, "../secret", 0, -3);
    auto* effect = camera->sceneObject()->GetExactComponent<Effect>();
    ASSERT_NE(effect, nullptr);
    // A refused noise name leaves the texture null but doesn't stop the effect: the targets below
    // are still created.
    EXPECT_EQ(effect->mNoiseTexture, nullptr);
    // There is no delay here, so two frames cover both steps: setting up the mask, then rendering
    // into the main target.
    Frame();
    Frame();
    ASSERT_NE(effect->mMaskRT, nullptr);
    EXPECT_EQ(effect->mMaskRT->width(), 1920);
    EXPECT_EQ(effect->mMainRT->height(), 1080);
    EXPECT_EQ(MaskCameraObject()->GetComponent<engine::Camera>()->replacementShader(), nullptr);

    // Added straight to the object to get a second component beside the first. The newcomer must
    // switch itself off within a frame and leave the running one alone.
    auto* second = camera->sceneObject()->AddComponent<Effect>();
    second->SetArg(0.15f, 0.01f, 0, 5, false, "noise", 4, 1);
    Frame();
    EXPECT_FALSE(second->enabled());
    EXPECT_TRUE(effect->enabled());
    const std::string log = ClientLog();
    EXPECT_NE(log.find("Already have one MaskScreenDistortionEffect running, not support multiple "
                       "MaskScreenDistortionEffect instance!"),
              std::string::npos);
    EXPECT_NE(log.find("refused the noise texture name ../secret"), std::string::npos);
    // No bundle path with the refused name may appear in the log, which shows that the name was
    // turned down before a path was built from it.
    EXPECT_EQ(log.find("commonTexture/../secret"), std::string::npos);

    // Switching it off from the switchboard.
    M::MaskScreenDistortionEffect(false, 0, 0, 0, 0, false, "", 1, 1);
    EXPECT_FALSE(effect->enabled());
}

TEST_F(MaskDistortion, MissingShadersLeaveItOff) {
    ShaderManager::Instance()->mShaderList.erase(kDistort);
    ShaderManager::Instance()->mShaderList.erase(kMask);
    // The default shader goes too, so that a failed lookup has nothing to fall back on.
    ShaderManager::Instance()->mDefaultShader = nullptr;
    M::MaskScreenDistortionEffect(true, 0.15f, 0.01f, 0, 5, false, "noise", 4, 1);
    auto* effect = camera->sceneObject()->GetExactComponent<Effect>();
    ASSERT_NE(effect, nullptr);
    Frame();
    EXPECT_FALSE(effect->enabled());
    const std::string log = ClientLog();
    // Both missing shaders are reported in the same run; the first failure must not hide the
    // second.
    EXPECT_NE(log.find("MaskScreenDistortionEffect Z9/ScreenEffect/MaskScreenDistortionEffect shader create failed"),
              std::string::npos);
    EXPECT_NE(log.find("MaskScreenDistortionEffect Z9/ScreenEffect/MaskObj shader create failed"), std::string::npos);
}

TEST_F(MaskDistortion, LuaSwitchesItAndRefusesWrongTypes) {
    engine::lua::LuaState lua;
    BindScreenFxLua(lua.L());
    // The arguments come in the same order as in C++, so 3 is the duration and 2 the mask's
    // down-sample.
    lua.DoString("ImageEffectManager.MaskScreenDistortionEffect(true, 0.1, 0.02, 0, 3, false, 'noise', 2, 1)");
    auto* effect = camera->sceneObject()->GetExactComponent<Effect>();
    ASSERT_NE(effect, nullptr);
    EXPECT_FLOAT_EQ(effect->mMaskTexDownSampleCount, 2);
    EXPECT_FLOAT_EQ(effect->mDuration, 3);
    // A string in place of the time factor has to surface as a C++ exception from DoString rather
    // than be converted to a number.
    EXPECT_ANY_THROW(lua.DoString("ImageEffectManager.MaskScreenDistortionEffect(true, 'fast')"));
}

}  // namespace
