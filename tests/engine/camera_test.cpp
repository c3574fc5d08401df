#include <gtest/gtest.h>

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

    engine::Camera* off = tagged->AddComponent<engine::Camera>();
    engine::Camera* on = tagged->AddComponent<engine::Camera>();
    off->SetEnabled(false);
    EXPECT_EQ(engine::Camera::main(), on);
    on->SetEnabled(false);
    EXPECT_EQ(engine::Camera::main(), nullptr);
    off->SetEnabled(true);
    EXPECT_EQ(engine::Camera::main(), off);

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

}  // namespace
