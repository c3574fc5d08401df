/*
 * Checks what a camera answers from its own state, without ticking a frame: which camera is the
 * main one, the settings it keeps, the mapping between world and screen points, the projection
 * version and copying from another camera. Cameras are made as components of scene objects while a
 * Player on a manual clock exists. Tests that resize the screen put 1280 by 720 back, since the
 * size would otherwise carry over to tests run later.
 */
#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/player.h"
#include "tests/engine/engine_test_util.h"

namespace {

TEST(Camera, MainIsTheEnabledCameraOnTheObjectTaggedMainCamera) {
    EXPECT_EQ(engine::Camera::main(), nullptr);  // no player, no scene
    engine_test::LogCapture capture;
    engine::Player player(engine::ClockKind::Manual);
    EXPECT_EQ(engine::Camera::main(), nullptr);

    engine::SceneObject* other = engine::SceneObject::Create("Other");
    other->AddComponent<engine::Camera>();
    engine::SceneObject* tagged = engine::SceneObject::Create("Main Camera");
    tagged->SetTag("MainCamera");
    EXPECT_EQ(engine::Camera::main(), nullptr);  // an untagged camera is not the main one

    // Both cameras sit on the one tagged object, so enabling decides between them: the first is
    // passed over while disabled, neither is main when both are off, and the first is found again
    // once enabled. The answer has to follow the present state at each call.
    engine::Camera* off = tagged->AddComponent<engine::Camera>();
    engine::Camera* on = tagged->AddComponent<engine::Camera>();
    off->SetEnabled(false);
    EXPECT_EQ(engine::Camera::main(), on);
    on->SetEnabled(false);
    EXPECT_EQ(engine::Camera::main(), nullptr);
    off->SetEnabled(true);
    EXPECT_EQ(engine::Camera::main(), off);

    // An enabled camera on an inactive object does not count.
    tagged->SetActive(false);
    EXPECT_EQ(engine::Camera::main(), nullptr);
    player.Shutdown();
}

TEST(Camera, KeepsClipPlanesAndAllLayerCullDistances) {
    engine_test::LogCapture capture;
    engine::Player player(engine::ClockKind::Manual);
    engine::Camera* c = engine::SceneObject::Create("Cam")->AddComponent<engine::Camera>();
    EXPECT_EQ(c->farClipPlane(), 1000.0f);
    EXPECT_EQ(c->layerCullDistances(), engine::Camera::LayerDistances{});
    engine::Camera::LayerDistances d{};
    d[0] = 1.5f;
    d[31] = 99.0f;
    c->SetLayerCullDistances(d);
    c->SetFarClipPlane(120.0f);
    c->SetNearClipPlane(0.5f);
    EXPECT_EQ(c->layerCullDistances(), d);
    EXPECT_EQ(c->farClipPlane(), 120.0f);
    EXPECT_EQ(c->nearClipPlane(), 0.5f);
    player.Shutdown();
}

TEST(Camera, OrthographicWorldAndScreenPointsRoundTrip) {
    engine_test::LogCapture capture;
    engine::Player player(engine::ClockKind::Manual);
    engine::Screen::SetSize(2400, 1080);
    engine::SceneObject* o = engine::SceneObject::Create("UICamera");
    o->SetPosition({1000, 1000, 0});
    engine::Camera* cam = o->AddComponent<engine::Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(3.6f);
    cam->SetNearClipPlane(0.01f);
    cam->SetFarClipPlane(50);
    struct Case {
        engine::Vector3 world, screen;
    };
    // 1080 pixels span 7.2 units: 150 pixels a unit; the centre is (1200, 540).
    const Case cases[] = {{{1000, 1000, 10}, {1200, 540, 10}},
                          {{1001, 1000, 5}, {1350, 540, 5}},
                          {{1000, 996.4f, 1}, {1200, 0, 1}},
                          {{992, 1003.6f, 20}, {0, 1080, 20}}};
    for (const Case& c : cases) {
        // For {992, 1003.6, 20}: (992 - 1000) * 150 + 1200 = 0 and 3.6 * 150 + 540 = 1080. Screen
        // z is the distance in front of the camera, here 20, and ScreenToWorldPoint needs it to
        // give the world z back.
        const engine::Vector3 s = cam->WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-2);
        EXPECT_NEAR(s.y, c.screen.y, 1e-2);
        EXPECT_NEAR(s.z, c.screen.z, 1e-4);
        const engine::Vector3 back = cam->ScreenToWorldPoint(s);
        EXPECT_NEAR(back.x, c.world.x, 1e-3);
        EXPECT_NEAR(back.y, c.world.y, 1e-3);
        EXPECT_NEAR(back.z, c.world.z, 1e-3);
        // The matrices agree: clip x and y are the screen fractions.
        const engine::Vector3 clip = (cam->projectionMatrix() * cam->worldToCameraMatrix()).MultiplyPoint(c.world);
        // The half width is 3.6 * 2400 / 1080 = 8 units, so world x 1001 has clip x 1 / 8, and
        // (0.125 + 1) * 0.5 * 2400 = 1350.
        EXPECT_NEAR((clip.x + 1) * 0.5f * 2400, c.screen.x, 1e-1);
        EXPECT_NEAR((clip.y + 1) * 0.5f * 1080, c.screen.y, 1e-1);
    }
    // Rays of an orthographic camera are parallel, from the near plane.
    const engine::Ray r = cam->ScreenPointToRay({1350, 540, 0});
    EXPECT_NEAR(r.origin.x, 1001, 1e-3);
    EXPECT_NEAR(r.origin.z, 0.01f, 1e-5);
    EXPECT_EQ(r.direction, (engine::Vector3{0, 0, 1}));
    // Turned, the camera's own axes lead.
    o->SetRotation(engine::Quaternion::Euler(0, 90, 0));
    // A turn of 90 degrees about y points forward along +x and right along -z. The offset (10, 0,
    // -1) is therefore 10 units ahead and 1 to the right: 1200 + 150 = 1350.
    const engine::Vector3 s = cam->WorldToScreenPoint({1010, 1000, -1});
    EXPECT_NEAR(s.x, 1350, 1e-2);
    EXPECT_NEAR(s.z, 10, 1e-4);
    engine::Screen::SetSize(1280, 720);
    player.Shutdown();
}

