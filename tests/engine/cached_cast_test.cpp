/*
 * Holds engine::CachedCast to the answers of dynamic_cast. A few small class shapes cover casts
 * that fail, succeed in place or move the pointer, and one helper puts a list of Base pointers
 * through both casts and compares the results. The second test feeds the same helper 80 different
 * dynamic types.
 */
#include "engine/cached_cast.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

struct Base {
    virtual ~Base() = default;
    int base = 1;
};
struct Face {
    virtual ~Face() = default;
    virtual int Id() const = 0;
};
struct Other {
    virtual ~Other() = default;
    double pad[3] = {};
};
// The interface second, so reaching it moves the pointer.
struct Plain : Base {};
struct Cross : Other, Base, Face {
    int Id() const override { return 7; }
};
struct Shared : virtual Other {};
// Other is reached directly and through Shared, both times virtually, so a Diamond holds one Other
// and the cast to it is unambiguous.
struct Diamond : virtual Other, Base, Face, Shared {
    int Id() const override { return 9; }
};

template <int N>
struct Many : Base {};

template <int... N>
std::vector<std::unique_ptr<Base>> MakeMany(std::integer_sequence<int, N...>) {
    std::vector<std::unique_ptr<Base>> out;
    (out.push_back(std::make_unique<Many<N>>()), ...);
    return out;
}

// Asked twice per object (the second answer comes from the table), every answer is
// dynamic_cast's.
template <class To>
void ExpectSameAsDynamicCast(const std::vector<Base*>& objects) {
    for (int round = 0; round < 2; ++round)
        for (Base* b : objects) {
            SCOPED_TRACE(round);
            EXPECT_EQ(engine::CachedCast<To>(b), dynamic_cast<To*>(b));
        }
}

TEST(CachedCast, AnswersWhatDynamicCastAnswersForEveryKindOfType) {
    Plain plain;
    Cross cross1, cross2;
    Diamond diamond;
    // Both Cross objects have one dynamic type, so an answer kept for cross1 must also fit cross2;
    // the null entry must give null.
    const std::vector<Base*> objects{&plain, &cross1, &diamond, &cross2, nullptr};
    ExpectSameAsDynamicCast<Face>(objects);
    ExpectSameAsDynamicCast<Other>(objects);
    ExpectSameAsDynamicCast<Shared>(objects);
    ExpectSameAsDynamicCast<const Cross>(objects);
    EXPECT_EQ(engine::CachedCast<Face>(static_cast<Base*>(&cross2))->Id(), 7);
    EXPECT_EQ(engine::CachedCast<Face>(static_cast<Base*>(&diamond))->Id(), 9);
}

TEST(CachedCast, MoreTypesThanTheTableHoldsStillAnswerRight) {
    auto owned = MakeMany(std::make_integer_sequence<int, 80>());
    std::vector<Base*> objects;
    for (auto& o : owned) objects.push_back(o.get());
    // Only the last of the 80 objects matches this type, and none of them is a Face.
    ExpectSameAsDynamicCast<Many<79>>(objects);
    ExpectSameAsDynamicCast<Face>(objects);
}

}  // namespace
