#pragma once
// Input listeners for scripts: components whose public fields hold Lua functions that the
// object's events call. An unset or released function skips its event without a word. Event
// data reach Lua as userdata copies of the engine's record (a script may keep one past the
// event). Every listener releases the functions it holds when its object is destroyed; a
// function a script overwrites is left to its other holders.
//
// The widget forwarders (dropdown, input field, toggle) subscribe to the widget of their own
// object each time Get is called, so n calls mean n calls of the script's function per change.
#include <functional>
#include <initializer_list>
#include <string>

#include "engine/event_system.h"
#include "engine/event_trigger.h"
#include "engine/lua/reference.h"
#include "engine/object.h"
#include "ui/click_family.h"

namespace UILib {
class Dropdown;
class InputField;
class Toggle;
}  // namespace UILib

namespace UI {

namespace detail {

struct LuaPolicy {
    using DataFn = engine::lua::LuaFunction;
    using ObjFn = engine::lua::LuaFunction;
    static bool IsSet(const engine::lua::LuaFunction& f) { return f.IsAlive(); }
    static void Call(const engine::lua::LuaFunction& f, engine::PointerEventData& d);
    static void Call(const engine::lua::LuaFunction& f, engine::BaseEventData& d);
    static void Call(const engine::lua::LuaFunction& f, engine::SceneObject* go);
};

// Releases every one of `fields` that holds the same Lua function as `fn`, then `fn` itself.
void DisposeMatching(std::initializer_list<engine::lua::LuaFunction*> fields, engine::lua::LuaFunction fn);

}  // namespace detail

// The click family (see ui/click_family.h); leaving the object ends the press but keeps a long
// press that fired, so a release outside still raises `onLongPressUp` and takes the next click.
class ButtonLuaListener : public ClickFamily<detail::LuaPolicy, false> {
public:
    static ButtonLuaListener* Get(engine::SceneObject* go) { return GetOrAddListener<ButtonLuaListener>(go); }
    static ButtonLuaListener* Get(engine::Component* c) { return c != nullptr ? Get(c->sceneObject()) : nullptr; }
    void DisposeLuaFunc(engine::lua::LuaFunction fn);

protected:
    void OnDestroy() override;
};

// The click family; leaving the object forgets the press and its long press.
class ClickLuaListener : public ClickFamily<detail::LuaPolicy, true> {
public:
    static ClickLuaListener* Get(engine::SceneObject* go) { return GetOrAddListener<ClickLuaListener>(go); }
    static ClickLuaListener* Get(engine::Component* c) { return c != nullptr ? Get(c->sceneObject()) : nullptr; }
    void DisposeLuaFunc(engine::lua::LuaFunction fn);

protected:
    void OnDestroy() override;
};

class DragLuaListener : public engine::Component,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler,
                        public engine::IEndDragHandler {
public:
    using PointerEventDataDelegate = std::function<void(engine::PointerEventData& eventData)>;
    static DragLuaListener* Get(engine::SceneObject* go) { return GetOrAddListener<DragLuaListener>(go); }
    static DragLuaListener* Get(engine::Component* c) { return c != nullptr ? Get(c->sceneObject()) : nullptr; }

    engine::lua::LuaFunction onBeginDrag;
    engine::lua::LuaFunction onDrag;
    engine::lua::LuaFunction onEndDrag;
    // Framework code's own handlers, run after the script's.
    PointerEventDataDelegate _onBeginDrag;
    PointerEventDataDelegate _onDrag;
    PointerEventDataDelegate _onEndDrag;

    void OnBeginDrag(engine::PointerEventData& d) override { Forward(onBeginDrag, _onBeginDrag, d); }
    void OnDrag(engine::PointerEventData& d) override { Forward(onDrag, _onDrag, d); }
    void OnEndDrag(engine::PointerEventData& d) override { Forward(onEndDrag, _onEndDrag, d); }
    void DisposeLuaFunc(engine::lua::LuaFunction fn);

protected:
    void OnDestroy() override;

private:
    static void Forward(const engine::lua::LuaFunction& script, const PointerEventDataDelegate& framework,
                        engine::PointerEventData& d);
};

// Every event kind; the trigger's own entry list is never consulted.
class EventLuaListener : public engine::EventTrigger {
public:
    static EventLuaListener* Get(engine::SceneObject* go) { return GetOrAddListener<EventLuaListener>(go); }
    static EventLuaListener* Get(engine::Component* c) { return c != nullptr ? Get(c->sceneObject()) : nullptr; }

