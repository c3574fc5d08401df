/*
 * Registers the five eventer components with a Lua state, each under its own "UI." name and with
 * engine::Component as base, and exposes one property on each.
 */
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "ui/penetrate_eventer.h"
#include "ui/ui_lua.h"

void BindPenetrateEventerLua(lua_State* L) {
    using engine::lua::ClassBuilder;
    ClassBuilder<UI::PenetrateClickEventer, engine::Component>(L, "UI.PenetrateClickEventer")
        .Property("PenetrateOneLayer", &UI::PenetrateClickEventer::PenetrateOneLayer);
    ClassBuilder<UI::PenetratePointerEventer, engine::Component>(L, "UI.PenetratePointerEventer")
        .Property("isPenetrateOnce", &UI::PenetratePointerEventer::isPenetrateOnce);
    ClassBuilder<UI::PenetrateDragEventer, engine::Component>(L, "UI.PenetrateDragEventer")
        .Property("isPenetrateOnce", &UI::PenetrateDragEventer::isPenetrateOnce);
    ClassBuilder<UI::PenetrateEventer, engine::Component>(L, "UI.PenetrateEventer")
        .Property("isPenetrateOnce", &UI::PenetrateEventer::isPenetrateOnce);
    // The member is a handle, so it goes through a getter and a setter instead of a member
    // pointer: Lua gets the plain pointer from Get(), and an assigned pointer is stored back into
    // the handle.
    ClassBuilder<UI::PenetrateScrollRectEventer, engine::Component>(L, "UI.PenetrateScrollRectEventer")
        .Property(
            "scrollRect", [](UI::PenetrateScrollRectEventer& p) { return p.scrollRect.Get(); },
            [](UI::PenetrateScrollRectEventer& p, UILib::ScrollRect* s) { p.scrollRect = s; });
}
