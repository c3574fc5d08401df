/*
 * Chooses the event system and input module that handle a frame, orders ray hits, and tracks the
 * selected object. Enabled systems sit in one shared list whose last entry is current; a frame
 * step ticks that one, which picks its module and then lets it process input. RaycastAll merges
 * the hits of the active raycasters by a precomputed key. Selection changes send deselect and then
 * select through ExecuteEvents, whose adapters here cast the event data to the kind a handler
 * takes.
 */
#include "engine/event_system.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/graphic_raycaster.h"
#include "engine/input_module.h"
#include "engine/player.h"

namespace engine {

namespace {

// Enabled systems, oldest first. The vector is allocated once and not deleted, so a system
// disabled while statics are being destroyed still finds a live list.
std::vector<EventSystem*>& Enabled() {
    static std::vector<EventSystem*>* systems = new std::vector<EventSystem*>;
    return *systems;
}

// Looks the current system up at each call, so the registered step holds no pointer to a system
// that may go away.
void TickCurrent() {
    if (EventSystem* es = EventSystem::current()) es->Tick();
}

}  // namespace

// ---- event data ----

BaseEventData::BaseEventData(EventSystem* eventSystem) : eventSystem_(eventSystem) {}

EventSystem* BaseEventData::eventSystem() const { return eventSystem_.Get(); }

BaseInputModule* BaseEventData::currentInputModule() const {
    EventSystem* es = eventSystem();
    return es ? es->currentInputModule() : nullptr;
}

SceneObject* BaseEventData::selectedObject() const {
    EventSystem* es = eventSystem();
    return es ? es->currentSelectedGameObject() : nullptr;
}

void BaseEventData::SetSelectedObject(SceneObject* o) {
    // Passes this event along, so select and deselect handlers receive the same object and its
    // used flag instead of a fresh event.
    if (EventSystem* es = eventSystem()) es->SetSelectedGameObject(o, this);
}

bool RaycastResult::isValid() const { return module.Get() != nullptr && gameObject.Get() != nullptr; }

// Pressing the same object again leaves lastPress alone: after A, B, B the press is B and
// lastPress is still A. Clearing with null also moves the old press into lastPress.
void PointerEventData::SetPointerPress(SceneObject* o) {
    if (pointerPress_.Get() == o) return;
    lastPress_ = pointerPress_;
    pointerPress_ = o;
}

Camera* PointerEventData::enterEventCamera() const {
    BaseRaycaster* m = pointerCurrentRaycast.module.Get();
    return m ? m->eventCamera() : nullptr;
}

Camera* PointerEventData::pressEventCamera() const {
    BaseRaycaster* m = pointerPressRaycast.module.Get();
    return m ? m->eventCamera() : nullptr;
}

// ---- handler calls ----

namespace ExecuteEvents {

// These adapters share the EventFunction signature so that Execute can take them as plain function
// pointers. The pointer ones throw on event data of another kind; Execute catches that for each
// handler and goes on.
void pointerEnterHandler(IPointerEnterHandler& h, BaseEventData& d) {
    h.OnPointerEnter(ValidateEventData<PointerEventData>(d));
}
void pointerExitHandler(IPointerExitHandler& h, BaseEventData& d) {
    h.OnPointerExit(ValidateEventData<PointerEventData>(d));
}
void pointerDownHandler(IPointerDownHandler& h, BaseEventData& d) {
    h.OnPointerDown(ValidateEventData<PointerEventData>(d));
}
void pointerUpHandler(IPointerUpHandler& h, BaseEventData& d) { h.OnPointerUp(ValidateEventData<PointerEventData>(d)); }
void pointerClickHandler(IPointerClickHandler& h, BaseEventData& d) {
    h.OnPointerClick(ValidateEventData<PointerEventData>(d));
}
void beginDragHandler(IBeginDragHandler& h, BaseEventData& d) { h.OnBeginDrag(ValidateEventData<PointerEventData>(d)); }
void dragHandler(IDragHandler& h, BaseEventData& d) { h.OnDrag(ValidateEventData<PointerEventData>(d)); }
void endDragHandler(IEndDragHandler& h, BaseEventData& d) { h.OnEndDrag(ValidateEventData<PointerEventData>(d)); }
void scrollHandler(IScrollHandler& h, BaseEventData& d) { h.OnScroll(ValidateEventData<PointerEventData>(d)); }
// From here on the handlers take the base type, so no cast is needed and a pointer event may be
// passed as well.
void selectHandler(ISelectHandler& h, BaseEventData& d) { h.OnSelect(d); }
void deselectHandler(IDeselectHandler& h, BaseEventData& d) { h.OnDeselect(d); }
void updateSelectedHandler(IUpdateSelectedHandler& h, BaseEventData& d) { h.OnUpdateSelected(d); }
void submitHandler(ISubmitHandler& h, BaseEventData& d) { h.OnSubmit(d); }

}  // namespace ExecuteEvents

// ---- EventSystem ----

EventSystem* EventSystem::current() { return Enabled().empty() ? nullptr : Enabled().back(); }

void EventSystem::OnEnable() {
    modulesChanged_ = true;
    // Erasing before adding keeps one entry per system and moves this one to the end, which makes
    // it current.
    std::erase(Enabled(), this);
    Enabled().push_back(this);
    detail::RegisterSystemStep(FramePhase::BeginFrame, system_order::kEventSystem, &TickCurrent);
}

void EventSystem::OnDisable() {
    // Once this entry is gone, the system enabled before it becomes current again: with A then B
    // enabled, disabling B gives the input back to A.
    std::erase(Enabled(), this);
    if (BaseInputModule* m = module_.Get()) m->DeactivateModule();
    // Cleared so that the next UpdateModules sees a change and activates the chosen module again.
    module_ = nullptr;
}

void EventSystem::SetSelectedGameObject(SceneObject* selected, BaseEventData* pointer) {
    // Tested before the comparison below, so a nested call is refused even when it asks for the
    // object already selected.
    if (selecting_) {
        Debug::LogError("EventSystem: attempting to select '" + (selected ? selected->name() : std::string("nothing")) +
                        "' while already selecting an object");
        return;
    }
    if (selected == selected_.Get()) return;
    selecting_ = true;
    // Lowers the flag on every way out, exceptions included; a flag left up would refuse all later
    // selections.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{selecting_};
    BaseEventData own(this);
    BaseEventData& data = pointer ? *pointer : own;
    ExecuteEvents::Execute<IDeselectHandler>(selected_.Get(), data, &ExecuteEvents::deselectHandler);
    // Changed between the two calls: deselect handlers still see the old object as selected,
    // select handlers see the new one. Either may be null, in which case Execute does nothing.
    selected_ = selected;
    ExecuteEvents::Execute<ISelectHandler>(selected_.Get(), data, &ExecuteEvents::selectHandler);
}

namespace {

// What orders hits of different raycasters, worked out once per hit.
struct HitKey {
    float cameraDepth;  // +inf: no camera (an overlay, drawn over every camera)
    int sortOrderPriority;
    int renderOrderPriority;
    int layerValue;
    int sortingOrder;
    const BaseRaycaster* root;
    int depth;
    float distance;
    float index;
};

// A hit without a live raycaster takes infinite camera depth, as an overlay does, but INT_MIN for
// both priorities, which puts it behind overlays with higher ones.
HitKey KeyOf(const RaycastResult& r) {
    const BaseRaycaster* m = r.module.Get();
    const Camera* cam = m ? m->eventCamera() : nullptr;
    return {cam ? cam->depth() : std::numeric_limits<float>::infinity(),
            m ? m->sortOrderPriority() : INT_MIN,
            m ? m->renderOrderPriority() : INT_MIN,
            SortingLayer::GetLayerValueFromID(r.sortingLayer),
            r.sortingOrder,
            m ? m->rootRaycaster() : nullptr,
            r.depth,
            r.distance,
            r.index};
}

// Front-most first: the camera drawn last, priorities, sorting layer and order, depth within one
// root raycaster (hits of different roots are kept apart by their root), nearest, first found.
bool KeyBefore(const HitKey& a, const HitKey& b) {
    // The first differing field decides. An overlay has infinite depth, so it comes before a hit
    // from a camera of depth 10 whatever their sorting orders are.
    if (a.cameraDepth != b.cameraDepth) return a.cameraDepth > b.cameraDepth;
    if (a.sortOrderPriority != b.sortOrderPriority) return a.sortOrderPriority > b.sortOrderPriority;
    if (a.renderOrderPriority != b.renderOrderPriority) return a.renderOrderPriority > b.renderOrderPriority;
    if (a.layerValue != b.layerValue) return a.layerValue > b.layerValue;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    // Address order has no visual meaning; it keeps hits of one root together, so that depth is
    // compared only within that root. std::less gives a consistent order for unrelated pointers,
    // which the plain operator does not promise.
    if (a.root != b.root) return std::less<const BaseRaycaster*>()(a.root, b.root);
    if (a.depth != b.depth) return a.depth > b.depth;
    // From here the smaller value wins, the reverse of the fields above.
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
}

}  // namespace

// Builds both keys on each call. RaycastAll builds them once per hit instead, as a sort compares
// the same hit many times.
bool RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs) { return KeyBefore(KeyOf(lhs), KeyOf(rhs)); }

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& raycastResults) const {
    raycastResults.clear();
    // Handles: a raycaster's test (a filter's code) may enable, disable or destroy others.
    const std::vector<BaseRaycaster*>& all = BaseRaycaster::allRaycasters();
    const std::vector<Ref<BaseRaycaster>> modules(all.begin(), all.end());
    for (const Ref<BaseRaycaster>& m : modules) {
        // Checked just before each test, since an earlier raycaster may have removed or disabled
        // this one.
        if (!m || !m->isActiveAndEnabled()) continue;
        m->Raycast(eventData, raycastResults);
    }
    if (raycastResults.size() < 2) return;
    // One raycaster's hits come out in order already; sort only when more than one answered.
    const BaseRaycaster* first = raycastResults.front().module.Get();
    const bool oneModule = std::all_of(raycastResults.begin(), raycastResults.end(),
                                       [first](const RaycastResult& r) { return r.module.Get() == first; });
    if (oneModule) return;
    std::vector<std::pair<HitKey, std::size_t>> keys;
    keys.reserve(raycastResults.size());
    // Each key carries the index of its hit, so the sort moves small pairs and not whole results.
    // If the sorted indices are 2, 0, 1, the hits are then moved out in that order, each exactly
    // once.
    for (std::size_t i = 0; i < raycastResults.size(); ++i) keys.emplace_back(KeyOf(raycastResults[i]), i);
    // Stable, so hits with equal keys stay in the order the raycasters reported them.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return KeyBefore(a.first, b.first); });
    std::vector<RaycastResult> sorted;
    sorted.reserve(raycastResults.size());
    for (const auto& k : keys) sorted.push_back(std::move(raycastResults[k.second]));
    raycastResults.swap(sorted);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    BaseInputModule* m = module_.Get();
    return m != nullptr && m->IsPointerOverGameObject(pointerId);
}