    engine::lua::LuaFunction onClickDown;
    engine::lua::LuaFunction onClickUp;
    engine::lua::LuaFunction onClick;
    engine::lua::LuaFunction onBeginDrag;
    engine::lua::LuaFunction onDrag;
    engine::lua::LuaFunction onEndDrag;
    engine::lua::LuaFunction onPointerEnter;
    engine::lua::LuaFunction onPointerExit;
    engine::lua::LuaFunction onScroll;
    engine::lua::LuaFunction onSubmit;
    engine::lua::LuaFunction onSelect;
    engine::lua::LuaFunction onDeselect;
    engine::lua::LuaFunction onUpdateSelect;

    void OnPointerDown(engine::PointerEventData& d) override { detail::LuaPolicy::Call(onClickDown, d); }
    void OnPointerUp(engine::PointerEventData& d) override { detail::LuaPolicy::Call(onClickUp, d); }
    void OnPointerClick(engine::PointerEventData& d) override { detail::LuaPolicy::Call(onClick, d); }
    void OnBeginDrag(engine::PointerEventData& d) override { detail::LuaPolicy::Call(onBeginDrag, d); }
    void OnDrag(engine::PointerEventData& d) override { detail::LuaPolicy::Call(onDrag, d); }
    void OnEndDrag(engine::PointerEventData& d) override { detail::LuaPolicy::Call(onEndDrag, d); }
    void OnPointerEnter(engine::PointerEventData& d) override { detail::LuaPolicy::Call(onPointerEnter, d); }
    void OnPointerExit(engine::PointerEventData& d) override { detail::LuaPolicy::Call(onPointerExit, d); }
    void OnScroll(engine::PointerEventData& d) override { detail::LuaPolicy::Call(onScroll, d); }
    void OnSubmit(engine::BaseEventData& d) override { detail::LuaPolicy::Call(onSubmit, d); }
    void OnSelect(engine::BaseEventData& d) override { detail::LuaPolicy::Call(onSelect, d); }
    void OnDeselect(engine::BaseEventData& d) override { detail::LuaPolicy::Call(onDeselect, d); }
    void OnUpdateSelected(engine::BaseEventData& d) override { detail::LuaPolicy::Call(onUpdateSelect, d); }
    void DisposeLuaFunc(engine::lua::LuaFunction fn);

protected:
    void OnDestroy() override;
};

// Get throws std::invalid_argument (an error of the calling script) for an object without the
// widget; nothing is added then.
class DropdownLuaListener : public engine::Component {
public:
    static DropdownLuaListener* Get(engine::SceneObject* go);
    static DropdownLuaListener* Get(engine::Component* c) { return c != nullptr ? Get(c->sceneObject()) : nullptr; }

    engine::Ref<UILib::Dropdown> dropdown;
    engine::lua::LuaFunction onValueChanged;

    void SetDropdown();

protected:
    void OnDestroy() override;
};

class InputFieldLuaListener : public engine::Component {
public:
    static InputFieldLuaListener* Get(engine::SceneObject* go);
    static InputFieldLuaListener* Get(engine::Component* c) { return c != nullptr ? Get(c->sceneObject()) : nullptr; }

    engine::Ref<UILib::InputField> intpuFiled;
    engine::lua::LuaFunction onValueChanged;
    engine::lua::LuaFunction onEndEdit;

    void SetInputField();

protected:
    void OnDestroy() override;
};

class ToggleLuaListener : public engine::Component {
public:
    static ToggleLuaListener* Get(engine::SceneObject* go);
    static ToggleLuaListener* Get(engine::Component* c) { return c != nullptr ? Get(c->sceneObject()) : nullptr; }

    engine::Ref<UILib::Toggle> toggle;
    engine::lua::LuaFunction onValueChanged;
    engine::lua::LuaFunction onClick;

    void SetToggle();
    // The toggle's click then reports its state to `fn` instead of flipping it; a second call
    // replaces the first binding.
    void BindClickEvent(engine::lua::LuaFunction fn);

protected:
    void OnDestroy() override;
};

}  // namespace UI
