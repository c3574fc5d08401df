/*
 * Lets UI layers hand pointer events on to objects beneath them. Most handlers go through Pass or
 * PassEvent into UIUtil::PenetrateEvent with the event, the function to run, the stop flag and the
 * layer's own object; the scroll variant calls its scroll view directly. PenetrationWalk keeps a
 * list of objects already reached, shared by nested walks through g_reached, so that layers
 * passing events to each other don't go round in circles. The shared pointer has no locking, so
 * walks belong on one thread.
 */
#include "ui/penetrate_eventer.h"

#include <algorithm>

#include "engine/assets/component_registry.h"
#include "engine/assets/game_object_template.h"
#include "engine/clone.h"

namespace UI {

namespace {

using engine::ExecuteEvents::EventFunction;
using engine::PointerEventData;

// Null while no pass-on runs; the outermost pass-on's list of reached objects otherwise.
std::vector<const engine::SceneObject*>* g_reached = nullptr;

// The handler interface T is named explicitly by the callers, and the object of the passing
// component goes along as the origin.
template <class T>
void Pass(PointerEventData& e, EventFunction<T> f, bool once, const engine::Component& from) {
    UIUtil::PenetrateEvent<T>(e, f, once, from.sceneObject());
}

// Runs two separate passes, submit first and click second. The stop flag applies to each on its
// own, so with once set the submit and the click may end at different objects.
void PassClick(PointerEventData& e, bool once, const engine::Component& from) {
    Pass<engine::ISubmitHandler>(e, &engine::ExecuteEvents::submitHandler, once, from);
    Pass<engine::IPointerClickHandler>(e, &engine::ExecuteEvents::pointerClickHandler, once, from);
}

}  // namespace

// The outermost walk publishes its own list and nested ones borrow it, so a nested walk must end
// before the outermost one does. Both members are set from g_reached before the body changes it.
// Claiming the front-most object and the passing object up front marks them as reached; the
// results are ignored because a nested walk may find them listed already.
UIUtil::PenetrationWalk::PenetrationWalk(const engine::SceneObject* frontMost, const engine::SceneObject* self)
    : reached_(g_reached != nullptr ? g_reached : &own_), outermost_(g_reached == nullptr) {
    if (outermost_) g_reached = &own_;
    Claim(frontMost);
    Claim(self);
}

// Only the outermost walk withdraws the list. Objects claimed by a nested walk therefore stay
// claimed until the whole pass-on ends: if A passes to B and B starts a walk of its own, A is
// still listed and a claim on it fails.
UIUtil::PenetrationWalk::~PenetrationWalk() {
    if (outermost_) g_reached = nullptr;
}

// Answers true the first time an object is seen and false afterwards, comparing addresses. Null
// answers true each time and isn't recorded.
bool UIUtil::PenetrationWalk::Claim(const engine::SceneObject* object) {
    if (object == nullptr) return true;
    if (std::find(reached_->begin(), reached_->end(), object) != reached_->end()) return false;
    reached_->push_back(object);
    return true;
}

// Passes the click alone, without the submit that PassClick sends first.
void PenetrateClickEventer::OnPointerClick(PointerEventData& e) {
    PassEvent<engine::IPointerClickHandler>(e, &engine::ExecuteEvents::pointerClickHandler);
}

// The base part is copied first, then the flag. The cast is unchecked, so original must really be
// a PenetrateClickEventer; the other CopyFrom overrides here rely on the same rule for their own
// types.
void PenetrateClickEventer::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    engine::Component::CopyFrom(original, map);
    PenetrateOneLayer = static_cast<const PenetrateClickEventer&>(original).PenetrateOneLayer;
}

// Down and up are passed on separately, each with its own search for receivers, so nothing here
// ties an up to the object that got the down.
void PenetratePointerEventer::OnPointerDown(PointerEventData& e) {
    Pass<engine::IPointerDownHandler>(e, &engine::ExecuteEvents::pointerDownHandler, isPenetrateOnce, *this);
}

void PenetratePointerEventer::OnPointerUp(PointerEventData& e) {
    Pass<engine::IPointerUpHandler>(e, &engine::ExecuteEvents::pointerUpHandler, isPenetrateOnce, *this);
}

void PenetratePointerEventer::OnPointerClick(PointerEventData& e) { PassClick(e, isPenetrateOnce, *this); }

void PenetratePointerEventer::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    engine::Component::CopyFrom(original, map);
    isPenetrateOnce = static_cast<const PenetratePointerEventer&>(original).isPenetrateOnce;
}

void PenetrateDragEventer::OnBeginDrag(PointerEventData& e) {
    Pass<engine::IBeginDragHandler>(e, &engine::ExecuteEvents::beginDragHandler, isPenetrateOnce, *this);
}

