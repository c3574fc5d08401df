/*
 * Exposes the two components that carry scene object events to Lua, ObjectEventRelay and
 * VisibilityReporter, both with engine::Component as their base class. Scripts register functions
 * through methods, while the relay's two hooks are properties.
 */
#include "client/client_lua.h"
#include "client/object_event_relay.h"
#include "engine/lua/lua.h"

void BindObjectEventRelayLua(lua_State* L) {
    using R = ObjectEventRelay;
    using engine::lua::LuaFunction;
    // A hook is kept twice, as the Lua function and as the callable the relay runs. The getters
    // return the Lua function, and the setters go through SetVisibleHook and SetInvisibleHook so
    // that both stay in step.
    engine::lua::ClassBuilder<R, engine::Component>(L, "ObjectEventRelay")
        .Method("RigisterStartCall", &R::RigisterStartCall)
        .Method("RigisterUpdateCall", &R::RigisterUpdateCall)
        .Method("RigisterOnDestroy", &R::RigisterOnDestroy)
        .Method("RigisterTriggerEnter", &R::RigisterTriggerEnter)
        .Method("RigisterTriggerStay", &R::RigisterTriggerStay)
        .Method("RigisterTriggerExit", &R::RigisterTriggerExit)
        .Method("RigisterBecameVisibleCall", &R::RigisterBecameVisibleCall)
        .Method("RigisterBecameInVisibleCall", &R::RigisterBecameInVisibleCall)
        .Property("visibleHook", [](R& r) { return r.visibleHookFunction(); },
                  [](R& r, const LuaFunction& f) { r.SetVisibleHook(f); })
        .Property("invisibleHook", [](R& r) { return r.invisibleHookFunction(); },
                  [](R& r, const LuaFunction& f) { r.SetInvisibleHook(f); })
        .Property("IsVisible", &R::IsVisible);
    using V = VisibilityReporter;
    // The two register functions are static, so the lambdas give them method form and ignore the
    // object: a function registered through one reporter is not tied to it.
    engine::lua::ClassBuilder<V, engine::Component>(L, "VisibilityReporter")
        .Method("RigisterBecameVisibleCall", [](V&, const LuaFunction& f) { V::RigisterBecameVisibleCall(f); })
        .Method("RigisterBecameInVisibleCall", [](V&, const LuaFunction& f) { V::RigisterBecameInVisibleCall(f); })
        .Method("SetSceneKey", &V::SetSceneKey)
        .Method("ChangeState", &V::ChangeState)
        .Property("mSceneKey", &V::mSceneKey)
        .Property("IsVisible", &V::IsVisible)
        .Property("IsOpen", &V::IsOpen);
}
