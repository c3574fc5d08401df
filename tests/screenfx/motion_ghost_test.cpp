// The two camera image effects nothing in the client switches on, on a 1920 × 1080 main camera:
// the ghost's texture size and extra camera, what both draw in the engine's frame, and how they
// refuse a device without image effects and a picture of no size.
#include <gtest/gtest.h>

#include <string>

#include "core/common_const.h"
#include "core/hard_ware_quality.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/layer_mask.h"
#include "engine/player.h"
#include "engine/render_texture.h"
#include "foundation/qlog.h"
#include "resources/shader_manager.h"
#include "screenfx/motion_ghost.h"
#include "tests/support/app_folders.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::Graphics;
using engine::RenderCommand;
using engine::RenderCommandType;

// Counts the blits of one shader and one pass in the recorded commands. The pass number is what
// tells an effect's stages apart, since they share a shader.
int Blits(const std::string& shader, int pass) {
    int n = 0;
    for (const RenderCommand& c : Graphics::record().commands())
        if (c.type == RenderCommandType::Blit && c.shaderName == shader && c.pass == pass) ++n;
    return n;
}

// What a platform hands over when its surface has gone: a picture of no size.
class EmptyTarget : public engine::RenderTexture {
public:
    // The base is built as a real 1 × 1 texture and only the reported width is 0. The height stays
    // 1, so the width alone must be enough for a refusal.
    EmptyTarget() : RenderTexture(1, 1) {}
    int width() const override { return 0; }
};

