/*
 * Lets Lua read and replace the toggle and the two views. A write changes the reference alone: a
 * new view is switched at the next change, and the subscription stays with the toggle found at
 * wake.
 */
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "ui/toggle_view_govern.h"
#include "ui/ui_lua.h"

void BindToggleViewGovernLua(lua_State* L) {
    using T = ToggleViewGovern;
    engine::lua::ClassBuilder<T, engine::Component>(L, "ToggleViewGovern")
        .Property("toggle", [](const T& t) { return t.toggle.Get(); }, [](T& t, UILib::Toggle* v) { t.toggle = v; })
        .Property("onView", [](const T& t) { return t.onView.Get(); }, [](T& t, engine::SceneObject* v) { t.onView = v; })
        .Property("offView", [](const T& t) { return t.offView.Get(); }, [](T& t, engine::SceneObject* v) { t.offView = v; });
}
