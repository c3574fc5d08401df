#pragma once
// The corner view as a Lua value: 0-based, #view is the corner count, an index at or past it is
// a Lua error, and the view cannot be written.
#include "engine/lua/stack.h"
#include "world/nav_mesh_instance.h"

namespace engine::lua {
template <>
struct Stack<NavMeshCornerView> {
    static void Push(lua_State* L, const NavMeshCornerView& view);
};
}  // namespace engine::lua
