// Pointer, drag, scroll and selection events on canvas graphics, driven by the frame's touches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/event_system.h"
#include "engine/event_trigger.h"
#include "engine/graphic_raycaster.h"
#include "engine/input.h"
#include "engine/input_module.h"
#include "engine/physics.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;
using engine_test::LogCapture;

namespace {

// Drives an engine Player with injected touches, keys and scrolls, then compares the string log
// written by small handler components with the exact expected order of events. The fixture builds
// a scaled root canvas, an event system and two sorted layers, to which the tests add panels.
// Input takes effect at the next Tick, so a gesture is a series of inject-then-tick pairs, while
// Hits queries the raycasters directly and sends no events. A derived fixture repeats the setup
// with a camera-drawn canvas, and the last test covers the choice of input module on its own.
constexpr double kFrame = 1.0 / 60.0;

// Writes "<who>:<event>" for every event of the kinds it was made with.
class Recorder : public Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IScrollHandler,
                 public ISelectHandler,
                 public IDeselectHandler,
                 public IUpdateSelectedHandler,
                 public ISubmitHandler {
public:
    // The log is borrowed, not owned, so one vector can gather events from several recorders and
    // show their order relative to each other. It has to outlive the component.
    Recorder(std::vector<std::string>* log, std::string who) : log_(log), who_(std::move(who)) {}
    void OnPointerEnter(PointerEventData&) override { Note("enter"); }
    void OnPointerExit(PointerEventData&) override { Note("exit"); }
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData& d) override {
        Note("click");
        // Click counts are kept apart from the log, so most tests can compare plain "who:click"
        // strings while the multi-click test reads the counts here.
        clicks.push_back(d.clickCount);
    }
    void OnBeginDrag(PointerEventData&) override { Note("begin"); }
    // The cast drops the fraction toward zero, so a delta of 7.9 would log as "drag7". The moves
    // in these tests are whole pixels at most, which keeps the strings exact.
    void OnDrag(PointerEventData& d) override { Note("drag" + std::to_string(static_cast<int>(d.delta.x))); }
    void OnEndDrag(PointerEventData&) override { Note("end"); }
    void OnScroll(PointerEventData& d) override { Note("scroll" + std::to_string(static_cast<int>(d.scrollDelta.y))); }
    void OnSelect(BaseEventData&) override { Note("select"); }
    void OnDeselect(BaseEventData&) override { Note("deselect"); }
    void OnUpdateSelected(BaseEventData&) override { Note("update"); }
    void OnSubmit(BaseEventData&) override { Note("submit"); }

    std::vector<int> clicks;

private:
    void Note(const std::string& e) { log_->push_back(who_ + ":" + e); }
    std::vector<std::string>* log_;
    std::string who_;
};

// Only some kinds, so the events of the others go elsewhere.
class ClickOnly : public Component, public IPointerClickHandler, public IPointerUpHandler {
public:
    // The "child:" prefix is fixed whatever the object is called, so expected logs show
    // "child:click" even where this component sits on a parent.
    explicit ClickOnly(std::vector<std::string>* log) : log_(log) {}
    void OnPointerClick(PointerEventData&) override { log_->push_back("child:click"); }
    void OnPointerUp(PointerEventData&) override { log_->push_back("child:up"); }

private:
    std::vector<std::string>* log_;
};

// It has no end-drag handler, so the end of a drag on this object leaves no trace in the log.
class DragOnly : public Component, public IBeginDragHandler, public IDragHandler {
public:
    explicit DragOnly(std::vector<std::string>* log) : log_(log) {}
    void OnBeginDrag(PointerEventData&) override { log_->push_back("parent:begin"); }
    void OnDrag(PointerEventData&) override { log_->push_back("parent:drag"); }

private:
    std::vector<std::string>* log_;
};

// Handles no presses or drags, so a parent carrying it shows hover changes without taking any
// other event from its children.
class HoverOnly : public Component, public IPointerEnterHandler, public IPointerExitHandler {
public:
    HoverOnly(std::vector<std::string>* log, std::string who) : log_(log), who_(std::move(who)) {}
    void OnPointerEnter(PointerEventData&) override { log_->push_back(who_ + ":enter"); }
    void OnPointerExit(PointerEventData&) override { log_->push_back(who_ + ":exit"); }

private:
    std::vector<std::string>* log_;
    std::string who_;
};

