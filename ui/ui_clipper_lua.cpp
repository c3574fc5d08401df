/*
 * Lets Lua start a UIClipper on a rectangle and read that rectangle back; the corner arrays are
 * not exposed.
 */
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/rect_transform.h"
#include "ui/ui_clipper.h"
#include "ui/ui_lua.h"

void BindUIClipperLua(lua_State* L) {
    engine::lua::ClassBuilder<UI::UIClipper, engine::Component>(L, "UI.UIClipper")
        .Property("m_rectTrans", [](UI::UIClipper& c) { return c.m_rectTrans.Get(); })
        .Method("Begin", &UI::UIClipper::Begin);
}
