// The Lua listeners with the client's own registrations, driven by injected pointer input on the
// UI root the start-up builds: clicks, long presses on game time, double clicks, leaving the
// object, the every-event and drag forwarders, the widget forwarders' subscriptions, and the
// release of every function a listener holds when its object goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/client_lua.h"
#include "engine/application.h"
#include "engine/event_system.h"
#include "engine/image.h"
#include "engine/input.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "tests/client/ui_lua_host_test.h"
#include "tests/engine/engine_test_util.h"
#include "ui/lua_event_listener.h"
#include "ui/ui_manager.h"
#include "ui/ui_widgets.h"

namespace {

using engine::Vector2;

class LuaListeners : public UILuaHostTest {
protected:
    void SetUp() override {
        UILuaHostTest::SetUp();
        target = Hit("target", 0);
        beside = Hit("beside", 400);
        SetGlobal("target", target);
        SetGlobal("beside", beside);
        SetGlobal("targetImage", target->GetComponent<engine::Image>());
        Frame();
    }
    // A 100 x 100 picture on layer 2, x canvas units right of the centre.
    engine::SceneObject* Hit(const char* name, float x) {
        engine::SceneObject* o = engine::SceneObject::Create(name, layer);
        o->AddComponent<engine::Image>();
        o->rectTransform()->SetSizeDelta({100, 100});
        o->rectTransform()->SetAnchoredPosition({x, 0});
        return o;
    }
    std::string Log() { return Run("out = table.concat(log, ' ') log = {}"); }
    // Frames of 1/64 s keep game times exact in the listeners' float timestamps.
    void Frame() { player->Tick(1.0 / 64.0); }
    // Game time moves at most a third of a second per frame, so long waits take several.
    void Hold(double seconds) {
        for (double t = 0; t < seconds; t += 0.25) player->Tick(0.25);
    }
    void Down(Vector2 at = kOn) {
        engine::Input::InjectTouchDown(0, at);
        Frame();
    }
    void Move(Vector2 at) {
        engine::Input::InjectTouchMove(0, at);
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
    static constexpr Vector2 kOn{640, 360};
    static constexpr Vector2 kOff{640, 600};

    engine_test::LogCapture capture;
    engine::SceneObject* target = nullptr;
    engine::SceneObject* beside = nullptr;
};

// Every function of the click family logs its name; event data are checked to be userdata.
const char* kRecordClicks = R"(
log = {}
local function note(what) return function(d)
  assert(type(d) == 'userdata', what .. ' got ' .. type(d))
  log[#log + 1] = what
end end
function record(l)
  l.onPointerEnter = note('enter') l.onPointerExit = note('exit')
  l.onClickDown = note('down') l.onClickUp = note('up')
  l.onClick = function(d) log[#log + 1] = 'click' .. d.clickCount end
  l.onDblClick = note('dbl') l.onLongPressUp = note('longUp')
  l.onLongPress = function(go) log[#log + 1] = 'long:' .. go.name end
  return l
end
)";

TEST_F(LuaListeners, ClicksAndLongPressesReachTheScript) {
    Run(kRecordClicks);
    EXPECT_EQ(Run("l = record(UI.ClickLuaListener.Get(target)) "
                  "out = tostring(UI.ClickLuaListener.Get(targetImage) == l) .. ' ' .. l.longPressDuration"),
              "true 1");
    Tap();
    EXPECT_EQ(Log(), "enter down up click1 exit");
    // A hold of exactly one second fires in the frame that reaches it, once, and takes the click.
    Hold(1.0);
    Down();
    for (int i = 0; i < 63; ++i) Frame();
    EXPECT_EQ(Log(), "enter down");
    Frame();
    EXPECT_EQ(Log(), "long:target");
    Hold(3.0);
    Up();
    EXPECT_EQ(Log(), "up longUp exit");
    // Without a long-press function a long hold still counts: release after it, and the click.
    Run("l.onLongPress = nil");
    Hold(1.0);
    Down();
    Hold(2.0);
    Up();
    EXPECT_EQ(Log(), "enter down up longUp click1 exit");
    // A duration of zero fires at the first update after the press.
    Run("l.onLongPress = function(go) log[#log + 1] = 'long0' end l.longPressDuration = 0");
    Hold(1.0);
    Down();
    EXPECT_EQ(Log(), "enter down long0");
    Up();
    EXPECT_EQ(Log(), "up longUp exit");
    // The click without input, and a function given back.
    EXPECT_EQ(Run("l:InvokeOnClick(nil) l:DisposeLuaFunc(l.onClick) l:InvokeOnClick(nil) out = table.concat(log, ' ')"),
              "click0");
}

TEST_F(LuaListeners, ATripleClickRaisesTheDoubleClickOnTheSecondOnly) {
    Run(std::string(kRecordClicks) + "l = record(UI.ButtonLuaListener.Get(target)) "
                                     "l.onPointerEnter = nil l.onPointerExit = nil l.onClickDown = nil l.onClickUp = nil");
    Tap();
    Tap();
    Tap();
    EXPECT_EQ(Log(), "click1 dbl click2 click3");
}

// After a long press, the pointer leaves and comes back before the release: the button listener
// keeps the long press (release after it, no click), the click listener forgets it.
TEST_F(LuaListeners, LeavingAfterALongPressDiffersBetweenButtonAndClickListeners) {
    Run(kRecordClicks);
    struct Case {
        const char* cls;
        const char* expected;
    };
    for (const Case& c : {Case{"ButtonLuaListener", "enter down long:target exit enter up longUp exit"},
                          Case{"ClickLuaListener", "enter down long:target exit enter up click1 exit"}}) {
        SCOPED_TRACE(c.cls);
        Run(std::string("l = record(UI.") + c.cls + ".Get(target))");
        Hold(1.0);
        Down();
        Hold(1.5);
        Move(kOff);
        Move(kOn);
        Up();
        EXPECT_EQ(Log(), c.expected);
        engine::DestroyImmediate(target->GetComponent<UI::ButtonLuaListener>());
        engine::DestroyImmediate(target->GetComponent<UI::ClickLuaListener>());
    }
}

TEST_F(LuaListeners, EveryEventAndDragForwarders) {
    Run(R"(
log = {}
local e = UI.EventLuaListener.Get(target)
for _, name in ipairs({'onClickDown', 'onClickUp', 'onClick', 'onBeginDrag', 'onDrag', 'onEndDrag',
                       'onPointerEnter', 'onPointerExit', 'onScroll', 'onSubmit', 'onSelect', 'onDeselect',
                       'onUpdateSelect'}) do
  e[name] = function(d) assert(type(d) == 'userdata') log[#log + 1] = name end
end
local g = UI.DragLuaListener.Get(beside)
g.onBeginDrag = function(d) log[#log + 1] = 'luaBegin' end
g.onEndDrag = function(d) log[#log + 1] = 'luaEnd@' .. math.floor(d.position.x) end
)");
    Down();
    Move({650, 360});
    Up({650, 360});
    EXPECT_EQ(Log(), "onPointerEnter onClickDown onBeginDrag onDrag onClickUp onClick onEndDrag onPointerExit");
    Down();
    Log();
    engine::Input::InjectScroll({0, 1});
    Frame();
    Up();
    EXPECT_EQ(Log(), "onScroll onClickUp onClick onPointerExit");
    auto* events = UI::UIManager::Instance()->GetEventSystem();
    events->SetSelectedGameObject(target);
    Frame();
    events->SetSelectedGameObject(beside);
    EXPECT_EQ(Log(), "onSelect onUpdateSelect onDeselect");

    // The drag listener: the script's function, then the framework's delegate.
    std::string order;
    auto* drag = beside->GetComponent<UI::DragLuaListener>();
    ASSERT_NE(drag, nullptr);
    drag->_onBeginDrag = [&](engine::PointerEventData&) { order += Run("out = table.concat(log, ' ')") + " framework"; };
    const Vector2 at{996, 360};
    Down(at);
    Move({1010, 360});
    Up({1010, 360});
    EXPECT_EQ(order, "luaBegin framework");
    EXPECT_EQ(Log(), "luaBegin luaEnd@1010");
}

TEST_F(LuaListeners, WidgetForwardersSubscribeOncePerGet) {
    auto* toggle = target->AddComponent<UILib::Toggle>();
    auto* dropdown = beside->AddComponent<UILib::Dropdown>();
    engine::SceneObject* fieldGo = Hit("field", -400);
    auto* field = fieldGo->AddComponent<UILib::InputField>();
    SetGlobal("field", fieldGo);
    SetGlobal("theToggle", static_cast<engine::Component*>(toggle));
    SetGlobal("theField", static_cast<engine::Component*>(field));
    EXPECT_EQ(Run(R"(
log = {}
local t = UI.ToggleLuaListener.Get(target)
UI.ToggleLuaListener.Get(targetImage)
t.onValueChanged = function(on) log[#log + 1] = 'value:' .. tostring(on) end
t:BindClickEvent(function(on) log[#log + 1] = 'first' end)
t:BindClickEvent(function(on) log[#log + 1] = 'click:' .. tostring(on) end)
local d = UI.DropdownLuaListener.Get(beside)
d.onValueChanged = function(i) log[#log + 1] = 'option:' .. i end
local f = UI.InputFieldLuaListener.Get(field)
f.onValueChanged = function(s) log[#log + 1] = 'text:' .. s end
f.onEndEdit = function(s) log[#log + 1] = 'end:' .. s end
out = tostring(t.toggle == theToggle) .. ' ' .. tostring(f.intpuFiled == theField)
)"),
              "true true");
    toggle->SetIsOn(!toggle->isOn());
    const std::string state = toggle->isOn() ? "true" : "false";
    EXPECT_EQ(Log(), "value:" + state + " value:" + state);
    Tap();  // the bound click reports the state and leaves it
    EXPECT_EQ(Log(), "click:" + state);
    dropdown->AddOptions({"a", "b", "c"});
    dropdown->SetValue(2);
    field->SetText("hi");
    field->onEndEdit.Invoke("hi");
    EXPECT_EQ(Log(), "option:2 text:hi end:hi");

    // Going, the dropdown's listener takes every run-time listener of the dropdown with it.
    int others = 0;
    dropdown->onValueChanged.AddListener([&](int) { ++others; });
    engine::DestroyImmediate(beside->GetComponent<UI::DropdownLuaListener>());
    EXPECT_EQ(dropdown->onValueChanged.GetListenerCount(), 0);
    dropdown->SetValue(1);
    EXPECT_EQ(others, 0);
    // The toggle's listener clears its script click: a click flips the toggle again.
    const bool before = toggle->isOn();
    engine::DestroyImmediate(target->GetComponent<UI::ToggleLuaListener>());
    Tap();
    EXPECT_NE(toggle->isOn(), before);
    EXPECT_EQ(Log(), "");
}

TEST_F(LuaListeners, GetWithoutTheWidgetOrWithAWrongArgumentIsAScriptError) {
    for (const char* call : {"UI.ToggleLuaListener.Get(target)", "UI.DropdownLuaListener.Get(target)",
                             "UI.InputFieldLuaListener.Get(target)", "UI.ClickLuaListener.Get('target')",
                             "UI.EventLuaListener.Get(nil)", "UI.ButtonLuaListener.Get(target) l.onClick = 3",
                             "UI.ClickLuaListener.Get(target) l:DisposeLuaFunc(5)"}) {
        EXPECT_EQ(Run(std::string("local ok = pcall(function() local l = ") + call + " end) out = tostring(ok)"), "false")
            << call;
    }
    EXPECT_EQ(target->GetComponent<UI::ToggleLuaListener>(), nullptr);
}

TEST_F(LuaListeners, ADestroyedObjectReleasesEveryFunctionItsListenersHeld) {
    target->AddComponent<UILib::Toggle>();
    Run(R"(
held = setmetatable({}, {__mode = 'v'})
local function keep(f) held[#held + 1] = f return f end
local c = UI.ClickLuaListener.Get(target)
c.onPointerEnter = keep(function() end) c.onLongPress = keep(function() end) c.onLongPressUp = keep(function() end)
local b = UI.ButtonLuaListener.Get(target)
b.onClick = keep(function() end)
local e = UI.EventLuaListener.Get(target)
e.onUpdateSelect = keep(function() end) e.onScroll = keep(function() end)
local g = UI.DragLuaListener.Get(target)
g.onEndDrag = keep(function() end)
local t = UI.ToggleLuaListener.Get(target)
t.onValueChanged = keep(function() end) t:BindClickEvent(keep(function() end))
)");
    EXPECT_EQ(Run("collectgarbage() out = #held"), "9");
    engine::Destroy(target);
    Frame();
    EXPECT_EQ(Run("collectgarbage() local n = 0 for _ in pairs(held) do n = n + 1 end out = n"), "0");
}

}  // namespace
