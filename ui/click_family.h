#pragma once
// The press logic shared by the click listeners (framework delegates and Lua functions alike):
// enter, exit, down, up, click, double click, and a long press timed on game time by the
// component itself, because the event system has no notion of a held press.
//
// A Policy supplies the function kinds and how they are tested and called:
//   using DataFn, ObjFn;  static bool IsSet(const F&);
//   static void Call(const DataFn&, engine::PointerEventData&);
//   static void Call(const ObjFn&, engine::SceneObject*);
// kExitClearsLongPress: whether leaving the object also forgets a long press that fired, so that
// a release outside raises no long-press release and a later click goes through.
#include "engine/event_system.h"
#include "engine/object.h"
#include "engine/time.h"

namespace UI {

// The listener T of the object, added when it has none; null for a null object.
template <class T>
T* GetOrAddListener(engine::SceneObject* object) {
    if (object == nullptr) return nullptr;
    if (T* t = object->GetComponent<T>()) return t;
    return object->AddComponent<T>();
}

template <class Policy, bool kExitClearsLongPress>
class ClickFamily : public engine::Component,
                    public engine::IPointerEnterHandler,
                    public engine::IPointerExitHandler,
                    public engine::IPointerDownHandler,
                    public engine::IPointerUpHandler,
                    public engine::IPointerClickHandler {
public:
    using DataFn = typename Policy::DataFn;
    using ObjFn = typename Policy::ObjFn;

    DataFn onPointerEnter;
    DataFn onPointerExit;
    DataFn onClickDown;
    DataFn onClickUp;
    DataFn onClick;
    DataFn onDblClick;
    ObjFn onLongPress;
    DataFn onLongPressUp;
    float longPressDuration = 1.0f;

    void InvokeOnClick(engine::PointerEventData& d) { Policy::Call(onClick, d); }

    void OnPointerEnter(engine::PointerEventData& d) override { Policy::Call(onPointerEnter, d); }
    void OnPointerExit(engine::PointerEventData& d) override {
        Policy::Call(onPointerExit, d);
        isPointerDown = false;
        if (kExitClearsLongPress) isLongPressTriggered = false;
    }
    void OnPointerDown(engine::PointerEventData& d) override {
        Policy::Call(onClickDown, d);
        isPointerDown = true;
        isLongPressTriggered = false;
        pointerDownTime = static_cast<float>(engine::Time::time());
    }
    // The event system delivers up before click.
    void OnPointerUp(engine::PointerEventData& d) override {
        Policy::Call(onClickUp, d);
        isPointerDown = false;
        if (isLongPressTriggered) Policy::Call(onLongPressUp, d);
    }
    void OnPointerClick(engine::PointerEventData& d) override {
        if (Policy::IsSet(onDblClick) && d.clickCount == 2) Policy::Call(onDblClick, d);
        // A long press that has its own function takes the click; without one the click stays.
        if (Policy::IsSet(onLongPress) && isLongPressTriggered) return;
        Policy::Call(onClick, d);
    }

    bool pointerIsDown() const { return isPointerDown; }
    bool longPressTriggered() const { return isLongPressTriggered; }

protected:
    void Update() override {
        if (!isPointerDown || isLongPressTriggered) return;
        if (static_cast<float>(engine::Time::time()) - pointerDownTime < longPressDuration) return;
        // Marked first: the press counts as long even without a function, and a function that
        // throws must not fire again next frame.
        isLongPressTriggered = true;
        Policy::Call(onLongPress, sceneObject());
    }

    bool isPointerDown = false;
    bool isLongPressTriggered = false;
    float pointerDownTime = 0.0f;
};

}  // namespace UI
