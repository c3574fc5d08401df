// Placement of scene objects: matrices, rotations, turning and aiming, scale down the hierarchy,
// parenting, sibling order and paths, and the walk over a hierarchy.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/matrix4x4.h"
#include "engine/player.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;

namespace {

// Compares each component with an absolute tolerance. Callers that compare angles in degrees pass
// a wider one.
void ExpectNear(Vector3 got, Vector3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

void ExpectIdentity(const Matrix4x4& m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(m(i, j), i == j ? 1.0f : 0.0f, 1e-5f) << i << "," << j;
}

// The inverse is tried on both sides, with unequal scales and a turn about all three axes, so that
// a wrong order of the parts cannot cancel out.
TEST(Matrices, ProductsInversesAndTrs) {
    const Matrix4x4 a = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(30, 45, 60), {2, 3, 4});
    ExpectIdentity(a * a.inverse());
    ExpectIdentity(a.inverse() * a);
    // T * R * S: the scale applies first, the translation last.
    ExpectNear(a.MultiplyPoint3x4({0, 0, 0}), {1, 2, 3});
    ExpectNear(Matrix4x4::TRS({}, Quaternion::identity(), {2, 3, 4}).MultiplyPoint({1, 1, 1}), {2, 3, 4});
    // The quarter turn about z takes (1, 0, 0) to (0, 1, 0), and the translation then gives (1, 1,
    // 0). Translating first would give (0, 2, 0).
    ExpectNear(Matrix4x4::TRS({1, 0, 0}, Quaternion::Euler(0, 0, 90), Vector3::one()).MultiplyPoint({1, 0, 0}), {1, 1, 0});
    const Matrix4x4 b = Matrix4x4::Translate({5, 0, 0}) * Matrix4x4::Scale({2, 2, 2});
    ExpectNear(b.MultiplyPoint({1, 1, 1}), {7, 2, 2});
    // A vector has no place, so the translation by 5 is left out: 1 becomes 2 here, where the
    // point above became 2 + 5 = 7.
    ExpectNear(b.MultiplyVector({1, 1, 1}), {2, 2, 2});
    // Volume grows by 2 * 2 * 2, and the translation adds nothing.
    EXPECT_NEAR(b.determinant(), 8.0f, 1e-5f);
    // A flat matrix has no inverse.
    EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).inverse(), Matrix4x4::zero());
    // Rows times columns.
    Matrix4x4 p, q;
    // Storage is row by row: p(1, 0) is m[4], so row 1 of p holds 4, 5, 6 and 7. Neither matrix is
    // symmetric, so swapping rows and columns would change the result. Column 2 of q is 2, 0, 1,
    // 2, which makes pq(1, 2) equal to 8 + 0 + 6 + 14 = 28.
    for (int i = 0; i < 16; ++i) {
        p.m[static_cast<std::size_t>(i)] = static_cast<float>(i);
        q.m[static_cast<std::size_t>(i)] = static_cast<float>(i % 3);
    }
    const Matrix4x4 pq = p * q;
    EXPECT_FLOAT_EQ(pq(1, 2), 4 * q(0, 2) + 5 * q(1, 2) + 6 * q(2, 2) + 7 * q(3, 2));
    EXPECT_EQ(p.transpose()(1, 2), p(2, 1));
}

// The view looks down -z: the near plane maps to z = -1 and the far plane to z = 1. The planes are
// given as positive distances, so near 1 is the plane z = -1 in view space.
TEST(Matrices, ProjectionsMapTheViewVolumeToMinusOneOne) {
    const Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -2, 2, 1, 11);
    ExpectNear(o.MultiplyPoint({4, 2, -1}), {1, 1, -1});
    ExpectNear(o.MultiplyPoint({-4, -2, -11}), {-1, -1, 1});
    // At 90 degrees the view is as high as tan(45) = 1 on each side at distance 1, and aspect 2
    // makes it 2 wide on each side, so (2, 1, -1) is a corner of the near plane.
    const Matrix4x4 p = Matrix4x4::Perspective(90, 2, 1, 100);
    ExpectNear(p.MultiplyPoint({2, 1, -1}), {1, 1, -1});
    // This holds only because MultiplyPoint divides by w, which is 100 at this depth.
    ExpectNear(p.MultiplyPoint({0, 0, -100}), {0, 0, 1}, 1e-3f);
}

