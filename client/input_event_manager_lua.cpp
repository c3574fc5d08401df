/*
 * Makes InputEventManager usable from Lua: the instance getter, the terrain and acceleration
 * queries, and the event handlers as properties that scripts read and assign.
 */
#include <utility>

#include "client/client_lua.h"
#include "client/input_event_manager.h"
#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"

// Has to stand before the binder below: a specialization must be declared before its first use.
template <>
struct LuaSingletonHandle<InputEventManager> : std::true_type {};

void BindInputEventManagerLua(lua_State* L) {
    using M = InputEventManager;
    using engine::lua::LuaFunction;
    // Turns a member pointer into a getter and setter pair. The pointer is captured by value, so
    // the pair does not depend on the local `slots` table.
    auto handler = [](LuaFunction M::*slot) {
        return std::make_pair([slot](M& m) { return m.*slot; }, [slot](M& m, const LuaFunction& f) { m.*slot = f; });
    };
    engine::lua::ClassBuilder<M> b(L, "InputEventManager");
    // The lambda picks the overload without arguments, the one that builds a missing catcher.
    b.StaticFunction("GetInstance", [] { return M::GetInstance(); })
        .Method("GetHitTerrianPos", &M::GetHitTerrianPos)
        .Method("GetNearnestAvailablePos", &M::GetNearnestAvailablePos)
        .Method("IsCanReach", &M::IsCanReach)
        .Method("GetAcceleration", &M::GetAcceleration);
    struct Slot {
        const char* name;
        LuaFunction M::*member;
    };
    const Slot slots[] = {{"onClick", &M::onClick},         {"onPress", &M::onPress},
                          {"onRelease", &M::onRelease},     {"onDrag", &M::onDrag},
                          {"onDragStart", &M::onDragStart}, {"onDragEnd", &M::onDragEnd},
                          {"onSlide", &M::onSlide}};
    for (const Slot& s : slots) {
        auto [get, set] = handler(s.member);
        b.Property(s.name, get, set);
    }
}
