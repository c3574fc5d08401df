// The preview water's reflection and the culling helper of template reflection cameras, read
// from the frame's render record.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/application.h"
#include "engine/assets/asset_types.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/player.h"
#include "engine/render_texture.h"
#include "model/reflect_op.h"

namespace {

using engine::Camera;
using engine::RenderCommand;
using engine::SceneObject;
using engine::Shader;

// Checks the reflection component and the culling helper by what the frame's render record says
// about each camera. A test ticks the player, then this function picks the camera's own render
// commands out of the global record. The pointers lead into that record, and a later tick shows
// only its own renders, so use them before the next Tick. The shader keyword and the culling flag
// are global too, which is why tests put them back.
std::vector<const RenderCommand*> Renders(const Camera* camera) {
    std::vector<const RenderCommand*> out;
    for (const RenderCommand& c : engine::Graphics::record().commands())
        if (c.type == engine::RenderCommandType::CameraRender && c.camera == camera) out.push_back(&c);
    return out;
}

class ReflectOpTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Screen::SetSize(1280, 720);
        // The keyword is global state, so one left on by an earlier test would defeat the checks
        // that it is still off.
        Shader::DisableKeyword("REFLECTION_TEX");
        viewer = SceneObject::Create("ModelCamera")->AddComponent<Camera>();
        viewer->sceneObject()->SetPosition({0, 1.5f, -4});
        viewer->SetEnabled(false);
        target = SceneObject::Create("ReflectCamera")->AddComponent<Camera>();
        // With its camera disabled, the target is not drawn by the normal camera pass, so a render
        // found in the record comes from the component.
        target->SetEnabled(false);
        target->SetTargetTexture(std::make_shared<engine::RenderTexture>(256, 256, 16));
        op = SceneObject::Create("ReflectGameObject")->AddComponent<ReflectOp>();
        op->targetCamera = engine::Ref<Camera>(target);
        op->modelCamera = engine::Ref<Camera>(viewer);
    }
    void TearDown() override { Shader::DisableKeyword("REFLECTION_TEX"); }

    engine::Player player{engine::ClockKind::Manual};
    Camera* viewer = nullptr;
    Camera* target = nullptr;
    ReflectOp* op = nullptr;
};

TEST_F(ReflectOpTest, ItRendersMirroredAndSwitchesTheKeywordOnlyWithAMaterial) {
    player.Tick(0.016);
    auto r = Renders(target);
    // No material is set yet: the mirrored render happens anyway, and only the keyword waits for a
    // material.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0]->invertCulling);
    EXPECT_EQ(r[0]->color, (engine::Color{0, 0, 0, 0}));
    EXPECT_FALSE(Shader::IsKeywordEnabled("REFLECTION_TEX"));
    EXPECT_FALSE(engine::Graphics::invertCulling());
    // The viewer stands at y = 1.5, so its mirror image lies at 2 * 0.07 - 1.5 = -1.36.
    EXPECT_NEAR(target->sceneObject()->position().y, -1.36f, 1e-4f);  // 1.5 mirrored in y = 0.07
    // Someone else's keyword survives a disable of a component that did not switch it.
    Shader::EnableKeyword("REFLECTION_TEX");
    op->SetEnabled(false);
    EXPECT_TRUE(Shader::IsKeywordEnabled("REFLECTION_TEX"));
    Shader::DisableKeyword("REFLECTION_TEX");
    op->SetEnabled(true);

    auto water = std::make_shared<engine::Material>("water");
    // Setting a null texture still creates the property. Its presence is what makes the component
    // accept the material, render and bind the target texture.
    water->SetTexture("_ReflectionTex", nullptr);
    op->sharedMaterial = water;
    player.Tick(0.016);
    EXPECT_TRUE(op->reflectionTexFlag);
    EXPECT_TRUE(Shader::IsKeywordEnabled("REFLECTION_TEX"));
    EXPECT_EQ(water->GetAnyTexture("_ReflectionTex"), target->targetTexture());
    // This time the component switched the keyword on itself, so disabling it also switches it
    // off.
    op->SetEnabled(false);
    EXPECT_FALSE(Shader::IsKeywordEnabled("REFLECTION_TEX"));

    // A material without the sampler: no render, and it takes no texture.
    op->SetEnabled(true);
    op->sharedMaterial = std::make_shared<engine::Material>("plain");
    player.Tick(0.016);
    EXPECT_TRUE(Renders(target).empty());
    EXPECT_FALSE(op->sharedMaterial->HasProperty("_ReflectionTex"));
}

TEST_F(ReflectOpTest, NothingRendersWithoutATargetTexture) {
    // The first test renders with no material at all, so here the missing texture alone is what
    // stops the render.
    target->SetTargetTexture(nullptr);
    player.Tick(0.016);
    EXPECT_TRUE(Renders(target).empty());
}

TEST(AvatarReflectionCamHelperTest, CullingIsInvertedOnlyWhileItsCameraRenders) {
    engine::Player player(engine::ClockKind::Manual);
    Camera* helped = SceneObject::Create("helped")->AddComponent<Camera>();
    helped->sceneObject()->AddComponent<AvatarReflectionCamHelper>();
    Camera* plain = SceneObject::Create("plain")->AddComponent<Camera>();
    // The higher depth makes this camera render after the helped one, so an inversion that was not
    // undone would show up in its command.
    plain->SetDepth(1);
    player.Tick(0.016);
    ASSERT_EQ(Renders(helped).size(), 1u);
    EXPECT_TRUE(Renders(helped)[0]->invertCulling);
    ASSERT_EQ(Renders(plain).size(), 1u);
    EXPECT_FALSE(Renders(plain)[0]->invertCulling);
    EXPECT_FALSE(engine::Graphics::invertCulling());
    // Inside an inverted render it leaves the inversion on.
    engine::Graphics::SetInvertCulling(true);
    // The helper has to restore the state it found. Forcing the flag to false after the render
    // would break the rest of an enclosing mirrored pass.
    helped->Render();
    EXPECT_TRUE(engine::Graphics::invertCulling());
    // No fixture resets this global flag here, so the test clears it for those that follow.
    engine::Graphics::SetInvertCulling(false);
}

}  // namespace