TEST(Rotations, EulerAnglesComeBackInZeroTo360) {
    // The last two cases pitch straight down and straight up. Several sets of angles describe one
    // rotation there, so the loop compares rotations and does not ask for the same angles back.
    const Vector3 cases[] = {{0, 0, 0}, {10, 20, 30}, {-10, 0, 0}, {0, 270, 0}, {45, 135, 300}, {90, 30, 0}, {270, 10, 0}};
    for (const Vector3& e : cases) {
        const Quaternion q = Quaternion::Euler(e.x, e.y, e.z);
        const Vector3 back = q.eulerAngles();
        for (float v : {back.x, back.y, back.z}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 360.0f);
        }
        const Quaternion again = Quaternion::Euler(back.x, back.y, back.z);
        // The same rotation (q and -q are one rotation).
        const float dot = q.x * again.x + q.y * again.y + q.z * again.z + q.w * again.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f) << e.x << " " << e.y << " " << e.z;
    }
    const Vector3 e = Quaternion::Euler(-10, 0, 0).eulerAngles();
    // -10 comes back as -10 + 360.
    EXPECT_NEAR(e.x, 350, 1e-3);
}

// The table mixes forwards that are not of unit length, forwards parallel to the wanted up, and
// one almost opposite to it.
TEST(Rotations, LookRotationPointsTheForwardAxisAndLeansUp) {
    struct Case {
        Vector3 forward, up;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 1, 0}},  {{1, 0, 0}, {0, 1, 0}},   {{-3, 0, -3}, {0, 1, 0}}, {{1, 2, 3}, {0, 1, 0}},
        {{0, 0, 1}, {1, 0, 0}},  {{0, 5, 0}, {0, 1, 0}},   {{0, -1, 0}, {0, 1, 0}},  {{0.2f, 0, -1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        ExpectNear(q * Vector3::forward(), c.forward.normalized());
        // Up lies in the plane of forward and the wanted up, on the wanted up's side (when they differ).
        const Vector3 up = q * Vector3::up();
        EXPECT_NEAR(Vector3::Dot(up, c.forward.normalized()), 0.0f, 1e-4f);
        // The normal of the plane that holds forward and the wanted up. It is zero when the two
        // are parallel, as for forward (0, 5, 0) with up (0, 1, 0), and then there is no lean to
        // check.
        const Vector3 side = Vector3::Cross(c.up, c.forward);
        if (side.sqrMagnitude() > 1e-6f) {
            EXPECT_NEAR(Vector3::Dot(up, side.normalized()), 0.0f, 1e-4f);
            // The dot product with side would also be zero for an upside-down result; this sign
            // check rules that out.
            EXPECT_GT(Vector3::Dot(up, c.up), 0.0f);
        }
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f);
    }
    // Looking along +x is a quarter turn about up, as Euler gives it.
    const Vector3 e = Quaternion::LookRotation({1, 0, 0}).eulerAngles();
    ExpectNear(e, {0, 90, 0}, 1e-3f);
    // A zero forward gives no direction to look in, and the result is no turn at all.
    EXPECT_EQ(Quaternion::LookRotation({}), Quaternion::identity());
    // Straight up: the shortest turn, so the old forward becomes down.
    ExpectNear(Quaternion::LookRotation({0, 1, 0}) * Vector3::up(), {0, 0, -1});
}

// TearDown shuts the player down while both members are still alive. The capture is declared
// before the player, so it is also destroyed after it.
class Transforms : public ::testing::Test {
protected:
    void TearDown() override { player.Shutdown(); }
    engine_test::LogCapture capture;
    Player player;
};