// Updates the active modules, then runs the first one in component order that wants to be active.
// When none does, the present module is deactivated and none is left.
void EventSystem::UpdateModules() {
    if (modulesChanged_) {
        // Lowered before the modules run, so a change they report during this call is kept for the
        // next one.
        modulesChanged_ = false;
        modules_.clear();
        for (BaseInputModule* m : sceneObject()->GetComponents<BaseInputModule>()) modules_.emplace_back(m);
    }
    // A module's own step may enable or disable modules: the list is read again next frame.
    for (const Ref<BaseInputModule>& r : modules_)
        if (BaseInputModule* m = r.Get(); m && m->isActiveAndEnabled()) m->UpdateModule();
    BaseInputModule* chosen = nullptr;
    for (const Ref<BaseInputModule>& r : modules_)
        if (BaseInputModule* m = r.Get(); m && m->isActiveAndEnabled() && m->ShouldActivateModule()) {
            chosen = m;
            break;
        }
    // The usual case: the module stays, with no deactivate and activate pair.
    if (chosen == module_.Get()) return;
    if (BaseInputModule* old = module_.Get()) old->DeactivateModule();
    // Set between the two calls, so currentInputModule already returns the new module while it
    // activates.
    module_ = chosen;
    if (chosen) chosen->ActivateModule();
}

void EventSystem::Tick() {
    // Makes a direct call harmless: with two systems enabled, only the current one handles input.
    if (!isActiveAndEnabled() || current() != this) return;
    UpdateModules();
    // Read after UpdateModules, which may have just switched or cleared the module.
    if (BaseInputModule* m = module_.Get()) m->Process();
}

}  // namespace engine
