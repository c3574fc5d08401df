/*
 * Checks the easing curves, the sampled paths and the tweens that move objects or feed setters
 * over time. The curves and paths are plain functions and are tested without a player. The tween
 * tests first create a player and a scene object, start a tween on that object, and then advance
 * it with Tick. They compare the position or the value passed to the setter after each step, and
 * count completions, which may run once at the end and not at all after a kill or after the object
 * is destroyed.
 */
#include "engine/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/player.h"

namespace {

// A tolerance of zero asks for exact equality, which the snapping test uses.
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
        // Time past the end is held at the end value.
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
    // Unset eases like OutQuad: both give 1 - 0.5 * 0.5 = 0.75 at the middle.
    for (const Case& c : cases) EXPECT_NEAR(engine::EaseValue(c.ease, c.t), c.want, 1e-3f) << static_cast<int>(c.ease);
    // Back overshoots the start; elastic overshoots the end.
    EXPECT_LT(engine::EaseValue(engine::Ease::InBack, 0.3f), 0.0f);
    EXPECT_GT(engine::EaseValue(engine::Ease::OutElastic, 0.2f), 1.0f);
    // Out-of-range codes fall back.
    EXPECT_EQ(engine::Tween::EaseFromCode(36), engine::Ease::Unset);
    EXPECT_EQ(engine::Tween::EaseFromCode(-1), engine::Ease::Unset);
    // An unknown path code falls back to straight lines.
    EXPECT_EQ(engine::Tween::PathTypeFromCode(3), engine::PathType::Linear);
}

