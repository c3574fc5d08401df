#pragma once
// The pointer-event relay of a UI object: delegates that framework code sets per event. Each
// delegate gets the event record, from which callers read the screen position; an unset delegate
// ignores its event.
#include <functional>

#include "engine/event_system.h"
#include "engine/object.h"

namespace UI {

class EventListener : public engine::Component,
                      public engine::IPointerClickHandler,
                      public engine::IPointerDownHandler,
                      public engine::IPointerUpHandler,
                      public engine::IBeginDragHandler,
                      public engine::IDragHandler,
                      public engine::IEndDragHandler {
public:
    using Delegate = std::function<void(engine::PointerEventData& eventData)>;

    // The object's relay, added when it has none; null for a null object.
    static EventListener* Get(engine::SceneObject* object);

    Delegate onClick;
    Delegate onClickDown;
    Delegate onClickUp;
    Delegate onBeginDrag;
    Delegate onEndDrag;
    Delegate onDrag;

    void OnPointerClick(engine::PointerEventData& d) override { Fire(onClick, d); }
    void OnPointerDown(engine::PointerEventData& d) override { Fire(onClickDown, d); }
    void OnPointerUp(engine::PointerEventData& d) override { Fire(onClickUp, d); }
    void OnBeginDrag(engine::PointerEventData& d) override { Fire(onBeginDrag, d); }
    void OnEndDrag(engine::PointerEventData& d) override { Fire(onEndDrag, d); }
    void OnDrag(engine::PointerEventData& d) override { Fire(onDrag, d); }

private:
    // A copy: the delegate may replace itself while it runs.
    static void Fire(const Delegate& f, engine::PointerEventData& d) {
        if (!f) return;
        Delegate call = f;
        call(d);
    }
};

}  // namespace UI
