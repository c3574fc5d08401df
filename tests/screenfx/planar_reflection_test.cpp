// Water tiles and their planar reflection on a 1280 x 720 main camera, read from the frame's
// render record: one render per camera and frame, the keyword and the texture hand-over, the
// material checks, the sky, and the culling inversion.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/assets/asset_types.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/layer_mask.h"
#include "engine/player.h"
#include "engine/render_texture.h"
#include "engine/water_reflection.h"
#include "screenfx/planar_reflection.h"

namespace {

using engine::Camera;
using engine::Graphics;
using engine::RenderCommand;
using engine::RenderCommandType;
using engine::SceneObject;
using engine::Shader;

// A test adds its own water tiles, after setting up the material and mask it wants. The player is
// a member, so it is constructed before SetUp creates objects and destroyed after TearDown has
// run.
class PlanarReflectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Screen::SetSize(1280, 720);
        // The keyword is global shader state, not part of a material, so it is cleared before and
        // after a test. Otherwise a test that expects it off would depend on what ran before it.
        Shader::DisableKeyword("REFLECTION_TEX");
        SceneObject* cam = SceneObject::Create("MainCam");
        cam->SetTag("MainCamera");
        cam->SetPosition({0, 5, -10});
        cam->SetEulerAngles({20, 0, 0});
        main = cam->AddComponent<Camera>();
        water = SceneObject::Create("Lake");
        reflection = water->AddComponent<PlanarReflection>();
    }
    void TearDown() override { Shader::DisableKeyword("REFLECTION_TEX"); }

    WaterTile* Tile(SceneObject* on) { return on->AddComponent<WaterTile>(); }
    // Setting the sampler to null is enough for the material to have the property. The component
    // can then hand its texture over, unlike with the bare "plain" material used further down.
    std::shared_ptr<engine::Material> WaterMaterial() {
        auto m = std::make_shared<engine::Material>("water");
        m->SetTexture("_ReflectionTex", nullptr);
        return m;
    }
    // The pointers lead into the frame's record, so call this again after a Tick instead of
    // keeping an old result.
    std::vector<const RenderCommand*> Renders(const std::string& camera) {
        std::vector<const RenderCommand*> out;
        for (const RenderCommand& c : Graphics::record().commands())
            if (c.type == RenderCommandType::CameraRender && c.cameraName == camera) out.push_back(&c);
        return out;
    }

    engine::Player player{engine::ClockKind::Manual};
    Camera* main = nullptr;
    SceneObject* water = nullptr;
    PlanarReflection* reflection = nullptr;
};

TEST_F(PlanarReflectionTest, TwoTilesRenderOnceAFrameIntoAHalfScreenTargetTheMaterialReceives) {
    reflection->sharedMaterial = WaterMaterial();
    reflection->reflectionMask = engine::LayerMask::GetMask({"Default", "Water", "UI"});
    Tile(water);
    SceneObject* other = SceneObject::Create("Lake2");
    // The first tile is assigned nothing and sits on the object that has the reflection. The
    // second sits on another object and is pointed at the same component, so two tiles ask for one
    // image in a frame.
    Tile(other)->reflection = engine::Ref<PlanarReflection>(reflection);
    for (int frame = 0; frame < 3; ++frame) {
        player.Tick(0.016);
        // The camera's name is the water object's name, then "Reflection", then the viewing
        // camera's name: Lake + Reflection + MainCam.
        const auto mirrored = Renders("LakeReflectionMainCam");
        ASSERT_EQ(mirrored.size(), 1u) << frame;
        // Water was in the requested mask and is gone from the one used, so the surface is not
        // drawn into its own reflection.
        EXPECT_EQ(mirrored[0]->cullingMask, engine::LayerMask::GetMask({"Default", "UI"}));
        EXPECT_TRUE(mirrored[0]->invertCulling);
        ASSERT_EQ(Renders("MainCam").size(), 1u);
        // The inversion must be undone after the mirrored render, or the main camera would draw
        // with the wrong faces culled.
        EXPECT_FALSE(Renders("MainCam")[0]->invertCulling);
    }
    Camera* rc = reflection->reflectionCamera();
    ASSERT_NE(rc, nullptr);
    // The camera stays disabled although it rendered in each of the three frames, so its render is
    // requested explicitly and does not come from being enabled.
    EXPECT_FALSE(rc->enabled());
    EXPECT_FALSE(rc->allowHDR);
    EXPECT_FALSE(rc->allowMSAA);
    const auto& target = rc->targetTexture();
    ASSERT_TRUE(target);
    // Half of the 1280 x 720 screen: 1280 / 2 = 640 and 720 / 2 = 360.
    EXPECT_EQ(target->width(), 640);
    EXPECT_EQ(target->height(), 360);
    EXPECT_EQ(target->depth(), 24);
    EXPECT_TRUE(Shader::IsKeywordEnabled("REFLECTION_TEX"));
    EXPECT_EQ(reflection->sharedMaterial->GetAnyTexture("_ReflectionTex"), target);
    // This is the main camera's position from SetUp, not that of the mirrored camera.
    EXPECT_EQ(reflection->oldpos, (engine::Vector3{0, 5, -10}));
    // Disabling takes the keyword back; enabling puts it on again.
    reflection->SetEnabled(false);
    EXPECT_FALSE(Shader::IsKeywordEnabled("REFLECTION_TEX"));
    reflection->SetEnabled(true);
    EXPECT_TRUE(Shader::IsKeywordEnabled("REFLECTION_TEX"));
}

