// NavMeshInstance in Lua. A path's corners reach the callback as a bounded view of the shared
// buffer, so a script reading past the path's end gets an error instead of an older path's points.
#include "world/nav_mesh_instance_lua.h"

#include <cmath>
#include <new>

#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "world/world_lua.h"

// Makes NavMeshInstance callable from Lua and turns a path's corners into a read-only userdata.
// The callback of FindPathList receives its corners through Stack::Push, whose metatable routes
// indexing, length, writes and collection to the functions here. A view copies the shared pointer
// and the count, not the points.
template <>
struct LuaSingletonHandle<NavMeshInstance> : std::true_type {};

namespace {

namespace lb = engine::lua;
using engine::Vector3;

const char kCornerViewMetatable = 0;

NavMeshCornerView& ViewAt(lua_State* L) { return *static_cast<NavMeshCornerView*>(lua_touserdata(L, 1)); }

int CornerIndex(lua_State* L) {
    const NavMeshCornerView& view = ViewAt(L);
    if (lua_type(L, 2) != LUA_TNUMBER) return luaL_error(L, "navigation corners are indexed by number");
    const double d = lua_tonumber(L, 2);
    // NaN fails the first test, and the size test guards the element access on its own should
    // count exceed the buffer. With count 3, indices 0 to 2 pass, while 3 and 1.5 raise the error.
    if (!(d >= 0 && d < view.count) || d != std::floor(d) || !view.corners ||
        static_cast<std::size_t>(d) >= view.corners->size())
        return luaL_error(L, "navigation corner %f is outside 0..%d", d, view.count - 1);
    lb::Push(L, (*view.corners)[static_cast<std::size_t>(d)]);
    return 1;
}

int CornerNewIndex(lua_State* L) { return luaL_error(L, "navigation corners are read-only"); }

int CornerLen(lua_State* L) {
    lua_pushnumber(L, ViewAt(L).count);
    return 1;
}

int CornerGc(lua_State* L) {
    // Releases the view's share of the buffer; Lua reclaims the userdata's memory itself.
    ViewAt(L).~NavMeshCornerView();
    return 0;
}

}  // namespace

namespace engine::lua {
void Stack<NavMeshCornerView>::Push(lua_State* L, const NavMeshCornerView& view) {
    // The copy is constructed before the metatable is set, so __gc cannot run on raw memory.
    new (lua_newuserdata(L, sizeof(NavMeshCornerView))) NavMeshCornerView(view);
    static const luaL_Reg entries[] = {
        {"__index", CornerIndex}, {"__newindex", CornerNewIndex}, {"__len", CornerLen}, {"__gc", CornerGc}};
    lb::detail::SetCachedMetatable(L, &kCornerViewMetatable, entries);
}
}  // namespace engine::lua

// FindPath and HandleStraightLine are left out of the table: scripts get paths through
// FindPathList and the walk through FindStraightEnd, which returns the point rather than filling a
// reference.
void BindNavMeshInstanceLua(lua_State* L) {
    using N = NavMeshInstance;
    lb::ClassBuilder<N>(L, "NavMeshInstance")
        .StaticFunction("GetInstance", [] { return N::GetInstance(); })
        .StaticProperty("Instance", [] { return N::Instance(); })
        .StaticProperty("invalidPos", [] { return N::invalidPos; })
        .Method("Init", &N::Init)
        .Method("FindPathList", &N::FindPathList)
        .Method("IsStraightLine", &N::IsStraightLine)
        .Method("FindStraightEnd", &N::FindStraightEnd)
        .Method("IsBlock", &N::IsBlock)
        .Method("SamplePosition", &N::SamplePosition)
        .Method("CreateNavMeshLink", &N::CreateNavMeshLink)
        .Method("RemoveNavMeshLink", &N::RemoveNavMeshLink)
        .Method("RemoveAllNavMeshLink", &N::RemoveAllNavMeshLink)
        .Method("CreateNavMeshObstacle", &N::CreateNavMeshObstacle)
        .Method("RemoveAllNavMeshObstacles", &N::RemoveAllNavMeshObstacles)
        .StaticFunction("SetAreaCost", &N::SetAreaCost)
        .StaticFunction("GetAreaCost", &N::GetAreaCost)
        .StaticFunction("GetAreaFromName", &N::GetAreaFromName);
}
