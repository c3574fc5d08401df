// The lightning bolt: its point count from the distance, the jitter of its inner points from the
// engine's seeded stream, and a template without a line to draw into.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/player.h"
#include "engine/random.h"
#include "engine/rendering.h"
#include "fx/chain_lighting_fx.h"
#include "tests/engine/engine_test_util.h"

using engine::SceneObject;

namespace {

class Lightning : public ::testing::Test {
protected:
    ChainLightingFx* Bolt(SceneObject** lineOwner = nullptr) {
        SceneObject* o = SceneObject::Create("bolt");
        SceneObject* holder = SceneObject::Create("line", o);
        holder->AddComponent<engine::LineRenderer>();
        if (lineOwner) *lineOwner = holder;
        return o->AddComponent<ChainLightingFx>();
    }

    engine_test::LogCapture log;
    engine::Player player;
};

TEST_F(Lightning, PointsFollowTheDistanceRoundedHalfToEvenBetweenTwoAndFifteen) {
    struct Case {
        engine::Vector3 target;
        int points;
    };
    for (const Case& c : std::vector<Case>{{{0, 0, 1}, 5}, {{0, 0, 0.5f}, 2}, {{0, 0, 1.5f}, 8}, {{0, 10, 0}, 15}}) {
        SCOPED_TRACE(c.points);
        ChainLightingFx* bolt = Bolt();
        bolt->targetPos = c.target;
        player.Tick(0.02);
        ASSERT_TRUE(bolt->lineRenderer);
        EXPECT_EQ(bolt->length, c.points);
        EXPECT_EQ(bolt->lineRenderer->positionCount(), c.points);
        engine_test::ExpectNear(bolt->lineRenderer->GetPosition(c.points - 1), c.target);
        engine_test::ExpectNear(bolt->lineRenderer->GetPosition(0), {0, 0, 0});
    }

    // On its own object: two points in one place, no direction.
    ChainLightingFx* still = Bolt();
    player.Tick(0.02);
    EXPECT_EQ(still->length, 2);
    EXPECT_EQ(still->lineRenderer->positionCount(), 2);
    engine_test::ExpectNear(still->dir, {0, 0, 0});

    // A target object moves the end point with it.
    ChainLightingFx* follow = Bolt();
    SceneObject* target = SceneObject::Create("target");
    target->SetPosition({0, 0, 2});
    follow->SetChainTarget({}, target, {0, 0, -1});
    player.Tick(0.02);
    EXPECT_EQ(follow->length, 5);
    engine_test::ExpectNear(follow->targetPos, {0, 0, 1});
}

TEST_F(Lightning, InnerPointsJitterWithinTheNoiseAndASeedRepeatsThem) {
    SceneObject* holder = nullptr;
    ChainLightingFx* bolt = Bolt(&holder);
    bolt->SetChainArg({1, 1, 0, 1}, 0.3f, 0.1f, 5, 0.2f);
    bolt->targetPos = {0, 0, 2};  // 10 points, 2/9 apart
    auto draw = [&](std::uint32_t seed) {
        engine::Random::InitState(seed);
        player.Tick(0.02);
        return bolt->lineRenderer->positions();
    };
    const std::vector<engine::Vector3> first = draw(7);
    ASSERT_EQ(first.size(), 10u);
    bool moved = false;
    for (std::size_t i = 1; i + 1 < first.size(); ++i) {
        const engine::Vector3 onLine{0, 0, 2.0f * static_cast<float>(i) / 9.0f};
        EXPECT_LE(std::fabs(first[i].x - onLine.x), 0.2f + 1e-5f);
        EXPECT_LE(std::fabs(first[i].y - onLine.y), 0.2f + 1e-5f);
        EXPECT_LE(std::fabs(first[i].z - onLine.z), 0.2f + 1e-5f);
        moved = moved || std::fabs(first[i].x) > 1e-6f;
    }
    EXPECT_TRUE(moved);
    const std::vector<engine::Vector3> other = draw(8);
    const std::vector<engine::Vector3> again = draw(7);
    for (std::size_t i = 0; i < first.size(); ++i) engine_test::ExpectNear(again[i], first[i], 0);
    EXPECT_NE(other[1].x, first[1].x);
    auto* line = holder->GetComponent<engine::LineRenderer>();
    EXPECT_EQ(line->startWidth, 0.3f);
    EXPECT_EQ(line->endColor.g, 1.0f);
    EXPECT_FALSE(line->receiveShadows);
    EXPECT_TRUE(line->useWorldSpace);
}

TEST_F(Lightning, WithoutALineRendererItWarnsOnceAndDrawsNothing) {
    SceneObject* o = SceneObject::Create("bare");
    auto* bolt = o->AddComponent<ChainLightingFx>();
    bolt->targetPos = {0, 0, 1};
    for (int i = 0; i < 3; ++i) player.Tick(0.02);
    int warnings = 0;
    for (const auto& e : log.entries)
        warnings += e.text.find("ChainLightingFx need a lineRender on gameObject, no lineRender found!!") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(bolt->length, 0);
    EXPECT_FALSE(bolt->lineRenderer);
}

}  // namespace
