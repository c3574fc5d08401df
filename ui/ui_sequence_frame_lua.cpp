/*
 * Registers the sprite sequence with Lua as an engine component whose sprite list and interval are
 * properties; the running index is not exposed.
 */
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "ui/ui_lua.h"
#include "ui/ui_sequence_frame.h"

void BindUISequenceFrameLua(lua_State* L) {
    engine::lua::ClassBuilder<UISequenceFrame, engine::Component>(L, "UISequenceFrame")
        .Property("sprites", &UISequenceFrame::sprites)
        .Property("interval", &UISequenceFrame::interval);
}