class PointerEvents : public ::testing::Test {
protected:
    void SetUp() override {
        // At 1440 x 720 the screen matches the scaler's reference resolution, so the scale factor
        // is 1 and one canvas unit is one pixel. The screen centre, which panel offsets count
        // from, is (720, 360).
        Screen::SetSize(1440, 720);
        root = SceneObject::Create("UI");
        // Moving the root away from the world origin is why the camera tests expect world
        // positions near 1000 rather than 0.
        root->SetPosition({1000, 1000, 0});
        SceneObject* canvasGo = SceneObject::Create("Canvas", root);
        canvas = canvasGo->AddComponent<Canvas>();
        auto* scaler = canvasGo->AddComponent<CanvasScaler>();
        scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {1440, 720};
        scaler->screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
        canvasGo->AddComponent<GraphicRaycaster>();
        SceneObject* es = SceneObject::Create("EventSystem", root);
        events = es->AddComponent<EventSystem>();
        es->AddComponent<StandaloneInputModule>();
        // Orders 0 and 300 put everything on high in front of everything on low, whatever order
        // the panels are created in.
        low = Layer("low", canvasGo, 0);
        high = Layer("high", canvasGo, 300);
    }
    void TearDown() override {
        // Members are destroyed in reverse order of declaration, so the log would go before the
        // player. Shutting down here means that any event raised on the way out still finds a live
        // vector.
        player.Shutdown();
        // The screen size is static state shared with other tests, so it is put back after the
        // changes made by SetUp or by the test itself.
        Screen::SetSize(1280, 720);
    }
    // A canvas stretched over its parent that sorts at `order`.
    SceneObject* Layer(const char* name, SceneObject* parent, int order) {
        SceneObject* o = SceneObject::Create(name, parent);
        auto* c = o->AddComponent<Canvas>();
        RectTransform* r = o->rectTransform();
        // Anchors at opposite corners with a zero size delta make the layer exactly as large as
        // its parent, so panel offsets on a layer count from the screen centre too.
        r->SetAnchorMin({0, 0});
        r->SetAnchorMax({1, 1});
        r->SetSizeDelta({0, 0});
        // Lets the nested canvas sort by its own order instead of following the canvas above it.
        c->SetOverrideSorting(true);
        c->SetSortingOrder(order);
        // Each layer has its own raycaster, so the settings for reversed graphics and blocking
        // objects can be changed for one layer alone.
        o->AddComponent<GraphicRaycaster>();
        return o;
    }
    // A graphic of w x h canvas units centred at (x, y) from its parent's centre.
    SceneObject* Panel(const char* name, SceneObject* parent, float x, float y, float w, float h) {
        SceneObject* o = SceneObject::Create(name, parent);
        o->AddComponent<Graphic>();
        // Screen centre is the parent's centre plus the offset, with y pointing up: at scale 1 an
        // offset of (-600, 0) on a layer lands at (120, 360).
        o->rectTransform()->SetAnchoredPosition({x, y});
        o->rectTransform()->SetSizeDelta({w, h});
        return o;
    }
    // Press and release go into separate frames, so a tap advances the clock by two frames. Enter
    // and down come from the first tick; up, click and exit from the second.
    void Tap(Vector2 p, int finger = 0) {
        Input::InjectTouchDown(finger, p);
        player.Tick(kFrame);
        Input::InjectTouchUp(finger, p);
        player.Tick(kFrame);
    }
    // Names of the objects hit at a screen point, front-most first.
    std::vector<std::string> Hits(Vector2 p) {
        PointerEventData data(events);
        data.position = p;
        std::vector<RaycastResult> hits;
        // The query runs on the scene as it stands, without a tick, so tests can change the
        // hierarchy and check the new order at once.
        events->RaycastAll(data, hits);
        std::vector<std::string> names;
        for (const auto& h : hits) names.push_back(h.gameObject->name());
        return names;
    }

    // Declared ahead of the player so that it is destroyed after it and is still capturing while
    // the player goes away.
    LogCapture capture;
    Player player;
    SceneObject* root = nullptr;
    Canvas* canvas = nullptr;
    EventSystem* events = nullptr;
    SceneObject* low = nullptr;
    SceneObject* high = nullptr;
    std::vector<std::string> log;
};

