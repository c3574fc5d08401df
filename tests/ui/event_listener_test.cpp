// The framework's input listeners driven by real pointer input through the event system: the
// click family's press rules (long press on game time, double click, leaving the object), the
// every-event listener, drags, and what a destroyed listener lets go of.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/input.h"
#include "tests/ui/ui_test_support.h"
#include "ui/event_listener.h"

namespace {

using engine::Vector2;

class Listeners : public UIScene {
protected:
    // A 100 x 100 hit target centred on the screen, and one beside it.
    void SetUp() override {
        UIScene::SetUp();
        target = Widget<engine::Image>("target", 0, 0, 100, 100)->sceneObject();
        beside = Widget<engine::Image>("beside", 300, 0, 100, 100)->sceneObject();
        Frame();
    }
    // Frames of 1/64 s keep every game time exact in the listeners' float timestamps.
    void Frame() { player->Tick(1.0 / 64.0); }
    // Game time moves at most a third of a second per frame, so long waits take several.
    void Hold(double seconds) {
        for (double t = 0; t < seconds; t += 0.25) player->Tick(0.25);
    }
    static constexpr Vector2 kOn{720, 360};
    static constexpr Vector2 kBeside{1020, 360};
    void Down(Vector2 at = kOn) {
        engine::Input::InjectTouchDown(0, at);
        Frame();
    }
    void Up(Vector2 at = kOn) {
        engine::Input::InjectTouchUp(0, at);
        Frame();
    }
    void Tap() {
        Down();
        Up();
    }
    // Each delegate of the click family appends its name.
    template <class L>
    void Record(L* l, bool withLongPress = true) {
        auto note = [this](const char* what) { return [this, what](engine::PointerEventData&) { log.push_back(what); }; };
        l->onPointerEnter = note("enter");
        l->onPointerExit = note("exit");
        l->onClickDown = note("down");
        l->onClickUp = note("up");
        l->onClick = note("click");
        l->onDblClick = note("dbl");
        l->onLongPressUp = note("longUp");
        if (withLongPress)
            l->onLongPress = [this](engine::SceneObject* go) { log.push_back("long:" + go->name()); };
    }

    engine::SceneObject* target = nullptr;
    engine::SceneObject* beside = nullptr;
    std::vector<std::string> log;
};

using Strings = std::vector<std::string>;

TEST_F(Listeners, ClickFamilyTapLongPressAndItsRelease) {
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "ButtonListener" : "ClickListener");
        log.clear();
        engine::SceneObject* go = engine::SceneObject::Create(kind == 0 ? "b" : "c", canvas->sceneObject());
        go->AddComponent<engine::Image>()->rectTransform()->SetSizeDelta({100, 100});
        go->rectTransform()->SetAnchoredPosition({0, 200});
        const Vector2 at{720, 560};
        auto drive = [&](auto* l) {
            Record(l);
            // A short tap.
            engine::Input::InjectTouchDown(0, at);
            Frame();
            engine::Input::InjectTouchUp(0, at);
            Frame();
            EXPECT_EQ(log, (Strings{"enter", "down", "up", "click", "exit"}));
            log.clear();
            // A hold of exactly one second: the long press comes in the frame that reaches it, and
            // then the click is the long press's.
            Hold(1.0);  // past the double-click window
            engine::Input::InjectTouchDown(0, at);
            player->Tick(0.25);
            Hold(0.75);
            EXPECT_EQ(log, (Strings{"enter", "down"}));
            Hold(0.25);
            EXPECT_EQ(log, (Strings{"enter", "down", "long:" + go->name()}));
            Hold(5.0);  // once per press
            engine::Input::InjectTouchUp(0, at);
            Frame();
            EXPECT_EQ(log, (Strings{"enter", "down", "long:" + go->name(), "up", "longUp", "exit"}));
            // Without a long-press function the long hold still counts, and the click is kept.
            log.clear();
            l->onLongPress = nullptr;
            Hold(1.0);
            engine::Input::InjectTouchDown(0, at);
            Hold(0.5);
            Hold(1.0);
            engine::Input::InjectTouchUp(0, at);
            Frame();
            EXPECT_EQ(log, (Strings{"enter", "down", "up", "longUp", "click", "exit"}));
        };
        if (kind == 0)
            drive(UI::ButtonListener::Get(go));
        else
            drive(UI::ClickListener::Get(go));
        engine::DestroyImmediate(go);
    }
}

TEST_F(Listeners, ATripleClickIsADoubleClickOnTheSecondOnly) {
    auto* l = UI::ClickListener::Get(target);
    Record(l);
    l->onPointerEnter = nullptr;
    l->onPointerExit = nullptr;
    l->onClickDown = nullptr;
    l->onClickUp = nullptr;
    Tap();
    Tap();
    Tap();
    EXPECT_EQ(log, (Strings{"click", "dbl", "click", "click"}));
    // Without a double-click function the count does not matter.
    log.clear();
    l->onDblClick = nullptr;
    Hold(1.0);
    Tap();
    Tap();
    EXPECT_EQ(log, (Strings{"click", "click"}));
}