TEST(Camera, AChangeOfTheScreenOrTheObjectChangesTheProjectionVersion) {
    engine_test::LogCapture capture;
    engine::Player player(engine::ClockKind::Manual);
    engine::Camera* cam = engine::SceneObject::Create("cam")->AddComponent<engine::Camera>();
    const auto v0 = cam->projectionVersion();
    // Asking again without a change gives the same version, so a caller can compare it with a kept
    // one to see whether its results still hold.
    EXPECT_EQ(cam->projectionVersion(), v0);
    cam->SetOrthographicSize(2);
    const auto v1 = cam->projectionVersion();
    EXPECT_NE(v1, v0);
    cam->sceneObject()->SetPosition({1, 0, 0});
    const auto v2 = cam->projectionVersion();
    EXPECT_NE(v2, v1);
    // No camera method is called for this change; the version has to take in the screen size by
    // itself.
    engine::Screen::SetSize(1000, 500);
    EXPECT_NE(cam->projectionVersion(), v2);
    engine::Screen::SetSize(1280, 720);
    player.Shutdown();
}

}  // namespace

TEST(Camera, CopyFromTakesTheSettingsPlacementAndLayer) {
    engine_test::LogCapture capture;
    engine::Player player(engine::ClockKind::Manual);
    engine::SceneObject* a = engine::SceneObject::Create("a");
    a->SetPosition({1, 2, 3});
    a->SetEulerAngles({30, 40, 0});
    a->SetLayer(5);
    auto* from = a->AddComponent<engine::Camera>();
    from->SetOrthographic(true);
    from->SetOrthographicSize(7);
    from->SetCullingMask(12);
    from->SetDepth(-2);
    from->SetClearFlags(engine::CameraClearFlags::Depth);
    from->allowHDR = false;
    auto* to = engine::SceneObject::Create("b")->AddComponent<engine::Camera>();
    // Writes beyond the camera component: the object b is moved, turned and put on layer 5 to
    // match a.
    to->CopyFrom(*from);
    EXPECT_TRUE(to->orthographic());
    EXPECT_EQ(to->orthographicSize(), 7.0f);
    EXPECT_EQ(to->cullingMask(), 12u);
    EXPECT_EQ(to->depth(), -2.0f);
    EXPECT_EQ(to->clearFlags(), engine::CameraClearFlags::Depth);
    EXPECT_FALSE(to->allowHDR);
    EXPECT_EQ(to->sceneObject()->layer(), 5);
    engine_test::ExpectNear(to->sceneObject()->position(), {1, 2, 3});
    engine_test::ExpectNear(to->sceneObject()->forward(), a->forward());
}