// Each expected value comes from the chain parent scale, parent rotation, parent position. At
// first b is at 10 + 2 * 1 = 12 and 2 * 1 = 2.
TEST_F(Transforms, ScaleAndRotationCarryDownTheHierarchy) {
    SceneObject* a = SceneObject::Create("a");
    a->SetPosition({10, 0, 0});
    a->SetLocalScale({2, 2, 2});
    SceneObject* b = SceneObject::Create("b", a);
    b->SetLocalPosition({1, 1, 0});
    ExpectNear(b->position(), {12, 2, 0});
    EXPECT_EQ(b->lossyScale(), (Vector3{2, 2, 2}));
    // The scaled offset (2, 2) turns into (-2, 2), which puts b at 10 - 2 = 8 and 2.
    a->SetLocalEulerAngles({0, 0, 90});
    ExpectNear(b->position(), {8, 2, 0});
    ExpectNear(b->InverseTransformPoint(b->position()), {});
    ExpectNear(a->InverseTransformPoint({8, 2, 0}), {1, 1, 0});
    // A direction is only turned and keeps length 1. The vector on the next line is also scaled by
    // 2.
    ExpectNear(b->TransformDirection({1, 0, 0}), {0, 1, 0});
    ExpectNear(a->TransformVector({1, 0, 0}), {0, 2, 0});
    ExpectNear(b->eulerAngles(), {0, 0, 90}, 1e-3f);
    // World setters work through the parent.
    b->SetPosition({0, 0, 0});
    // Seen from a, the world origin is at (-10, 0, 0). Undoing the quarter turn gives (0, 10, 0),
    // and undoing the scale of 2 gives (0, 5, 0).
    ExpectNear(b->localPosition(), {0, 5, 0});
    // To face the world's way under a parent turned by 90, the local rotation has to be -90, which
    // reads back as 270.
    b->SetRotation(Quaternion::identity());
    ExpectNear(b->localEulerAngles(), {0, 0, 270}, 1e-3f);
}

// The second parent differs in position, scale and rotation, so a value kept in the wrong space
// shows up. Its turn is a quarter turn, which keeps its unequal scale lined up with the axes of o.
TEST_F(Transforms, ParentingKeepsLocalValuesOrTheWorldPlacement) {
    SceneObject* from = SceneObject::Create("from");
    from->SetPosition({5, 5, 5});
    SceneObject* to = SceneObject::Create("to");
    to->SetPosition({-1, 0, 0});
    to->SetLocalScale({2, 4, 1});
    to->SetLocalEulerAngles({0, 90, 0});
    SceneObject* o = SceneObject::Create("o", from);
    o->SetLocalPosition({1, 0, 0});

    // With true the world placement stays at 5 + 1 = 6 and the local values are recomputed. The
    // offset (7, 5, 5) from the new parent becomes the local position (-2.5, 1.25, 7).
    ASSERT_TRUE(o->SetParent(to, true));
    ExpectNear(o->position(), {6, 5, 5});
    ExpectNear(o->lossyScale(), {1, 1, 1});
    // A w of 1 or -1 is the identity either way.
    EXPECT_NEAR(std::fabs(o->rotation().w), 1.0f, 1e-5f);

    // With false the local values are carried over and the world placement changes. The call
    // without a flag two lines below must behave the same way.
    ASSERT_TRUE(o->SetParent(from, false));
    const Vector3 local = o->localPosition();
    ASSERT_TRUE(o->SetParent(to));
    EXPECT_EQ(o->localPosition(), local);  // the local values, not the world ones
    // o is already a child of to, so this would close a loop. The call returns false and logs an
    // error.
    EXPECT_FALSE(to->SetParent(o));        // no cycles
    EXPECT_TRUE(capture.Has(LogType::Error, "cannot be the parent"));
}

TEST_F(Transforms, SiblingIndexAndPathsOfChildNames) {
    SceneObject* p = SceneObject::Create("p");
    SceneObject* a = SceneObject::Create("a", p);
    SceneObject* b = SceneObject::Create("b", p);
    SceneObject* c = SceneObject::Create("c", p);
    // The order becomes c, a, b. Moving a to the end gives c, b, a.
    c->SetSiblingIndex(0);
    EXPECT_EQ(p->GetChild(0), c);
    EXPECT_EQ(p->GetChild(1), a);
    a->SetAsLastSibling();
    EXPECT_EQ(p->GetChild(2), a);
    // Indices outside the range are clamped: 99 becomes the last place, 2, and -3 becomes the
    // first.
    b->SetSiblingIndex(99);
    EXPECT_EQ(b->GetSiblingIndex(), 2);
    b->SetSiblingIndex(-3);
    EXPECT_EQ(b->GetSiblingIndex(), 0);

    SceneObject* deep = SceneObject::Create("btn", SceneObject::Create("panel", a));
    deep->SetActive(false);
    EXPECT_EQ(p->FindByPath("a/panel/btn"), deep);  // inactive objects are found too
    EXPECT_EQ(p->FindByPath("a"), a);
    EXPECT_EQ(p->FindByPath("a/missing"), nullptr);
    EXPECT_EQ(p->FindByPath("panel"), nullptr);  // one step per level
    EXPECT_EQ(p->FindByPath(""), nullptr);
    // A doubled slash is not skipped over, so nothing matches.
    EXPECT_EQ(p->FindByPath("a//panel"), nullptr);
}

