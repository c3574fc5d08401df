// The selectables of the widget library driven by real pointer input through the event system:
// toggles (their own click and a bound script click), groups, sliders, input fields with typed
// text and their placeholder, and widget events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/canvas_components.h"
#include "engine/image.h"
#include "engine/input.h"
#include "engine/input_script.h"
#include "engine/time.h"
#include "engine/widget_components.h"
#include "tests/ui/ui_test_support.h"
#include "ui/ui_components.h"
#include "ui/ui_text.h"
#include "ui/ui_widgets.h"

namespace {

using engine::Vector2;

// Injects pointer presses and typed text into the engine's input, ticks a frame, and then reads
// widget state, listener logs and captured log entries. Hit gives a widget an Image so that a tap
// can find it; the scrollbar and the caption dropdown are built without one and change through
// their setters. Listeners append to local vectors captured by reference, so both the order and
// the number of events can be compared. Widgets made by Hit or Widget hang below the canvas of
// UIScene unless a parent is passed.
class Selectables : public UIScene {
protected:
    // A tap at canvas point (x, y) from the screen centre (the canvas is the 1440 x 720 screen).
    void Tap(float x, float y) {
        // Screen points count upwards from the lower left corner, so the centre is (720, 360) and
        // Tap(100, 0) presses at (820, 360).
        const Vector2 at{720 + x, 360 + y};
        engine::Input::InjectTouchDown(0, at);
        // Press and release lie a frame apart, so the event system has handled the press before
        // the release arrives.
        Frame();
        engine::Input::InjectTouchUp(0, at);
        Frame();
    }
    // A widget with a picture to be hit on.
    template <class T>
    T* Hit(const char* name, float x, float y, float w, float h, engine::SceneObject* parent = nullptr) {
        T* t = Widget<T>(name, x, y, w, h, parent);
        // A tap is resolved against graphics, and the selectable itself draws nothing; without the
        // image the tap would go past it. The word template is required because the type of t
        // depends on T.
        t->sceneObject()->template AddComponent<engine::Image>();
        return t;
    }
};

TEST_F(Selectables, AToggleFlipsOnClickUnlessAScriptClickIsBoundThenReportsItsState) {
    auto* toggle = Hit<UILib::Toggle>("toggle", 0, 0, 100, 100);
    engine::SceneObject* check = engine::SceneObject::Create("check", toggle->sceneObject());
    auto* mark = check->AddComponent<engine::Image>();
    toggle->SetGraphic(mark);
    std::vector<bool> changed, clicked;
    toggle->onValueChanged.AddListener([&](bool on) { changed.push_back(on); });
    Frame();
    // A new toggle is on, so the first tap turns it off. The single false in changed also shows
    // that neither creation nor the first frame raised the event.
    ASSERT_TRUE(toggle->isOn());
    Tap(0, 0);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(mark->enabled());  // the check mark shows the state
    EXPECT_EQ(changed, std::vector<bool>{false});

    // While a click is bound, a tap calls the bound function with the current state and does not
    // flip the toggle. The toggle is off by now, so both taps pass false and changed keeps its one
    // entry.
    toggle->BindClickEvent([&](bool on) { clicked.push_back(on); });
    Tap(0, 0);
    toggle->SetInteractable(false);
    Tap(0, 0);  // a bound click is raised whether or not the toggle takes input
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(clicked, (std::vector<bool>{false, false}));
    EXPECT_EQ(changed.size(), 1u);

    // With the bound click cleared, the tap belongs to the toggle again: it flips from off to on,
    // raises onValueChanged with true, and clicked stays at two entries.
    toggle->ClearLuaClick();
    toggle->SetInteractable(true);
    Tap(0, 0);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(mark->enabled());
    EXPECT_EQ(changed, (std::vector<bool>{false, true}));
    EXPECT_EQ(clicked.size(), 2u);
    // A tap beside it reaches nothing.
    Tap(200, 0);
    // The toggle spans x = -50 to 50, so the tap at 200 lands well outside it.
    EXPECT_TRUE(toggle->isOn());
}

TEST_F(Selectables, AGroupKeepsOneToggleOnUnlessItAllowsSwitchingOff) {
    // The group sits on an object of its own outside the canvas; toggles belong to it through
    // SetGroup and not through the hierarchy.
    auto* group = engine::SceneObject::Create("group")->AddComponent<UILib::ToggleGroup>();
    std::vector<UILib::Toggle*> t;
    for (int i = 0; i < 3; ++i) {
        // The centres are x = -200, 0 and 200 for i = 0, 1 and 2. At a width of 100 there is a gap
        // of 100 between neighbours, so a tap meets one toggle only.
        t.push_back(Hit<UILib::Toggle>(("t" + std::to_string(i)).c_str(), -200.0f + 200.0f * static_cast<float>(i), 0, 100, 100));
        // Toggles are created on. Each is switched off before it joins, so the group finds none
        // active when it starts and has to choose one itself.
        t.back()->SetIsOnWithoutNotify(false);
        t.back()->SetGroup(group);
    }
    Frame();  // the group's start turns its first toggle on
    EXPECT_TRUE(t[0]->isOn());
    Tap(200, 0);
    // Turning t[2] on has turned t[0] off, so the list holds exactly one entry. The group deals in
    // engine::Toggle pointers, to which t[2] converts.
    EXPECT_EQ(group->ActiveToggles(), std::vector<engine::Toggle*>{t[2]});
    Tap(200, 0);  // the last one on stays on
    EXPECT_TRUE(t[2]->isOn());
    // The tap that was refused a moment ago now turns t[2] off, and the group may be empty: no
    // toggle is on and the first active one is null.
    group->SetAllowSwitchOff(true);
    Tap(200, 0);
    EXPECT_FALSE(group->AnyTogglesOn());
    EXPECT_EQ(group->GetFirstActiveToggle(), nullptr);
}

TEST_F(Selectables, ASliderFollowsThePointerAndRaisesOneEventPerChange) {
    auto* slider = Hit<UILib::Slider>("slider", 0, 0, 400, 40);
    // The range is set before the listener is added, so nothing these setters might raise can end
    // up in values.
    slider->SetMinValue(0);
    slider->SetMaxValue(10);
    engine::SceneObject* fill = engine::SceneObject::Create("fill", slider->sceneObject());
    // The slider shows its value through the anchors of this rectangle, so the fill needs a
    // RectTransform before it is handed over.
    fill->AddComponent<engine::RectTransform>();
    slider->SetFillRect(fill->rectTransform());
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    Frame();
    Tap(100, 0);  // three quarters along
    // The slider runs from x = -200 to 200, so the tap at 100 is (100 + 200) / 400 = 0.75 of the
    // way, which gives 0.75 * 10 = 7.5. The right anchor of the fill is that same fraction.
    EXPECT_FLOAT_EQ(slider->value(), 7.5f);
    EXPECT_FLOAT_EQ(fill->rectTransform()->anchorMax().x, 0.75f);
    // Switching to whole numbers rounds the value already held, at once and with an event: that is
    // the 8 in values.
    slider->SetWholeNumbers(true);
    EXPECT_FLOAT_EQ(slider->value(), 8.0f);  // 7.5 rounds to even
    slider->SetValue(8.0f);                  // no change, no event
    // The silent set moves the value to 2 and leaves no entry. The set to 42 is then a real
    // change, clamped to the maximum of 10, and raises the third and last event.
    slider->SetValueWithoutNotify(2.0f);
    slider->SetValue(42.0f);  // kept within the range
    EXPECT_EQ(values, (std::vector<float>{7.5f, 8.0f, 10.0f}));
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 1.0f);
    slider->SetInteractable(false);
    // The left end stands for 0, but a slider that takes no input ignores the tap and stays at 10.
    Tap(-200, 0);
    EXPECT_FLOAT_EQ(slider->value(), 10.0f);
}