TEST_F(PointerEvents, TheTopmostGraphicTakesTheTouchAndGraphicsBelowItSeeNothing) {
    SceneObject* back = Panel("back", low, 0, 0, 1440, 720);
    back->AddComponent<Recorder>(&log, "back");
    SceneObject* view = Panel("view", high, 0, 0, 200, 100);  // screen x 620..820, y 310..410
    view->AddComponent<Recorder>(&log, "view");

    Tap({700, 360});
    EXPECT_EQ(log, (std::vector<std::string>{"view:enter", "view:down", "view:up", "view:click", "view:exit"}));
    log.clear();
    Tap({100, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"back:enter", "back:down", "back:up", "back:click", "back:exit"}));
    log.clear();

    // A graphic that handles nothing still covers what lies below it.
    Panel("blocker", high, -600, 0, 100, 100);
    Tap({120, 360});
    // Missing handlers are looked for up the blocker's parents, never in what lies behind it, and
    // no parent here has one. The press is therefore lost although "back" is under the same point.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Hits({120, 360}), (std::vector<std::string>{"blocker", "back"}));

    // Switched off as a target, it lets the touch through.
    SceneObject::Find("blocker")->GetComponent<Graphic>()->raycastTarget = false;
    Tap({120, 360});
    EXPECT_EQ(log.front(), "back:enter");
}

TEST_F(PointerEvents, WithinOneSortingOrderLaterSiblingsAndChildrenAreOnTop) {
    SceneObject* a = Panel("a", low, 0, 0, 400, 400);
    a->AddComponent<ClickOnly>(&log);
    SceneObject* b = Panel("b", low, 0, 0, 400, 400);
    SceneObject* child = Panel("a.child", a, 0, 0, 50, 50);
    // Depth follows a walk of the hierarchy: a, then its child, then b. The last one visited is in
    // front, so b covers even the child of its earlier sibling.
    EXPECT_EQ(Hits({720, 360}), (std::vector<std::string>{"b", "a.child", "a"}));
    b->SetActive(false);
    EXPECT_EQ(Hits({720, 360}), (std::vector<std::string>{"a.child", "a"}));
    // Moving a sibling changes the order.
    child->SetParent(low);
    // As the first sibling it is visited before a, so it drops behind the object that used to be
    // its parent.
    child->SetAsFirstSibling();
    EXPECT_EQ(Hits({720, 360}), (std::vector<std::string>{"a", "a.child"}));
    // Events of a graphic without handlers go to the nearest parent that has them.
    Panel("c", a, 100, 0, 50, 50);
    // Panel c spans x 795 to 845, clear of the 50-wide a.child around 720, so the touch lands on c
    // and both events climb to a.
    Tap({820, 360});
    EXPECT_EQ(log, (std::vector<std::string>{"child:up", "child:click"}));
}

TEST_F(PointerEvents, DragBeginsPastTheThresholdAndTheClickStillComesOnTheSameObject) {
    Panel("back", low, 0, 0, 1440, 720)->AddComponent<Recorder>(&log, "back");
    Input::InjectTouchDown(0, {100, 100});
    player.Tick(kFrame);
    Input::InjectTouchMove(0, {103, 100});  // 3 px: below the 5 px threshold
    player.Tick(kFrame);
    Input::InjectTouchMove(0, {110, 100});
    // The finger is now 10 px from the press, so the drag begins, and the first drag event follows
    // in the same frame. Its delta is measured from the previous frame, 110 - 103 = 7, not from
    // the press point.
    player.Tick(kFrame);
    Input::InjectTouchMove(0, {114, 100});
    player.Tick(kFrame);
    player.Tick(kFrame);  // a finger at rest does not drag
    Input::InjectTouchUp(0, {114, 100});
    player.Tick(kFrame);
    // Up and click come before the end of the drag. The click survives because the pressed object
    // and the dragged object are the same.
    EXPECT_EQ(log, (std::vector<std::string>{"back:enter", "back:down", "back:begin", "back:drag7", "back:drag4",
                                             "back:up", "back:click", "back:end", "back:exit"}));
}

