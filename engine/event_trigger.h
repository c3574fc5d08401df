/*
 * Turns the separate UI handler interfaces into one list of callbacks that can be filled at run
 * time. Each On... method hands its own EventTriggerType and the event record to Run, which calls
 * the matching callbacks directly, before the handler returns. The public triggers list is the
 * only state, and pointer records arrive in callbacks as BaseEventData.
 */
#pragma once
// A component that takes every kind of UI event: each one calls the callbacks registered for its
// kind, and each is virtual, so a subclass overrides the ones it forwards elsewhere.
#include <functional>
#include <vector>

#include "engine/event_system.h"

namespace engine {

// The values are written out one by one, with 6, 11 and 12 left free, so adding or moving an
// enumerator does not renumber the others.
enum class EventTriggerType {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Scroll = 7,
    UpdateSelected = 8,
    Select = 9,
    Deselect = 10,
    BeginDrag = 13,
    EndDrag = 14,
    Submit = 15,
};

class EventTrigger : public Component,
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
    using Callback = std::function<void(BaseEventData&)>;
    // Several entries may carry the same eventID; Run calls them in list order. An entry whose
    // eventID is not set answers PointerClick.
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        std::vector<Callback> callback;
    };
    std::vector<Entry> triggers;

    void OnPointerEnter(PointerEventData& d) override { Run(EventTriggerType::PointerEnter, d); }
    void OnPointerExit(PointerEventData& d) override { Run(EventTriggerType::PointerExit, d); }
    void OnPointerDown(PointerEventData& d) override { Run(EventTriggerType::PointerDown, d); }
    void OnPointerUp(PointerEventData& d) override { Run(EventTriggerType::PointerUp, d); }
    void OnPointerClick(PointerEventData& d) override { Run(EventTriggerType::PointerClick, d); }
    void OnBeginDrag(PointerEventData& d) override { Run(EventTriggerType::BeginDrag, d); }
    void OnDrag(PointerEventData& d) override { Run(EventTriggerType::Drag, d); }
    void OnEndDrag(PointerEventData& d) override { Run(EventTriggerType::EndDrag, d); }
    void OnScroll(PointerEventData& d) override { Run(EventTriggerType::Scroll, d); }
    void OnSelect(BaseEventData& d) override { Run(EventTriggerType::Select, d); }
    void OnDeselect(BaseEventData& d) override { Run(EventTriggerType::Deselect, d); }
    void OnUpdateSelected(BaseEventData& d) override { Run(EventTriggerType::UpdateSelected, d); }
    void OnSubmit(BaseEventData& d) override { Run(EventTriggerType::Submit, d); }

private:
    // The callbacks share one record by reference, so a change made by the first is seen by the
    // second. Run does not look at the record's used flag: with two callbacks for Drag, the second
    // runs even if the first called Use.
    void Run(EventTriggerType id, BaseEventData& d) {
        // Copies: a callback may change the list.
        const std::vector<Entry> entries = triggers;
        // An entry added by a callback first runs at the next event, and one removed by a callback
        // still runs in this pass. Empty functions are skipped, since calling one would throw.
        for (const Entry& e : entries)
            if (e.eventID == id)
                for (const Callback& f : e.callback)
                    if (f) f(d);
    }
};

}  // namespace engine
