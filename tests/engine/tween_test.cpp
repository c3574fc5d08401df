#include "engine/tween.h"

#include <gtest/gtest.h>

#include "engine/player.h"

namespace {

void ExpectNear(engine::Vector3 a, engine::Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST(Tween, EveryEaseRunsFromZeroToOne) {
    for (int code = 0; code < engine::kEaseCount; ++code) {
        const engine::Ease e = engine::Tween::EaseFromCode(code);
        EXPECT_FLOAT_EQ(engine::EaseValue(e, 0.0f), 0.0f) << code;
        EXPECT_FLOAT_EQ(engine::EaseValue(e, 1.0f), 1.0f) << code;
        EXPECT_FLOAT_EQ(engine::EaseValue(e, 2.0f), 1.0f) << code;
    }
    struct Case {
        engine::Ease ease;
        float t, want;
    };
    const Case cases[] = {
        {engine::Ease::Linear, 0.25f, 0.25f},       {engine::Ease::InQuad, 0.5f, 0.25f},
        {engine::Ease::OutQuad, 0.5f, 0.75f},       {engine::Ease::Unset, 0.5f, 0.75f},
        {engine::Ease::InCubic, 0.5f, 0.125f},      {engine::Ease::InOutSine, 0.5f, 0.5f},
        {engine::Ease::OutBounce, 0.5f, 0.765625f}, {engine::Ease::Flash, 0.3f, 0.25f},
        {engine::Ease::InFlash, 0.6f, 0.25f},       {engine::Ease::InBack, 0.2f, -0.0465f},
    };
    for (const Case& c : cases) EXPECT_NEAR(engine::EaseValue(c.ease, c.t), c.want, 1e-3f) << static_cast<int>(c.ease);
    // Back overshoots the start; elastic overshoots the end.
    EXPECT_LT(engine::EaseValue(engine::Ease::InBack, 0.3f), 0.0f);
    EXPECT_GT(engine::EaseValue(engine::Ease::OutElastic, 0.2f), 1.0f);
    // Out-of-range codes fall back.
    EXPECT_EQ(engine::Tween::EaseFromCode(36), engine::Ease::Unset);
    EXPECT_EQ(engine::Tween::EaseFromCode(-1), engine::Ease::Unset);
    EXPECT_EQ(engine::Tween::PathTypeFromCode(3), engine::PathType::Linear);
}

TEST(Tween, PathShapes) {
    const std::vector<engine::Vector3> pts = {{10, 0, 0}, {10, 0, 10}};
    auto linear = engine::BuildPath({0, 0, 0}, pts, engine::PathType::Linear, 10);
    ASSERT_EQ(linear.size(), 3u);
    ExpectNear(engine::PointAlong(linear, 0.75f), {10, 0, 5});

    // The curve passes through every point, ten pieces per segment.
    auto curve = engine::BuildPath({0, 0, 0}, pts, engine::PathType::CatmullRom, 10);
    ASSERT_EQ(curve.size(), 21u);
    ExpectNear(curve[10], {10, 0, 0});
    ExpectNear(curve.back(), {10, 0, 10});

    // Bézier: control points bend the segment without being passed through.
    auto bezier = engine::BuildPath({0, 0, 0}, {{0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {20, 0, 0}},
                                    engine::PathType::CubicBezier, 10);
    ASSERT_EQ(bezier.size(), 12u);  // start, ten pieces, one straight leftover
    ExpectNear(bezier[5], {5, 7.5f, 0});
    ExpectNear(bezier[10], {10, 0, 0});
    ExpectNear(bezier.back(), {20, 0, 0});
}

TEST(Tween, DoPathMovesOverTimeAndCallsBackOnce) {
    engine::Player player;
    engine::SceneObject* obj = engine::SceneObject::Create("mover");
    obj->SetPosition({0, 0, 0});
    int done = 0;
    ASSERT_TRUE(engine::Tween::DoPath(obj, {{10, 0, 0}}, 1.0f, engine::PathType::Linear, engine::Ease::Linear, 10,
                                      [&] { ++done; }));
    player.Tick(0.25);
    ExpectNear(obj->position(), {2.5f, 0, 0});
    player.Tick(0.25);
    ExpectNear(obj->position(), {5, 0, 0});
    EXPECT_EQ(done, 0);
    player.Tick(0.25);
    EXPECT_EQ(done, 0);
    player.Tick(0.3);
    ExpectNear(obj->position(), {10, 0, 0});
    EXPECT_EQ(done, 1);
    player.Tick(0.5);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(obj->GetComponent<engine::PathTween>(), nullptr);

    EXPECT_EQ(engine::Tween::DoPath(nullptr, {{1, 0, 0}}, 1.0f, engine::PathType::Linear, engine::Ease::Linear, 10, {}),
              nullptr);
    EXPECT_EQ(engine::Tween::DoPath(obj, {}, 1.0f, engine::PathType::Linear, engine::Ease::Linear, 10, {}), nullptr);
}

TEST(Tween, EndsWithItsObject) {
    engine::Player player;
    engine::SceneObject* obj = engine::SceneObject::Create("mover");
    int done = 0;
    engine::Tween::DoPath(obj, {{10, 0, 0}}, 1.0f, engine::PathType::Linear, engine::Ease::Linear, 10, [&] { ++done; });
    player.Tick(0.1);
    engine::Destroy(obj);
    player.Tick(0.1);
    player.Tick(2.0);
    EXPECT_EQ(done, 0);
}