// The flag belongs to each object: a and b are cleared separately, and a write to the parent
// raises the child's flag as well.
TEST_F(Transforms, TheChangedFlagIsSetByEveryWriteAndClearedOnlyByItsReader) {
    SceneObject* a = SceneObject::Create("a");
    SceneObject* b = SceneObject::Create("b", a);
    EXPECT_TRUE(b->hasChanged());  // new
    a->SetHasChanged(false);
    b->SetHasChanged(false);
    EXPECT_FALSE(b->hasChanged());
    a->SetPosition({1, 0, 0});
    EXPECT_TRUE(a->hasChanged());
    EXPECT_TRUE(b->hasChanged());  // through its parent
    EXPECT_TRUE(b->hasChanged());  // reading does not clear it
    b->SetHasChanged(false);
    b->SetLocalPosition(b->localPosition());  // a write, even of the same value
    EXPECT_TRUE(b->hasChanged());
    b->SetHasChanged(false);
    // The flag can also be raised by hand, without moving anything.
    b->SetHasChanged(true);
    EXPECT_TRUE(b->hasChanged());
}

// Positions are read between the changes so that a placement is already worked out when the next
// change comes. Each change is made above c and has to reach it.
TEST_F(Transforms, ACachedPlacementFollowsEveryChange) {
    SceneObject* a = SceneObject::Create("a");
    SceneObject* b = SceneObject::Create("b", a);
    SceneObject* c = SceneObject::Create("c", b);
    c->SetLocalPosition({0, 1, 0});
    const std::uint64_t v = c->transformVersion();
    EXPECT_EQ(c->transformVersion(), v);  // nothing changed
    a->SetPosition({3, 0, 0});
    ExpectNear(c->position(), {3, 1, 0});
    EXPECT_NE(c->transformVersion(), v);
    // The scale of b stretches the offset of c from 1 to 3.
    b->SetLocalScale({1, 3, 1});
    ExpectNear(c->position(), {3, 3, 0});
    SceneObject* d = SceneObject::Create("d");
    d->SetPosition({0, 0, 9});
    // Without the second argument b keeps its local values, scale included, so c ends up at d plus
    // 3 along y. The old parent's x of 3 is gone.
    b->SetParent(d);
    ExpectNear(c->position(), {0, 3, 9});
}

TEST_F(Transforms, RotateTurnsAboutOwnOrWorldAxes) {
    SceneObject* parent = SceneObject::Create("parent");
    parent->SetLocalEulerAngles({0, 0, 90});  // the child's own up is the world's -x
    SceneObject* o = SceneObject::Create("o", parent);

    o->Rotate(0, 90, 0);  // about its own up
    ExpectNear(o->localEulerAngles(), {0, 90, 0}, 1e-3f);
    // In the parent's space forward is now +x, and the parent's quarter turn about z takes that to
    // the world's +y.
    ExpectNear(o->forward(), {0, 1, 0});
    o->SetLocalRotation(Quaternion::identity());
    o->Rotate({0, 90, 0}, Space::World);  // about the world's up
    // The same 90 degrees about the world's y takes forward from +z to +x, and the object's up
    // from -x to +z.
    ExpectNear(o->forward(), {1, 0, 0});
    ExpectNear(o->up(), {0, 0, 1});

    o->SetLocalRotation(Quaternion::identity());
    o->Rotate(Vector3::right(), 90);  // own x, pitching the nose down
    ExpectNear(o->localRotation() * Vector3::forward(), {0, -1, 0});
    o->Rotate({0, 0, 1}, 90, Space::World);
    // A world turn is applied after the parent's, so it stands on the left of the product. Here
    // (0, -1, 0) becomes (1, 0, 0) through the parent and then (0, 1, 0).
    ExpectNear(o->forward(), Quaternion::AngleAxis(90, {0, 0, 1}) * parent->rotation() * Vector3{0, -1, 0});

    // World angles: the parent's 90 about z has to be cancelled in the local rotation, or forward
    // and the angles would not match.
    o->SetEulerAngles({0, 180, 0});
    ExpectNear(o->forward(), {0, 0, -1});
    ExpectNear(o->eulerAngles(), {0, 180, 0}, 1e-3f);
}