// The camera's position, depth 2 and the layer named "User" are the starting values against which
// the extra camera is checked.
class CameraTrails : public ::testing::Test {
protected:
    void SetUp() override {
        Util::Initpath();
        QLog::OpenLog(5);
        engine::Screen::SetSize(1920, 1080);
        engine::LayerMask::SetLayerName(8, "User");
        CommonConst::InitLayer();
        engine::SceneObject* o = engine::SceneObject::Create("Main Camera");
        o->SetTag("MainCamera");
        o->SetPosition({3, 4, 5});
        camera = o->AddComponent<engine::Camera>();
        camera->SetDepth(2);
        for (const char* name : {"Z9/ModelEffect/MotionGhost", "Z9/ModelEffect/MotionBlur"})
            ShaderManager::Instance()->mShaderList[name] = std::make_shared<engine::Shader>(name);
    }
    void TearDown() override {
        // This flag is static and one test clears it. Restoring it here also covers a test that
        // stops early at a failed ASSERT.
        HardWareQuality::supportImageEffects = true;
        ShaderManager::DestroyInstance();
        QLog::QuitGame();
    }
    void Frame() { player.Tick(0.05); }
    // Closes the log to read it, then reopens it so that the rest of the test can go on logging.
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

TEST_F(CameraTrails, MotionGhostFilmsTheUserLayerFromAboveIntoAScaledTexture) {
    auto* ghost = camera->sceneObject()->AddComponent<MotionGhost>();
    // Adding the component already creates the extra camera, while the effect itself stays off
    // until Open().
    EXPECT_FALSE(ghost->enabled());
    engine::SceneObject* extra = engine::SceneObject::Find("motionGhostCamera");
    ASSERT_NE(extra, nullptr);
    auto* cam = extra->GetComponent<engine::Camera>();
    EXPECT_EQ(cam->cullingMask(), 1u << 8);
    // One below the main camera's depth of 2, so the extra camera renders first.
    EXPECT_EQ(cam->depth(), 1);
    EXPECT_EQ(cam->backgroundColor(), (engine::Color{0, 0, 0, 0}));
    // A pitch of 90 degrees points the camera straight down.
    EXPECT_NEAR(extra->eulerAngles().x, 90, 1e-3);

    ghost->SetArg(nullptr, {1, 0, 0, 1}, 0.1f, 2, 0.9f, 0.2f);
    ghost->Open();
    EXPECT_TRUE(ghost->enabled());
    // The width is 512 and the height follows the screen's shape: 512 * 1080 / 1920 = 288.
    EXPECT_EQ(ghost->mTexWidth, 512);
    EXPECT_EQ(ghost->mTexHeight, 288);
    ASSERT_NE(ghost->mAccumulationRT, nullptr);
    EXPECT_EQ(ghost->mAccumulationRT->width(), 512);
    EXPECT_FLOAT_EQ(ghost->material->GetFloat("_FallOffFactor"), 0.9f);

    // It follows the main camera; the trail folds in and lands on the picture every frame.
    camera->sceneObject()->SetPosition({6, 4, 5});
    Frame();
    EXPECT_EQ(extra->position(), (engine::Vector3{6, 4, 5}));
    EXPECT_EQ(Blits("Z9/ModelEffect/MotionGhost", 0), 1);
    EXPECT_EQ(Blits("Z9/ModelEffect/MotionGhost", 1), 1);

    // Closing: the extra camera stops at once, the effect a close delay later.
    ghost->Close();
    EXPECT_FALSE(cam->enabled());
    // Five ticks of 0.05 s make 0.25 s, enough to get past the close delay; after it the effect is
    // off and its texture released.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(ghost->enabled());
    EXPECT_EQ(ghost->mAccumulationRT, nullptr);
    EXPECT_NE(ClientLog().find("MotionGhost texture width = 512, height = 288"), std::string::npos);
}

TEST_F(CameraTrails, RefusesWithoutImageEffectsAndLeavesEmptyPicturesAlone) {
    // Cleared before the component is added, so the effect meets an unsupported device from its
    // start.
    HardWareQuality::supportImageEffects = false;
    auto* blur = camera->sceneObject()->AddComponent<MotionBlur>();
    Frame();
    EXPECT_FALSE(blur->enabled());
    // Support is back before the ghost is added, so its refusal below can come only from the
    // picture's size.
    HardWareQuality::supportImageEffects = true;

    auto* ghost = camera->sceneObject()->AddComponent<MotionGhost>();
    ghost->Open();
    const screenfx::RT empty = std::make_shared<EmptyTarget>();
    auto picture = std::make_shared<engine::RenderTexture>(64, 64);
    const std::size_t before = Graphics::record().commands().size();
    // Called directly rather than through a frame, so no other drawing adds to the record and an
    // unchanged command count means that nothing was drawn, not even a plain copy.
    ghost->OnRenderImage(empty, picture);
    EXPECT_EQ(Graphics::record().commands().size(), before);

    const std::string log = ClientLog();
    EXPECT_NE(log.find("Disabling the Motion Blur. Image effects are not supported !"), std::string::npos);
    EXPECT_NE(log.find("MotionGhost OnRenderImage source width or height <= 0"), std::string::npos);
}

TEST_F(CameraTrails, MotionBlurBlendsOnlyWhileSomethingMoves) {
    auto* blur = camera->sceneObject()->AddComponent<MotionBlur>();
    bool moving = false;
    // The callback captures the local flag by reference, so a change takes effect on the next
    // frame. The flag has to outlive each frame that may ask for it.
    blur->IsObjectMoving = [&] { return moving; };
    Frame();
    EXPECT_EQ(Blits("Z9/ModelEffect/MotionBlur", 3), 0);
    moving = true;
    Frame();
    // The first moving frame clears the three textures, every frame ends with pass 3.
    EXPECT_EQ(Blits("Z9/ModelEffect/MotionBlur", 4), 3);
    EXPECT_EQ(Blits("Z9/ModelEffect/MotionBlur", 3), 1);
    Frame();
    // Looked for on the second moving frame, when the textures cleared on the first already hold a
    // picture.
    EXPECT_EQ(Blits("Z9/ModelEffect/MotionBlur", 1), 1);
    EXPECT_NE(engine::SceneObject::Find("MotionBlurCamera"), nullptr);
    // Disabling releases the accumulation texture at once, without waiting for a frame.
    blur->SetEnabled(false);
    EXPECT_EQ(blur->mAccumulationRT, nullptr);
}

}  // namespace
