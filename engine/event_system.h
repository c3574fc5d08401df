#pragma once
// Pointer, drag, scroll and selection events on UI objects.
//
// The current event system (the most recently enabled one) asks its input module, once per frame
// before any Update, to turn the frame's input into events. Raycasters (one per canvas, see
// engine/graphic_raycaster.h) find what lies under a pointer, front-most first. The standard
// input module then delivers, per touch:
//   press    enter to the objects newly under the pointer (each one from the hit up to the
//            common ancestor with the last ones), down to the nearest object from the hit up
//            with a handler; the press target is that object, else the nearest click handler;
//            the click count grows when the same target is pressed again within 0.3 s of
//            unscaled time;
//   move     exit and enter as the object under the pointer changes; past the drag threshold
//            from the press position begin drag, then drag on every move (a press target other
//            than the drag target gets up and no click);
//   release  up to the press target; click when the nearest click handler under the pointer is
//            the press target; end drag when dragging; exit to everything still entered.
// Each frame the selected object gets update-selected; with navigation events on, the submit
// key (Return) sends it submit.
//
// Execute runs the handlers of one kind on one object only; ExecuteHierarchy the first object
// from a start up its parents that has one. A handler that throws is logged and the others run.
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/debug.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Camera;
class EventSystem;
class BaseInputModule;
class BaseRaycaster;

class BaseEventData {
public:
    explicit BaseEventData(EventSystem* eventSystem = nullptr);
    virtual ~BaseEventData() = default;

    // A handler that uses the event tells the ones after it.
    bool used() const { return used_; }
    void Use() { used_ = true; }
    void Reset() { used_ = false; }

    EventSystem* eventSystem() const;
    BaseInputModule* currentInputModule() const;
    SceneObject* selectedObject() const;
    void SetSelectedObject(SceneObject* o);

private:
    Ref<EventSystem> eventSystem_;
    bool used_ = false;
};

// One hit of a ray test.
struct RaycastResult {
    Ref<SceneObject> gameObject;
    Ref<BaseRaycaster> module;
    float distance = 0;
    float index = 0;
    int depth = 0;
    int sortingLayer = 0;
    int sortingOrder = 0;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;
    int displayIndex = 0;

    bool isValid() const;
    void Clear() { *this = RaycastResult{}; }
};

enum class InputButton { Left = 0, Right = 1, Middle = 2 };

class PointerEventData : public BaseEventData {
public:
    explicit PointerEventData(EventSystem* eventSystem = nullptr) : BaseEventData(eventSystem) {}

    int pointerId = 0;
    InputButton button = InputButton::Left;
    Vector2 position;       // screen pixels
    Vector2 delta;          // since the previous event of this pointer
    Vector2 pressPosition;  // where it went down
    Vector2 scrollDelta;
    float clickTime = 0;  // unscaled time of the last press
    int clickCount = 0;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    bool dragging = false;

    Ref<SceneObject> pointerEnter;  // the object under the pointer
    Ref<SceneObject> rawPointerPress;
    Ref<SceneObject> pointerDrag;
    std::vector<Ref<SceneObject>> hovered;  // every object entered and not yet exited
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;

    // The object that took the press; lastPress is the one before it.
    SceneObject* pointerPress() const { return pointerPress_.Get(); }
    void SetPointerPress(SceneObject* o);
    SceneObject* lastPress() const { return lastPress_.Get(); }

    bool IsPointerMoving() const { return delta.sqrMagnitude() > 0.0f; }
    bool IsScrolling() const { return scrollDelta.sqrMagnitude() > 0.0f; }
    // The cameras of the raycasters behind the current hit and the press; null for overlays.
    Camera* enterEventCamera() const;
    Camera* pressEventCamera() const;

private:
    Ref<SceneObject> pointerPress_;
    Ref<SceneObject> lastPress_;
};

// ---- handlers ----

class IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;
};

#define XC_POINTER_HANDLER(Name, Method, Data)           \
    class Name : public virtual IEventSystemHandler {   \
    public:                                             \
        virtual void Method(Data& eventData) = 0;       \
    };
XC_POINTER_HANDLER(IPointerEnterHandler, OnPointerEnter, PointerEventData)
XC_POINTER_HANDLER(IPointerExitHandler, OnPointerExit, PointerEventData)
XC_POINTER_HANDLER(IPointerDownHandler, OnPointerDown, PointerEventData)
XC_POINTER_HANDLER(IPointerUpHandler, OnPointerUp, PointerEventData)
XC_POINTER_HANDLER(IPointerClickHandler, OnPointerClick, PointerEventData)
XC_POINTER_HANDLER(IBeginDragHandler, OnBeginDrag, PointerEventData)
XC_POINTER_HANDLER(IDragHandler, OnDrag, PointerEventData)
XC_POINTER_HANDLER(IEndDragHandler, OnEndDrag, PointerEventData)
XC_POINTER_HANDLER(IScrollHandler, OnScroll, PointerEventData)
XC_POINTER_HANDLER(ISelectHandler, OnSelect, BaseEventData)
XC_POINTER_HANDLER(IDeselectHandler, OnDeselect, BaseEventData)
XC_POINTER_HANDLER(IUpdateSelectedHandler, OnUpdateSelected, BaseEventData)
XC_POINTER_HANDLER(ISubmitHandler, OnSubmit, BaseEventData)
#undef XC_POINTER_HANDLER

// ---- running handlers ----

