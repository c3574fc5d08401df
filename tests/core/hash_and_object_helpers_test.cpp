#include <gtest/gtest.h>

#include "core/hash_util.h"
#include "core/object_common.h"
#include "core/ss_matrix.h"
#include "engine/player.h"
#include "tests/engine/engine_test_util.h"

namespace {

TEST(HashUtil, FeedsIntsAsFourBytesLowFirst) {
    int a = HashUtil::InitHashValue();
    HashUtil::HashCode(a, 0);
    EXPECT_EQ(a, 2086473605);  // 5381 * 33^4 wrapped
    int b = HashUtil::InitHashValue();
    for (int i = 0; i < 4; ++i) HashUtil::HashCode(b, std::uint8_t{0});
    EXPECT_EQ(a, b);

    int c = HashUtil::InitHashValue(), d = HashUtil::InitHashValue();
    HashUtil::HashCode(c, -1);
    for (int i = 0; i < 4; ++i) HashUtil::HashCode(d, std::uint8_t{255});
    EXPECT_EQ(c, d);

    int e = HashUtil::InitHashValue(), f = HashUtil::InitHashValue();
    HashUtil::HashCode(e, 0x04030201);
    for (std::uint8_t x : {1, 2, 3, 4}) HashUtil::HashCode(f, x);
    EXPECT_EQ(e, f);
}

TEST(HashUtil, AbsentAndDestroyedObjectsLeaveTheHash) {
    engine_test::LogCapture quiet;
    engine::Player player;
    engine::SceneObject* o = engine::SceneObject::Create("o");
    int h = HashUtil::InitHashValue();
    HashUtil::HashCode(h, static_cast<const engine::Object*>(nullptr));
    EXPECT_EQ(h, HashUtil::cHash);
    int expected = HashUtil::InitHashValue();
    HashUtil::HashCode(expected, o->GetInstanceID());
    HashUtil::HashCode(h, o);
    EXPECT_EQ(h, expected);
    engine::DestroyImmediate(o);  // memory stays until the end of the frame; the object is gone
    int after = HashUtil::InitHashValue();
    HashUtil::HashCode(after, o);
    EXPECT_EQ(after, HashUtil::cHash);
}

TEST(ObjectCommon, FindsChildrenAncestorsAndSetsLayers) {
    engine_test::LogCapture quiet;
    engine::Player player;
    engine::SceneObject* root = engine::SceneObject::Create("root");
    engine::SceneObject* a = engine::SceneObject::Create("a", root);
    engine::SceneObject* b = engine::SceneObject::Create("b", a);
    engine::SceneObject* b2 = engine::SceneObject::Create("b", root);
    b->SetActive(false);
    EXPECT_EQ(ObjectCommon::GetChild(root, "root"), root);
    EXPECT_EQ(ObjectCommon::GetChild(root, "b"), b);  // depth first, inactive included
    EXPECT_EQ(ObjectCommon::GetChild(root, ""), nullptr);
    EXPECT_EQ(ObjectCommon::GetChild(nullptr, "b"), nullptr);
    EXPECT_EQ(ObjectCommon::GetParent(b, "root"), root);
    EXPECT_EQ(ObjectCommon::GetParent(root, "root"), nullptr);  // the object itself is not examined

    b2->SetLayer(5);
    ObjectCommon::SetObjectAndChildrenLayer(root, 7, 5);
    EXPECT_EQ(root->layer(), 7);
    EXPECT_EQ(b->layer(), 7);
    EXPECT_EQ(b2->layer(), 5);
    ObjectCommon::SetObjectAndChildrenLayer(root, 0, 0);
    EXPECT_EQ(b2->layer(), 0);
}

TEST(StringUtil, StartsAndEndsWith) {
    EXPECT_TRUE(StringUtil::CustomEndsWith("abc", "bc"));
    EXPECT_FALSE(StringUtil::CustomEndsWith("bc", "abc"));
    EXPECT_TRUE(StringUtil::CustomEndsWith("abc", ""));
    EXPECT_TRUE(StringUtil::CustomStartsWith("abc", "ab"));
    EXPECT_FALSE(StringUtil::CustomStartsWith("ab", "abc"));
    EXPECT_TRUE(StringUtil::CustomStartsWith("", ""));
}

TEST(SSMatrix, AllFourProductsAgreeAndTheAffineOneFixesTheBottomRow) {
    engine::Matrix4x4 m1, m2;
    for (int i = 0; i < 16; ++i) {
        m1.m[i] = static_cast<float>(i + 1);
        m2.m[i] = static_cast<float>((i * 7) % 11 - 5);
    }
    const engine::Matrix4x4 p = SSMatrix::Mul_v1_naive(m1, m2);
    EXPECT_EQ(p(1, 2), m1(1, 0) * m2(0, 2) + m1(1, 1) * m2(1, 2) + m1(1, 2) * m2(2, 2) + m1(1, 3) * m2(3, 2));
    EXPECT_EQ(SSMatrix::Mul_v2_naive_expanded(m1, m2), p);
    engine::Matrix4x4 r3, r4;
    SSMatrix::Mul_v3_ref(r3, m1, m2);
    EXPECT_EQ(r3, p);
    SSMatrix::Mul_v4_for_3d_trans(r4, m1, m2);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(r4(0, j), p(0, j));
        EXPECT_EQ(r4(3, j), j == 3 ? 1.0f : 0.0f);
    }
}

}  // namespace
