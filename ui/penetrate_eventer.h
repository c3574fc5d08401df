#pragma once
// Layers that react to a pointer event and still let it reach what lies beneath them, for
// templates and scripts. The engine gives an event to the front-most object under the pointer
// only; these components ray-test again and run the event by hand on the other objects hit
// (UIUtil::PenetrateEvent). With the stop flag set (the default) only the first object beneath
// gets it.
//   PenetrateClickEventer       clicks
//   PenetratePointerEventer     pointer down, pointer up, and clicks (as submit, then click)
//   PenetrateDragEventer        begin drag, drag, end drag
//   PenetrateEventer            takes pointer down, up and drags itself; clicks as submit, then click
//   PenetrateScrollRectEventer  hands its drags to a scroll view (none: they are dropped)
#include "engine/event_system.h"
#include "engine/object.h"
#include "ui/ui_scroll_rect.h"
#include "ui/ui_util.h"

namespace UI {

class PenetrateClickEventer : public engine::Component, public engine::IPointerClickHandler {
public:
    bool PenetrateOneLayer = true;

    template <class T>
    void PassEvent(engine::PointerEventData& data, engine::ExecuteEvents::EventFunction<T> function) {
        UIUtil::PenetrateEvent<T>(data, function, PenetrateOneLayer, sceneObject());
    }

    void OnPointerClick(engine::PointerEventData& eventData) override;

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
};

class PenetratePointerEventer : public engine::Component,
                                public engine::IPointerDownHandler,
                                public engine::IPointerUpHandler,
                                public engine::IPointerClickHandler {
public:
    bool isPenetrateOnce = true;

    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnPointerClick(engine::PointerEventData& eventData) override;

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
};

class PenetrateDragEventer : public engine::Component,
                             public engine::IBeginDragHandler,
                             public engine::IDragHandler,
                             public engine::IEndDragHandler {
public:
    bool isPenetrateOnce = true;

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
};

class PenetrateEventer : public engine::Component,
                         public engine::IPointerDownHandler,
                         public engine::IPointerUpHandler,
                         public engine::IBeginDragHandler,
                         public engine::IDragHandler,
                         public engine::IEndDragHandler,
                         public engine::IPointerClickHandler {
public:
    bool isPenetrateOnce = true;

    // Handling these keeps them here: they go no further up the parents.
    void OnPointerDown(engine::PointerEventData&) override {}
    void OnPointerUp(engine::PointerEventData&) override {}
    void OnBeginDrag(engine::PointerEventData&) override {}
    void OnDrag(engine::PointerEventData&) override {}
    void OnEndDrag(engine::PointerEventData&) override {}
    void OnPointerClick(engine::PointerEventData& eventData) override;

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
};

class PenetrateScrollRectEventer : public engine::Component,
                                   public engine::IBeginDragHandler,
                                   public engine::IDragHandler,
                                   public engine::IEndDragHandler {
public:
    engine::Ref<UILib::ScrollRect> scrollRect;

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

protected:
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
};

// "UI.PenetrateClickEventer" ("PenetrateOneLayer"), "UI.PenetratePointerEventer",
// "UI.PenetrateDragEventer", "UI.PenetrateEventer" ("isPenetrateOnce" each) and
// "UI.PenetrateScrollRectEventer" ("scrollRect", a reference), for templates.
void RegisterPenetrateComponents();

}  // namespace UI
