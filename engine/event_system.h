#pragma once
// Pointer events on UI graphics.
//
// Each frame the enabled event system turns the frame's touches into pointer events (tests may
// also call PointerDown / PointerMove / PointerUp directly). A pointer that goes down is aimed at
// the topmost graphic under it (engine/canvas.h); each event goes to the nearest object, from
// that graphic's object up through its parents, with an enabled component that handles it:
//   down    OnPointerDown; the press target is that object, else the nearest click handler;
//   move    past the drag threshold from the press position: OnBeginDrag, then OnDrag on every
//           later move (a press target other than the drag target gets OnPointerUp and no click);
//   up      OnPointerUp on the press target; OnPointerClick when the nearest click handler under
//           the pointer is the press target; OnEndDrag when dragging.
// A touch on a graphic that handles nothing reaches no one: graphics below it do not see it.
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

struct PointerEventData {
    int pointerId = 0;
    Vector2 position;       // screen pixels
    Vector2 delta;          // since the previous event of this pointer
    Vector2 pressPosition;  // where it went down
    bool dragging = false;
    bool eligibleForClick = false;
    Ref<SceneObject> pointerEnter;  // the object of the topmost graphic under the pointer
    Ref<SceneObject> pointerPress;
    Ref<SceneObject> pointerDrag;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

class EventSystem : public Component {
public:
    // The most recently enabled event system that is still enabled; null when there is none.
    static EventSystem* current();

    // Pixels a pointer must move from its press position before a drag begins.
    int pixelDragThreshold = 5;

    void PointerDown(int pointerId, Vector2 position);
    void PointerMove(int pointerId, Vector2 position);
    void PointerUp(int pointerId, Vector2 position);

    // The object of the topmost graphic under a screen point, or null.
    static SceneObject* RaycastTop(Vector2 screenPoint);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    PointerEventData* Find(int pointerId);

    std::vector<PointerEventData> pointers_;
};

}  // namespace engine
