/*
 * Makes both link components usable from Lua, each under its own name. CreateLink reads the offset
 * when it runs, so a script sets verticalOffset before the call.
 */
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "ui/text_link.h"
#include "ui/ui_lua.h"
#include "ui/ui_text.h"

void BindTextLinkLua(lua_State* L) {
    using engine::lua::ClassBuilder;
    ClassBuilder<TextLink, engine::Component>(L, "TextLink")
        .Property("verticalOffset", &TextLink::verticalOffset)
        .Method("CreateLink", &TextLink::CreateLink);
    ClassBuilder<TextLink_2, engine::Component>(L, "TextLink_2")
        .Property("verticalOffset", &TextLink_2::verticalOffset)
        .Method("CreateLink", &TextLink_2::CreateLink);
}
