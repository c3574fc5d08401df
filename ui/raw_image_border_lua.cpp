/*
 * Registers RawImageBorder with Lua: border as a property, and GetSprite as a function that needs
 * no instance.
 */
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "ui/raw_image_border.h"
#include "ui/ui_lua.h"

// ForceStart is framework code's alone.
void BindRawImageBorderLua(lua_State* L) {
    engine::lua::ClassBuilder<RawImageBorder, engine::Component>(L, "RawImageBorder")
        .Property("border", &RawImageBorder::border)
        .StaticFunction("GetSprite", &RawImageBorder::GetSprite);
}