TEST_F(Transforms, LookAtTurnsTheForwardAxisToTheTarget) {
    SceneObject* o = SceneObject::Create("o");
    o->SetPosition({1, 0, 1});
    SceneObject* target = SceneObject::Create("target");
    target->SetPosition({1, 0, 5});
    // Starts out tilted, to show that LookAt sets the whole rotation and levels the up axis too.
    o->SetEulerAngles({10, 20, 30});
    o->LookAt(*target);
    ExpectNear(o->forward(), {0, 0, 1});
    ExpectNear(o->up(), {0, 1, 0});
    // The target is a point, not a direction: (4, 3, 1) - (1, 0, 1) = (3, 3, 0).
    o->LookAt({4, 3, 1});
    ExpectNear(o->forward(), Vector3{1, 1, 0}.normalized());
    // The second argument is the wanted up. It is at right angles to the direction (0, 0, -1), so
    // the up axis matches it exactly.
    o->LookAt({1, 0, 0}, {1, 0, 0});
    ExpectNear(o->forward(), {0, 0, -1});
    ExpectNear(o->up(), {1, 0, 0});
    const Quaternion before = o->rotation();
    o->LookAt(o->position());  // no direction: no turn
    EXPECT_EQ(o->rotation(), before);
}

// Has no behavior of its own; it is only a type for the component search to find.
class Marker : public Component {};

// Wider than the walk keeps in its own frame: the order stays depth first past the spill.
TEST_F(Transforms, AWideHierarchyIsWalkedInTheSameOrder) {
    SceneObject* root = SceneObject::Create("root");
    std::string want = "root ";
    // Each child has a child of its own, so a walk that went level by level, or that mixed up the
    // order of siblings, would give another string.
    for (int i = 0; i < 150; ++i) {
        SceneObject* c = SceneObject::Create("c" + std::to_string(i), root);
        SceneObject::Create("g" + std::to_string(i), c);
        want += "c" + std::to_string(i) + " g" + std::to_string(i) + " ";
    }
    std::string got;
    // This visitor returns nothing, and the walk then goes on to the end.
    WalkHierarchy(*root, false, [&](SceneObject& o) { got += o.name() + " "; });
    EXPECT_EQ(got, want);
}

TEST_F(Transforms, TheHierarchyWalkGoesDepthFirstAndLeavesOutInactiveSubtrees) {
    // root (inactive itself) -> a -> {a1, a2 (inactive) -> a21}, b -> b1
    SceneObject* root = SceneObject::Create("root");
    SceneObject* a = SceneObject::Create("a", root);
    SceneObject::Create("a1", a);
    SceneObject* a2 = SceneObject::Create("a2", a);
    SceneObject::Create("a21", a2);
    SceneObject* b = SceneObject::Create("b", root);
    SceneObject::Create("b1", b);
    a2->SetActive(false);
    // Only the start is switched off here, while its children keep their own flags. The walk can
    // therefore still enter a and b when inactive objects are left out.
    root->SetActive(false);

    auto names = [&](bool includeInactive, const char* skip, const char* stop) {
        std::string out;
        WalkHierarchy(*root, includeInactive, [&](SceneObject& o) {
            // The name is added before the step is chosen, so the object that stops the walk, or
            // whose children are skipped, is itself in the result.
            out += o.name() + " ";
            if (o.name() == stop) return WalkStep::Stop;
            return o.name() == skip ? WalkStep::SkipChildren : WalkStep::Continue;
        });
        return out;
    };
    struct Case {
        bool includeInactive;
        const char* skip;
        const char* stop;
        const char* want;
    };
    const Case cases[] = {
        {true, "", "", "root a a1 a2 a21 b b1 "},
        {false, "", "", "root a a1 b b1 "},  // the start's own flag is not looked at
        {true, "a", "", "root a b b1 "},
        {true, "", "a2", "root a a1 a2 "},
    };
    for (const Case& c : cases) EXPECT_EQ(names(c.includeInactive, c.skip, c.stop), c.want) << c.want;

    Marker* inA = a->AddComponent<Marker>();
    a2->AddComponent<Marker>();
    // The search follows the rules of the walk: it starts at the inactive root and finds the
    // marker on a, but leaves out the one on a2 unless inactive objects are included.
    EXPECT_EQ(ComponentsInHierarchy<Marker>(*root, false), std::vector<Marker*>{inA});
    EXPECT_EQ(ComponentsInHierarchy<Marker>(*root, true).size(), 2u);
}

}  // namespace
