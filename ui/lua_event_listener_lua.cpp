/*
 * Binds the listener components to Lua. ObjectArg lets each Get take a scene object or a
 * component, and the Stack specialisation reduces both to a scene object before the C++ Get runs.
 * XC_LUA_FN_FIELD turns a function field into a readable and writable property, and
 * BindClickFamily shares one set of bindings between the two click listeners.
 * BindLuaEventListenersLua then registers every class under its "UI." name.
 */
#include <string>

#include "engine/event_system.h"
#include "engine/lua/lua.h"
#include "ui/lua_event_listener.h"
#include "ui/ui_lua.h"
#include "ui/ui_widgets.h"

namespace {

// What every Get takes: a scene object, or a component standing for its object.
struct ObjectArg {
    engine::SceneObject* go = nullptr;
};

}  // namespace

namespace engine::lua {
// A specialisation belongs in the template's own namespace and must be declared before ObjectArg
// is first used in a binding, so the anonymous namespace is closed above and opened again below.
template <>
struct Stack<ObjectArg> {
    static constexpr const char* kLuaTypeName = "SceneObject|Component";
    static ObjectArg Check(lua_State* L, int idx) {
        if (Stack<engine::SceneObject*>::Is(L, idx)) {
            engine::SceneObject* go = Stack<engine::SceneObject*>::Check(L, idx);
            // A value that passes Is but converts to null does not return here; it falls through
            // to the type error, like a value of neither kind.
            if (go != nullptr) return {go};
        } else if (Stack<engine::Component*>::Is(L, idx)) {
            engine::Component* c = Stack<engine::Component*>::Check(L, idx);
            if (c != nullptr) return {c->sceneObject()};
        }
        detail::ThrowTypeError(L, idx, "SceneObject or Component");
    }
    static bool Is(lua_State* L, int idx) {
        // Looks at the kind of value alone, so it can be true where Check still raises an error
        // because the pointer is null.
        return Stack<engine::SceneObject*>::Is(L, idx) || Stack<engine::Component*>::Is(L, idx);
    }
};
}  // namespace engine::lua