TEST_F(PointerEvents, PressDragAndReleaseOnANestedObjectInOrderOnTheRightObjects) {
    SceneObject* list = Panel("list", low, 0, 0, 600, 600);
    list->AddComponent<HoverOnly>(&log, "list");
    SceneObject* item = Panel("item", list, 0, 0, 100, 100);  // screen 670..770, 310..410
    item->AddComponent<Recorder>(&log, "item");
    Input::InjectTouchDown(0, {720, 360});
    player.Tick(kFrame);
    Input::InjectTouchMove(0, {730, 360});
    player.Tick(kFrame);
    // The finger also moves 10 px in the release frame, yet no second drag event is expected: a
    // release ends the drag without reporting the last step. At x 740 it is still on the item, so
    // the click comes.
    Input::InjectTouchUp(0, {740, 360});
    player.Tick(kFrame);
    // Enter and exit both run from the inner object outwards, so the item comes before the list
    // each time.
    EXPECT_EQ(log, (std::vector<std::string>{"item:enter", "list:enter", "item:down", "item:begin", "item:drag10",
                                             "item:up", "item:click", "item:end", "item:exit", "list:exit"}));
    log.clear();

    // Dragged off the item onto the list: the item is left, the list is not; the release there
    // gives the item its up but no click.
    Input::InjectTouchDown(0, {720, 360});
    player.Tick(kFrame);
    Input::InjectTouchMove(0, {900, 360});
    player.Tick(kFrame);
    Input::InjectTouchUp(0, {900, 360});
    player.Tick(kFrame);
    // Hover is brought up to date before the drag, so the item's exit precedes its begin. Drag, up
    // and end still go to the item, which keeps the gesture it started, and the delta is 900 - 720
    // = 180.
    EXPECT_EQ(log, (std::vector<std::string>{"item:enter", "list:enter", "item:down", "item:exit", "item:begin",
                                             "item:drag180", "item:up", "item:end", "list:exit"}));
}

TEST_F(PointerEvents, DraggingAnotherObjectThanThePressedOneCancelsTheClick) {
    SceneObject* parent = Panel("list", low, 0, 0, 600, 600);
    parent->AddComponent<DragOnly>(&log);
    // The item handles clicks but no drags, so the press belongs to the item while the drag is
    // taken by its parent.
    Panel("item", parent, 0, 0, 100, 100)->AddComponent<ClickOnly>(&log);
    Input::InjectTouchDown(7, {720, 360});
    player.Tick(kFrame);
    Input::InjectTouchMove(7, {730, 360});
    player.Tick(kFrame);
    Input::InjectTouchUp(7, {730, 360});
    player.Tick(kFrame);
    // When the drag starts on another object, the pressed one gets its up at once, between begin
    // and the first drag, and gives up its click. The later release adds nothing for it.
    EXPECT_EQ(log, (std::vector<std::string>{"parent:begin", "child:up", "parent:drag"}));
    log.clear();
    // Released away from the pressed object: no click either.
    Input::InjectTouchDown(7, {720, 360});
    player.Tick(kFrame);
    // The release is at y 500, above the item's range of 310 to 410 but still on the list. The
    // jump of 140 px starts no drag because it arrives together with the release.
    Input::InjectTouchUp(7, {722, 500});
    player.Tick(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"child:up"}));
}

TEST_F(PointerEvents, QuickTapsOnOneObjectCountClicksOnUnscaledTime) {
    auto* rec = Panel("button", low, 0, 0, 200, 200)->AddComponent<Recorder>(&log, "button");
    Time::SetTimeScale(0);  // game time stands still; the double-click window does not
    Tap({720, 360});
    Tap({720, 360});
    Tap({720, 360});
    // Taps in a row start two frames apart, about 33 ms, and count 1, 2, 3. Half a second more on
    // the clock ends the series, so the fourth tap counts 1 again.
    player.AdvanceClock(0.5);
    Tap({720, 360});
    EXPECT_EQ(rec->clicks, (std::vector<int>{1, 2, 3, 1}));
    // Another object in between starts the count again.
    Panel("other", low, -500, 0, 100, 100)->AddComponent<ClickOnly>(&log);
    // This tap follows the fourth one closely and continues its count. The tap on the other object
    // breaks that series, which is why the last count is 1 and not 3.
    Tap({720, 360});
    Tap({220, 360});
    Tap({720, 360});
    EXPECT_EQ(rec->clicks.back(), 1);
    // The time scale is static, so leaving it at 0 would freeze game time for tests that run later
    // in the same process.
    Time::SetTimeScale(1);
}

