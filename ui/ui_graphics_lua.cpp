/*
 * Registers the three simple graphics for Lua, each with the engine class it builds on.
 */
#include "engine/camera.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "ui/empty_graphic.h"
#include "ui/ui_graphics.h"
#include "ui/ui_lua.h"

void BindUIGraphicsLua(lua_State* L) {
    engine::lua::ClassBuilder<UILib::EmptyGraphic, engine::Graphic>(L, "UILib.EmptyGraphic");
    engine::lua::ClassBuilder<ColorGraphic, engine::Image>(L, "ColorGraphic");
    // PolygonGraphic has two C++ bases, but only engine::Image is named here, so the raycast
    // filter's method is bound by hand.
    engine::lua::ClassBuilder<PolygonGraphic, engine::Image>(L, "PolygonGraphic")
        .Method("IsRaycastLocationValid", [](PolygonGraphic& g, engine::Vector2 screenPoint, engine::Camera* eventCamera) {
            return g.IsRaycastLocationValid(screenPoint, eventCamera);
        });
}
