// Mirrored renders: the plane mathematics, the oblique near plane, the culling inversion around
// the render, the degenerate projection, cameras that are never mirrored, and the scene water.
#include <gtest/gtest.h>

#include <memory>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/layer_mask.h"
#include "engine/player.h"
#include "engine/render_texture.h"
#include "engine/water_reflection.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;

namespace {

// The tests render through real cameras and then read the graphics command record to see which
// camera rendered, in what order, with which culling mask and whether culling was inverted.
// RenderMirrored takes a source camera and a mirror camera, places the mirror below the surface,
// gives it its matrices and renders it; the tests read those matrices back from the mirror. Its
// result tells whether a render took place, and the inversion flag must be off again after it
// either way. Collect the renders after the last one of interest, since the list is a snapshot.
std::vector<const RenderCommand*> Renders() {
    std::vector<const RenderCommand*> out;
    // The list holds pointers to the recorded commands, not copies, so it must not outlive them.
    for (const RenderCommand& c : Graphics::record().commands())
        if (c.type == RenderCommandType::CameraRender) out.push_back(&c);
    return out;
}

// The full product of matrix and column vector, indexed as row, column. It keeps w, which the
// projection tests need for the divide and which MultiplyPoint does not return.
Vector4 Mul(const Matrix4x4& m, Vector4 v) {
    return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z + m(0, 3) * v.w,
            m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z + m(1, 3) * v.w,
            m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z + m(2, 3) * v.w,
            m(3, 0) * v.x + m(3, 1) * v.y + m(3, 2) * v.z + m(3, 3) * v.w};
}

class WaterReflectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(1280, 720);
        source = SceneObject::Create("Main")->AddComponent<Camera>();
        source->sceneObject()->SetPosition({0, 5, -10});
        source->sceneObject()->SetEulerAngles({30, 0, 0});
        mirror = SceneObject::Create("Mirror")->AddComponent<Camera>();
        // Disabled, so that it renders only when RenderMirrored asks for it and a recorded
        // "Mirror" render can have no other cause.
        mirror->SetEnabled(false);
        mirror->SetTargetTexture(std::make_shared<RenderTexture>(640, 360, 24));
    }
    Player player{ClockKind::Manual};
    // Both cameras belong to their scene objects; the fixture only points at them.
    Camera* source = nullptr;
    Camera* mirror = nullptr;
};

TEST(WaterMaths, TheMirrorLiesTheClipOffsetAboveTheSurface) {
    const Matrix4x4 m = water::CalculateReflectionMatrix(water::PlaneOf({0, 0, 0}, Vector3::up(), 0.07f));
    // The mirror plane is y = 0.07, so a height of 5 goes to 2 * 0.07 - 5 = -4.86.
    engine_test::ExpectNear(m.MultiplyPoint({0, 5, 0}), {0, -4.86f, 0});
    engine_test::ExpectNear(m.MultiplyPoint({3, 0.07f, -2}), {3, 0.07f, -2});  // on the mirror: unmoved
    // A tilted surface: the mirror of a point along its normal lies as far on the other side.
    const Vector3 n = Vector3{1, 1, 0}.normalized();
    const Matrix4x4 t = water::CalculateReflectionMatrix(water::PlaneOf({0, 0, 0}, n, 0.0f));
    engine_test::ExpectNear(t.MultiplyPoint(n * 2.0f), n * -2.0f);
    EXPECT_EQ(water::sgn(0.3f), 1.0f);
    EXPECT_EQ(water::sgn(-2.0f), -1.0f);
    // Zero has a sign of its own here, neither 1 nor -1.
    EXPECT_EQ(water::sgn(0.0f), 0.0f);
}

TEST_F(WaterReflectionTest, APointOnTheClipPlaneLandsOnTheObliqueNearPlane) {
    ASSERT_TRUE(water::RenderMirrored(*source, *mirror, {0, 0, 0}, Vector3::up(), 0.07f));
    const Matrix4x4 view = mirror->worldToCameraMatrix();
    const Matrix4x4 proj = mirror->projectionMatrix();
    // Three points that do not lie on one line fix a plane, so a near plane that is tilted wrongly
    // cannot pass through all of them.
    for (Vector3 p : {Vector3{0, 0.07f, 3}, Vector3{-4, 0.07f, 8}, Vector3{2, 0.07f, 20}}) {
        const Vector3 c = view.MultiplyPoint(p);
        const Vector4 clip = Mul(proj, {c.x, c.y, c.z, 1});
        // After the divide by w the near plane lies at z = -1 in this projection.
        EXPECT_NEAR(clip.z / clip.w, -1.0f, 1e-3f) << p.x << "," << p.z;
    }
    // Above the water stays in front of the near plane; the mirror sits below at the mirrored place.
    const Vector3 above = view.MultiplyPoint({0, 2, 10});
    const Vector4 a = Mul(proj, {above.x, above.y, above.z, 1});
    EXPECT_GT(a.z / a.w, -1.0f);
    engine_test::ExpectNear(mirror->sceneObject()->position(), {0, -4.86f, -10});
    // The mirrored view of a point is the source's view of its mirror image.
    const Matrix4x4 m = water::CalculateReflectionMatrix(water::PlaneOf({0, 0, 0}, Vector3::up(), 0.07f));
    // The point (1, 2, 3) mirrors to (1, -1.86, 3); seen from the source, that must match the
    // mirror's view of the original.
    engine_test::ExpectNear(view.MultiplyPoint({1, 2, 3}), source->worldToCameraMatrix().MultiplyPoint(m.MultiplyPoint({1, 2, 3})));
}