TEST_F(PointerEvents, ExecuteRunsOneObjectsHandlersAndTheHierarchyFormBubbles) {
    SceneObject* parent = Panel("parent", low, 0, 0, 400, 400);
    parent->AddComponent<Recorder>(&log, "parent");
    SceneObject* child = Panel("child", parent, 0, 0, 100, 100);
    PointerEventData data(events);
    // Execute looks at the given object alone. The child has no handler, so it reports false even
    // though its parent could take the click.
    EXPECT_FALSE(ExecuteEvents::Execute<IPointerClickHandler>(child, data, &ExecuteEvents::pointerClickHandler));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ExecuteEvents::ExecuteHierarchy<IPointerClickHandler>(child, data, &ExecuteEvents::pointerClickHandler),
              parent);
    EXPECT_EQ(log, (std::vector<std::string>{"parent:click"}));
    // Base event data is not pointer data: the pointer handler is skipped with a logged error.
    BaseEventData base(events);
    // The result says that a handler was found, not that it ran: it is true here although the log
    // does not grow.
    EXPECT_TRUE(ExecuteEvents::Execute<IPointerClickHandler>(parent, base, &ExecuteEvents::pointerClickHandler));
    EXPECT_TRUE(capture.Has(LogType::Exception, "not of the kind"));
    EXPECT_EQ(log.size(), 1u);
    // A disabled handler is no handler.
    parent->GetComponent<Recorder>()->SetEnabled(false);
    // The search climbs from the child and passes over the disabled recorder on the parent, so it
    // ends with null.
    EXPECT_EQ(ExecuteEvents::GetEventHandler<IPointerClickHandler>(child), nullptr);
}

TEST_F(PointerEvents, EachFingerIsOverTheUIOnItsOwnUntilItLifts) {
    // Covers x 220 to 420, so finger 0 at 320 starts on it and finger 1 at 1200 starts over empty
    // screen.
    Panel("button", low, -400, 0, 200, 200);
    Input::InjectTouchDown(0, {320, 360});
    Input::InjectTouchDown(1, {1200, 360});
    player.Tick(kFrame);
    EXPECT_TRUE(events->IsPointerOverGameObject(0));
    EXPECT_FALSE(events->IsPointerOverGameObject(1));
    EXPECT_FALSE(events->IsPointerOverGameObject(5));  // never seen
    Input::InjectTouchMove(1, {330, 360});
    player.Tick(kFrame);
    EXPECT_TRUE(events->IsPointerOverGameObject(1));
    Input::InjectTouchUp(0, {320, 360});
    player.Tick(kFrame);
    // Lifting finger 0 clears its own state and leaves finger 1, still at x 330, over the button.
    EXPECT_FALSE(events->IsPointerOverGameObject(0));
    EXPECT_TRUE(events->IsPointerOverGameObject(1));
}

TEST_F(PointerEvents, ScrollGoesToTheNearestScrollHandlerUnderThePointer) {
    SceneObject* list = Panel("list", low, 0, 0, 600, 600);
    list->AddComponent<Recorder>(&log, "list");
    Panel("row", list, 0, 0, 100, 100);
    // A scroll is injected without a position, so the tap supplies the place on the row. Its own
    // events are then cleared from the log.
    Tap({720, 360});
    log.clear();
    Input::InjectScroll({0, 3});
    player.Tick(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"list:scroll3"}));
    // A scroll lasts for one frame; the next tick must not deliver it again.
    player.Tick(kFrame);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(PointerEvents, TheSelectedObjectGetsUpdatesAndSubmitWhileNavigationIsOn) {
    SceneObject* field = Panel("field", low, 0, 0, 200, 200);
    field->AddComponent<Recorder>(&log, "field");
    // Selecting sends the select event right away, so it stands in the log before the updates of
    // the two ticks.
    events->SetSelectedGameObject(field);
    EXPECT_EQ(events->currentSelectedGameObject(), field);
    player.Tick(kFrame);
    Input::InjectKeyDown(KeyCode::Return);
    player.Tick(kFrame);
    // Each tick sends one update, and in the frame of the key press the submit follows that
    // update.
    EXPECT_EQ(log, (std::vector<std::string>{"field:select", "field:update", "field:update", "field:submit"}));
    log.clear();
    events->sendNavigationEvents = false;
    // The key is let go and pressed again so that this frame holds a new press. The missing submit
    // is then due to the switch, not to a key that was merely held.
    Input::InjectKeyUp(KeyCode::Return);
    Input::InjectKeyDown(KeyCode::Return);
    player.Tick(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"field:update"}));
    log.clear();
    // A press on something that cannot be selected takes the selection away.
    Panel("plain", low, -500, 0, 100, 100);
    Input::InjectTouchDown(0, {220, 360});
    player.Tick(kFrame);
    // The update for the selected object is sent before touches are handled, so the field gets one
    // last update in the very frame that deselects it.
    EXPECT_EQ(log, (std::vector<std::string>{"field:update", "field:deselect"}));
    EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
}

