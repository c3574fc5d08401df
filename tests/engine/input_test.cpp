// Device input per frame, and pointer events on UI graphics driven by it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/canvas.h"
#include "engine/event_system.h"
#include "engine/input.h"
#include "engine/player.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;
using engine_test::LogCapture;

namespace {

constexpr double kFrame = 1.0 / 60.0;

TEST(Input, TouchPhasesFollowTheFramesAfterTheyAreReported) {
    LogCapture log;
    Player player;
    Input::InjectTouchDown(3, {10, 20});
    EXPECT_EQ(Input::touchCount(), 0);  // seen from the next frame on
    player.Tick(kFrame);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{10, 20}));

    Input::InjectTouchMove(3, {15, 18});
    player.Tick(kFrame);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{5, -2}));

    player.Tick(kFrame);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{}));

    Input::InjectTouchUp(3, {16, 18});
    player.Tick(kFrame);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{16, 18}));
    player.Tick(kFrame);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);  // out of range: a default touch
}

TEST(Input, ATapBetweenTwoFramesIsSeenAsBeganThenEnded) {
    LogCapture log;
    Player player;
    Input::InjectTouchDown(0, {1, 1});
    Input::InjectTouchDown(1, {5, 5});
    Input::InjectTouchUp(0, {2, 2});
    player.Tick(kFrame);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    player.Tick(kFrame);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
    player.Tick(kFrame);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
}

TEST(Input, KeyReleaseIsTrueForExactlyTheFrameAfterIt) {
    LogCapture log;
    Player player;
    Input::InjectKeyDown(KeyCode::Escape);
    player.Tick(kFrame);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
    player.Tick(kFrame);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));

    Input::InjectKeyUp(KeyCode::Escape);
    Input::InjectKeyUp(KeyCode::Escape);  // not held any more: no second release
    player.Tick(kFrame);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Return));
    player.Tick(kFrame);
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));

    // Pressed and released between two frames: both edges in the one frame.
    Input::InjectKeyDown(KeyCode::Escape);
    Input::InjectKeyUp(KeyCode::Escape);
    player.Tick(kFrame);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::None));
}

TEST(Input, AccelerationIsTheFramesReadingAndANewPlayerStartsClean) {
    LogCapture log;
    {
        Player player;
        Input::SetAcceleration({0, -1, 0.5f});
        EXPECT_EQ(Input::acceleration(), (Vector3{}));
        player.Tick(kFrame);
        EXPECT_EQ(Input::acceleration(), (Vector3{0, -1, 0.5f}));
        Input::InjectTouchDown(0, {1, 1});
        Input::InjectKeyDown(KeyCode::Escape);
        player.Tick(kFrame);
    }
    Player next;
    next.Tick(kFrame);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_EQ(Input::acceleration(), (Vector3{}));
}

// ---- pointer events ----

// Writes "<who>:<event>" for every pointer event it handles.
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
public:
    Recorder(std::vector<std::string>* log, std::string who) : log_(log), who_(std::move(who)) {}
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData&) override { Note("click"); }
    void OnBeginDrag(PointerEventData&) override { Note("begin"); }
    void OnDrag(PointerEventData& d) override { Note("drag" + std::to_string(static_cast<int>(d.delta.x))); }
    void OnEndDrag(PointerEventData&) override { Note("end"); }

private:
    void Note(const std::string& e) { log_->push_back(who_ + ":" + e); }
    std::vector<std::string>* log_;
    std::string who_;
};

class ClickOnly : public Component, public IPointerClickHandler, public IPointerUpHandler {
public:
    ClickOnly(std::vector<std::string>* log) : log_(log) {}
    void OnPointerClick(PointerEventData&) override { log_->push_back("child:click"); }
    void OnPointerUp(PointerEventData&) override { log_->push_back("child:up"); }

private:
    std::vector<std::string>* log_;
};

class DragOnly : public Component, public IBeginDragHandler, public IDragHandler {
public:
    DragOnly(std::vector<std::string>* log) : log_(log) {}
    void OnBeginDrag(PointerEventData&) override { log_->push_back("parent:begin"); }
    void OnDrag(PointerEventData&) override { log_->push_back("parent:drag"); }

private:
    std::vector<std::string>* log_;
};

class PointerEvents : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(1440, 720);
        root = SceneObject::Create("UI");
        root->SetPosition({1000, 1000, 0});
        canvas = root->AddComponent<Canvas>();
        canvas->SetReferenceResolution({1440, 720});
        events = SceneObject::Create("EventSystem", root)->AddComponent<EventSystem>();
        low = Layer("low", 0);
        high = Layer("high", 300);
    }
    void TearDown() override {
        player.Shutdown();
        Screen::SetSize(1280, 720);
    }
    SceneObject* Layer(const char* name, int order) {
        SceneObject* o = SceneObject::Create(name, root);
        auto* c = o->AddComponent<Canvas>();
        c->SetOverrideSorting(true);
        c->SetSortingOrder(order);
        return o;
    }
    // A graphic of w x h canvas units centred at canvas point (x, y).
    SceneObject* Panel(const char* name, SceneObject* parent, float x, float y, float w, float h) {
        SceneObject* o = SceneObject::Create(name, parent);
        o->SetLocalPosition({x, y, 0});
        o->AddComponent<Graphic>()->SetRectSize({w, h});
        return o;
    }
    void Tap(Vector2 p) {
        Input::InjectTouchDown(0, p);
        player.Tick(kFrame);
        Input::InjectTouchUp(0, p);
        player.Tick(kFrame);
    }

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
    EXPECT_EQ(log, (std::vector<std::string>{"view:down", "view:up", "view:click"}));
    log.clear();
    Tap({100, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"back:down", "back:up", "back:click"}));
    log.clear();

    // A graphic that handles nothing still covers what lies below it.
    Panel("blocker", high, -600, 0, 100, 100);
    Tap({120, 360});
    EXPECT_TRUE(log.empty());

    // Switched off as a target, it lets the touch through.
    SceneObject::Find("blocker")->GetComponent<Graphic>()->raycastTarget = false;
    Tap({120, 360});
    EXPECT_EQ(log.front(), "back:down");
}

