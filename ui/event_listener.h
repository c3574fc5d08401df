#pragma once
// Input listeners for framework code: components that carry one object's pointer, drag, scroll
// and selection events to delegates the code stores in their fields. An empty delegate skips its
// event. When the object is destroyed every delegate is cleared, so nothing the framework handed
// in stays reachable through a dead object. Not bound for scripts (they have the Lua listeners).
#include <functional>

#include "engine/event_system.h"
#include "engine/event_trigger.h"
#include "engine/object.h"
#include "ui/click_family.h"

namespace UI {

using VoidDataDelegate = std::function<void(engine::PointerEventData& eventData)>;
using VoidBaseDataDelegate = std::function<void(engine::BaseEventData& eventData)>;
using VoidObjDelegate = std::function<void(engine::SceneObject* go)>;

namespace detail {

struct DelegatePolicy {
    using DataFn = VoidDataDelegate;
    using ObjFn = VoidObjDelegate;
    template <class F>
    static bool IsSet(const F& f) {
        return static_cast<bool>(f);
    }
    // A copy: the delegate may replace itself while it runs.
    template <class F, class A>
    static void Call(const F& f, A&& arg) {
        if (!f) return;
        F call = f;
        call(arg);
    }
    // The per-frame check runs outside the event system's guard.
    static void Call(const VoidObjDelegate& f, engine::SceneObject* go);
};

}  // namespace detail

// The click family: enter, exit, down, up, click, double click (click count exactly 2), long
// press (`longPressDuration` seconds of game time, once per press, with the listener's object)
// and the release after it. A click after a fired long press is taken by `onLongPress` when
// that is set. Leaving the object ends the press, long press included.
class ButtonListener : public ClickFamily<detail::DelegatePolicy, true> {
public:
    static ButtonListener* Get(engine::SceneObject* go) { return GetOrAddListener<ButtonListener>(go); }
    static ButtonListener* Get(engine::Component* c) { return c != nullptr ? Get(c->sceneObject()) : nullptr; }

protected:
    void OnDestroy() override;
};

class ClickListener : public ClickFamily<detail::DelegatePolicy, true> {
public:
    static ClickListener* Get(engine::SceneObject* go) { return GetOrAddListener<ClickListener>(go); }
    static ClickListener* Get(engine::Component* c) { return c != nullptr ? Get(c->sceneObject()) : nullptr; }

protected:
    void OnDestroy() override;
};

class DragListener : public engine::Component,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
public:
    static DragListener* Get(engine::SceneObject* go) { return GetOrAddListener<DragListener>(go); }
    static DragListener* Get(engine::Component* c) { return c != nullptr ? Get(c->sceneObject()) : nullptr; }

    VoidDataDelegate onBeginDrag;
    VoidDataDelegate onDrag;
    VoidDataDelegate onEndDrag;

    void OnBeginDrag(engine::PointerEventData& d) override { detail::DelegatePolicy::Call(onBeginDrag, d); }
    void OnDrag(engine::PointerEventData& d) override { detail::DelegatePolicy::Call(onDrag, d); }
    void OnEndDrag(engine::PointerEventData& d) override { detail::DelegatePolicy::Call(onEndDrag, d); }

protected:
    void OnDestroy() override;
};

// Every event kind; the trigger's own entry list is never consulted.
class EventListener : public engine::EventTrigger {
public:
    static EventListener* Get(engine::SceneObject* go) { return GetOrAddListener<EventListener>(go); }
    static EventListener* Get(engine::Component* c) { return c != nullptr ? Get(c->sceneObject()) : nullptr; }

    VoidDataDelegate onClickDown;
    VoidDataDelegate onClickUp;
    VoidDataDelegate onClick;
    VoidDataDelegate onBeginDrag;
    VoidDataDelegate onDrag;
    VoidDataDelegate onEndDrag;
    VoidDataDelegate onPointerEnter;
    VoidDataDelegate onPointerExit;
    VoidDataDelegate onScroll;
    VoidBaseDataDelegate onSubmit;
    VoidBaseDataDelegate onSelect;
    VoidBaseDataDelegate onDeselect;
    VoidBaseDataDelegate onUpdateSelect;

    void OnPointerDown(engine::PointerEventData& d) override { detail::DelegatePolicy::Call(onClickDown, d); }
    void OnPointerUp(engine::PointerEventData& d) override { detail::DelegatePolicy::Call(onClickUp, d); }
    void OnPointerClick(engine::PointerEventData& d) override { detail::DelegatePolicy::Call(onClick, d); }
    void OnBeginDrag(engine::PointerEventData& d) override { detail::DelegatePolicy::Call(onBeginDrag, d); }
    void OnDrag(engine::PointerEventData& d) override { detail::DelegatePolicy::Call(onDrag, d); }
    void OnEndDrag(engine::PointerEventData& d) override { detail::DelegatePolicy::Call(onEndDrag, d); }
    void OnPointerEnter(engine::PointerEventData& d) override { detail::DelegatePolicy::Call(onPointerEnter, d); }
    void OnPointerExit(engine::PointerEventData& d) override { detail::DelegatePolicy::Call(onPointerExit, d); }
    void OnScroll(engine::PointerEventData& d) override { detail::DelegatePolicy::Call(onScroll, d); }
    void OnSubmit(engine::BaseEventData& d) override { detail::DelegatePolicy::Call(onSubmit, d); }
    void OnSelect(engine::BaseEventData& d) override { detail::DelegatePolicy::Call(onSelect, d); }
    void OnDeselect(engine::BaseEventData& d) override { detail::DelegatePolicy::Call(onDeselect, d); }
    void OnUpdateSelected(engine::BaseEventData& d) override { detail::DelegatePolicy::Call(onUpdateSelect, d); }

protected:
    void OnDestroy() override;
};

}  // namespace UI
