// The vector lists: every add form lands at the end and grows the storage by the list's rule;
// the forms a list does not have fail as the base does.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/matrix4x4.h"
#include "foundation/better_list_vector.h"

using engine::Vector2;
using engine::Vector3;

namespace {

TEST(BetterListVector, EachAddFormAppendsAndTheStorageGrowsByTheListsRule) {
    BetterListVector3 v3;
    Vector3 item{1, 2, 3};
    float x = 4, y = 5, z = 6;
    v3.AddByRef(item);
    v3.AddByRef(x, y);
    v3.AddByRef(x, y, z);
    v3.Add(7.0f, 8.0f);
    v3.Add(7.0f, 8.0f, 9.0f);
    v3.Add(Vector3{0, 0, 1});
    ASSERT_EQ(v3.size, 6);
    const Vector3 want3[] = {{1, 2, 3}, {4, 5, 0}, {4, 5, 6}, {7, 8, 0}, {7, 8, 9}, {0, 0, 1}};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v3[i], want3[i]) << i;
    EXPECT_EQ(v3.buffer->size(), 32u);
    Vector3 read;
    v3.GetAt(read, 4);
    EXPECT_EQ(read, (Vector3{7, 8, 9}));

    BetterListVector2 v2;
    for (int i = 0; i < 33; ++i) v2.Add(static_cast<float>(i), 1.0f);
    EXPECT_EQ(v2.size, 33);
    EXPECT_EQ(v2.buffer->size(), 64u);  // full at 32: doubled
    EXPECT_EQ(v2[32], (Vector2{32, 1}));
    Vector2 p{9, 9};
    v2.AddByRef(p);
    v2.AddByRef(x, y);
    EXPECT_EQ(v2[34], (Vector2{4, 5}));
}

TEST(BetterListVector, FormsAListLacksFailAsTheBaseDoes) {
    BetterListVector2 v2;
    float x = 1, y = 2, z = 3;
    try {
        v2.Add(1.0f, 2.0f, 3.0f);
        FAIL() << "a three-component add on a 2D list must fail";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "function not inherit");
    }
    EXPECT_THROW(v2.AddByRef(x, y, z), std::logic_error);
    EXPECT_EQ(v2.size, 0);
    // The base list fails every loose-component form.
    BetterList<Vector3> base;
    EXPECT_THROW(base.Add(1.0f, 2.0f), std::logic_error);
    EXPECT_THROW(base.AddByRef(x, y, z), std::logic_error);
}

TEST(BetterListVector, AddRangeAppendsAnotherListOrItselfOnce) {
    BetterListVector3 a, b;
    a.Add(1.0f, 1.0f, 1.0f);
    a.Add(2.0f, 2.0f, 2.0f);
    b.Add(0.0f, 0.0f, 0.0f);
    b.AddRange(a);
    ASSERT_EQ(b.size, 3);
    EXPECT_EQ(b[2], (Vector3{2, 2, 2}));
    b.AddRange(b);
    ASSERT_EQ(b.size, 6);
    EXPECT_EQ(b[3], (Vector3{0, 0, 0}));
    EXPECT_EQ(b[5], (Vector3{2, 2, 2}));
    BetterListVector3 empty;
    b.AddRange(empty);
    EXPECT_EQ(b.size, 6);

    BetterListVector2 c;
    for (int i = 0; i < 20; ++i) c.Add(static_cast<float>(i), 0.0f);
    c.AddRange(c);  // 40 elements: the storage grows while it copies itself
    ASSERT_EQ(c.size, 40);
    EXPECT_EQ(c[39], (Vector2{19, 0}));
}

TEST(BetterListVector, TransformFromOverwritesWithTheFlattenedPoints) {
    BetterListVector3 source, out;
    source.Add(1.0f, 2.0f, 3.0f);
    source.Add(-1.0f, 0.0f, 5.0f);
    for (int i = 0; i < 5; ++i) out.Add(9.0f, 9.0f, 9.0f);
    engine::Matrix4x4 m = engine::Matrix4x4::identity();
    m(0, 3) = 10;  // x moved by 10
    m(1, 2) = 1;   // y picks up z
    out.TransformFrom(source, m);
    ASSERT_EQ(out.size, 2);
    EXPECT_EQ(out[0], (Vector3{11, 5, 0}));
    EXPECT_EQ(out[1], (Vector3{9, 5, 0}));
}

}  // namespace
