/*
 * Exposes the polygon collider to Lua scripts. Reading points yields a copy of the outline, so a
 * script reshapes it by assigning a whole list, which replaces the old one.
 */
#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "engine/physics2d.h"

void BindPolygonCollider2DLua(lua_State* L) {
    using engine::PolygonCollider2D;
    engine::lua::ClassBuilder<PolygonCollider2D, engine::Component>(L, "PolygonCollider2D")
        .Property("offset", &PolygonCollider2D::offset)
        .Property("points", [](PolygonCollider2D& c) { return c.points(); },
                  [](PolygonCollider2D& c, std::vector<engine::Vector2> p) { c.SetPoints(std::move(p)); })
        .Method("OverlapPoint", &PolygonCollider2D::OverlapPoint);
}
