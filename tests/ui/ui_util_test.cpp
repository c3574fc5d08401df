// The UI utilities: object, transform and rectangle calls, coordinates, ray tests, clicks, scale
// figures and colours.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/time.h"
#include "tests/ui/ui_test_support.h"
#include "ui/empty_graphic.h"
#include "ui/ui_color_util.h"
#include "ui/ui_object_utils.h"
#include "ui/ui_util.h"

namespace {

using engine::Rect;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;
using UI::UIObjUtil;
using UI::UIRtfUtil;
using UI::UITfUtil;
using UI::UIUtil;

// Counts its activation callbacks.
struct Activations : engine::Component {
    // Adding the component to an active object already counts as one enable, so the expected
    // figures below start from 1 and not from 0.
    int enables = 0, disables = 0;
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
};

// Writes down who handled an event and of which kind, so a log tells a click from a submit and a
// child from its parent.
struct Clicks : engine::Component, engine::IPointerClickHandler, engine::ISubmitHandler {
    explicit Clicks(std::vector<std::string>* log, std::string who) : log_(log), who_(std::move(who)) {}
    void OnPointerClick(engine::PointerEventData&) override { log_->push_back(who_ + ":click"); }
    void OnSubmit(engine::BaseEventData&) override { log_->push_back(who_ + ":submit"); }
    // The log belongs to the test and must outlive the component. Instances share it, so entries
    // of different objects stand in the order of the calls.
    std::vector<std::string>* log_;
    std::string who_;
};

TEST_F(UIScene, ActiveAndNameAreWrittenOnlyWhenTheyDiffer) {
    SceneObject* parent = SceneObject::Create("parent");
    SceneObject* o = SceneObject::Create("o", parent);
    auto* a = o->AddComponent<Activations>();
    // The counter moves when the hierarchy changes, so the same value afterwards shows that the
    // three calls below wrote nothing.
    const std::uint64_t shape = SceneObject::hierarchyVersion();
    UIObjUtil::SetActive(o, true);
    UITfUtil::SetActive(o, true);
    UIRtfUtil::SetActive(nullptr, true);  // logged, nothing done
    EXPECT_EQ(SceneObject::hierarchyVersion(), shape);
    EXPECT_EQ(a->enables, 1);
    // Its own flag set, its parent off: asking for active leaves it as it is.
    parent->SetActive(false);
    UIObjUtil::SetActive(o, true);
    EXPECT_TRUE(o->activeSelf());
    EXPECT_FALSE(o->activeInHierarchy());
    // The one disable came from the parent going off, not from a call on the object itself.
    EXPECT_EQ(a->disables, 1);
    // With its own flag off, the object stays inactive when the parent comes back, so there is no
    // second enable.
    UIObjUtil::SetActive(o, false);
    parent->SetActive(true);
    EXPECT_EQ(a->enables, 1);
    UIObjUtil::SetName(o, "renamed");
    EXPECT_EQ(o->name(), "renamed");
}

TEST_F(UIScene, CentreAnchorsEndAtZeroSizeInTheMiddleAndFullScreenCoversTheParent) {
    // The parent's centre is at (820, 410), away from the screen centre, so a rectangle placed
    // against the screen would not match it.
    engine::RectTransform* parent = Widget<UILib::EmptyGraphic>("parent", 100, 50, 400, 200)->rectTransform();
    SceneObject* o = SceneObject::Create("o", parent->sceneObject());
    engine::RectTransform* rt = o->AddComponent<engine::RectTransform>();
    // These uneven values leave anchors, offsets and position away from zero, so the zeros checked
    // below must come from SetCenterAnchors, which clears the depth of 5 as well.
    UIRtfUtil::SetAnchorMin(rt, 0.1f, 0.2f);
    UIRtfUtil::SetAnchorMax(rt, 0.7f, 0.9f);
    UIRtfUtil::SetOffsetMin(rt, 5, 6);
    UIRtfUtil::SetOffsetMax(rt, -7, -8);
    UIRtfUtil::SetAnchoredPosition3D(rt, 3, 4, 5);
    UIRtfUtil::SetCenterAnchors(rt);
    EXPECT_EQ(rt->rect(), (Rect{0, 0, 0, 0}));
    // At zero size the four corners fall together, so the first one is enough to tell where the
    // object lies.
    EXPECT_EQ(rt->GetWorldCorners()[0], parent->sceneObject()->position());
    EXPECT_EQ(rt->anchoredPosition3D(), (Vector3{0, 0, 0}));

    UIRtfUtil::SetFullScreenAnchors(rt);
    EXPECT_EQ(rt->rect(), parent->rect());
    EXPECT_EQ(rt->GetWorldCorners(), parent->GetWorldCorners());

    // The screen forms set the scale and the pivot too.
    o->SetLocalScale({2, 2, 2});
    // With the pivot in a corner, a rectangle would begin at (0, 0), because it is measured from
    // the pivot.
    rt->SetPivot({0, 0});
    UIUtil::SetUIStandardScreen(rt);
    // The size is that of the whole 1440 x 720 screen and not of the 400 x 200 parent; the start
    // at (-720, -360) shows that the pivot is back in the middle.
    EXPECT_EQ(rt->rect(), (Rect{-720, -360, 1440, 720}));
    EXPECT_EQ(o->localScale(), (Vector3{1, 1, 1}));
    // In contrast to the call before, this one fits the parent: the corners are its corners again.
    UIUtil::SetUIFullScreen(rt);
    EXPECT_EQ(rt->GetWorldCorners(), parent->GetWorldCorners());
    EXPECT_EQ(rt->pivot(), UIUtil::HalfV2);
}

TEST_F(UIScene, EdgeInsetsAndSizesAlongAnAxis) {
    engine::RectTransform* parent = Widget<UILib::EmptyGraphic>("parent", 0, 0, 400, 200)->rectTransform();
    engine::RectTransform* rt = SceneObject::Create("o", parent->sceneObject())->AddComponent<engine::RectTransform>();
    UIRtfUtil::SetSizeDelta(rt, 60, 30);
    // The first number picks the edge and the second is the inset from it; the size set above is
    // kept.
    UIRtfUtil::SetHorizontalAnchors(rt, 0, 10);  // left
    UIRtfUtil::SetVerticalAnchors(rt, 2, 5);     // top
    const auto c = rt->GetWorldCorners();
    // The parent covers x = 520 to 920 and y = 260 to 460, so the insets of 10 and 5 give (530,
    // 455). Corners run clockwise from the lower left, which makes index 1 the top left.
    EXPECT_EQ(c[1], (Vector3{720 - 200 + 10, 360 + 100 - 5, 0}));  // top left
    EXPECT_EQ(rt->rect().size(), (Vector2{60, 30}));
    UIRtfUtil::SetHorizontalAnchors(rt, 7, 10);  // no such edge: nothing changes
    EXPECT_EQ(rt->GetWorldCorners(), c);
    // With the anchors on the parent's corners, a size delta is added to the parent's size: 100
    // written straight into it would make the width 500. The pivot calls give the wanted size
    // itself, so the delta has to become 100 - 400 = -300 across and 50 - 200 = -150 upwards.
    UIRtfUtil::SetAnchorMin(rt, 0, 0);
    UIRtfUtil::SetAnchorMax(rt, 1, 1);
    UIRtfUtil::SetHorizontalPivot(rt, 100);
    UIRtfUtil::SetVerticalPivot(rt, 50);
    EXPECT_EQ(rt->rect().size(), (Vector2{100, 50}));
}

TEST_F(UIScene, ObjectCallsPlaceAndFindOrRefuse) {
    SceneObject* a = SceneObject::Create("a");
    SceneObject* b = SceneObject::Create("b", a);
    SceneObject* c = SceneObject::Create("c", b);
    EXPECT_EQ(UIObjUtil::FindObject(a, "b/c"), c);
    // A missing path gives null here, but UITfUtil throws for the very same path, so callers
    // cannot change from one to the other without care.
    EXPECT_EQ(UIObjUtil::FindObject(a, "b/x"), nullptr);
    EXPECT_EQ(UIObjUtil::FindObject(nullptr, "b"), nullptr);
    EXPECT_EQ(UITfUtil::FindObject(a, "b/c"), c);
    EXPECT_THROW(UITfUtil::FindObject(a, "b/x"), std::runtime_error);

    UIObjUtil::SetPos(a, 10, 20);
    UITfUtil::SetLocalPosV3(b, 1, 2, 3);
    // The parent's position and the local one add up: (10 + 1, 20 + 2, 0 + 3).
    EXPECT_EQ(b->position(), (Vector3{11, 22, 3}));
    UIObjUtil::SetRotation(b, 0, 0, 90);
    EXPECT_NEAR(b->localEulerAngles().z, 90, 1e-3);
    UIObjUtil::SetScale(b, 2, 2, 2);
    // The scale of c itself is 1; the 2 comes down from b.
    EXPECT_EQ(c->lossyScale(), (Vector3{2, 2, 2}));
    // Re-parenting keeps the local placement.
    SceneObject* d = SceneObject::Create("d");
    d->SetPosition({100, 0, 0});
    // Since the local position (1, 2, 3) is kept, the object moves in the world, to (101, 2, 3)
    // below the new parent.
    UIObjUtil::SetParent(b, d);
    EXPECT_EQ(b->parent(), d);
    EXPECT_EQ(b->localPosition(), (Vector3{1, 2, 3}));
    UIObjUtil::SetParent(b, nullptr);  // logged, nothing done
    EXPECT_EQ(b->parent(), d);

    // The immediate form takes the component away before it returns, while Destroy below only
    // marks the object and the next frame removes it.
    UIObjUtil::DestroyComponentImmediate(d->AddComponent<Activations>());
    EXPECT_EQ(d->GetComponent<Activations>(), nullptr);
    UIObjUtil::Destroy(c);
    EXPECT_NE(b->GetChild(0), nullptr);  // after the frame's update
    Frame();
    EXPECT_EQ(b->childCount(), 0);
}

TEST_F(UIScene, LayersAreSetOnTheWholeTreeAndBadLayersChangeNothing) {
    SceneObject* a = SceneObject::Create("a");
    SceneObject* b = SceneObject::Create("b", a);
    SceneObject* c = SceneObject::Create("c", b);
    UIUtil::SetUILayer(a, 12);
    // The layer was set on a and is read two levels further down.
    EXPECT_EQ(c->layer(), 12);
    // Layers run from 0 to 31, so 32 and -1 are the nearest values outside on either side.
    UIUtil::SetUILayer(a, 32);
    UIUtil::SetUILayer(a, -1);
    UIUtil::SetUILayer(nullptr, 3);
    EXPECT_EQ(a->layer(), 12);
    EXPECT_EQ(c->layer(), 12);
}

TEST_F(UIScene, ScaleFiguresAgainstTheDesignResolution) {
    struct Case {
        int w, h;
        float heightScale, pixelScale;
    };
    // The design resolution is 1440 x 720, an aspect of 2. The height scale is the screen's aspect
    // over 2, but at most 1: 1280 x 720 gives 1.7778 / 2 = 0.8889, while the wider 2400 x 1080
    // (2.2222) stays at 1.
    const Case cases[] = {
        {1440, 720, 1.0f, 1.0f},
        {1280, 720, (1280.0f / 720.0f) / 2.0f, 1280.0f / 1440.0f},
        {2400, 1080, 1.0f, 1080.0f / 720.0f},
        {1024, 768, (1024.0f / 768.0f) / 2.0f, 1024.0f / 1440.0f},
    };
    for (const Case& c : cases) {
        // Both figures are worked out from the current screen size, so it is set anew for each
        // case.
        engine::Screen::SetSize(c.w, c.h);
        EXPECT_FLOAT_EQ(UIUtil::GetScreenUIHeightToDesignHeightScale(), c.heightScale) << c.w << "x" << c.h;
        // The pixel scale is the smaller of the two side ratios: for 2400 x 1080 these are 2400 /
        // 1440 = 1.667 and 1080 / 720 = 1.5, so 1.5 counts.
        EXPECT_FLOAT_EQ(UIUtil::GetUIPixelScale(), c.pixelScale) << c.w << "x" << c.h;
    }
    engine::Screen::SetSize(1280, 720);
    EXPECT_NEAR(UIUtil::GetScreenUIHeightToDesignHeightScale(), 0.8888889f, 1e-6);
}

TEST(UIUtilColors, CompareColorsAndHtmlTexts) {
    // The comparison allows for rounding noise only: a difference of 0.0000001 passes, but 0.00001
    // in one channel is already another colour, and the alpha counts like the rest.
    EXPECT_TRUE(UIUtil::CompareColors({0.5f, 0.5f, 0.5f, 1}, {0.5000001f, 0.5f, 0.5f, 1}));
    EXPECT_FALSE(UIUtil::CompareColors({0, 0, 0, 1}, {0.00001f, 0, 0, 1}));
    EXPECT_TRUE(UIUtil::CompareColors({0, 0, 0, 0}, {0, 0, 0, 0}));
    EXPECT_FALSE(UIUtil::CompareColors({1, 1, 1, 1}, {1, 1, 1, 0.999f}));

    struct Case {
        const char* html;
        engine::Color color;
    };
    // Two hex digits make one channel, 80 being 128 / 255. Three digits are doubled, so #F00 reads
    // as #FF0000, and a missing alpha is 1. Case matters neither in digits nor in names, and a
    // wrong digit count or an unknown name leaves white.
    const Case cases[] = {
        {"#FF8000", {1, 128 / 255.0f, 0, 1}}, {"#ff800080", {1, 128 / 255.0f, 0, 128 / 255.0f}},
        {"#F00", {1, 0, 0, 1}},               {"red", {1, 0, 0, 1}},
        {"NAVY", {0, 0, 128 / 255.0f, 1}},    {"#12345", {1, 1, 1, 1}},  // rejected: white stays
        {"blurple", {1, 1, 1, 1}},            {"", {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        const engine::Color got = UI::UIColorUtil::GetColor(c.html);
        EXPECT_TRUE(UIUtil::CompareColors(got, c.color)) << c.html;
    }
    // A channel is rounded to the nearest byte: 0.5 * 255 = 127.5 becomes 128, which is 80 in hex.
    EXPECT_EQ(UI::UIColorUtil::GetHtmlString({1, 0.5f, 0, 1}), "FF8000FF");
    // Channels are first kept within 0 to 1, so 2 gives FF and -1 gives 00; 0.25 * 255 = 63.75
    // becomes 64, hex 40.
    EXPECT_EQ(UI::UIColorUtil::GetHtmlString({2, -1, 0.25f, 0}), "FF004000");
}

TEST_F(UIScene, TouchQueriesNeedTheTouch) {
    // Without touches the last index is -1, which is no valid index, and the pointer queries throw
    // instead of answering false.
    EXPECT_EQ(UIUtil::GetLastTouchIndex(), -1);
    EXPECT_THROW(UIUtil::GetTouchPosition(0), std::out_of_range);
    EXPECT_THROW(UIUtil::IsPointerInUI(), std::out_of_range);
    EXPECT_THROW(UIUtil::GetTopMostUIObj(), std::out_of_range);
    EXPECT_THROW(UIUtil::IsPointerRaycastNoUI(), std::out_of_range);
    engine::Input::InjectTouchDown(0, {10, 20});
    // The ids 0, 3 and 4 are not indices: three touches take the indices 0 to 2, so index 2 is the
    // touch with id 4 at (30, 40), and index 3 throws although a touch with that id is down.
    engine::Input::InjectTouchDown(3, {700, 360});
    engine::Input::InjectTouchDown(4, {30, 40});
    Frame();
    EXPECT_EQ(UIUtil::GetLastTouchIndex(), 2);
    EXPECT_EQ(UIUtil::GetTouchPosition(2), (Vector3{30, 40, 0}));
    EXPECT_THROW(UIUtil::GetTouchPosition(3), std::out_of_range);
}

TEST_F(UIScene, PointerRayTestsAndTheTopMostObject) {
    Widget<UILib::EmptyGraphic>("back", 0, 0, 1440, 720);
    auto* front = Widget<UILib::EmptyGraphic>("front", 0, 0, 200, 200);
    std::vector<std::string> names;
    // This query takes a screen point and needs no touch. It lists the hits from the top down, and
    // front, the later sibling, lies over back.
    for (const auto& h : UIUtil::GetPointerRaycastUI({720, 360})) names.push_back(h.gameObject->name());
    EXPECT_EQ(names, (std::vector<std::string>{"front", "back"}));
    engine::Input::InjectTouchDown(0, {720, 360});
    Frame();
    EXPECT_EQ(UIUtil::GetTopMostUIObj(), front->sceneObject());
    EXPECT_TRUE(UIUtil::IsPointerInUI());
    EXPECT_FALSE(UIUtil::IsPointerRaycastNoUI());
    // Once it is no raycast target, front lets the ray through to back. The call with null changes
    // nothing.
    UIUtil::SetRaycastTarget(front, false);
    UIUtil::SetRaycastTarget(nullptr, false);
    engine::Input::InjectTouchMove(0, {721, 360});
    Frame();
    EXPECT_EQ(UIUtil::GetTopMostUIObj()->name(), "back");
    // Both objects drop out of the ray tests at once, without a frame. The touch is still down, so
    // the queries answer with true and null and do not throw.
    front->sceneObject()->SetActive(false);
    SceneObject::Find("back")->SetActive(false);
    EXPECT_TRUE(UIUtil::IsPointerRaycastNoUI());
    EXPECT_EQ(UIUtil::GetTopMostUIObj(), nullptr);
}

TEST_F(UIScene, ClickEventsRunOnTheObjectItselfNotItsParent) {
    std::vector<std::string> log;
    SceneObject* parent = Widget<UILib::EmptyGraphic>("parent", 0, 0, 400, 400)->sceneObject();
    parent->AddComponent<Clicks>(&log, "parent");
    SceneObject* child = Widget<UILib::EmptyGraphic>("child", 0, 0, 100, 100, parent)->sceneObject();
    // The child has no handler yet. The event is not passed up, or the parent's handler would have
    // written to the log.
    UIUtil::ExecuteClickEvent(child);
    EXPECT_TRUE(log.empty());
    child->AddComponent<Clicks>(&log, "child");
    UIUtil::ExecuteClickEvent(child);
    // The button form sends a click and then a submit, so it adds two entries; the call with null
    // adds none.
    UIUtil::ExecuteButtonClickEvent(child);
    UIUtil::ExecuteClickEvent(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"child:click", "child:click", "child:submit"}));
}

TEST_F(UIScene, ScreenWorldAndUICoordinatesThroughACamera) {
    SceneObject* camGo = SceneObject::Create("UICamera");
    camGo->SetPosition({1000, 1000, 0});
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->SetOrthographic(true);
    // The size is half the visible height, so 7.2 units fill 720 pixels and 100 pixels make one
    // unit. The coordinates below are worked out from this.
    cam->SetOrthographicSize(3.6f);
    canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(cam);
    // The camera stands at z = 0, so this puts the canvas plane at z = 10 in the world.
    canvas->SetPlaneDistance(10);
    engine::RectTransform* rt = Widget<UILib::EmptyGraphic>("panel", 100, 0, 200, 200)->rectTransform();

    // (870, 410) is 150 pixels right of the screen centre and 50 above it, so 1.5 and 0.5 units
    // from the camera's (1000, 1000). The depth comes from the canvas plane, and the 123 passed as
    // z plays no part.
    const Vector3 world = UIUtil::ScreenPosToUIWorldPos(cam, rt, {870, 410, 123});
    EXPECT_NEAR(world.x, 1001.5f, 1e-3);
    EXPECT_NEAR(world.y, 1000.5f, 1e-3);
    EXPECT_NEAR(world.z, 10, 1e-3);
    // Local coordinates count from the panel's centre at screen point (820, 360): 870 - 820 = 50
    // and 410 - 360 = 50, in canvas units.
    const Vector3 local = UIUtil::ScreenPosToUILocalPos(cam, rt, {870, 410, 0});
    EXPECT_NEAR(local.x, 50, 1e-2);
    EXPECT_NEAR(local.y, 50, 1e-2);
    EXPECT_EQ(local.z, 0);
    // On the screen the panel covers x = 720 to 920 and y = 260 to 460, so 900 is inside and 700
    // is to the left of it.
    EXPECT_TRUE(UIUtil::RectangleContainsScreenPoint(cam, rt, {900, 440, 0}));
    EXPECT_FALSE(UIUtil::RectangleContainsScreenPoint(cam, rt, {700, 440, 0}));
    // World to UI: the world point's screen point, then onto the rectangle.
    const Vector3 back = UIUtil::WorldPosToUIWorldPos(cam, rt, {1001.5f, 1000.5f, 3});
    // An orthographic camera shows a point at the same place whatever its depth, so the point at z
    // = 3 appears at (870, 410) and lands on the panel at z = 10.
    EXPECT_NEAR(back.x, 1001.5f, 1e-3);
    EXPECT_NEAR(back.z, 10, 1e-3);
    EXPECT_NEAR(UIUtil::WorldPosToUILocalPos(cam, rt, {1001.5f, 1000.5f, 3}).x, 50, 1e-2);
    // Here z is the distance from the camera and is used: 4 in front of a camera at z = 0 is z =
    // 4, and the screen centre has the camera's own x.
    const Vector3 s = UIUtil::ScreenPosToWorldPos(cam, {720, 360, 4});
    EXPECT_NEAR(s.z, 4, 1e-4);
    EXPECT_NEAR(s.x, 1000, 1e-3);
    // Missing a camera or a rectangle: zero.
    EXPECT_EQ(UIUtil::ScreenPosToUIWorldPos(cam, nullptr, {1, 1, 0}), (Vector3{}));
    EXPECT_EQ(UIUtil::WorldPosToUIWorldPos(nullptr, rt, {1, 1, 0}), (Vector3{}));
    // A rectangle edge-on to the camera is missed: zero.
    rt->sceneObject()->SetLocalEulerAngles({90, 0, 0});
    // Turned by 90 degrees about x, the panel's plane runs along the view direction, so a ray from
    // the camera is parallel to it and has no point in common with it.
    EXPECT_EQ(UIUtil::ScreenPosToUIWorldPos(cam, rt, {870, 410, 0}), (Vector3{}));
}

}  // namespace
