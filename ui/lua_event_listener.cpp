/*
 * Carries widget and pointer events to the Lua functions that scripts store on listener
 * components. Pointer and base events go through LuaPolicy, which copies the record, while the
 * dropdown, input field and toggle forwarders subscribe lambdas to their widget; both routes end
 * in CallGuarded, which skips dead handles and swallows standard exceptions. For a widget
 * forwarder, Get checks for the widget first, then adds or finds the listener, then subscribes.
 * OnDestroy releases the stored functions, and DisposeLuaFunc releases one function wherever a
 * listener holds it.
 */
#include "ui/lua_event_listener.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include "engine/debug.h"
#include "engine/lua/lua.h"
#include "ui/ui_widgets.h"

namespace UI {

using engine::lua::LuaFunction;

namespace detail {

namespace {

// A copy of the handle: the script may overwrite the field while its function runs. A Lua error
// has been reported by the Lua host already; the event goes on.
template <class A>
void CallGuarded(const LuaFunction& f, const A& arg) {
    if (!f.IsAlive()) return;
    LuaFunction call = f;
    try {
        call(arg);
    } catch (const std::exception&) {
    }
}

}  // namespace

void LuaPolicy::Call(const LuaFunction& f, engine::PointerEventData& d) {
    // CallGuarded tests the handle too; testing here as well spares the copy of the record when no
    // function is set.
    if (f.IsAlive()) CallGuarded(f, std::make_shared<engine::PointerEventData>(d));
}

void LuaPolicy::Call(const LuaFunction& f, engine::BaseEventData& d) {
    // The copy has the static type: a derived record passed through this reference reaches Lua as
    // its base part.
    if (f.IsAlive()) CallGuarded(f, std::make_shared<engine::BaseEventData>(d));
}

void LuaPolicy::Call(const LuaFunction& f, engine::SceneObject* go) { CallGuarded(f, go); }

void DisposeMatching(std::initializer_list<LuaFunction*> fields, LuaFunction fn) {
    // Returns before a dead handle could be compared with fields that are unset.
    if (!fn.IsAlive()) return;
    for (LuaFunction* f : fields)
        if (f->HoldsSameValue(fn)) f->Dispose();
    // Released last, because the comparisons in the loop need fn alive. If onClick and onDrag hold
    // the same function, both are released and the other fields keep theirs.
    fn.Dispose();
}

}  // namespace detail

namespace {

// A template because the two click listeners derive from different ClickFamily instantiations. A
// function field added to the family has to go into this list and the one in DisposeInClickFamily.
template <class L>
void ReleaseClickFamily(L& l) {
    for (LuaFunction* f : {&l.onPointerEnter, &l.onPointerExit, &l.onClickDown, &l.onClickUp, &l.onClick, &l.onDblClick,
                           &l.onLongPress, &l.onLongPressUp})
        f->Dispose();
}

template <class L>
void DisposeInClickFamily(L& l, LuaFunction fn) {
    detail::DisposeMatching({&l.onPointerEnter, &l.onPointerExit, &l.onClickDown, &l.onClickUp, &l.onClick,
                             &l.onDblClick, &l.onLongPress, &l.onLongPressUp},
                            std::move(fn));
}

template <class W>
W* RequireWidget(engine::SceneObject* go, const char* listener, const char* widget) {
    if (go == nullptr) throw std::invalid_argument(std::string(listener) + ".Get: no object");
    W* w = go->GetComponent<W>();
    if (w == nullptr)
        throw std::invalid_argument(std::string(listener) + ".Get: " + go->name() + " has no " + widget);
    return w;
}

}  // namespace

void ButtonLuaListener::OnDestroy() { ReleaseClickFamily(*this); }
void ButtonLuaListener::DisposeLuaFunc(LuaFunction fn) { DisposeInClickFamily(*this, std::move(fn)); }
void ClickLuaListener::OnDestroy() { ReleaseClickFamily(*this); }
void ClickLuaListener::DisposeLuaFunc(LuaFunction fn) { DisposeInClickFamily(*this, std::move(fn)); }

void DragLuaListener::Forward(const LuaFunction& script, const PointerEventDataDelegate& framework,
                              engine::PointerEventData& d) {
    // The script runs first, on its own copy of the record. A standard exception from it ends in
    // CallGuarded, so the framework's handler still runs.
    detail::LuaPolicy::Call(script, d);
    if (!framework) return;
    // Copied because the handler may reassign or clear its own field while it runs, which would
    // destroy the function object being executed.
    PointerEventDataDelegate call = framework;
    call(d);
}

void DragLuaListener::DisposeLuaFunc(LuaFunction fn) {
    detail::DisposeMatching({&onBeginDrag, &onDrag, &onEndDrag}, std::move(fn));
}

// The framework's delegates belong to framework code, which clears them itself.
void DragLuaListener::OnDestroy() {
    onBeginDrag.Dispose();
    onDrag.Dispose();
    onEndDrag.Dispose();
}

void EventLuaListener::DisposeLuaFunc(LuaFunction fn) {
    // The same thirteen fields as in OnDestroy; a new event needs its field in both lists.
    detail::DisposeMatching({&onClickDown, &onClickUp, &onClick, &onBeginDrag, &onDrag, &onEndDrag, &onPointerEnter,
                             &onPointerExit, &onScroll, &onSubmit, &onSelect, &onDeselect, &onUpdateSelect},
                            std::move(fn));
}

void EventLuaListener::OnDestroy() {
    for (LuaFunction* f : {&onClickDown, &onClickUp, &onClick, &onBeginDrag, &onDrag, &onEndDrag, &onPointerEnter,
                           &onPointerExit, &onScroll, &onSubmit, &onSelect, &onDeselect, &onUpdateSelect})
        f->Dispose();
}

// ---- widget forwarders ----

DropdownLuaListener* DropdownLuaListener::Get(engine::SceneObject* go) {
    // Called for its exception alone; SetDropdown looks the widget up again and stores it.
    RequireWidget<UILib::Dropdown>(go, "DropdownLuaListener", "UILib.Dropdown");
    DropdownLuaListener* l = GetOrAddListener<DropdownLuaListener>(go);
    l->SetDropdown();
    return l;
}

void DropdownLuaListener::SetDropdown() {
    dropdown = sceneObject()->GetComponent<UILib::Dropdown>();
    // Scripts can call SetDropdown directly, past the check in Get, so the widget may be absent;
    // nothing is subscribed then.
    if (!dropdown) return;
    // The widget keeps the lambda, so it holds a Ref and tests it at each change, as the listener
    // may be gone by then. The script's function is read at that moment too, so it can be set or
    // replaced after Get.
    engine::Ref<DropdownLuaListener> self(this);
    dropdown->onValueChanged.AddListener([self](int index) {
        if (DropdownLuaListener* l = self.Get()) detail::CallGuarded(l->onValueChanged, index);
    });
}

void DropdownLuaListener::OnDestroy() {
    // Repeated calls of Get may have left several lambdas on the widget; this drops them together.
    if (dropdown) dropdown->onValueChanged.RemoveAllListeners();
    onValueChanged.Dispose();
    onValueChanged = LuaFunction();
}

InputFieldLuaListener* InputFieldLuaListener::Get(engine::SceneObject* go) {
    RequireWidget<UILib::InputField>(go, "InputFieldLuaListener", "UILib.InputField");
    InputFieldLuaListener* l = GetOrAddListener<InputFieldLuaListener>(go);
    l->SetInputField();
    return l;
}

void InputFieldLuaListener::SetInputField() {
    intpuFiled = sceneObject()->GetComponent<UILib::InputField>();
    if (!intpuFiled) return;
    engine::Ref<InputFieldLuaListener> self(this);
    // Value changes and the end of editing are separate events with separate functions, and one
    // call subscribes to both.
    intpuFiled->onValueChanged.AddListener([self](std::string text) {
        if (InputFieldLuaListener* l = self.Get()) detail::CallGuarded(l->onValueChanged, text);
    });
    intpuFiled->onEndEdit.AddListener([self](std::string text) {
        if (InputFieldLuaListener* l = self.Get()) detail::CallGuarded(l->onEndEdit, text);
    });
}

void InputFieldLuaListener::OnDestroy() {
    if (intpuFiled) {
        intpuFiled->onValueChanged.RemoveAllListeners();
        intpuFiled->onEndEdit.RemoveAllListeners();
    }
    onValueChanged.Dispose();
    onValueChanged = LuaFunction();
    onEndEdit.Dispose();
    onEndEdit = LuaFunction();
}

ToggleLuaListener* ToggleLuaListener::Get(engine::SceneObject* go) {
    RequireWidget<UILib::Toggle>(go, "ToggleLuaListener", "UILib.Toggle");
    ToggleLuaListener* l = GetOrAddListener<ToggleLuaListener>(go);
    l->SetToggle();
    return l;
}

void ToggleLuaListener::SetToggle() {
    toggle = sceneObject()->GetComponent<UILib::Toggle>();
    if (!toggle) return;
    engine::Ref<ToggleLuaListener> self(this);
    toggle->onValueChanged.AddListener([self](bool on) {
        if (ToggleLuaListener* l = self.Get()) detail::CallGuarded(l->onValueChanged, on);
    });
}

void ToggleLuaListener::BindClickEvent(LuaFunction fn) {
    onClick = std::move(fn);
    // Without a toggle the function is stored but not hooked up; SetToggle does not make up for
    // that, so BindClickEvent has to be called again once the toggle is there.
    if (!toggle) return;
    toggle->ClearLuaClick();
    engine::Ref<ToggleLuaListener> self(this);
    // The lambda reads onClick when the click comes, so once bound, assigning the field alone
    // redirects later clicks.
    toggle->BindClickEvent([self](bool on) {
        if (ToggleLuaListener* l = self.Get()) detail::CallGuarded(l->onClick, on);
    });
}

void ToggleLuaListener::OnDestroy() {
    // The widget is unhooked from each event before the function behind it is released.
    if (toggle) toggle->onValueChanged.RemoveAllListeners();
    onValueChanged.Dispose();
    onValueChanged = LuaFunction();
    if (toggle) toggle->ClearLuaClick();
    onClick.Dispose();
    onClick = LuaFunction();
}

}  // namespace UI
