// The widget library's scroll view, driven by injected touches: a plain one moves as the engine's
// does; nested ones hand drags to the outermost view, which coasts after a fling inside its
// bounds; extensions go back to their pool and come out again.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/time.h"
#include "tests/ui/ui_test_support.h"
#include "ui/scroll_rect_extension.h"
#include "ui/ui_image.h"
#include "ui/ui_scroll_rect.h"

namespace {

using engine::Vector2;

// A child rectangle anchored at its parent's top-left corner, as scrolled content is.
engine::RectTransform* TopLeft(const char* name, engine::SceneObject* parent, Vector2 size, Vector2 at = {0, 0}) {
    engine::SceneObject* o = engine::SceneObject::Create(name, parent);
    engine::RectTransform* r = o->AddComponent<engine::RectTransform>();
    // With both anchors and the pivot at (0, 1), the anchored position is the offset between the
    // two top-left corners. Content at rest reads (0, 0), a drag to the left makes x negative and
    // a drag upward makes y positive.
    r->SetAnchorMin({0, 1});
    r->SetAnchorMax({0, 1});
    r->SetPivot({0, 1});
    r->SetSizeDelta(size);
    r->SetAnchoredPosition(at);
    return r;
}

class ScrollRectTest : public UIScene {
protected:
    void SetUp() override {
        UIScene::SetUp();
        // The pool is static and outlives a fixture, so it is emptied on both sides of a test; a
        // leftover extension would upset the queue counts checked below.
        UILib::ScrollRectExtensionReferencePool::ReleasePool();
    }
    void TearDown() override {
        engine::Input::Reset();
        // The time scale is global too, and the fling test lowers it.
        engine::Time::SetTimeScale(1.0);
        UILib::ScrollRectExtensionReferencePool::ReleasePool();
        UIScene::TearDown();
    }

    // A pager 400 x 300 at the screen's centre with two pages side by side; on the first page a
    // vertical list of 900 units. Both nested unless told otherwise.
    void BuildNest(float pagesWidth = 800, bool nested = true) {
        pager = Widget<UILib::Image>("pager", 0, 0, 400, 300)->sceneObject()->AddComponent<UILib::ScrollRect>();
        // The pager's range is the content width less its own: 800 - 400 lets x run from 0 to
        // -400. The list likewise has 900 - 300 = 600 units of travel in y.
        pages = TopLeft("pages", pager->sceneObject(), {pagesWidth, 300});
        pager->SetContent(pages);
        pager->vertical = false;
        engine::SceneObject* page = TopLeft("page1", pages->sceneObject(), {400, 300})->sceneObject();
        page->AddComponent<UILib::Image>();
        list = page->AddComponent<UILib::ScrollRect>();
        rows = TopLeft("rows", page, {400, 900});
        list->SetContent(rows);
        list->horizontal = false;
        // Asked for once the whole tree stands; callers run a Frame() before they drag or look at
        // the extensions.
        pager->SetNeedExtension(nested);
        list->SetNeedExtension(nested);
    }

    // Touch down at the screen's centre, then one frame per move, then up (unless `lift` is off).
    void Drag(const std::vector<Vector2>& moves, bool lift = true) {
        // The first page fills the pager at rest, so this point lies in the list as well, and the
        // inner view is the one that takes the touch.
        Vector2 at{720, 360};
        engine::Input::InjectTouchDown(0, at);
        Frame();
        for (Vector2 m : moves) {
            // Moves are steps, not positions: {-6, 0} then {-50, 2} puts the finger at (714, 360),
            // then (664, 362).
            at = at + m;
            engine::Input::InjectTouchMove(0, at);
            Frame();
        }
        // Without the lift the finger stays down, so a caller can read the state in mid-gesture
        // but must inject the touch up itself.
        if (lift) {
            engine::Input::InjectTouchUp(0, at);
            Frame();
        }
    }

    // Content positions frame by frame after a drag and a fling on a scroll view made by `make`.
    template <class S>
    std::vector<Vector2> Trace(const std::function<S*()>& make, const std::function<void()>& drag) {
        S* s = make();
        std::vector<Vector2> seen;
        drag();
        // Sampling starts after the drag has ended, so these 40 positions show the coasting alone.
        for (int i = 0; i < 40; ++i) {
            Frame();
            seen.push_back(s->content()->anchoredPosition());
        }
        engine::Destroy(s->sceneObject());
        Frame();
        return seen;
    }