TEST_F(PointerEvents, TheCanvasScalesWithTheScreenSoTheDesignAreaStaysVisible) {
    Screen::SetSize(2880, 1800);  // x2 across, x2.5 down: the smaller ratio wins
    // Ratios are 2880 / 1440 = 2 and 1800 / 720 = 2.5. Taking 2 leaves the reference height
    // covering 1440 of the 1800 pixels, whereas 2.5 would need a width of 3600.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    SceneObject* p = Panel("p", high, 100, -50, 50, 20);
    // The centre is (1440 + 100 * 2, 900 - 50 * 2) = (1640, 800) and the size doubles to 100 x 40,
    // so the rectangle starts at (1590, 780). The miss at x 1500 below lies left of it.
    EXPECT_EQ(p->GetComponent<Graphic>()->screenRect(), (Rect{1440 + 200 - 50, 900 - 100 - 20, 100, 40}));
    EXPECT_EQ(Hits({1640, 800}), std::vector<std::string>{"p"});
    EXPECT_TRUE(Hits({1500, 800}).empty());
    // The canvas covers the screen: 1440 x 900 canvas units around the screen's centre.
    EXPECT_EQ(canvas->sceneObject()->rectTransform()->rect(), (Rect{-720, -450, 1440, 900}));
    // A graphic on no canvas is never found.
    SceneObject* loose = SceneObject::Create("loose");
    loose->AddComponent<Graphic>()->rectTransform()->SetSizeDelta({5000, 5000});
    EXPECT_EQ(loose->GetComponent<Graphic>()->screenRect(), (Rect{}));
    EXPECT_EQ(Hits({10, 10}), std::vector<std::string>{});
}

TEST_F(PointerEvents, AnEventTriggerCallsTheEntriesOfEachKindAndSubclassesOverrideKinds) {
    struct Forwarder : EventTrigger {
        std::vector<std::string>* log = nullptr;
        // Replaces the base handling of clicks without calling it, so the click entries added
        // below do not run. Other kinds still go through the base class to their entries.
        void OnPointerClick(PointerEventData& d) override {
            log->push_back("forwarded click " + std::to_string(d.clickCount));
        }
    };
    SceneObject* o = Panel("trigger", low, 0, 0, 200, 200);
    auto* t = o->AddComponent<Forwarder>();
    t->log = &log;
    EventTrigger::Entry down;
    down.eventID = EventTriggerType::PointerDown;
    down.callback.push_back([this](BaseEventData&) { log.push_back("entry down"); });
    t->triggers.push_back(down);
    EventTrigger::Entry click;
    click.eventID = EventTriggerType::PointerClick;
    click.callback.push_back([this](BaseEventData&) { log.push_back("entry click"); });
    t->triggers.push_back(click);
    Tap({720, 360});
    // "entry click" is absent because of the override, and the count of 1 shows that the override
    // gets the real pointer data.
    EXPECT_EQ(log, (std::vector<std::string>{"entry down", "forwarded click 1"}));
}