TEST_F(PlanarReflectionTest, WithoutAMaterialItRendersButSwitchesAndHandsNothing) {
    Tile(water);
    player.Tick(0.016);
    EXPECT_EQ(Renders("LakeReflectionMainCam").size(), 1u);
    EXPECT_FALSE(Shader::IsKeywordEnabled("REFLECTION_TEX"));
    EXPECT_FALSE(reflection->Reflection_Tex_Flag);
}

TEST_F(PlanarReflectionTest, AMaterialWithoutTheSamplerSuppressesTheRender) {
    reflection->sharedMaterial = std::make_shared<engine::Material>("plain");
    Tile(water);
    player.Tick(0.016);
    EXPECT_TRUE(Renders("LakeReflectionMainCam").empty());
    EXPECT_TRUE(Shader::IsKeywordEnabled("REFLECTION_TEX"));  // the keyword follows the material alone
    // Asking for the missing texture gives null, and the next check shows that neither the frame
    // nor the query added the property.
    EXPECT_EQ(reflection->sharedMaterial->GetAnyTexture("_ReflectionTex"), nullptr);
    EXPECT_FALSE(reflection->sharedMaterial->HasProperty("_ReflectionTex"));
}

TEST_F(PlanarReflectionTest, TheSkyIsCopiedOnlyWhenTheReflectionClearsWithIt) {
    auto sky = std::make_shared<engine::Material>("sky");
    // The main camera has a sky from the start, so its absence on the reflection camera in the
    // first frame is down to the flag alone.
    main->sceneObject()->AddComponent<engine::Skybox>()->material = sky;
    Tile(water);
    player.Tick(0.016);
    ASSERT_NE(reflection->reflectionCamera(), nullptr);
    EXPECT_EQ(reflection->reflectionCamera()->sceneObject()->GetComponent<engine::Skybox>(), nullptr);
    EXPECT_EQ(reflection->reflectionCamera()->clearFlags(), engine::CameraClearFlags::SolidColor);
    // The flag is changed after the reflection camera exists, so the next frame has to add the sky
    // to that camera and change how it clears.
    reflection->reflectSkybox = true;
    player.Tick(0.016);
    auto* own = reflection->reflectionCamera()->sceneObject()->GetComponent<engine::Skybox>();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->material, sky);
    EXPECT_EQ(reflection->reflectionCamera()->clearFlags(), engine::CameraClearFlags::Skybox);
}

TEST_F(PlanarReflectionTest, AnExistingObjectOfTheCamerasNameIsReused) {
    // The object is made before the first frame and has no camera of its own, so the component has
    // to find it by name and use it instead of creating a second one.
    SceneObject* kept = SceneObject::Create("LakeReflectionMainCam");
    Tile(water);
    player.Tick(0.016);
    ASSERT_NE(reflection->reflectionCamera(), nullptr);
    EXPECT_EQ(reflection->reflectionCamera()->sceneObject(), kept);
}

}  // namespace
