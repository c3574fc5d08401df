/*
 * Calls object delegates under an exception guard and empties the listeners' delegate fields on
 * destruction. What a delegate throws is logged here, so the caller carries on.
 */
#include "ui/event_listener.h"

#include <exception>

#include "engine/debug.h"

namespace UI {

namespace detail {

void DelegatePolicy::Call(const VoidObjDelegate& f, engine::SceneObject* go) {
    if (!f) return;
    VoidObjDelegate call = f;
    try {
        call(go);
    } catch (const std::exception& e) {
        engine::Debug::LogException(e);
    } catch (...) {
        engine::Debug::LogError("a long-press delegate failed");
    }
}

}  // namespace detail

namespace {

// Taken by reference to the concrete listener, so both click listeners share one list of fields. A
// delegate added to the click family must be added here too, or it survives destruction.
template <class L>
void ClearClickFamily(L& l) {
    l.onPointerEnter = nullptr;
    l.onPointerExit = nullptr;
    l.onClickDown = nullptr;
    l.onClickUp = nullptr;
    l.onClick = nullptr;
    l.onDblClick = nullptr;
    l.onLongPress = nullptr;
    l.onLongPressUp = nullptr;
}

}  // namespace

void ButtonListener::OnDestroy() { ClearClickFamily(*this); }
void ClickListener::OnDestroy() { ClearClickFamily(*this); }

void DragListener::OnDestroy() {
    onBeginDrag = nullptr;
    onDrag = nullptr;
    onEndDrag = nullptr;
}

void EventListener::OnDestroy() {
    // The fields have two function types, and an initializer list holds only one, hence two loops.
    for (VoidDataDelegate* f : {&onClickDown, &onClickUp, &onClick, &onBeginDrag, &onDrag, &onEndDrag, &onPointerEnter,
                                &onPointerExit, &onScroll})
        *f = nullptr;
    for (VoidBaseDataDelegate* f : {&onSubmit, &onSelect, &onDeselect, &onUpdateSelect}) *f = nullptr;
}

}  // namespace UI