TEST_F(Selectables, AScrollbarPlacesItsHandleAndStepsItsValue) {
    auto* bar = Widget<UILib::Scrollbar>("bar", 0, 0, 200, 20);
    engine::SceneObject* handle = engine::SceneObject::Create("handle", bar->sceneObject());
    handle->AddComponent<engine::RectTransform>();
    bar->SetHandleRect(handle->rectTransform());
    bar->SetSize(0.25f);
    std::vector<float> values;
    bar->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    bar->SetValue(0.5f);
    // The handle takes a quarter of the bar and slides along the other three quarters: it begins
    // at 0.5 * (1 - 0.25) = 0.375 and ends 0.25 further on, at 0.625.
    EXPECT_FLOAT_EQ(handle->rectTransform()->anchorMin().x, 0.375f);
    EXPECT_FLOAT_EQ(handle->rectTransform()->anchorMax().x, 0.625f);
    // Three steps allow the values 0, 0.5 and 1. The 0.5 already held is one of them, so this call
    // raises no event, and 0.8 goes to the nearest step, 1.
    bar->SetNumberOfSteps(3);
    bar->SetValue(0.8f);  // steps of 0.5
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
    // 0.9 also goes to 1. The comparison with the old value is made after the rounding, so nothing
    // has changed for the listener.
    bar->SetValue(0.9f);  // the same step: no event
    EXPECT_EQ(values, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(Selectables, AnInputFieldTakesTypedTextWhileSelectedAndEndsTheEditOnReturn) {
    auto* field = Hit<UILib::InputField>("field", 0, 0, 300, 50);
    engine::SceneObject* ph = engine::SceneObject::Create("placeholder", field->sceneObject());
    auto* placeholder = ph->AddComponent<engine::Image>();
    field->SetPlaceholder(placeholder);
    // The limit counts characters, not bytes: the final "héll wör" has 8 characters but takes 10
    // bytes in UTF-8, as é and ö need two each.
    field->SetCharacterLimit(8);
    std::vector<std::string> changed, ended;
    field->onValueChanged.AddListener([&](std::string s) { changed.push_back(s); });
    field->onEndEdit.AddListener([&](std::string s) { ended.push_back(s); });
    // Text typed without a selected field is lost and not saved up: the first entry in changed is
    // the text typed after the tap.
    engine::Input::InjectText("ignored");  // nothing is selected yet
    Frame();
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(placeholder->enabled());

    Tap(0, 0);
    // One tap both selects the field and starts the edit, and only from here on does typed text
    // reach it.
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(field->isSelected());
    engine::Input::InjectText("héllo");
    Frame();
    EXPECT_FALSE(placeholder->enabled());  // there is text
    // The backspace takes the "o" and leaves "héll", 4 characters. Of " wörld" the next 4 fit
    // (space, w, ö, r) and the rest is dropped. All this is one frame's input and raises one
    // event, so the halfway "héll" never shows up in changed.
    engine::Input::InjectText("\b wörld");  // back one character, then more than the limit
    Frame();
    EXPECT_EQ(field->text(), "héll wör");
    // The newline is not entered into the text but ends the edit: onEndEdit gets the final text
    // once and onValueChanged is not raised again.
    engine::Input::InjectText("\n");
    Frame();
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(changed, (std::vector<std::string>{"héllo", "héll wör"}));
    EXPECT_EQ(ended, std::vector<std::string>{"héll wör"});
}

TEST_F(Selectables, ScriptedTypingReachesTheShownTextAndThePlaceholderKeepsItsOwn) {
    auto* field = Hit<UILib::InputField>("field", 0, 0, 300, 50);
    auto* shown = engine::SceneObject::Create("text", field->sceneObject())->AddComponent<UILib::Text>();
    auto* placeholder = engine::SceneObject::Create("placeholder", field->sceneObject())->AddComponent<UILib::Text>();
    placeholder->SetText("Enter a name");
    // Two components of the same type play different parts: the field writes its content into
    // shown, but only switches the placeholder on and off, so "Enter a name" survives the typing.
    field->SetTextComponent(shown);
    field->SetPlaceholder(placeholder);
    Frame();
    EXPECT_EQ(shown->text(), "");
    EXPECT_TRUE(placeholder->enabled());

    // The same lines `xclient --input` plays: a tap on the field, then typing.
    const int f = engine::Time::frameCount();
    std::string error;
    // The script names absolute frames, so its lines are built from the current count: with f = 1
    // the press comes at frame 2, the release at 3 and the text at 4. The point (720, 360) is the
    // screen centre, where the field lies.
    auto script = engine::InputScript::Parse(std::to_string(f + 1) + " down 720 360\n" + std::to_string(f + 2) +
                                                 " up 720 360\n" + std::to_string(f + 3) + " text héllo wörld\n",
                                             error);
    // A failed parse leaves its reason in error, so the result is tested, and the reason printed,
    // before it is dereferenced below.
    ASSERT_TRUE(script) << error;
    engine::InputScript::Play(std::move(*script));
    // Frames f + 1 to f + 3 play the three lines; the fourth tick lies beyond the last of them.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(field->text(), "héllo wörld");
    EXPECT_EQ(shown->text(), "héllo wörld");
    EXPECT_FALSE(placeholder->enabled());
    EXPECT_EQ(placeholder->text(), "Enter a name");
    // Later players count frames from 1 again: leave no script behind to replay.
    engine::InputScript::Play(*engine::InputScript::Parse("", error));

    // Clearing the text by code has the same outcome as an empty field had at the start: after a
    // frame, shown is empty and the placeholder is visible.
    field->SetText("");
    Frame();
    EXPECT_EQ(shown->text(), "");
    EXPECT_TRUE(placeholder->enabled());
}

TEST_F(Selectables, ADropdownCaptionShowsTheChosenOptionText) {
    auto* dropdown = Widget<UILib::Dropdown>("dropdown", 0, 0, 200, 40);
    auto* caption = engine::SceneObject::Create("label", dropdown->sceneObject())->AddComponent<UILib::Text>();
    dropdown->SetCaptionText(caption);
    // The value starts at 0, so the caption names the first option as soon as there is one,
    // without a frame in between.
    dropdown->AddOptions({"low", "medium", "high"});
    EXPECT_EQ(caption->text(), "low");
    dropdown->SetValue(2);
    EXPECT_EQ(caption->text(), "high");
    // Three options have the indices 0 to 2, so 7 becomes 2. The silent form still keeps the
    // caption in step.
    dropdown->SetValueWithoutNotify(7);  // kept within the options
    EXPECT_EQ(caption->text(), "high");
    // The held index 2 lies beyond a list of one option, so the caption moves to the only entry
    // left.
    dropdown->SetOptions({{"only", nullptr}});
    EXPECT_EQ(caption->text(), "only");
    // Without options there is nothing to name, and the caption is emptied instead of keeping its
    // last text.
    dropdown->ClearOptions();
    EXPECT_EQ(caption->text(), "");
}

TEST_F(Selectables, ADropdownListNeedsAUsableTemplateAndGoesWithTheDropdown) {
    // The list is a copy of its template, made through the component registry.
    engine::RegisterCanvasComponents();
    engine::RegisterWidgetComponents();
    RegisterUIComponents();
    // A list template below the dropdown: list / content / item (a toggle) / label.
    struct Built {
        UILib::Dropdown* dropdown;
        // The template, which stays hidden. Opening shows a copy of it, reached through
        // dropdown->list() and never through this pointer.
        engine::SceneObject* list;
        engine::SceneObject* item;
        UILib::Text* label;
    };
    // Builds a dropdown that opens as it stands, so that a case can spoil one thing about it. The
    // dropdown covers y = 180 to 220 and the list 60 to 180, so the tap at (0, 200) meets the
    // dropdown and not its list.
    auto build = [&](const char* name) {
        auto* dropdown = Hit<UILib::Dropdown>(name, 0, 200, 200, 40);
        Built b{dropdown, nullptr, nullptr, nullptr};
        b.list = Widget<engine::Image>("list", 0, -80, 200, 120, dropdown->sceneObject())->sceneObject();
        engine::SceneObject* content = Widget<engine::RectTransform>("content", 0, 0, 200, 40, b.list)->sceneObject();
        b.item = Hit<UILib::Toggle>("item", 0, 0, 200, 40, content)->sceneObject();
        b.label = Widget<UILib::Text>("label", 0, 0, 150, 40, b.item);
        dropdown->SetTemplate(b.list->rectTransform());
        dropdown->SetItemText(b.label);
        dropdown->AddOptions({"a", "b"});
        b.list->SetActive(false);
        return b;
    };
    struct Case {
        const char* name;
        // The lambdas in the table capture nothing and so convert to this plain function pointer;
        // whatever they change comes in through Built.
        void (*spoil)(Built&);
        const char* error;  // "" for a list that opens
    };
    // Each row but the first breaks one requirement and names the reason that must be logged. For
    // the item at the root, the list gets a toggle of its own while the proper item stays below
    // it, and the dropdown still refuses.
    const Case cases[] = {
        {"usable", [](Built&) {}, ""},
        {"no template", [](Built& b) { b.dropdown->SetTemplate(nullptr); }, "has no template"},
        {"no item", [](Built& b) { engine::DestroyImmediate(b.item->GetComponent<UILib::Toggle>()); }, "has no item (a toggle)"},
        {"item at the root", [](Built& b) { b.list->AddComponent<UILib::Toggle>(); }, "has its item at its root"},
        {"text outside the item",
         [](Built& b) { b.dropdown->SetItemText(b.dropdown->sceneObject()->AddComponent<UILib::Text>()); },
         "has its item text outside the item"},
        {"template elsewhere",
         [](Built& b) { b.list->SetParent(b.dropdown->sceneObject()->parent()); }, "is not below the dropdown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built b = build(c.name);
        c.spoil(b);
        Frame();
        // The entries are cleared between the frame and the tap, so an error found below was
        // logged by the attempt to open and not by the building or spoiling.
        capture.entries.clear();
        Tap(0, 200);
        // An empty error text has the terminator as its first character, so this expects an open
        // list in just the first case.
        EXPECT_EQ(b.dropdown->IsExpanded(), *c.error == '\0');
        if (*c.error) {
            EXPECT_TRUE(capture.Has(engine::LogType::Error, c.error)) << c.error;
        } else {
            // One item was made for each option, "a" and "b".
            ASSERT_EQ(b.dropdown->items().size(), 2u);
            EXPECT_FALSE(b.list->activeSelf()) << "the template stays hidden";
        }
        // The next case puts its dropdown in the same place, so this one has to go first or it
        // would be in the way of the tap.
        engine::DestroyImmediate(b.dropdown->sceneObject());
        Frame();
    }

    // It cannot be opened while it takes no input; disabled, it takes its list and blocker away.
    Built b = build("last");
    Frame();
    b.dropdown->SetInteractable(false);
    Tap(0, 200);
    EXPECT_FALSE(b.dropdown->IsExpanded());
    b.dropdown->SetInteractable(true);
    Tap(0, 200);
    ASSERT_TRUE(b.dropdown->IsExpanded());
    // A Ref gives null once its object is destroyed, so it can still be asked after the list is
    // gone, when a raw pointer would dangle.
    const engine::Ref<engine::SceneObject> list(b.dropdown->list());
    // The blocker is a direct child of the canvas and not part of the dropdown's tree, so its
    // removal is checked separately from the list's.
    ASSERT_NE(canvas->sceneObject()->FindByPath("Blocker"), nullptr);
    // Disabling closes the dropdown at once, but the list and the blocker are looked for only
    // after a frame has passed.
    b.dropdown->SetEnabled(false);
    EXPECT_FALSE(b.dropdown->IsExpanded());
    Frame();
    EXPECT_EQ(list.Get(), nullptr);
    EXPECT_EQ(canvas->sceneObject()->FindByPath("Blocker"), nullptr);
}

TEST_F(Selectables, ASelectedFieldWithPlaceholderHidingHidesItAfterTheLateUpdate) {
    struct Case {
        bool hide;
        bool shownWhileSelected;
    };
    // With the flag set, selecting the field hides the placeholder although the text is still
    // empty; without it, the placeholder stays as long as there is no text.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        auto* field = Hit<UILib::InputField>("field", 0, 0, 300, 50);
        auto* placeholder = engine::SceneObject::Create("placeholder", field->sceneObject())->AddComponent<engine::Image>();
        field->SetPlaceholder(placeholder);
        field->isSelectHidePlaceHolder = c.hide;
        Frame();
        EXPECT_TRUE(placeholder->enabled());
        // The event system selects the field directly, without a tap, so selection alone decides
        // what is shown.
        events->SetSelectedGameObject(field->sceneObject());
        Frame();
        EXPECT_EQ(placeholder->enabled(), c.shownWhileSelected) << c.hide;
        events->SetSelectedGameObject(nullptr);
        Frame();
        // Deselected, the engine's own handling shows it again over the empty text.
        EXPECT_TRUE(placeholder->enabled()) << c.hide;
        // The second case uses the same name and place, so the first field is destroyed at once.
        engine::DestroyImmediate(field->sceneObject());
    }
}

TEST_F(Selectables, AButtonClicksOnlyWhileInteractableAndListenersCanBeRemoved) {
    auto* button = Hit<UILib::Button>("button", 0, 0, 100, 40);
    int a = 0, b = 0;
    // The returned id is what later removes this one listener and leaves the other in place.
    const int first = button->onClick.AddListener([&] { ++a; });
    button->onClick.AddListener([&] {
        // The count goes up before the throw, so a call that fails is still counted.
        ++b;
        throw std::runtime_error("a listener that fails");  // logged; the others still run
    });
    Frame();
    Tap(0, 0);
    button->onClick.RemoveListener(first);
    Tap(0, 0);
    button->SetInteractable(false);
    Tap(0, 0);
    // The first tap runs both listeners, the second only the remaining one and the third none,
    // which gives a = 1, b = 2 and one logged exception for each call of the failing listener.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(capture.Count(engine::LogType::Exception), 2);
    button->onClick.RemoveAllListeners();
    EXPECT_EQ(button->onClick.GetListenerCount(), 0);
}

}  // namespace
