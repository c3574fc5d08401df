// Rectangles laid out in their parents' rectangles, and screen points against them.
#include <gtest/gtest.h>

#include <array>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;

namespace {

// Compares within a thousandth, since corners pass through float transforms; the label names the
// failing case.
void ExpectNear(Vector3 got, Vector3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3) << what;
}

// The scene objects are held as plain pointers and are used only while the player runs. The log
// capture is declared before the player, so it outlives it and still covers the player's shutdown.
class Rects : public ::testing::Test {
protected:
    void SetUp() override {
        // A 400 x 200 parent whose pivot sits at world (10, 20).
        parent = SceneObject::Create("parent");
        parent->AddComponent<RectTransform>()->SetSizeDelta({400, 200});
        // The pivot is the middle of the 400 x 200 rectangle, so the parent covers world x -190 to
        // 210 and y -80 to 120. The expected corners in the tests below follow from these edges.
        parent->SetPosition({10, 20, 0});
        child = SceneObject::Create("child", parent);
        rt = child->AddComponent<RectTransform>();
    }
    void TearDown() override { player.Shutdown(); }

    engine_test::LogCapture capture;
    Player player;
    SceneObject* parent = nullptr;
    SceneObject* child = nullptr;
    RectTransform* rt = nullptr;
};

TEST_F(Rects, AnchorsSizeDeltaAndPivotGiveTheRectAndTheWorldCorners) {
    // The rect is measured from the child's own pivot, while the two corners are in world units,
    // so a wrong pivot shows up in one even where the other happens to match.
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, anchored, sizeDelta, pivot;
        Rect rect;
        Vector3 bottomLeft, topRight;  // world
    };
    // In "moved" the anchors meet at the parent's middle, world (10, 20); the anchored position
    // puts the pivot at (40, 10), and half of 100 x 50 either way gives corners (-10, -15) and
    // (90, 35). In "top stripe" the width is the anchors' span of 400 plus 0, the height 0 plus
    // 20, and the pivot lies 10 below the top edge at y 110.
    const Case cases[] = {
        {"centred", {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {.5f, .5f}, {-50, -25, 100, 50}, {-40, -5, 0}, {60, 45, 0}},
        {"moved", {.5f, .5f}, {.5f, .5f}, {30, -10}, {100, 50}, {.5f, .5f}, {-50, -25, 100, 50}, {-10, -15, 0},
         {90, 35, 0}},
        {"stretched", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {.5f, .5f}, {-200, -100, 400, 200}, {-190, -80, 0}, {210, 120, 0}},
        {"stretched, inset 10", {0, 0}, {1, 1}, {0, 0}, {-20, -20}, {.5f, .5f}, {-190, -90, 380, 180}, {-180, -70, 0},
         {200, 110, 0}},
        {"lower left corner, pivot 0", {0, 0}, {0, 0}, {5, 5}, {40, 20}, {0, 0}, {0, 0, 40, 20}, {-185, -75, 0},
         {-145, -55, 0}},
        {"top stripe", {0, 1}, {1, 1}, {0, -10}, {0, 20}, {.5f, .5f}, {-200, -10, 400, 20}, {-190, 100, 0}, {210, 120, 0}},
        {"right half, pivot 1,1", {.5f, 0}, {1, 1}, {0, 0}, {0, 0}, {1, 1}, {-200, -200, 200, 200}, {10, -80, 0},
         {210, 120, 0}},
    };
    for (const Case& c : cases) {
        // The same child serves all cases, so every one of the five settings is written on each
        // pass and nothing carries over from the case before.
        rt->SetAnchorMin(c.anchorMin);
        rt->SetAnchorMax(c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchored);
        EXPECT_EQ(rt->rect(), c.rect) << c.what;
        // The corners run clockwise from the bottom left: 0 bottom left, 1 top left, 2 top right,
        // 3 bottom right.
        const std::array<Vector3, 4> w = rt->GetWorldCorners();
        ExpectNear(w[0], c.bottomLeft, c.what);
        ExpectNear(w[2], c.topRight, c.what);
        EXPECT_FLOAT_EQ(w[1].x, w[0].x) << c.what;  // top left above bottom left
        EXPECT_FLOAT_EQ(w[1].y, w[2].y) << c.what;
        EXPECT_FLOAT_EQ(w[3].y, w[0].y) << c.what;
    }
}

TEST_F(Rects, ChildrenFollowTheirParentsRectangle) {
    rt->SetAnchorMin({1, 1});
    rt->SetAnchorMax({1, 1});
    rt->SetSizeDelta({20, 20});
    // Nothing has set an anchored position, so the pivot sits right on the anchor point.
    ExpectNear(child->position(), {210, 120, 0}, "at the parent's top right");
    // A grandchild stretched over the child moves with it.
    SceneObject* g = SceneObject::Create("g", child);
    RectTransform* grt = g->AddComponent<RectTransform>();
    grt->SetAnchorMin({0, 0});
    grt->SetAnchorMax({1, 1});
    grt->SetSizeDelta({0, 0});
    EXPECT_EQ(grt->rect(), (Rect{-10, -10, 20, 20}));
    parent->rectTransform()->SetSizeDelta({600, 400});
    // Half of 600 x 400 added to the parent's pivot (10, 20) gives (310, 220); the child is not
    // touched in between, so its place has to follow from the parent's new size.
    ExpectNear(child->position(), {310, 220, 0}, "after the parent grew");
    ExpectNear(g->rectTransform()->GetWorldCorners()[2], {320, 230, 0}, "grandchild corner");
    parent->SetLocalScale({2, 2, 1});
    // Scaling works about the parent's pivot: 10 + 2 * 300 = 610 and 20 + 2 * 200 = 420.
    ExpectNear(child->position(), {610, 420, 0}, "scaled parent");
    EXPECT_EQ(child->lossyScale(), (Vector3{2, 2, 1}));
}