namespace {

using engine::lua::LuaFunction;

// Expands to a link in a ClassBuilder chain, hence the leading dot and no semicolon. #field makes
// the member's name the Lua key, so XC_LUA_FN_FIELD(C, onClick) binds "onClick" to l.onClick and
// renaming the member changes what scripts must write. The getter returns a copy of the handle,
// and the setter does not call Dispose on the function it replaces.
#define XC_LUA_FN_FIELD(Class, field) \
    .Property(#field, [](Class& l) { return l.field; }, [](Class& l, LuaFunction f) { l.field = std::move(f); })

template <class C>
void BindClickFamily(lua_State* L, const char* name) {
    // C needs all eight function fields, longPressDuration, InvokeOnClick and DisposeLuaFunc; a
    // class lacking one fails to compile here.
    engine::lua::ClassBuilder<C, engine::Component>(L, name)
        .StaticFunction("Get", [](ObjectArg o) { return C::Get(o.go); })
        XC_LUA_FN_FIELD(C, onPointerEnter)
        XC_LUA_FN_FIELD(C, onPointerExit)
        XC_LUA_FN_FIELD(C, onClickDown)
        XC_LUA_FN_FIELD(C, onClickUp)
        XC_LUA_FN_FIELD(C, onClick)
        XC_LUA_FN_FIELD(C, onDblClick)
        XC_LUA_FN_FIELD(C, onLongPress)
        XC_LUA_FN_FIELD(C, onLongPressUp)
        .Property("longPressDuration", [](C& l) { return l.longPressDuration; },
                  [](C& l, float s) { l.longPressDuration = s; })
        .Method("InvokeOnClick",
                [](C& l, engine::PointerEventData* d) {
                    // InvokeOnClick gets a reference, so a default record stands in when the
                    // script passes no event data.
                    engine::PointerEventData empty;
                    l.InvokeOnClick(d != nullptr ? *d : empty);
                })
        .Method("DisposeLuaFunc", [](C& l, LuaFunction f) { l.DisposeLuaFunc(std::move(f)); });
}

}  // namespace

void BindLuaEventListenersLua(lua_State* L) {
    using namespace UI;
    BindClickFamily<ButtonLuaListener>(L, "UI.ButtonLuaListener");
    BindClickFamily<ClickLuaListener>(L, "UI.ClickLuaListener");

    // The underscore-prefixed delegates are not bound here: this table gives scripts their own
    // three functions, while framework code sets its handlers in C++.
    engine::lua::ClassBuilder<DragLuaListener, engine::Component>(L, "UI.DragLuaListener")
        .StaticFunction("Get", [](ObjectArg o) { return DragLuaListener::Get(o.go); })
        XC_LUA_FN_FIELD(DragLuaListener, onBeginDrag)
        XC_LUA_FN_FIELD(DragLuaListener, onDrag)
        XC_LUA_FN_FIELD(DragLuaListener, onEndDrag)
        .Method("DisposeLuaFunc", [](DragLuaListener& l, LuaFunction f) { l.DisposeLuaFunc(std::move(f)); });

    // Component is named as the base, so this builder adds none of EventTrigger's own members,
    // such as its entry list.
    engine::lua::ClassBuilder<EventLuaListener, engine::Component>(L, "UI.EventLuaListener")
        .StaticFunction("Get", [](ObjectArg o) { return EventLuaListener::Get(o.go); })
        XC_LUA_FN_FIELD(EventLuaListener, onClickDown)
        XC_LUA_FN_FIELD(EventLuaListener, onClickUp)
        XC_LUA_FN_FIELD(EventLuaListener, onClick)
        XC_LUA_FN_FIELD(EventLuaListener, onBeginDrag)
        XC_LUA_FN_FIELD(EventLuaListener, onDrag)
        XC_LUA_FN_FIELD(EventLuaListener, onEndDrag)
        XC_LUA_FN_FIELD(EventLuaListener, onPointerEnter)
        XC_LUA_FN_FIELD(EventLuaListener, onPointerExit)
        XC_LUA_FN_FIELD(EventLuaListener, onScroll)
        XC_LUA_FN_FIELD(EventLuaListener, onSubmit)
        XC_LUA_FN_FIELD(EventLuaListener, onSelect)
        XC_LUA_FN_FIELD(EventLuaListener, onDeselect)
        XC_LUA_FN_FIELD(EventLuaListener, onUpdateSelect)
        .Method("DisposeLuaFunc", [](EventLuaListener& l, LuaFunction f) { l.DisposeLuaFunc(std::move(f)); });

    // The widget is bound with a getter alone, which unwraps the Ref to a plain pointer. Calling
    // SetDropdown from a script subscribes once more, just as another Get does. The widget
    // forwarders have no DisposeLuaFunc; their functions are released when the listener is
    // destroyed.
    engine::lua::ClassBuilder<DropdownLuaListener, engine::Component>(L, "UI.DropdownLuaListener")
        .StaticFunction("Get", [](ObjectArg o) { return DropdownLuaListener::Get(o.go); })
        .Property("dropdown", [](DropdownLuaListener& l) { return l.dropdown.Get(); })
        XC_LUA_FN_FIELD(DropdownLuaListener, onValueChanged)
        .Method("SetDropdown", &DropdownLuaListener::SetDropdown);

    // The property key repeats the C++ field's spelling, and scripts have to use it exactly.
    engine::lua::ClassBuilder<InputFieldLuaListener, engine::Component>(L, "UI.InputFieldLuaListener")
        .StaticFunction("Get", [](ObjectArg o) { return InputFieldLuaListener::Get(o.go); })
        .Property("intpuFiled", [](InputFieldLuaListener& l) { return l.intpuFiled.Get(); })
        XC_LUA_FN_FIELD(InputFieldLuaListener, onValueChanged)
        XC_LUA_FN_FIELD(InputFieldLuaListener, onEndEdit)
        .Method("SetInputField", &InputFieldLuaListener::SetInputField);

    // Assigning onClick as a property just stores the function; BindClickEvent stores it and also
    // hooks the toggle's click.
    engine::lua::ClassBuilder<ToggleLuaListener, engine::Component>(L, "UI.ToggleLuaListener")
        .StaticFunction("Get", [](ObjectArg o) { return ToggleLuaListener::Get(o.go); })
        .Property("toggle", [](ToggleLuaListener& l) { return l.toggle.Get(); })
        XC_LUA_FN_FIELD(ToggleLuaListener, onValueChanged)
        XC_LUA_FN_FIELD(ToggleLuaListener, onClick)
        .Method("SetToggle", &ToggleLuaListener::SetToggle)
        .Method("BindClickEvent", [](ToggleLuaListener& l, LuaFunction f) { l.BindClickEvent(std::move(f)); });
}
