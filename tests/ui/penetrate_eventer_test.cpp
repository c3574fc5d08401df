// Penetrating layers, driven by injected taps and drags on objects stacked at the screen's
// centre: which objects beneath get the event, in which order, and that no layer is run twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/assets/game_object_template.h"
#include "engine/canvas_components.h"
#include "engine/clone.h"
#include "engine/input.h"
#include "engine/widget_components.h"
#include "ui/ui_components.h"
#include "tests/ui/ui_test_support.h"
#include "ui/penetrate_eventer.h"
#include "ui/ui_image.h"
#include "ui/ui_scroll_rect.h"

namespace {

using engine::PointerEventData;

// Writes "<object>:<event>" for every event it gets.
class Recorder : public engine::Component,
                 public engine::IPointerDownHandler,
                 public engine::IPointerUpHandler,
                 public engine::IPointerClickHandler,
                 public engine::ISubmitHandler,
                 public engine::IBeginDragHandler,
                 public engine::IDragHandler,
                 public engine::IEndDragHandler {
public:
    // All recorders of a scene write to the fixture's one list, so its order is the order of
    // events across objects. The list is borrowed and must outlive the components.
    explicit Recorder(std::vector<std::string>* log) : log_(log) {}
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData&) override { Note("click"); }
    void OnSubmit(engine::BaseEventData&) override { Note("submit"); }
    void OnBeginDrag(PointerEventData&) override {
        // Cleared at each begin, so that a second drag on the same object is noted again.
        Note("begin");
        dragNoted_ = false;
    }
    // Noted once per drag: how many steps reach it is the engine's business.
    void OnDrag(PointerEventData&) override {
        if (!dragNoted_) Note("drag");
        dragNoted_ = true;
    }
    void OnEndDrag(PointerEventData&) override { Note("end"); }

private:
    void Note(const char* what) { log_->push_back(sceneObject()->name() + ":" + what); }
    std::vector<std::string>* log_;
    bool dragNoted_ = false;
};

// Objects are stacked by creation order, touches are injected at one point, and the shared log is
// compared as a single string. That one comparison covers who was reached, in which order and how
// often.
class Penetration : public UIScene {
protected:
    void TearDown() override {
        // Injected touches are global input state; clearing them keeps a press from one test out
        // of the next.
        engine::Input::Reset();
        UIScene::TearDown();
    }
    // An object 200 x 200 at the screen's centre, in front of those made before it.
    engine::SceneObject* Layer(const char* name, bool records = true, engine::SceneObject* parent = nullptr) {
        // The picture is what makes the object hittable. Without a recorder it still takes its
        // place in the stack, it just has no handler.
        engine::SceneObject* o = Widget<UILib::Image>(name, 0, 0, 200, 200, parent)->sceneObject();
        if (records) o->AddComponent<Recorder>(&log);
        return o;
    }
    void Tap() {
        engine::Input::InjectTouchDown(0, {720, 360});
        // A frame between press and release lets each be handled in its own step.
        Frame();
        engine::Input::InjectTouchUp(0, {720, 360});
        Frame();
    }
    void Swipe() {
        engine::Input::InjectTouchDown(0, {720, 360});
        Frame();
        // Steps of 20 carry the pointer from 720 to 660, with the drag starting at the first move.
        // The end still lies on the layer, which reaches 100 to either side of the centre, so the
        // release also produces a click on the object that was pressed.
        for (float x : {700.0f, 680.0f, 660.0f}) {
            engine::Input::InjectTouchMove(0, {x, 362});
            Frame();
        }
        engine::Input::InjectTouchUp(0, {660, 362});
        Frame();
    }
    std::string Log() const {
        std::string out;
        for (const std::string& l : log) out += (out.empty() ? "" : " ") + l;
        return out;
    }

    std::vector<std::string> log;
};

