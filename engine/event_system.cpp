#include "engine/event_system.h"

#include <algorithm>

#include "engine/canvas.h"
#include "engine/debug.h"
#include "engine/input.h"

namespace engine {

namespace {

std::vector<EventSystem*>& Enabled() {
    static std::vector<EventSystem*> systems;
    return systems;
}

template <class H>
bool Handles(const SceneObject* o) {
    for (Component* c : o->GetComponents<Component>())
        if (c->isActiveAndEnabled() && dynamic_cast<H*>(c) != nullptr) return true;
    return false;
}

// The nearest object at or above `start` with an enabled handler of kind H.
template <class H>
SceneObject* HandlerAbove(SceneObject* start) {
    for (SceneObject* o = start; o; o = o->parent())
        if (Handles<H>(o)) return o;
    return nullptr;
}

// Calls every enabled handler of kind H on the object; an exception in one is logged and the
// others still run.
template <class H, class F>
void Execute(SceneObject* o, F&& f) {
    if (!o || !o->activeInHierarchy()) return;
    for (Component* c : o->GetComponents<Component>()) {
        if (!c->isActiveAndEnabled()) continue;
        H* h = dynamic_cast<H*>(c);
        if (!h) continue;
        try {
            f(*h);
        } catch (const std::exception& e) {
            Debug::LogException(e);
        } catch (...) {
            Debug::Write(LogType::Exception, "unknown exception");
        }
    }
}

}  // namespace

EventSystem* EventSystem::current() { return Enabled().empty() ? nullptr : Enabled().back(); }

void EventSystem::OnEnable() {
    std::erase(Enabled(), this);
    Enabled().push_back(this);
}

void EventSystem::OnDisable() {
    std::erase(Enabled(), this);
    pointers_.clear();
}

void EventSystem::Update() {
    if (current() != this) return;
    // Copied: a handler may inject more input, which the next frame sees.
    const std::vector<Touch> touches = Input::touches();
    for (const Touch& t : touches) {
        switch (t.phase) {
            case TouchPhase::Began: PointerDown(t.fingerId, t.position); break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary: PointerMove(t.fingerId, t.position); break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled: PointerUp(t.fingerId, t.position); break;
        }
    }
}

SceneObject* EventSystem::RaycastTop(Vector2 screenPoint) {
    std::vector<Graphic*> hits = Graphic::RaycastAll(screenPoint);
    return hits.empty() ? nullptr : hits.front()->sceneObject();
}

PointerEventData* EventSystem::Find(int pointerId) {
    for (auto& p : pointers_)
        if (p.pointerId == pointerId) return &p;
    return nullptr;
}

void EventSystem::PointerDown(int pointerId, Vector2 position) {
    if (Find(pointerId)) PointerUp(pointerId, position);  // an "up" was lost on the way
    PointerEventData d;
    d.pointerId = pointerId;
    d.position = d.pressPosition = position;
    d.eligibleForClick = true;
    SceneObject* over = RaycastTop(position);
    d.pointerEnter = over;
    SceneObject* press = HandlerAbove<IPointerDownHandler>(over);
    // The press target and the drag target are settled before any handler runs.
    d.pointerPress = press ? press : HandlerAbove<IPointerClickHandler>(over);
    d.pointerDrag = HandlerAbove<IDragHandler>(over);
    pointers_.push_back(d);
    if (press) {
        PointerEventData copy = d;
        Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(copy); });
    }
}

void EventSystem::PointerMove(int pointerId, Vector2 position) {
    // Handlers get copies and may start other pointers, so the record is looked up again after
    // each call.
    PointerEventData* d = Find(pointerId);
    if (!d) return;
    d->delta = position - d->position;
    d->position = position;
    d->pointerEnter = RaycastTop(position);
    if (SceneObject* drag = d->pointerDrag.Get(); drag && !d->dragging) {
        float t = static_cast<float>(pixelDragThreshold);
        if ((position - d->pressPosition).sqrMagnitude() >= t * t) {
            d->dragging = true;
            PointerEventData copy = *d;
            Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(copy); });
            if (!(d = Find(pointerId))) return;
        }
    }
    SceneObject* drag = d->pointerDrag.Get();
    if (!d->dragging || !drag || !(d->delta.sqrMagnitude() > 0.0f)) return;
    if (d->pointerPress.Get() != drag) {
        SceneObject* press = d->pointerPress.Get();
        d->eligibleForClick = false;
        d->pointerPress = nullptr;
        PointerEventData copy = *d;
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(copy); });
        if (!(d = Find(pointerId))) return;
    }
    PointerEventData copy = *d;
    Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(copy); });
}

void EventSystem::PointerUp(int pointerId, Vector2 position) {
    PointerEventData* found = Find(pointerId);
    if (!found) return;
    PointerEventData d = *found;
    std::erase_if(pointers_, [pointerId](const PointerEventData& p) { return p.pointerId == pointerId; });
    d.delta = position - d.position;
    d.position = position;
    SceneObject* over = RaycastTop(position);
    d.pointerEnter = over;
    SceneObject* press = d.pointerPress.Get();
    SceneObject* clickTarget = HandlerAbove<IPointerClickHandler>(over);
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    if (press && press == clickTarget && d.eligibleForClick && d.pointerPress.Get() == press)
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    if (d.dragging)
        Execute<IEndDragHandler>(d.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
}

}  // namespace engine