TEST_F(WaterReflectionTest, CullingIsInvertedOnlyForTheMirroredRender) {
    auto* plain = SceneObject::Create("Plain")->AddComponent<Camera>();
    plain->SetEnabled(false);
    ASSERT_TRUE(water::RenderMirrored(*source, *mirror, {0, 0, 0}, Vector3::up(), 0.07f));
    // A mirrored view turns the winding of triangles round, so culling has to be inverted for it.
    // Left on, the flag would make the next ordinary camera drop its front faces.
    EXPECT_FALSE(Graphics::invertCulling());
    plain->Render();
    const auto r = Renders();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]->cameraName, "Mirror");
    EXPECT_TRUE(r[0]->invertCulling);
    EXPECT_EQ(r[1]->cameraName, "Plain");
    EXPECT_FALSE(r[1]->invertCulling);
}

TEST_F(WaterReflectionTest, ADegenerateProjectionRendersNothingAndTheNextRenderCullsNormally) {
    // A camera on the clip plane itself: the plane passes through the mirror's eye.
    source->sceneObject()->SetPosition({0, 0.07f, -10});
    // The eye is at height 0.07 and mirrors to 2 * 0.07 - 0.07 = 0.07, so its distance to the clip
    // plane is zero and no usable near plane can be made from it.
    EXPECT_FALSE(water::RenderMirrored(*source, *mirror, {0, 0, 0}, Vector3::up(), 0.07f));
    EXPECT_TRUE(Renders().empty());
    EXPECT_FALSE(Graphics::invertCulling());
    // An ordinary render after the refused one, to show that the early way out leaves no inversion
    // behind.
    source->Render();
    ASSERT_EQ(Renders().size(), 1u);
    EXPECT_FALSE(Renders()[0]->invertCulling);
}

TEST_F(WaterReflectionTest, MarkedCamerasAreNeverMirrored) {
    // The marker sits on the source's object, the camera to be mirrored, not on the mirror.
    source->sceneObject()->AddComponent<NoReflection>();
    EXPECT_FALSE(water::RenderMirrored(*source, *mirror, {0, 0, 0}, Vector3::up(), 0.07f));
    EXPECT_TRUE(Renders().empty());
}

TEST_F(WaterReflectionTest, SceneWaterMirrorsTheMainCameraWithoutTheWaterLayer) {
    // The water is given no source camera here; the tag marks the one it should mirror.
    source->sceneObject()->SetTag("MainCamera");
    SceneObject* lake = SceneObject::Create("Lake");
    auto* w = lake->AddComponent<SceneWaterReflection>();
    EXPECT_EQ(SceneWaterReflection::Instance(), w);
    // Water is asked for on purpose: the recorded mask below must have lost it, so that the
    // surface is not drawn into its own reflection.
    w->reflectLayers = LayerMask::GetMask({"Default", "Water"});
    w->clipPlaneOffset = 0.5f;
    player.Tick(0.016);
    ASSERT_NE(w->reflectionCamera(), nullptr);
    const RenderCommand* mirrored = nullptr;
    // The tick may render other cameras as well, so the mirrored render is picked out by its
    // camera and not by position.
    for (const RenderCommand* c : Renders())
        if (c->camera == w->reflectionCamera()) mirrored = c;
    ASSERT_NE(mirrored, nullptr);
    EXPECT_EQ(mirrored->cullingMask, LayerMask::GetMask({"Default"}));
    EXPECT_TRUE(mirrored->invertCulling);
    EXPECT_EQ(w->reflectionTexture()->width(), 640);
    engine_test::ExpectNear(w->reflectionCamera()->sceneObject()->position(), {0, -4.0f, -10});  // 5 mirrored in y = 0.5
    // An inactive water must no longer be handed out as the instance.
    lake->SetActive(false);
    EXPECT_EQ(SceneWaterReflection::Instance(), nullptr);
}

}  // namespace
