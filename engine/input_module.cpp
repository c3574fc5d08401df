/*
 * Turns the frame's touches, scroll wheel and Return key into events sent to scene objects.
 * StandaloneInputModule::Process sets the order: the selected object's update, the touches, the
 * scroll, then the submit. Each finger has a record in pointerData_ that outlives the frame and
 * carries its press, drag and entered objects. A touch is raycast, then pressed or released, then
 * moved and dragged, because each step reads what the one before left in the record. Handlers may
 * destroy objects, so objects are held by Ref across the calls.
 */
#include "engine/input_module.h"

#include <algorithm>

#include "engine/input.h"
#include "engine/time.h"

namespace engine {

namespace {

// The nearest object that is `a` or above it and also `b` or above it.
SceneObject* FindCommonRoot(SceneObject* a, SceneObject* b) {
    if (a == nullptr || b == nullptr) return nullptr;
    // The outer loop climbs from `a`, so the first match is the deepest shared ancestor. Objects
    // in separate trees share none and give null.
    for (SceneObject* x = a; x; x = x->parent())
        for (SceneObject* y = b; y; y = y->parent())
            if (x == y) return x;
    return nullptr;
}

}  // namespace

// ---- BaseInputModule ----

EventSystem* BaseInputModule::eventSystem() const {
    // Looked up on each call and not cached; null when the module has no object or no EventSystem
    // sits beside it, so callers check it.
    return sceneObject() ? sceneObject()->GetComponent<EventSystem>() : nullptr;
}

void BaseInputModule::OnEnable() {
    if (EventSystem* es = eventSystem()) es->ModulesChanged();
}

void BaseInputModule::OnDisable() {
    if (EventSystem* es = eventSystem()) es->ModulesChanged();
}

// One object is made on first use and handed out again after a Reset. A later call therefore wipes
// what an earlier caller still refers to.
BaseEventData& BaseInputModule::GetBaseEventData() {
    if (!baseEventData_) baseEventData_ = std::make_unique<BaseEventData>(eventSystem());
    baseEventData_->Reset();
    return *baseEventData_;
}

// Takes the candidates in the order given and passes over hits whose object is gone. The hit is
// returned by value, so the caller may clear the list afterwards.
RaycastResult BaseInputModule::FindFirstRaycast(const std::vector<RaycastResult>& candidates) {
    for (const RaycastResult& r : candidates)
        if (r.gameObject.Get() != nullptr) return r;
    return {};
}

void BaseInputModule::HandlePointerExitAndEnter(PointerEventData& data, SceneObject* newEnterTarget) {
    // Nothing under the pointer, or the entered object is gone: everything entered is left.
    if (newEnterTarget == nullptr || data.pointerEnter.Get() == nullptr) {
        // The list is taken out of the record before any handler runs, so a handler that reaches
        // the record again can't disturb this loop.
        const std::vector<Ref<SceneObject>> hovered = std::move(data.hovered);
        data.hovered.clear();
        for (const Ref<SceneObject>& h : hovered)
            ExecuteEvents::Execute<IPointerExitHandler>(h.Get(), data, &ExecuteEvents::pointerExitHandler);
        if (newEnterTarget == nullptr) {
            data.pointerEnter = nullptr;
            return;
        }
    }
    // The pointer is still over the same object: no exit and no enter is sent.
    if (data.pointerEnter.Get() == newEnterTarget) return;
    // Moving from Panel/A/Icon to Panel/B gives Panel as the common root: Icon and A get an exit,
    // B gets an enter, and Panel hears nothing.
    SceneObject* commonRoot = FindCommonRoot(data.pointerEnter.Get(), newEnterTarget);
    if (SceneObject* old = data.pointerEnter.Get()) {
        for (SceneObject* t = old; t; t = t->parent()) {
            if (t == commonRoot) break;
            // The handler may destroy `t`. The handle shows that afterwards, and the walk stops
            // before t->parent() is read from a dead object.
            Ref<SceneObject> keep(t);
            ExecuteEvents::Execute<IPointerExitHandler>(t, data, &ExecuteEvents::pointerExitHandler);
            // Handles that died in the meantime are swept out along with the object just left.
            std::erase_if(data.hovered, [t](const Ref<SceneObject>& h) { return h.Get() == t || !h; });
            if (!keep) break;
        }
    }
    // Set before the enter events go out, so their handlers already see the new target in the
    // record.
    data.pointerEnter = newEnterTarget;
    Ref<SceneObject> target(newEnterTarget);
    for (SceneObject* t = newEnterTarget; t && t != commonRoot; t = t->parent()) {
        Ref<SceneObject> keep(t);
        ExecuteEvents::Execute<IPointerEnterHandler>(t, data, &ExecuteEvents::pointerEnterHandler);
        // An object destroyed by its own enter handler is not recorded as hovered.
        if (!keep) break;
        data.hovered.emplace_back(t);
    }
}

// ---- PointerInputModule ----

PointerEventData* PointerInputModule::GetLastPointerEventData(int pointerId) const {
    for (const auto& p : pointerData_)
        if (p->pointerId == pointerId) return p.get();
    return nullptr;
}

bool PointerInputModule::IsPointerOverGameObject(int pointerId) const {
    const PointerEventData* p = GetLastPointerEventData(pointerId);
    // A finger's record stays after it lifts, but its pointerEnter is cleared then, so a lifted
    // finger counts as over nothing.
    return p != nullptr && p->pointerEnter.Get() != nullptr;
}

// Finds the record of `id` or makes it. The records are held by unique_ptr, so a returned
// reference stays good when the vector grows. `created` lets the caller treat a pointer it has not
// met before as a new press.
PointerEventData& PointerInputModule::GetPointerData(int id, bool& created) {
    created = false;
    if (PointerEventData* p = GetLastPointerEventData(id)) return *p;
    created = true;
    auto p = std::make_unique<PointerEventData>(eventSystem());
    p->pointerId = id;
    pointerData_.push_back(std::move(p));
    return *pointerData_.back();
}

void PointerInputModule::ProcessMove(PointerEventData& pointerEvent) {
    HandlePointerExitAndEnter(pointerEvent, pointerEvent.pointerCurrentRaycast.gameObject.Get());
}

void PointerInputModule::ProcessDrag(PointerEventData& pointerEvent) {
    // A frame without movement sends no drag event, even in the middle of a drag.
    if (!pointerEvent.IsPointerMoving() || pointerEvent.pointerDrag.Get() == nullptr) return;
    EventSystem* es = eventSystem();
    const float threshold = es ? static_cast<float>(es->pixelDragThreshold) : 5.0f;
    if (!pointerEvent.dragging) {
        // Squared lengths are compared, which saves the root. With a threshold of 5, a finger (3,
        // 4) pixels from its press gives 25 >= 25 and starts the drag, while (3, 3) gives 18 and
        // doesn't.
        const bool past = !pointerEvent.useDragThreshold ||
                          (pointerEvent.pressPosition - pointerEvent.position).sqrMagnitude() >= threshold * threshold;
        if (past) {
            ExecuteEvents::Execute<IBeginDragHandler>(pointerEvent.pointerDrag.Get(), pointerEvent,
                                                      &ExecuteEvents::beginDragHandler);
            // Set after the begin event, so its handler still sees `dragging` as false. The first
            // drag event follows in the same call.
            pointerEvent.dragging = true;
        }
    }
    if (!pointerEvent.dragging) return;
    // A drag ends the press of another object: it gets its up, and no click follows.
    if (pointerEvent.pointerPress() != pointerEvent.pointerDrag.Get()) {
        ExecuteEvents::Execute<IPointerUpHandler>(pointerEvent.pointerPress(), pointerEvent,
                                                  &ExecuteEvents::pointerUpHandler);
        pointerEvent.eligibleForClick = false;
        pointerEvent.SetPointerPress(nullptr);
        pointerEvent.rawPointerPress = nullptr;
    }
    ExecuteEvents::Execute<IDragHandler>(pointerEvent.pointerDrag.Get(), pointerEvent, &ExecuteEvents::dragHandler);
}

// Clears the selection when the press lands on something other than the selected object. It
// selects nothing itself: that is left to the handlers that run after it.
void PointerInputModule::DeselectIfSelectionChanged(SceneObject* currentOverGo, BaseEventData& pointerEvent) {
    EventSystem* es = eventSystem();
    if (es == nullptr) return;
    SceneObject* selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
    if (selectHandler != es->currentSelectedGameObject()) es->SetSelectedGameObject(nullptr, &pointerEvent);
}

// ---- StandaloneInputModule ----

void StandaloneInputModule::Process() {
    const bool usedEvent = SendUpdateEventToSelectedObject();
    ProcessTouchEvents();
    ProcessScroll();
    EventSystem* es = eventSystem();
    // When the selected object used its update event, it gets no submit in the same frame.
    if (es && es->sendNavigationEvents && !usedEvent) SendSubmitEventToSelectedObject();
}

void StandaloneInputModule::DeactivateModule() {
    // Everything entered is left, the pointers are forgotten and nothing stays selected.
    std::vector<std::unique_ptr<PointerEventData>> pointers;
    // The records leave the module before the exits are sent, so a handler that looks up a pointer
    // finds none. The local list keeps them alive until the exits are done.
    pointers.swap(pointerData_);
    for (auto& p : pointers) HandlePointerExitAndEnter(*p, nullptr);
    if (EventSystem* es = eventSystem()) es->SetSelectedGameObject(nullptr, &GetBaseEventData());
}

bool StandaloneInputModule::SendUpdateEventToSelectedObject() {
    EventSystem* es = eventSystem();
    if (es == nullptr || es->currentSelectedGameObject() == nullptr) return false;
    BaseEventData& data = GetBaseEventData();
    ExecuteEvents::Execute<IUpdateSelectedHandler>(es->currentSelectedGameObject(), data,
                                                   &ExecuteEvents::updateSelectedHandler);
    // Whether a handler used the event; Process reads this to hold back the submit.
    return data.used();
}

bool StandaloneInputModule::SendSubmitEventToSelectedObject() {
    EventSystem* es = eventSystem();
    if (es == nullptr || es->currentSelectedGameObject() == nullptr) return false;
    BaseEventData& data = GetBaseEventData();
    if (Input::GetKeyDown(KeyCode::Return))
        ExecuteEvents::Execute<ISubmitHandler>(es->currentSelectedGameObject(), data, &ExecuteEvents::submitHandler);
    return data.used();
}

PointerEventData& StandaloneInputModule::GetTouchPointerEventData(int fingerId, Vector2 position, bool began,
                                                                  bool ended, bool canceled, bool& pressed,
                                                                  bool& released) {
    bool created = false;
    PointerEventData& p = GetPointerData(fingerId, created);
    p.Reset();
    // A finger without a record counts as pressed even if its first touch is not in the Began
    // phase. One that taps again has a record already, so `began` is needed too.
    pressed = created || began;
    released = ended || canceled;
    if (created) p.position = position;
    // Measured from last frame's position, so it must come before the position is overwritten:
    // from (10, 10) to (14, 13) gives (4, 3). A new press has no earlier point and gets zero.
    p.delta = pressed ? Vector2{} : position - p.position;
    p.position = position;
    p.button = InputButton::Left;
    if (canceled) {
        // A cancelled touch is over nothing, so its release finds no object under the finger to
        // click.
        p.pointerCurrentRaycast.Clear();
    } else if (EventSystem* es = eventSystem()) {
        es->RaycastAll(p, raycastResultCache_);
        p.pointerCurrentRaycast = FindFirstRaycast(raycastResultCache_);
        raycastResultCache_.clear();
    }
    return p;
}

void StandaloneInputModule::ProcessTouchEvents() {
    // Copied: a handler may inject input, which the next frame sees.
    const std::vector<Touch> touches = Input::touches();
    for (const Touch& t : touches) {
        bool pressed = false, released = false;
        PointerEventData& p =
            GetTouchPointerEventData(t.fingerId, t.position, t.phase == TouchPhase::Began, t.phase == TouchPhase::Ended,
                                     t.phase == TouchPhase::Canceled, pressed, released);
        ProcessTouchPress(p, pressed, released);
        // A released finger has already left everything in ProcessTouchPress. Moving it now would
        // enter the object under it again.
        if (!released) {
            ProcessMove(p);
            ProcessDrag(p);
        }
    }
}

// Runs the press half, the release half or both: a tap that begins and ends within one frame gets
// its down, up and click in one call.
void StandaloneInputModule::ProcessTouchPress(PointerEventData& pointerEvent, bool pressed, bool released) {
    // Handlers may destroy objects: every object is read again from its handle after they ran.
    auto over = [&pointerEvent] { return pointerEvent.pointerCurrentRaycast.gameObject.Get(); };
    if (pressed) {
        pointerEvent.eligibleForClick = true;
        pointerEvent.delta = {};
        pointerEvent.dragging = false;
        pointerEvent.useDragThreshold = true;
        pointerEvent.pressPosition = pointerEvent.position;
        pointerEvent.pointerPressRaycast = pointerEvent.pointerCurrentRaycast;
        // Comes before the pointer-down event, so a selection made by that event's handler isn't
        // cleared again.
        DeselectIfSelectionChanged(over(), pointerEvent);
        if (pointerEvent.pointerEnter.Get() != over()) HandlePointerExitAndEnter(pointerEvent, over());
        Ref<SceneObject> newPressed =
            ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over(), pointerEvent, &ExecuteEvents::pointerDownHandler);
        // When nothing takes the down event, the press belongs to the object that would take the
        // click, so an object that handles clicks alone still works.
        if (!newPressed) newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over());
        const float time = static_cast<float>(Time::unscaledTime());
        if (newPressed && newPressed.Get() == pointerEvent.lastPress()) {
            const float diff = time - pointerEvent.clickTime;
            // Presses of one object at 1.0, 1.2 and 1.4 seconds count 1, 2 and 3, since each gap
            // is measured from the press before. A gap of 0.3 or more starts again at 1.
            pointerEvent.clickCount = diff < kDoubleClickTime ? pointerEvent.clickCount + 1 : 1;
        } else {
            pointerEvent.clickCount = 1;
        }
        pointerEvent.SetPointerPress(newPressed.Get());
        pointerEvent.rawPointerPress = over();
        pointerEvent.clickTime = time;
        pointerEvent.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(over());
    }
    if (released) {
        Ref<SceneObject> press(pointerEvent.pointerPress());
        ExecuteEvents::Execute<IPointerUpHandler>(press.Get(), pointerEvent, &ExecuteEvents::pointerUpHandler);
        SceneObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over());
        // A click needs the pressed object to have survived the up event and to be still the
        // record's press, with the finger over it or something below it that passes clicks up. A
        // drag of another object has cleared the press by now, so no click follows.
        if (press && press.Get() == pointerEvent.pointerPress() && press.Get() == clickHandler &&
            pointerEvent.eligibleForClick)
            ExecuteEvents::Execute<IPointerClickHandler>(press.Get(), pointerEvent, &ExecuteEvents::pointerClickHandler);
        pointerEvent.eligibleForClick = false;
        pointerEvent.SetPointerPress(nullptr);
        pointerEvent.rawPointerPress = nullptr;
        if (pointerEvent.dragging && pointerEvent.pointerDrag.Get() != nullptr)
            ExecuteEvents::Execute<IEndDragHandler>(pointerEvent.pointerDrag.Get(), pointerEvent,
                                                    &ExecuteEvents::endDragHandler);
        pointerEvent.dragging = false;
        pointerEvent.pointerDrag = nullptr;
        // A lifted finger is over nothing: everything it entered is left.
        HandlePointerExitAndEnter(pointerEvent, nullptr);
    }
}

// Scrolling has a record of its own under kMouseLeftId. It sends only the scroll event, to the
// object under the mouse or one above it, and no enter or exit.
void StandaloneInputModule::ProcessScroll() {
    const Vector2 scroll = Input::mouseScrollDelta();
    if (scroll.sqrMagnitude() <= 0.0f) return;
    bool created = false;
    PointerEventData& p = GetPointerData(kMouseLeftId, created);
    p.Reset();
    p.position = Input::mousePosition();
    p.scrollDelta = scroll;
    if (EventSystem* es = eventSystem()) {
        es->RaycastAll(p, raycastResultCache_);
        p.pointerCurrentRaycast = FindFirstRaycast(raycastResultCache_);
        raycastResultCache_.clear();
    }
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(p.pointerCurrentRaycast.gameObject.Get(), p,
                                                    &ExecuteEvents::scrollHandler);
    // The record is kept, so the amount is cleared to stop it from showing up in a later use.
    p.scrollDelta = {};
}

}  // namespace engine