namespace ExecuteEvents {

template <class H>
using EventFunction = void (*)(H& handler, BaseEventData& eventData);

// The event data as the kind a handler takes; an event of another kind is an error (thrown, so
// the handler call is logged and skipped).
template <class T>
T& ValidateEventData(BaseEventData& data) {
    if (auto* t = dynamic_cast<T*>(&data)) return *t;
    throw std::invalid_argument("ExecuteEvents: the event data is not of the kind the handler takes");
}

void pointerEnterHandler(IPointerEnterHandler& h, BaseEventData& d);
void pointerExitHandler(IPointerExitHandler& h, BaseEventData& d);
void pointerDownHandler(IPointerDownHandler& h, BaseEventData& d);
void pointerUpHandler(IPointerUpHandler& h, BaseEventData& d);
void pointerClickHandler(IPointerClickHandler& h, BaseEventData& d);
void beginDragHandler(IBeginDragHandler& h, BaseEventData& d);
void dragHandler(IDragHandler& h, BaseEventData& d);
void endDragHandler(IEndDragHandler& h, BaseEventData& d);
void scrollHandler(IScrollHandler& h, BaseEventData& d);
void selectHandler(ISelectHandler& h, BaseEventData& d);
void deselectHandler(IDeselectHandler& h, BaseEventData& d);
void updateSelectedHandler(IUpdateSelectedHandler& h, BaseEventData& d);
void submitHandler(ISubmitHandler& h, BaseEventData& d);

// The enabled components of an active object that handle H, in component order.
template <class H>
std::vector<H*> GetHandlers(const SceneObject* target) {
    std::vector<H*> out;
    if (target == nullptr || !target->activeInHierarchy()) return out;
    for (int i = 0; i < target->componentCount(); ++i) {
        Component* c = target->GetComponentAt(i);
        if (!c->isActiveAndEnabled()) continue;
        if (H* h = dynamic_cast<H*>(c)) out.push_back(h);
    }
    return out;
}

template <class H>
bool CanHandleEvent(const SceneObject* target) {
    if (target == nullptr || !target->activeInHierarchy()) return false;
    for (int i = 0; i < target->componentCount(); ++i) {
        Component* c = target->GetComponentAt(i);
        if (c->isActiveAndEnabled() && dynamic_cast<H*>(c) != nullptr) return true;
    }
    return false;
}

// Runs every handler of kind H on the object (not its parents). True when it had one.
template <class H>
bool Execute(SceneObject* target, BaseEventData& eventData, EventFunction<H> functor) {
    // Handlers are looked up first (one may add components), and each is skipped once it is
    // gone (one may destroy another).
    std::vector<std::pair<Ref<Component>, H*>> handlers;
    if (target == nullptr || !target->activeInHierarchy()) return false;
    for (int i = 0; i < target->componentCount(); ++i) {
        Component* c = target->GetComponentAt(i);
        if (!c->isActiveAndEnabled()) continue;
        if (H* h = dynamic_cast<H*>(c)) handlers.emplace_back(Ref<Component>(c), h);
    }
    for (const auto& [alive, h] : handlers) {
        if (!alive) continue;
        try {
            functor(*h, eventData);
        } catch (const std::exception& e) {
            Debug::LogException(e);
        } catch (...) {
            Debug::Write(LogType::Exception, "unknown exception");
        }
    }
    return !handlers.empty();
}

// The nearest object at or above `root` with a handler of kind H, or null.
template <class H>
SceneObject* GetEventHandler(SceneObject* root) {
    for (SceneObject* o = root; o; o = o->parent())
        if (CanHandleEvent<H>(o)) return o;
    return nullptr;
}

// Runs the handlers of the nearest object at or above `root` that has one; that object, or null.
template <class H>
SceneObject* ExecuteHierarchy(SceneObject* root, BaseEventData& eventData, EventFunction<H> functor) {
    SceneObject* target = GetEventHandler<H>(root);
    if (target == nullptr) return nullptr;
    Execute<H>(target, eventData, functor);
    return target;
}

}  // namespace ExecuteEvents

class EventSystem : public Component {
public:
    // The most recently enabled event system that is still enabled; null when there is none.
    static EventSystem* current();

    // With it on, the selected object gets submit events.
    bool sendNavigationEvents = true;
    // Pixels a pointer must move from its press position before a drag begins.
    int pixelDragThreshold = 5;

    SceneObject* currentSelectedGameObject() const { return selected_.Get(); }
    bool alreadySelecting() const { return selecting_; }
    // Deselect to the old object, select to the new one; a call from a select or deselect
    // handler is refused (logged).
    void SetSelectedGameObject(SceneObject* selected, BaseEventData* pointer = nullptr);

    // Every raycaster's hits, front-most first.
    void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& raycastResults) const;
    // Whether the pointer (a finger id; -1 the mouse) is over a UI object, as the input module
    // last saw it.
    bool IsPointerOverGameObject(int pointerId = -1) const;

    BaseInputModule* currentInputModule() const { return module_.Get(); }
    // Picks the module that runs, from the enabled ones on this object.
    void UpdateModules();
    // A module on this object was enabled or disabled: the list of modules is read again.
    void ModulesChanged() { modulesChanged_ = true; }

    // One frame of input: the current system's module processes it (called by the frame step).
    void Tick();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Ref<SceneObject> selected_;
    Ref<BaseInputModule> module_;
    // The modules on this object, read when one of them changes rather than every frame.
    std::vector<Ref<BaseInputModule>> modules_;
    bool modulesChanged_ = true;
    bool selecting_ = false;
};

// Front-most first.
bool RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs);

}  // namespace engine