TEST_F(Listeners, LeavingAfterALongPressEndsItForBothFrameworkClasses) {
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        log.clear();
        engine::SceneObject* go = engine::SceneObject::Create("t", target);
        go->AddComponent<engine::Image>()->rectTransform()->SetSizeDelta({100, 100});
        if (kind == 0)
            Record(UI::ButtonListener::Get(go));
        else
            Record(UI::ClickListener::Get(go));
        Hold(1.0);
        Down();
        Hold(1.5);
        engine::Input::InjectTouchMove(0, kBeside);
        Frame();
        Up(kBeside);
        EXPECT_EQ(log, (Strings{"enter", "down", "long:t", "exit", "up"}));
        // A later tap is an ordinary click again.
        log.clear();
        Hold(1.0);
        Tap();
        EXPECT_EQ(log, (Strings{"enter", "down", "up", "click", "exit"}));
        engine::DestroyImmediate(go);
    }
}

TEST_F(Listeners, GetAddsOnceAndKeepsTheDelegates) {
    auto* c = UI::ClickListener::Get(target);
    c->onClick = [this](engine::PointerEventData&) { log.push_back("click"); };
    EXPECT_EQ(UI::ClickListener::Get(target), c);
    EXPECT_EQ(UI::ClickListener::Get(target->GetComponent<engine::Image>()), c);
    EXPECT_EQ(UI::ClickListener::Get(static_cast<engine::SceneObject*>(nullptr)), nullptr);
    EXPECT_EQ(UI::ButtonListener::Get(static_cast<engine::Component*>(nullptr)), nullptr);
    Tap();
    EXPECT_EQ(log, Strings{"click"});
    // InvokeOnClick is the click without input.
    engine::PointerEventData d;
    c->InvokeOnClick(d);
    EXPECT_EQ(log, (Strings{"click", "click"}));
}

TEST_F(Listeners, TheEveryEventListenerForwardsPointerDragScrollAndSelection) {
    auto* l = UI::EventListener::Get(target);
    auto note = [this](const char* what) { return [this, what](engine::PointerEventData&) { log.push_back(what); }; };
    auto base = [this](const char* what) { return [this, what](engine::BaseEventData&) { log.push_back(what); }; };
    l->onClickDown = note("down");
    l->onClickUp = note("up");
    l->onClick = note("click");
    l->onBeginDrag = note("begin");
    l->onDrag = note("drag");
    l->onEndDrag = note("end");
    l->onPointerEnter = note("enter");
    l->onPointerExit = note("exit");
    l->onScroll = note("scroll");
    l->onSubmit = base("submit");
    l->onSelect = base("select");
    l->onDeselect = base("deselect");
    l->onUpdateSelect = base("updateSelect");
    // The trigger's own entries are never run.
    engine::EventTrigger::Entry entry;
    entry.eventID = engine::EventTriggerType::PointerClick;
    entry.callback.push_back([this](engine::BaseEventData&) { log.push_back("trigger entry"); });
    l->triggers.push_back(entry);

    Down();
    engine::Input::InjectTouchMove(0, {760, 360});
    Frame();
    Up({760, 360});
    EXPECT_EQ(log, (Strings{"enter", "down", "begin", "drag", "up", "click", "end", "exit"}));
    log.clear();
    Tap();
    EXPECT_EQ(log, (Strings{"enter", "down", "up", "click", "exit"}));
    log.clear();
    engine::Input::InjectTouchDown(0, kOn);  // the pointer rests on the target
    Frame();
    log.clear();
    engine::Input::InjectScroll({0, 2});
    Frame();
    EXPECT_EQ(log, Strings{"scroll"});
    engine::Input::InjectTouchUp(0, kOn);
    Frame();
    log.clear();
    events->SetSelectedGameObject(target);
    Frame();
    events->SetSelectedGameObject(beside);
    EXPECT_EQ(log, (Strings{"select", "updateSelect", "deselect"}));
}

TEST_F(Listeners, ADestroyedListenerLetsGoOfWhatItsDelegatesHold) {
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    auto* click = UI::ButtonListener::Get(target);
    auto* drag = UI::DragListener::Get(target);
    auto* every = UI::EventListener::Get(target);
    click->onLongPress = [held](engine::SceneObject*) {};
    click->onLongPressUp = [held](engine::PointerEventData&) {};
    drag->onEndDrag = [held](engine::PointerEventData&) {};
    every->onUpdateSelect = [held](engine::BaseEventData&) {};
    every->onScroll = [held](engine::PointerEventData&) {};
    held.reset();
    ASSERT_FALSE(watch.expired());
    engine::Destroy(target);
    Frame();
    EXPECT_TRUE(watch.expired());
}

TEST_F(Listeners, DragListenerForwardsItsThreeEvents) {
    auto* l = UI::DragListener::Get(target);
    std::vector<Vector2> at;
    l->onBeginDrag = [&](engine::PointerEventData& d) { at.push_back(d.position); };
    l->onDrag = [&](engine::PointerEventData& d) { at.push_back(d.position); };
    l->onEndDrag = [&](engine::PointerEventData& d) { at.push_back(d.position); };
    Down();
    engine::Input::InjectTouchMove(0, {760, 360});
    Frame();
    engine::Input::InjectTouchMove(0, {780, 360});
    Frame();
    Up({780, 360});
    ASSERT_EQ(at.size(), 4u);
    EXPECT_EQ(at[0].x, 760);
    EXPECT_EQ(at[2].x, 780);
    EXPECT_EQ(at[3].x, 780);
}

}  // namespace
