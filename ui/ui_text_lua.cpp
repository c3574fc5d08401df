/*
 * Registers the UILib text and shadow with Lua as subclasses of the engine's, with no members
 * added here.
 */
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "ui/ui_lua.h"
#include "ui/ui_text.h"

void BindUITextLua(lua_State* L) {
    engine::lua::ClassBuilder<UILib::Text, engine::Text>(L, "UILib.Text");
    engine::lua::ClassBuilder<UILib::Shadow, engine::Shadow>(L, "UILib.Shadow");
}