TEST_F(PointerEvents, AHandlerErrorIsLoggedAndTheOtherHandlersRun) {
    struct Thrower : Component, IPointerDownHandler {
        void OnPointerDown(PointerEventData&) override { throw std::runtime_error("handler failed"); }
    };
    SceneObject* back = Panel("back", low, 0, 0, 1440, 720);
    // Added ahead of the recorder on the same object, so the recorder's down event shows that an
    // exception does not stop the handlers after it, nor the up and click that follow.
    back->AddComponent<Thrower>();
    back->AddComponent<Recorder>(&log, "back");
    Tap({10, 10});
    EXPECT_TRUE(capture.Has(LogType::Exception, "handler failed"));
    EXPECT_EQ(log, (std::vector<std::string>{"back:enter", "back:down", "back:up", "back:click", "back:exit"}));
    EXPECT_EQ(EventSystem::current(), events);
    // Disabling the only event system leaves no current one, so callers of current() have to
    // expect null.
    events->SetEnabled(false);
    EXPECT_EQ(EventSystem::current(), nullptr);
}

// A canvas drawn by an orthographic camera, as the UI root builds it.
class CameraCanvas : public PointerEvents {
protected:
    void SetUp() override {
        // Has to come first: it creates the root and the canvas that the lines below use.
        PointerEvents::SetUp();
        SceneObject* camGo = SceneObject::Create("UICamera", root);
        cam = camGo->AddComponent<Camera>();
        cam->SetOrthographic(true);
        // The size is half the view height, so 7.2 world units span 720 pixels and one canvas unit
        // becomes 0.01 world units.
        cam->SetOrthographicSize(3.6f);
        cam->SetNearClipPlane(0.01f);
        cam->SetFarClipPlane(50);
        canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
        canvas->SetWorldCamera(cam);
        // The plane lies between the clip planes at 0.01 and 50, and the physics test places its
        // box relative to this distance.
        canvas->SetPlaneDistance(10);
    }
    Camera* cam = nullptr;
};

TEST_F(CameraCanvas, TheCanvasStandsInFrontOfItsCameraAndFillsItsView) {
    // Places and scales the canvas now, since no tick has run yet and the checks below read its
    // transform directly.
    Canvas::ForceUpdateCanvases();
    SceneObject* c = canvas->sceneObject();
    EXPECT_NEAR(c->position().x, 1000, 1e-3);
    EXPECT_NEAR(c->position().z, 10, 1e-4);
    EXPECT_NEAR(c->lossyScale().x, 0.01f, 1e-6);
    SceneObject* p = Panel("p", high, 100, 0, 200, 100);
    // Corner 0 is the lower left and corner 2 the upper right. The panel's centre is 1 world unit
    // right of 1000 and it is 2 wide and 1 high, giving x 1000 to 1002 and a top at 1000.5.
    const auto corners = p->rectTransform()->GetWorldCorners();
    EXPECT_NEAR(corners[0].x, 1000.0f, 1e-3);  // (100 - 100) canvas units right of the centre
    EXPECT_NEAR(corners[2].x, 1002.0f, 1e-3);
    EXPECT_NEAR(corners[2].y, 1000.5f, 1e-3);
    p->AddComponent<Recorder>(&log, "p");
    Tap({820, 360});
    EXPECT_EQ(log, (std::vector<std::string>{"p:enter", "p:down", "p:up", "p:click", "p:exit"}));
    const Rect on = p->GetComponent<Graphic>()->screenRect();
    EXPECT_NEAR(on.x, 720, 1e-2);
    EXPECT_NEAR(on.y, 310, 1e-2);
    EXPECT_NEAR(on.width, 200, 1e-2);
    EXPECT_NEAR(on.height, 100, 1e-2);

    // Turned away from the camera (about its pivot, so over the same pixels) it is not hit unless
    // reversed graphics count.
    p->SetLocalEulerAngles({0, 180, 0});
    EXPECT_TRUE(Hits({900, 360}).empty());
    // Set on the raycaster of high, the canvas that holds the panel.
    high->GetComponent<GraphicRaycaster>()->ignoreReversedGraphics = false;
    EXPECT_EQ(Hits({900, 360}), std::vector<std::string>{"p"});
}

TEST_F(CameraCanvas, PhysicsObjectsInFrontBlockWhenTheRaycasterAsks) {
    Panel("p", high, 0, 0, 200, 200);
    SceneObject* box = SceneObject::Create("box");
    box->SetPosition({1000, 1000, 5});
    // A 1-unit cube at z 5 reaches from 4.5 to 5.5, between the camera at z 0 and the canvas at z
    // 10. It hides the panel once blocking is switched on, and not before.
    box->AddComponent<BoxCollider>()->size = {1, 1, 1};
    EXPECT_EQ(Hits({720, 360}), std::vector<std::string>{"p"});
    high->GetComponent<GraphicRaycaster>()->blockingObjects = GraphicRaycaster::BlockingObjects::All;
    EXPECT_TRUE(Hits({720, 360}).empty());
    box->SetPosition({1000, 1000, 20});  // behind the canvas
    EXPECT_EQ(Hits({720, 360}), std::vector<std::string>{"p"});
}