TEST(Tween, PathShapes) {
    const std::vector<engine::Vector3> pts = {{10, 0, 0}, {10, 0, 10}};
    auto linear = engine::BuildPath({0, 0, 0}, pts, engine::PathType::Linear, 10);
    // The start is put in front of the two given points.
    ASSERT_EQ(linear.size(), 3u);
    // Both segments are 10 long, so 0.75 of the way is halfway along the second.
    ExpectNear(engine::PointAlong(linear, 0.75f), {10, 0, 5});

    // The curve passes through every point, ten pieces per segment.
    auto curve = engine::BuildPath({0, 0, 0}, pts, engine::PathType::CatmullRom, 10);
    // The start plus two segments of ten pieces each. Index 10 is therefore the end of the first
    // segment.
    ASSERT_EQ(curve.size(), 21u);
    ExpectNear(curve[10], {10, 0, 0});
    ExpectNear(curve.back(), {10, 0, 10});

    // Bézier: control points bend the segment without being passed through.
    auto bezier = engine::BuildPath({0, 0, 0}, {{0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {20, 0, 0}},
                                    engine::PathType::CubicBezier, 10);
    ASSERT_EQ(bezier.size(), 12u);  // start, ten pieces, one straight leftover
    // The middle of the curve weighs its four points 1, 3, 3, 1 over 8: x is (0 + 0 + 30 + 10) / 8
    // = 5 and y is (0 + 30 + 30 + 0) / 8 = 7.5.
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
    // 0.75 + 0.3 runs past the one second duration. The object must land on the last point and not
    // beyond it.
    player.Tick(0.3);
    ExpectNear(obj->position(), {10, 0, 0});
    EXPECT_EQ(done, 1);
    player.Tick(0.5);
    EXPECT_EQ(done, 1);
    // The tween is a component on the object, and it is gone once it has finished.
    EXPECT_EQ(obj->GetComponent<engine::PathTween>(), nullptr);

    EXPECT_EQ(engine::Tween::DoPath(nullptr, {{1, 0, 0}}, 1.0f, engine::PathType::Linear, engine::Ease::Linear, 10, {}),
              nullptr);
    // With no points there is nowhere to go, so no tween is made.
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

namespace {

// The player is declared first because obj is created in the scene by its initializer.
struct TweenScene : ::testing::Test {
    engine::Player player;
    engine::SceneObject* obj = engine::SceneObject::Create("mover");
};

}  // namespace

TEST_F(TweenScene, LocalMoveSnapsToWholeUnitsAndCompletesOnceWithTheClock) {
    obj->SetLocalPosition({0, 0, 3});
    int done = 0;
    // Held in a Ref because the test asks about the tween after it has been destroyed, when a
    // plain pointer would dangle.
    engine::Ref<engine::MoveTween> tween = engine::Tween::LocalMove(obj, {10, 5, 0}, 1.0f, true, [&] { ++done; });
    ASSERT_TRUE(tween);
    // Set before the first Tick, so every step uses it.
    tween->ease = engine::Ease::Linear;
    struct Step {
        double dt;
        engine::Vector3 want;
    };
    // 2.5 and 1.25 land on 2 and 1 (halves to even), z on its way to 0.
    const Step steps[] = {{0.25, {2, 1, 2}}, {0.0, {2, 1, 2}}, {0.25, {5, 2, 2}}, {0.25, {8, 4, 1}}, {0.3, {10, 5, 0}}};
    // z starts at 3 and goes 2.25, 2.25, 1.5, 0.75, 0, which rounds to 2, 2, 2, 1, 0. The frame of
    // zero length changes nothing.
    for (const Step& s : steps) {
        player.Tick(s.dt);
        ExpectNear(obj->localPosition(), s.want, 0.0f);
    }
    EXPECT_EQ(done, 1);
    player.Tick(1.0);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(tween);  // ended and destroyed
    // Without snapping the steps are exact.
    engine::Tween::LocalMove(obj, {0, 0, 0}, 1.0f, false)->ease = engine::Ease::Linear;
    // A quarter of the way back from (10, 5, 0).
    player.Tick(0.25);
    ExpectNear(obj->localPosition(), {7.5f, 3.75f, 0});
    EXPECT_EQ(engine::Tween::LocalMove(nullptr, {}, 1.0f, true), nullptr);
}

TEST_F(TweenScene, LocalMoveYLeavesXAndZWhereverTheyAre) {
    obj->SetLocalPosition({4, 130, 1});
    bool done = false;
    engine::MoveTween* tween = engine::Tween::LocalMoveY(obj, 160, 0.5f, false, [&] { done = true; });
    tween->ease = engine::Ease::Linear;
    player.Tick(0.25);
    ExpectNear(obj->localPosition(), {4, 145, 1});
    // Moves the object while the tween is running. The tween works out y from its own start and
    // end, so it still lands on 160, and it takes x and z from wherever the object is now.
    obj->SetLocalPosition({-7, 0, 2});
    player.Tick(0.25);
    ExpectNear(obj->localPosition(), {-7, 160, 2});
    EXPECT_TRUE(done);
}

TEST_F(TweenScene, FloatTweenCallsTheSetterEveryStepWithItsEase) {
    std::vector<float> seen;
    int done = 0;
    ASSERT_TRUE(engine::Tween::To(obj, 0, 10, 1.0f, engine::Ease::OutExpo, [&](float v) { seen.push_back(v); }, [&] { ++done; }));
    // Frame times over a third of a second are capped by the clock; these stay below.
    player.Tick(0.25);
    player.Tick(0.25);
    player.Tick(0.25);
    player.Tick(0.25);
    player.Tick(0.25);
    // Five ticks but four calls: the first comes with the first Tick and not from To itself, and
    // none comes after the end.
    ASSERT_EQ(seen.size(), 4u);
    seen.erase(seen.begin());
    // After the first value is dropped, these are the steps at 0.5, 0.75 and 1. The curve is 1 -
    // 2^(-10t), so the middle gives 10 * (1 - 1/32) = 9.6875.
    EXPECT_NEAR(seen[0], 10 * (1 - std::pow(2.0f, -5.0f)), 1e-4f);
    EXPECT_NEAR(seen[1], 10 * (1 - std::pow(2.0f, -7.5f)), 1e-4f);
    // The formula alone would stop at about 9.99, so the end has to be set exactly.
    EXPECT_FLOAT_EQ(seen[2], 10);
    EXPECT_EQ(done, 1);
    // A setter is required; the start value is the one given, whatever the setter saw before.
    EXPECT_EQ(engine::Tween::To(obj, 0, 1, 1.0f, engine::Ease::Linear, nullptr), nullptr);
    EXPECT_EQ(engine::Tween::To(nullptr, 0, 1, 1.0f, engine::Ease::Linear, [](float) {}), nullptr);
}

TEST_F(TweenScene, CompleteLandsAndRunsTheCompletionOnceKillStopsWithoutIt) {
    struct Case {
        bool complete;
        float wantValue;
        int wantDone;
    };
    // Both cases are at 4 after half a second. Complete jumps to 8 and runs the completion; Kill
    // leaves the value at 4.
    for (const Case c : {Case{true, 8, 1}, Case{false, 4, 0}}) {
        // The tween holds references to these locals, so it has to be over before the loop body
        // ends. The two ticks after the call see to that.
        float value = -1;
        int done = 0;
        engine::Ref<engine::FloatTween> tween =
            engine::Tween::To(obj, 0, 8, 1.0f, engine::Ease::Linear, [&](float v) { value = v; }, [&] { ++done; });
        player.Tick(0.25);
        player.Tick(0.25);
        EXPECT_TRUE(tween->IsPlaying());
        if (c.complete) {
            tween->Complete();
            // A second call must not run the completion again. In the other case, Complete after
            // Kill must do nothing either.
            tween->Complete();
        } else {
            tween->Kill();
            tween->Complete();
        }
        // The tween can still be asked in the frame in which it ended. After the following ticks
        // it is destroyed and the Ref is empty.
        EXPECT_FALSE(tween->IsPlaying());
        player.Tick(0.25);
        player.Tick(1.0);
        EXPECT_FLOAT_EQ(value, c.wantValue) << c.complete;
        EXPECT_EQ(done, c.wantDone) << c.complete;
        EXPECT_FALSE(tween);
    }
}

TEST_F(TweenScene, ATweenEndsWithItsObject) {
    int steps = 0, done = 0;
    engine::Tween::To(obj, 0, 1, 1.0f, engine::Ease::Linear, [&](float) { ++steps; }, [&] { ++done; });
    engine::Tween::LocalMove(obj, {5, 5, 0}, 1.0f, true, [&] { ++done; });
    player.Tick(0.1);
    // Watches the object itself, so the test can be sure that it is gone before it looks at the
    // counters.
    engine::Ref<engine::SceneObject> alive = obj;
    engine::Destroy(obj);
    player.Tick(0.1);
    ASSERT_FALSE(alive);
    // A live tween calls its setter on each Tick, so a count that stays the same shows that it has
    // stopped.
    const int before = steps;
    player.Tick(2.0);
    EXPECT_EQ(steps, before);
    EXPECT_EQ(done, 0);
}