TEST_F(Penetration, TheStopFlagDecidesHowFarBeneathAnEventGoes) {
    struct Case {
        const char* name;
        const char* layer;  // the top object's penetrating component
        bool once;
        bool swipe;
        const char* expected;
    };
    // The expected strings show that a pass-on finishes one event for all objects beneath before
    // it starts the next: with "pointer all" both submits come before both clicks. A click layer
    // hands on just clicks, a drag layer just begin, drag and end, so "drag once" has a top:click
    // but no second:click.
    const Case cases[] = {
        {"click once", "click", true, false, "top:down top:up top:click second:click"},
        {"click all", "click", false, false, "top:down top:up top:click second:click third:click"},
        {"pointer once", "pointer", true, false, "top:down second:down top:up second:up top:click second:submit second:click"},
        {"pointer all", "pointer", false, false,
         "top:down second:down third:down top:up second:up third:up top:click second:submit third:submit second:click third:click"},
        {"drag once", "drag", true, true, "top:down top:begin second:begin top:drag second:drag top:up top:click top:end second:end"},
        {"swallow once", "eventer", true, false, "second:submit second:click"},
        {"swallow all", "eventer", false, false, "second:submit third:submit second:click third:click"},
        // Down, up and the drag stay on the layer; the click after the drag still goes beneath.
        {"swallow drags", "eventer", false, true, "second:submit third:submit second:click third:click"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stack is built anew for each case, bottom object first, because later objects lie in
        // front.
        log.clear();
        engine::SceneObject* third = Layer("third");
        engine::SceneObject* second = Layer("second");
        // Held as a string so that == below compares text; on two const char* it would compare
        // addresses.
        const std::string kind = c.layer;
        // The swallowing layer is tested alone on its object: nothing there but what it takes.
        engine::SceneObject* top = Layer("top", kind != "eventer");
        if (kind == "click") top->AddComponent<UI::PenetrateClickEventer>()->PenetrateOneLayer = c.once;
        if (kind == "pointer") top->AddComponent<UI::PenetratePointerEventer>()->isPenetrateOnce = c.once;
        if (kind == "drag") top->AddComponent<UI::PenetrateDragEventer>()->isPenetrateOnce = c.once;
        if (kind == "eventer") top->AddComponent<UI::PenetrateEventer>()->isPenetrateOnce = c.once;
        if (c.swipe)
            Swipe();
        else
            Tap();
        EXPECT_EQ(Log(), c.expected);
        // The next case puts objects with the same names in the same place. Leftovers from this
        // one would be hit as well and add entries to its log.
        for (engine::SceneObject* o : {top, second, third}) engine::Destroy(o);
        Frame();
    }
}

TEST_F(Penetration, AnObjectWithoutTheHandlerStillEndsAOneLayerPassOn) {
    Layer("button");
    Layer("label", false);
    // PenetrateOneLayer is left alone here, so the test also fixes its default: one layer. The
    // label is the one object the click may go to; it has no handler, and the click does not move
    // on to the button.
    Layer("top")->AddComponent<UI::PenetrateClickEventer>();
    Tap();
    EXPECT_EQ(Log(), "top:down top:up top:click");
}

TEST_F(Penetration, APassOnNeverReachesAnObjectTwiceNorItsOwnLayer) {
    // The front-most hit is a child picture of the penetrating object, so the penetrating object
    // is hit again right behind it; under it a second penetrating layer, then a button.
    Layer("button");
    // Being a penetrating layer itself, it would start a pass-on of its own when it receives the
    // click, and the button would then be clicked twice.
    engine::SceneObject* lower = Layer("lower");
    lower->AddComponent<UI::PenetrateClickEventer>()->PenetrateOneLayer = false;
    engine::SceneObject* upper = Layer("upper");
    upper->AddComponent<UI::PenetrateClickEventer>()->PenetrateOneLayer = false;
    Layer("icon", false, upper);
    // From front to back the hits are icon, upper, lower, button. The icon has no handler, so the
    // click goes up to its parent, upper. Its pass-on leaves out upper itself, clicks lower
    // without letting it begin another pass, then clicks the button once.
    Tap();
    EXPECT_EQ(Log(), "upper:down upper:up upper:click lower:click button:click");
}

TEST_F(Penetration, AScrollRectLayerHandsItsDragsToItsViewOrDropsThem) {
    // The view starts 100 to the right of the centre, where the handle ends, and the swipe goes
    // left. The pointer never touches the view, so any movement of its content comes through the
    // handle.
    auto* view = Widget<UILib::Image>("view", 300, 0, 400, 300)->sceneObject()->AddComponent<UILib::ScrollRect>();
    engine::SceneObject* c = engine::SceneObject::Create("content", view->sceneObject());
    engine::RectTransform* content = c->AddComponent<engine::RectTransform>();
    content->SetSizeDelta({1200, 300});
    view->SetContent(content);
    // With vertical movement and inertia off, the 2 units of height in the swipe have no effect
    // and the content stays exactly where the drag leaves it after release.
    view->vertical = false;
    view->inertia = false;
    auto* handle = Layer("handle", false)->AddComponent<UI::PenetrateScrollRectEventer>();
    Swipe();
    EXPECT_EQ(content->anchoredPosition().x, 0) << "no view: nothing moves";
    // The pointer travels 60 in all, but the first 20 go into starting the drag: 660 - 700 = -40.
    handle->scrollRect = view;
    Swipe();
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -40);  // from where the drag began
    // The end of the drag must be handed on like its start, or the view would go on believing that
    // it is being dragged.
    EXPECT_FALSE(view->IsDraging());
    // The handle outlives its view here. Its reference reads null after the frame, and the third
    // swipe has to be dropped as in the case without a view.
    engine::Destroy(view->sceneObject());
    Frame();
    Swipe();
    EXPECT_EQ(handle->scrollRect.Get(), nullptr);
}

