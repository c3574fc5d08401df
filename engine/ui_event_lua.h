#pragma once
// Widget events as scripts see them: a widget's event member reads as a handle of the event
// (AddListener(f), RemoveListener(f), RemoveAllListeners(), Invoke(...)) that is an error to use
// once the widget is destroyed. A script's listener is found again for RemoveListener by its
// function.
#include <any>
#include <memory>
#include <string>

#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "engine/object.h"
#include "engine/ui_event.h"

namespace engine::lua {

template <class... A>
class LuaUIEvent {
public:
    LuaUIEvent(Component* owner, UIEvent<A...>* event) : owner_(owner), event_(event) {}

    UIEvent<A...>& get() const {
        (void)*owner_;  // a destroyed widget is an error
        return *event_;
    }

    // A handle for the member of a widget, as a property getter gives it.
    template <class W>
    static std::shared_ptr<LuaUIEvent> Of(W& widget, UIEvent<A...> W::*member) {
        return std::make_shared<LuaUIEvent>(&widget, &(widget.*member));
    }

    static void Bind(lua_State* L, const char* name) {
        ClassBuilder<LuaUIEvent>(L, name)
            .Method("AddListener",
                    [](LuaUIEvent& e, LuaFunction f) {
                        if (!f.IsAlive()) throw LuaException("AddListener needs a function");
                        e.get().AddListener([f](A... args) { f(args...); }, std::any(f));
                    })
            .Method("RemoveListener", &RemoveListenerLua)
            .Method("RemoveAllListeners", [](LuaUIEvent& e) { e.get().RemoveAllListeners(); })
            .Method("GetListenerCount", [](LuaUIEvent& e) { return e.get().GetListenerCount(); })
            .Method("Invoke", [](LuaUIEvent& e, A... args) { e.get().Invoke(args...); });
    }

private:
    static int RemoveListenerLua(lua_State* L) {
        return detail::Protected(L, [L] {
            LuaUIEvent* e = detail::CheckObject<LuaUIEvent>(L, 1, false);
            if (!lua_isfunction(L, 2)) detail::ThrowTypeError(L, 2, "function");
            e->get().RemoveListenersIf([L](const std::any& tag) {
                const auto* f = std::any_cast<LuaFunction>(&tag);
                if (f == nullptr) return false;
                const bool pushed = f->Push(L);  // nil when released
                const bool same = pushed && lua_rawequal(L, -1, 2) != 0;
                lua_pop(L, 1);
                return same;
            });
            return 0;
        });
    }

    Ref<Component> owner_;
    UIEvent<A...>* event_;
};

}  // namespace engine::lua
