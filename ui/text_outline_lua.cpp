/*
 * Opens the text outline to Lua. The two properties are bound to the fields alone, whereas the
 * three methods also hand the new value to the outline's material.
 */
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "engine/mesh_effects.h"
#include "ui/text_outline.h"
#include "ui/ui_lua.h"

void BindTextOutlineLua(lua_State* L) {
    engine::lua::ClassBuilder<UI::TextOutline, engine::BaseMeshEffect>(L, "UI.TextOutline")
        .Property("OutlineColor", &UI::TextOutline::OutlineColor)
        .Property("OutlineWidth", &UI::TextOutline::OutlineWidth)
        .Method("SetColor", &UI::TextOutline::SetColor)
        .Method("SetAlpha", &UI::TextOutline::SetAlpha)
        .Method("SetWidth", &UI::TextOutline::SetWidth);
}