    // Borrowed pointers: the scene owns the objects. After the pager is destroyed they dangle
    // until BuildNest sets them again.
    UILib::ScrollRect* pager = nullptr;
    UILib::ScrollRect* list = nullptr;
    engine::RectTransform* pages = nullptr;
    engine::RectTransform* rows = nullptr;
};

TEST_F(ScrollRectTest, WithoutNestingItMovesExactlyAsTheEngineScrollViewAndReportsEveryChange) {
    std::vector<Vector2> reported;
    // The pointer argument only carries the type S, which is why null is passed; the call returns
    // the factory that Trace runs.
    auto make = [this, &reported]<class S>(S*) {
        return [this, &reported]() {
            S* s = Widget<UILib::Image>("view", 0, 0, 400, 300)->sceneObject()->template AddComponent<S>();
            s->SetContent(TopLeft("content", s->sceneObject(), {1200, 900}));
            s->onValueChanged.AddListener([&reported](Vector2 p) { reported.push_back(p); });
            return s;
        };
    };
    // The steps add up to (-168, 121), well inside the ranges of 800 and 600, so there is room
    // left to coast on both axes.
    const auto drag = [this] { Drag({{-8, 6}, {-40, 30}, {-60, 45}, {-60, 40}}); };
    const std::vector<Vector2> engine = Trace<engine::ScrollRect>(make(static_cast<engine::ScrollRect*>(nullptr)), drag);
    const std::size_t engineReports = reported.size();
    const std::vector<Vector2> ours = Trace<UILib::ScrollRect>(make(static_cast<UILib::ScrollRect*>(nullptr)), drag);
    ASSERT_EQ(ours.size(), engine.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_FLOAT_EQ(ours[i].x, engine[i].x) << "frame " << i;
        EXPECT_FLOAT_EQ(ours[i].y, engine[i].y) << "frame " << i;
    }
    // Guards against an empty match: two views that never moved would agree on every frame too.
    EXPECT_LT(engine.back().x, engine.front().x) << "the fling coasts on";
    // Both views append to the same vector, so equal numbers of reports double the first count.
    EXPECT_EQ(reported.size(), 2 * engineReports);
}

TEST_F(ScrollRectTest, TheFirstUnequalMoveDecidesWhichViewTheWholeGestureMoves) {
    struct Case {
        const char* name;
        bool filter;
        std::vector<Vector2> moves;
        bool pagerMoves, listMoves;
    };
    const Case cases[] = {
        // Sideways first, then upward: still the pager's gesture.
        {"sideways", true, {{-6, 0}, {-50, 2}, {-40, 60}}, true, false},
        // Upward first, then sideways: still the list's.
        {"upward", true, {{0, 6}, {2, 50}, {-80, 5}}, false, true},
        {"unfiltered", false, {{-6, 4}, {-50, 40}, {-40, 30}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildNest();
        pager->SetNeedFilterMove(c.filter);
        list->SetNeedFilterMove(c.filter);
        Frame();
        // The touch is held, since the dragging flag and the axis are read before the gesture
        // ends.
        Drag(c.moves, false);
        // The list is the one being dragged in every case, even when only the pager's content
        // moves.
        EXPECT_TRUE(list->IsDraging());
        EXPECT_EQ(pages->anchoredPosition().x != 0, c.pagerMoves) << pages->anchoredPosition().x;
        EXPECT_EQ(rows->anchoredPosition().y != 0, c.listMoves) << rows->anchoredPosition().y;
        // Axis is 1 for a sideways gesture, 0 for an upward one and -1 while undecided, which is
        // how it stays without the filter.
        EXPECT_EQ(list->StateData.Axis, c.filter ? (c.pagerMoves ? 1 : 0) : -1);
        engine::Input::InjectTouchUp(0, {0, 0});
        Frame();
        EXPECT_FALSE(list->IsDraging());
        engine::Destroy(pager->sceneObject());
        Frame();
    }
}

TEST_F(ScrollRectTest, AFlingCoastsOnUnscaledTimeSlowingByTheDecelerationRateAndStaysInBounds) {
    BuildNest();
    engine::Time::SetTimeScale(0.25);  // coasting must not slow with game time
    Frame();
    Drag({{-6, 0}, {-30, 0}, {-30, 0}});
    const Vector2 released = pages->anchoredPosition();
    ASSERT_LT(released.x, -30);
    ASSERT_FALSE(pager->StateData.Dragging);
    float v = pager->StateData.Velocity.x;
    // A zero speed here would skip the loop below and leave its checks unrun.
    ASSERT_LT(v, -100) << "the drag's speed was tracked";

    // The length of one unscaled frame. Coasting on scaled time would see 1/240 instead and slow
    // down too little per frame.
    const double dt = 1.0 / 60.0;
    float x = pages->anchoredPosition().x;
    int frames = 0;
    // The speed ends at exactly zero, so comparing with 0 is enough; the frame cap only keeps a
    // fling that never stops from hanging the test.
    while (pager->StateData.Velocity.x != 0 && frames < 2000) {
        Frame();
        ++frames;
        // The rate is what remains of the speed after one second, hence the power of dt: a rate of
        // 0.135 would keep about 96.7% per frame. Starting from the last frame's speed keeps
        // rounding errors from piling up.
        const float expected = v * static_cast<float>(std::pow(pager->decelerationRate, dt));
        const float now = pager->StateData.Velocity.x;
        if (now != 0) EXPECT_NEAR(now, expected, std::fabs(expected) * 1e-4f);
        else EXPECT_LT(std::fabs(expected), 1.0f) << "stopped only below 1 per second";
        const float px = pages->anchoredPosition().x;
        EXPECT_GE(px, -400.0f) << "never past the content's end";
        EXPECT_LE(px, x) << "keeps moving the way it was flung";
        x = px;
        v = now;
    }
    EXPECT_GT(frames, 2);
    EXPECT_EQ(pager->StateData.Velocity.y, 0);
    EXPECT_LT(pages->anchoredPosition().x, released.x);
    // A far stronger fling, on the list again, piles up at the end and stays there.
    pages->SetAnchoredPosition({0, 0});
    Drag({{-6, 0}, {-100, 0}, {-100, 0}});
    // The drag covers at most 206 of the 400 units, so the fling has to travel the rest within
    // these two seconds.
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_FLOAT_EQ(pages->anchoredPosition().x, -400.0f);
}

TEST_F(ScrollRectTest, NarrowContentStaysAtTheStartAndTheOutermostViewNeverFilters) {
    // Pages 300 wide in a pager of 400 leave nothing to scroll.
    BuildNest(300);
    Frame();
    ASSERT_TRUE(pager->HasExtension());
    EXPECT_TRUE(pager->extension()->IsParentExtension());
    EXPECT_FALSE(list->extension()->IsParentExtension());
    EXPECT_EQ(list->extension()->parentSRect(), pager);
    EXPECT_EQ(list->extension()->bindSRect(), list);
    pager->SetNeedFilterMove(true);
    EXPECT_TRUE(pager->HasExtension());
    // The outermost view keeps its extension but turns the request down, while the list reads true
    // without being set here.
    EXPECT_FALSE(pager->needFilterMove());
    EXPECT_TRUE(list->needFilterMove());

    // Goes 66 to the left, then 200 to the right, so the content is pulled past the start both
    // ways.
    Drag({{-6, 0}, {-60, 0}, {80, 0}, {120, 0}});
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(pages->anchoredPosition().x, 0);
}

TEST_F(ScrollRectTest, AStoppedNestForgetsItsGestureAndSpeed) {
    BuildNest();
    Frame();
    Drag({{-6, 0}, {-40, 0}, {-40, 0}});
    ASSERT_NE(pager->StateData.Velocity.x, 0);
    // Set by hand so that the -1 below can only come from StopMovement.
    list->StateData.Axis = 1;
    // Called on the inner view, yet the speed it must clear is the pager's, as that is the one
    // coasting.
    list->StopMovement();
    EXPECT_EQ(list->StateData.Axis, -1);
    EXPECT_EQ(pager->StateData.Velocity.x, 0);
    const float x = pages->anchoredPosition().x;
    Frame();
    EXPECT_EQ(pages->anchoredPosition().x, x);
}

TEST_F(ScrollRectTest, ExtensionsGoBackToTheirQueueOnceAndComeOutAgain) {
    BuildNest();
    Frame();
    // Kept to compare identity later: getting the same address back shows the object was reused,
    // not made anew. The pool holds it meanwhile, so it may still be read while queued.
    UILib::ScrollRectExtension* inner = list->extension();
    UILib::ScrollRectExtension* outer = pager->extension();
    ASSERT_NE(inner, nullptr);
    list->SetEnabled(false);
    EXPECT_EQ(list->extension(), nullptr);
    EXPECT_EQ(inner->bindSRect(), nullptr) << "reset on the way in";
    EXPECT_EQ(UILib::ScrollRectExtensionReferencePool::childCount(), 1);
    const std::string fffd8 = "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";
    EXPECT_TRUE(capture.Has(engine::LogType::Log, fffd8 + ":ScrollRectChildExtension"));
    list->SetEnabled(true);
    // Giving an extension up happens at once on disabling; taking one out again needs a frame.
    Frame();
    EXPECT_EQ(list->extension(), inner);
    EXPECT_EQ(UILib::ScrollRectExtensionReferencePool::childCount(), 0);
    pager->SetEnabled(false);
    EXPECT_EQ(UILib::ScrollRectExtensionReferencePool::parentCount(), 1);
    EXPECT_TRUE(capture.Has(engine::LogType::Log, fffd8 + ":ScrollRectParentExtension"));
    // While the pager is off the inner view's steps do nothing.
    Drag({{-6, 0}, {-50, 0}});
    EXPECT_EQ(pages->anchoredPosition().x, 0);
    EXPECT_EQ(rows->anchoredPosition().y, 0);
    pager->SetEnabled(true);
    Frame();
    EXPECT_EQ(pager->extension(), outer);

    using Pool = UILib::ScrollRectExtensionReferencePool;
    // The list holds the only pooled child extension, so the queue is empty and a new one is made.
    auto fresh = Pool::Acquire<UILib::ScrollRectChildExtension>();
    const std::size_t lines = capture.entries.size();
    Pool::Release(fresh);
    // Releasing one that is already queued, or null, must neither add an entry nor log a line; a
    // double entry would hand one extension to two views.
    Pool::Release(fresh);
    Pool::Release(nullptr);
    EXPECT_EQ(Pool::childCount(), 1);
    EXPECT_EQ(capture.entries.size(), lines + 1);
    EXPECT_EQ(Pool::Acquire<UILib::ScrollRectChildExtension>(), fresh) << "the oldest queued comes out";

    // The base type belongs to neither queue: releasing it resets its views but stores it nowhere,
    // so both counts stay at 0.
    auto other = std::make_shared<UILib::ScrollRectExtension>();
    other->InitExtensionBaseInfo(list, pager);
    Pool::Release(other);
    EXPECT_EQ(other->parentSRect(), nullptr);
    EXPECT_EQ(Pool::childCount() + Pool::parentCount(), 0);
}

TEST_F(ScrollRectTest, AnInnerViewWhoseOutermostViewIsGoneDoesNothingNested) {
    BuildNest();
    Frame();
    // The list leaves the pager, which is then destroyed: its extension still names it.
    list->sceneObject()->SetParent(canvas->sceneObject());
    list->sceneObject()->rectTransform()->SetAnchoredPosition({0, 0});
    // The list has to be moved out first, or it would be destroyed along with the pager.
    engine::Destroy(pager->sceneObject());
    Frame();
    ASSERT_NE(list->extension(), nullptr);
    EXPECT_FALSE(list->extension()->IsActive());
    Drag({{-6, 0}, {-50, 0}, {-50, 0}});
    EXPECT_EQ(rows->anchoredPosition().x, 0);
    // Nothing is checked after this: the point is that stopping and one more frame run through
    // with the pager gone.
    list->StopMovement();
    Frame();
}

}  // namespace