TEST_F(PointerEvents, WithinOneSortingOrderLaterSiblingsAndChildrenAreOnTop) {
    SceneObject* a = Panel("a", low, 0, 0, 400, 400);
    a->AddComponent<Recorder>(&log, "a");
    SceneObject* b = Panel("b", low, 0, 0, 400, 400);
    b->AddComponent<Recorder>(&log, "b");
    Tap({720, 360});
    EXPECT_EQ(log.front(), "b:down");
    log.clear();
    // A child of the lower sibling is drawn after its parent but still before the later sibling.
    Panel("a.child", a, 0, 0, 50, 50)->AddComponent<Recorder>(&log, "a.child");
    Tap({720, 360});
    EXPECT_EQ(log.front(), "b:down");
    log.clear();
    b->SetActive(false);
    Tap({720, 360});
    EXPECT_EQ(log.front(), "a.child:down");
    log.clear();
    // Events of a graphic without handlers go to the nearest parent that has them.
    Panel("c", a, 100, 0, 50, 50);
    Tap({820, 360});
    EXPECT_EQ(log, (std::vector<std::string>{"a:down", "a:up", "a:click"}));
}

TEST_F(PointerEvents, DragBeginsPastTheThresholdAndTheClickStillComesOnTheSameObject) {
    Panel("back", low, 0, 0, 1440, 720)->AddComponent<Recorder>(&log, "back");
    Input::InjectTouchDown(0, {100, 100});
    player.Tick(kFrame);
    Input::InjectTouchMove(0, {103, 100});  // 3 px: below the 5 px threshold
    player.Tick(kFrame);
    Input::InjectTouchMove(0, {110, 100});
    player.Tick(kFrame);
    Input::InjectTouchMove(0, {114, 100});
    player.Tick(kFrame);
    player.Tick(kFrame);  // a finger at rest does not drag
    Input::InjectTouchUp(0, {114, 100});
    player.Tick(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"back:down", "back:begin", "back:drag7", "back:drag4", "back:up",
                                             "back:click", "back:end"}));
}

TEST_F(PointerEvents, DraggingAnotherObjectThanThePressedOneCancelsTheClick) {
    SceneObject* parent = Panel("list", low, 0, 0, 600, 600);
    parent->AddComponent<DragOnly>(&log);
    Panel("item", parent, 0, 0, 100, 100)->AddComponent<ClickOnly>(&log);
    events->PointerDown(7, {720, 360});
    events->PointerMove(7, {730, 360});
    events->PointerUp(7, {730, 360});
    EXPECT_EQ(log, (std::vector<std::string>{"parent:begin", "child:up", "parent:drag"}));
    log.clear();
    // Released away from the pressed object: no click either.
    events->PointerDown(7, {720, 360});
    events->PointerUp(7, {722, 500});
    EXPECT_EQ(log, (std::vector<std::string>{"child:up"}));
}

TEST_F(PointerEvents, TheCanvasScalesWithTheScreenSoTheDesignAreaStaysVisible) {
    Screen::SetSize(2880, 1800);  // x2 across, x2.5 down: the smaller ratio wins
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    SceneObject* p = Panel("p", high, 100, -50, 50, 20);
    EXPECT_EQ(p->GetComponent<Graphic>()->screenRect(), (Rect{1440 + 200 - 50, 900 - 100 - 20, 100, 40}));
    EXPECT_EQ(EventSystem::RaycastTop({1640, 800}), p);
    EXPECT_EQ(EventSystem::RaycastTop({1500, 800}), nullptr);
    // A graphic on no canvas is never found.
    SceneObject* loose = SceneObject::Create("loose");
    loose->AddComponent<Graphic>()->SetRectSize({5000, 5000});
    EXPECT_EQ(loose->GetComponent<Graphic>()->screenRect(), (Rect{}));
    EXPECT_EQ(EventSystem::RaycastTop({10, 10}), nullptr);
}

TEST_F(PointerEvents, AHandlerErrorIsLoggedAndTheOtherHandlersRun) {
    struct Thrower : Component, IPointerDownHandler {
        void OnPointerDown(PointerEventData&) override { throw std::runtime_error("handler failed"); }
    };
    SceneObject* back = Panel("back", low, 0, 0, 1440, 720);
    back->AddComponent<Thrower>();
    back->AddComponent<Recorder>(&log, "back");
    Tap({10, 10});
    EXPECT_TRUE(capture.Has(LogType::Exception, "handler failed"));
    EXPECT_EQ(log, (std::vector<std::string>{"back:down", "back:up", "back:click"}));
    EXPECT_EQ(EventSystem::current(), events);
    events->SetEnabled(false);
    EXPECT_EQ(EventSystem::current(), nullptr);
}

}  // namespace
