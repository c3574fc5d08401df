/*
 * Tests that a seed fixes the whole random stream and that draws stay within their ends. The
 * generator's state is shared between calls, so each test seeds it before drawing and does not
 * depend on what ran earlier. Streams are compared draw by draw, ranges by many draws and a few
 * edge cases.
 */
#include "engine/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

namespace {

TEST(EngineRandom, ASeedRepeatsItsStreamAndAnotherSeedDoesNot) {
    auto draw = [](std::uint32_t seed) {
        engine::Random::InitState(seed);
        std::vector<float> v;
        for (int i = 0; i < 16; ++i) v.push_back(engine::Random::value());
        return v;
    };
    EXPECT_EQ(draw(7), draw(7));
    EXPECT_NE(draw(7), draw(8));
    EXPECT_EQ(draw(0), draw(0));  // seed 0 is a stream like any other, not a stuck one
    const std::vector<float> zero = draw(0);
    // A set drops duplicates, so equal sizes mean that all 16 draws differ.
    EXPECT_EQ(std::set<float>(zero.begin(), zero.end()).size(), zero.size());
}

TEST(EngineRandom, RangesStayInsideTheirEnds) {
    engine::Random::InitState(42);
    std::set<int> ints;
    // Started the wrong way round so that the first draw replaces both.
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        const float v = engine::Random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        const float f = engine::Random::Range(2.0f, -3.0f);  // ends in either order
        ASSERT_GE(f, -3.0f);
        ASSERT_LE(f, 2.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        const int n = engine::Random::Range(-2, 3);
        ASSERT_GE(n, -2);
        ASSERT_LT(n, 3);  // the upper end is never drawn
        ints.insert(n);
    }
    EXPECT_EQ(ints, (std::set<int>{-2, -1, 0, 1, 2}));
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
    EXPECT_EQ(engine::Random::Range(5, 5), 5);
    // An upper end below the lower one gives the first argument back.
    EXPECT_EQ(engine::Random::Range(5, 1), 5);
    // INT_MAX - INT_MIN is 4294967295, which does not fit in an int.
    const int wide = engine::Random::Range(INT_MIN, INT_MAX);  // the span does not overflow
    EXPECT_LT(wide, INT_MAX);
    EXPECT_EQ(engine::Random::Range(1.5f, 1.5f), 1.5f);
}

}  // namespace