TEST_F(Rects, OffsetsInsetsAndSizesAlongAnAxis) {
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    rt->SetSizeDelta({0, 0});
    // Offsets are the distances of the lower left and upper right corners from their anchors. In
    // the parent's coordinates the edges become -190, -80, 170 and 60, which makes the size 360 x
    // 140.
    rt->SetOffsetMin({10, 20});
    rt->SetOffsetMax({-30, -40});
    EXPECT_EQ(rt->rect(), (Rect{-180, -70, 360, 140}));
    EXPECT_EQ(rt->offsetMin(), (Vector2{10, 20}));
    EXPECT_EQ(rt->offsetMax(), (Vector2{-30, -40}));
    ExpectNear(rt->GetWorldCorners()[0], {-180, -60, 0}, "inset corner");

    // Moves both horizontal anchors to the right edge and leaves the vertical axis alone, so the
    // top edge keeps its offset of -40 in the check below.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Right, 15, 50);
    EXPECT_EQ(rt->anchorMin().x, 1);
    EXPECT_EQ(rt->anchorMax().x, 1);
    ExpectNear(rt->GetWorldCorners()[2], {10 + 200 - 15, 20 + 100 - 40, 0}, "right edge inset");
    EXPECT_FLOAT_EQ(rt->rect().width, 50);
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Bottom, 5, 30);
    ExpectNear(rt->GetWorldCorners()[0], {10 + 200 - 15 - 50, 20 - 100 + 5, 0}, "bottom edge inset");

    // A size along an axis keeps the anchors: the stretched axis takes the difference.
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 0});
    // The anchors span the parent's 400, so a width of 100 needs a size delta of 100 - 400 = -300.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
    EXPECT_FLOAT_EQ(rt->sizeDelta().x, -300);
    EXPECT_FLOAT_EQ(rt->rect().width, 100);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 70);
    EXPECT_FLOAT_EQ(rt->rect().height, 70);
}

TEST_F(Rects, LocalPositionAnchoredPositionAndZAgree) {
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    // The anchor is the parent's lower left corner, (-200, -100) from its pivot, so x is -200 + 5
    // and y is -100 + 6, while z passes through unchanged. The next step runs the same sum
    // backwards.
    rt->SetAnchoredPosition3D({5, 6, 7});
    EXPECT_EQ(child->localPosition(), (Vector3{-195, -94, 7}));
    child->SetLocalPosition({0, 0, 1});
    EXPECT_EQ(rt->anchoredPosition3D(), (Vector3{200, 100, 1}));
    // Added to an object that already has a place, a rectangle keeps it.
    SceneObject* o = SceneObject::Create("o", parent);
    o->SetLocalPosition({12, 34, 0});
    o->AddComponent<RectTransform>();
    EXPECT_EQ(o->localPosition(), (Vector3{12, 34, 0}));
    EXPECT_EQ(o->AddComponent<RectTransform>(), nullptr);  // one per object
    EXPECT_TRUE(capture.Has(LogType::Error, "already has a RectTransform"));
    // And when it goes, the object stays where it was.
    o->rectTransform()->SetAnchoredPosition({50, 60});
    DestroyImmediate(o->rectTransform());
    EXPECT_EQ(o->rectTransform(), nullptr);
    EXPECT_EQ(o->localPosition(), (Vector3{50, 60, 0}));
}

TEST_F(Rects, ScreenPointsOnTheRectanglesPlane) {
    Screen::SetSize(1440, 720);
    // Overlay: world units are pixels.
    rt->SetSizeDelta({100, 100});
    Vector2 local;
    // A null camera means the overlay case. The child is centred on (10, 20), so the point (20,
    // 30) lies (10, 10) from its pivot.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {20, 30}, nullptr, local));
    EXPECT_EQ(local, (Vector2{10, 10}));
    // The left edge is at 10 - 50 = -40 and still counts as inside; one pixel further does not.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {-40, 20}, nullptr));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {-41, 20}, nullptr));

    // Through an orthographic camera 10 in front of the plane, 1 unit per 100 pixels.
    Camera* cam = SceneObject::Create("cam")->AddComponent<Camera>();
    cam->sceneObject()->SetPosition({10, 20, -10});
    cam->SetOrthographic(true);
    // The size is half the view's height, so 7.2 units fill 720 pixels. The screen's centre (720,
    // 360) looks at (10, 20), and pixel 770 is half a unit to its right.
    cam->SetOrthographicSize(3.6f);
    parent->SetLocalScale({0.01f, 0.01f, 1});
    Vector3 world;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToWorldPointInRectangle(*rt, {770, 360}, cam, world));
    ExpectNear(world, {10.5f, 20, 0}, "half a unit right of the centre");
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {770, 360}, cam, local));
    // The parent's scale of 0.01 turns half a world unit into 50 local ones.
    EXPECT_NEAR(local.x, 50, 1e-2);
    // The half width is 50 pixels here: 49 from the centre is inside and 52 outside, both clear of
    // the edge where rounding could decide.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {769, 409}, cam));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {772, 360}, cam));
    // A plane edge-on to the camera is never hit.
    child->SetLocalEulerAngles({0, 90, 0});
    EXPECT_FALSE(RectTransformUtility::ScreenPointToWorldPointInRectangle(*rt, {720, 360}, cam, world));
    // The earlier hit left (10.5, 20, 0) in this variable, so a miss has to reset it to zero.
    EXPECT_EQ(world, (Vector3{}));
    // The screen size is not part of the fixture, so the test does not leave 1440 x 720 behind.
    Screen::SetSize(1280, 720);
}

}  // namespace
