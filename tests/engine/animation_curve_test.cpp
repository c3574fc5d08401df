#include "engine/animation_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using engine::AnimationCurve;
using engine::Keyframe;

TEST(AnimationCurve, HermitePiecesBetweenKeysAndClampedEnds) {
    // Given out of order: the curve keeps them by time.
    const AnimationCurve c({{1, 1, 0, -1}, {0, 0, 0, 2}, {3, -1, 1, 0}});
    ASSERT_EQ(c.length(), 3);
    EXPECT_EQ(c.keys()[0].time, 0);
    struct Case {
        float t, want;
    };
    const Case cases[] = {
        {0, 0},       {1, 1},      {3, -1},                      // at the keys
        {0.5f, 0.75f}, {0.25f, 0.15625f + 2 * 0.140625f},        // the out tangent 2 bends the first piece
        {2, -0.5f},                                              // a piece two long, tangents -1 and 1
        {-5, 0},      {10, -1},    {std::numeric_limits<float>::quiet_NaN(), 0},  // outside: the end keys
    };
    for (const Case& k : cases) EXPECT_NEAR(c.Evaluate(k.t), k.want, 1e-5f) << k.t;
}

TEST(AnimationCurve, EmptyOneKeyAndRefusedKeys) {
    AnimationCurve c;
    EXPECT_EQ(c.Evaluate(0.3f), 0);
    EXPECT_EQ(c.AddKey({2, 7}), 0);
    EXPECT_EQ(c.Evaluate(-1), 7);
    EXPECT_EQ(c.Evaluate(9), 7);
    EXPECT_EQ(c.AddKey({2, 1}), -1);  // a key at that time exists
    EXPECT_EQ(c.AddKey({std::numeric_limits<float>::infinity(), 1}), -1);
    EXPECT_EQ(c.AddKey({0, 1}), 0);
    EXPECT_EQ(c.AddKey({1, 1}), 1);
    EXPECT_EQ(c.length(), 3);
    c.RemoveKey(5);
    c.RemoveKey(0);
    EXPECT_EQ(c.keys(), (std::vector<Keyframe>{{1, 1}, {2, 7}}));
    // An infinite tangent holds the value until the next key.
    AnimationCurve step({{0, 1, 0, std::numeric_limits<float>::infinity()}, {1, 5}});
    EXPECT_EQ(step.Evaluate(0.9f), 1);
    EXPECT_EQ(step.Evaluate(1), 5);
}

}  // namespace