// Canvases drawn by a camera sort by layer first (overlays by their order alone).
TEST_F(CameraCanvas, SortingLayersComeBeforeOrdersAndAGraphicCanLeaveItsCanvasList) {
    // The list runs from back to front, so UINormal beats UILowest. That puts low in front
    // although its order is 0 against 300.
    SortingLayer::SetLayers({"UILowest", "UIBottom", "UINormal"});
    low->GetComponent<Canvas>()->SetSortingLayerName("UINormal");
    high->GetComponent<Canvas>()->SetSortingLayerName("UILowest");
    Panel("under", high, 0, 0, 200, 200);
    SceneObject* over = Panel("over", low, 0, 0, 200, 200);
    EXPECT_EQ(Hits({720, 360}), (std::vector<std::string>{"over", "under"}));
    high->GetComponent<Canvas>()->SetSortingLayerName("no such layer");
    EXPECT_TRUE(capture.Has(LogType::Warning, "no such layer"));
    // An unknown name is reported and the earlier layer stays in force.
    EXPECT_EQ(high->GetComponent<Canvas>()->sortingLayerName(), "UILowest");

    Graphic* g = over->GetComponent<Graphic>();
    GraphicRegistry::UnregisterGraphicForCanvas(low->GetComponent<Canvas>(), g);
    EXPECT_EQ(Hits({720, 360}), std::vector<std::string>{"under"});
    GraphicRegistry::RegisterGraphicForCanvas(low->GetComponent<Canvas>(), g);
    EXPECT_EQ(Hits({720, 360}), (std::vector<std::string>{"over", "under"}));
    // Taken off the list once more to show that disabling and enabling the graphic registers it
    // again without an explicit call.
    GraphicRegistry::UnregisterGraphicForCanvas(low->GetComponent<Canvas>(), g);
    g->SetEnabled(false);
    g->SetEnabled(true);
    EXPECT_EQ(Hits({720, 360}), (std::vector<std::string>{"over", "under"}));
    // Sorting layers are static, so the list is emptied again for later tests.
    SortingLayer::SetLayers({});
}

}  // namespace

namespace {

// Counts the frames it processed.
class CountingModule : public BaseInputModule {
public:
    // Counting calls shows both which module ran and that the others stayed idle in that frame.
    void Process() override { ++processed; }
    int processed = 0;
};

}  // namespace

TEST(InputModules, TheFirstEnabledModuleRunsAsModulesComeGoAndChange) {
    Player player;
    SceneObject* es = SceneObject::Create("EventSystem");
    es->AddComponent<EventSystem>();
    auto* first = es->AddComponent<CountingModule>();
    player.Tick(kFrame);
    EXPECT_EQ(first->processed, 1);
    EventSystem* system = es->GetComponent<EventSystem>();
    EXPECT_EQ(system->currentInputModule(), first);

    first->SetEnabled(false);
    auto* second = es->AddComponent<CountingModule>();  // added after the list was read
    player.Tick(kFrame);
    EXPECT_EQ(system->currentInputModule(), second);
    EXPECT_EQ(second->processed, 1);
    EXPECT_EQ(first->processed, 1);

    // Position on the object decides, not the time of enabling, so the first module takes over
    // from the second although that one is running and still enabled.
    first->SetEnabled(true);  // first in the object's order again
    player.Tick(kFrame);
    EXPECT_EQ(system->currentInputModule(), first);
    EXPECT_EQ(first->processed, 2);

    Destroy(first);
    player.Tick(kFrame);  // destruction lands at the end of this frame
    player.Tick(kFrame);
    EXPECT_EQ(system->currentInputModule(), second);
    // The second module gained one call over two ticks: the first module still ran in the frame
    // that ended with its destruction.
    EXPECT_EQ(second->processed, 2);
    // There is no fixture here to do the cleanup, so the test shuts its player down itself.
    player.Shutdown();
}