// The search is repeated for each drag event, so the receiver can change as the pointer moves.
void PenetrateDragEventer::OnDrag(PointerEventData& e) {
    Pass<engine::IDragHandler>(e, &engine::ExecuteEvents::dragHandler, isPenetrateOnce, *this);
}

void PenetrateDragEventer::OnEndDrag(PointerEventData& e) {
    Pass<engine::IEndDragHandler>(e, &engine::ExecuteEvents::endDragHandler, isPenetrateOnce, *this);
}

void PenetrateDragEventer::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    engine::Component::CopyFrom(original, map);
    isPenetrateOnce = static_cast<const PenetrateDragEventer&>(original).isPenetrateOnce;
}

// Of the events this type handles, only the click is passed on; its other handlers are empty and
// end the event here.
void PenetrateEventer::OnPointerClick(PointerEventData& e) { PassClick(e, isPenetrateOnce, *this); }

void PenetrateEventer::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    engine::Component::CopyFrom(original, map);
    isPenetrateOnce = static_cast<const PenetrateEventer&>(original).isPenetrateOnce;
}

// No search takes place: the drag goes straight to the referenced scroll view. Each of the three
// drag handlers resolves the reference anew, so none relies on an earlier one having found it.
void PenetrateScrollRectEventer::OnBeginDrag(PointerEventData& e) {
    if (UILib::ScrollRect* s = scrollRect.Get()) s->OnBeginDrag(e);
}

void PenetrateScrollRectEventer::OnDrag(PointerEventData& e) {
    if (UILib::ScrollRect* s = scrollRect.Get()) s->OnDrag(e);
}

void PenetrateScrollRectEventer::OnEndDrag(PointerEventData& e) {
    if (UILib::ScrollRect* s = scrollRect.Get()) s->OnEndDrag(e);
}

void PenetrateScrollRectEventer::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    engine::Component::CopyFrom(original, map);
    // The reference goes through the clone map instead of being copied as it is, which would leave
    // a clone driving the original's scroll view.
    scrollRect = map.Map(static_cast<const PenetrateScrollRectEventer&>(original).scrollRect);
}

// Registers each component under its name with the "UI." prefix; the string given to DeclareFields
// has to be the same one.
void RegisterPenetrateComponents() {
    using engine::ComponentRegistry;
    using nlohmann::json;
    ComponentRegistry::Register<PenetrateClickEventer>("UI.PenetrateClickEventer", [](PenetrateClickEventer& p, const json& f) {
        // An absent key keeps the component's default of true. The JSON library's value() falls
        // back only for absent keys, so a null or a non-boolean here throws; the other flags below
        // behave likewise.
        p.PenetrateOneLayer = f.value("PenetrateOneLayer", p.PenetrateOneLayer);
    });
    ComponentRegistry::DeclareFields("UI.PenetrateClickEventer", {"PenetrateOneLayer"});
    ComponentRegistry::Register<PenetratePointerEventer>(
        "UI.PenetratePointerEventer",
        [](PenetratePointerEventer& p, const json& f) { p.isPenetrateOnce = f.value("isPenetrateOnce", p.isPenetrateOnce); });
    ComponentRegistry::DeclareFields("UI.PenetratePointerEventer", {"isPenetrateOnce"});
    ComponentRegistry::Register<PenetrateDragEventer>(
        "UI.PenetrateDragEventer",
        [](PenetrateDragEventer& p, const json& f) { p.isPenetrateOnce = f.value("isPenetrateOnce", p.isPenetrateOnce); });
    ComponentRegistry::DeclareFields("UI.PenetrateDragEventer", {"isPenetrateOnce"});
    ComponentRegistry::Register<PenetrateEventer>(
        "UI.PenetrateEventer", [](PenetrateEventer& p, const json& f) { p.isPenetrateOnce = f.value("isPenetrateOnce", p.isPenetrateOnce); });
    ComponentRegistry::DeclareFields("UI.PenetrateEventer", {"isPenetrateOnce"});
    ComponentRegistry::Register<PenetrateScrollRectEventer>("UI.PenetrateScrollRectEventer", [](PenetrateScrollRectEventer& p, const json& f) {
        // Null is filtered out before the lookup, and a reference that finds no scroll view leaves
        // the field unset, in which case the drags are dropped.
        if (auto it = f.find("scrollRect"); it != f.end() && !it->is_null())
            if (auto* s = engine::TemplateRefs::Find<UILib::ScrollRect>(*it)) p.scrollRect = s;
    });
    ComponentRegistry::DeclareFields("UI.PenetrateScrollRectEventer", {"scrollRect"});
}

}  // namespace UI