TEST_F(Penetration, TemplatesAndClonesCarryTheFieldsAndTheirOwnScrollView) {
    // The template below mixes canvas, widget and UI component types by name, so all three groups
    // have to be registered first.
    engine::RegisterCanvasComponents();
    engine::RegisterWidgetComponents();
    RegisterUIComponents();
    using nlohmann::json;
    auto node = [](int parent, const char* name, std::vector<engine::TemplateComponent> components) {
        engine::TemplateNode n;
        n.parent = parent;
        n.name = name;
        n.components = std::move(components);
        return n;
    };
    auto tmpl = std::make_shared<engine::GameObjectTemplate>(
        "Panel", std::vector<engine::TemplateNode>{
                     node(-1, "Panel",
                          {{"RectTransform", {{"sizeDelta", {300, 200}}}},
                           {"UILib.ScrollRect",
                            {{"content", {{"ref", "Content"}, {"component", "RectTransform"}}}, {"horizontal", false},
                             {"m_NeedExtend", true}, {"m_NeedFilterMove", false}}}}),
                     node(0, "Content", {{"RectTransform", json::object()}}),
                     node(0, "Cover",
                          {{"RectTransform", json::object()},
                           {"UI.PenetrateScrollRectEventer", {{"scrollRect", {{"ref", ""}}}}},
                           {"UI.PenetrateClickEventer", {{"PenetrateOneLayer", false}}},
                           {"UI.PenetrateDragEventer", {{"isPenetrateOnce", false}}},
                           {"UI.PenetratePointerEventer", {{"isPenetrateOnce", false}}},
                           {"UI.PenetrateEventer", {{"isPenetrateOnce", false}}}}),
                 });
    engine::SceneObject* a = engine::Instantiate(tmpl, canvas->sceneObject());
    ASSERT_NE(a, nullptr);
    // The second panel is copied from the live first one and not from the template, so the loop
    // checks loading and cloning with the same expectations.
    engine::SceneObject* b = engine::Instantiate(a, canvas->sceneObject());
    for (engine::SceneObject* o : {a, b}) {
        auto* view = o->GetComponent<UILib::ScrollRect>();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->needExtension());
        EXPECT_FALSE(view->needFilterMove());
        EXPECT_FALSE(view->horizontal);
        ASSERT_NE(view->content(), nullptr);
        // For the clone this is the real check: its content must be its own child. A reference
        // copied as it stands would still point into the first panel.
        EXPECT_EQ(view->content()->sceneObject()->parent(), o);
        engine::SceneObject* cover = o->GetComponentInChildren<UI::PenetrateScrollRectEventer>()->sceneObject();
        // The same holds for the eventer's view: each cover must drive the scroll view of its own
        // panel, so dragging on the clone does not move the first one.
        EXPECT_EQ(cover->GetComponent<UI::PenetrateScrollRectEventer>()->scrollRect.Get(), view);
        EXPECT_FALSE(cover->GetComponent<UI::PenetrateClickEventer>()->PenetrateOneLayer);
        EXPECT_FALSE(cover->GetComponent<UI::PenetrateDragEventer>()->isPenetrateOnce);
        EXPECT_FALSE(cover->GetComponent<UI::PenetratePointerEventer>()->isPenetrateOnce);
        EXPECT_FALSE(cover->GetComponent<UI::PenetrateEventer>()->isPenetrateOnce);
    }
}

}  // namespace
