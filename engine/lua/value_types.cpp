/*
 * Helpers for passing value types as Lua tables: they find or build metatables and read number
 * fields without metamethods.
 */
#include "engine/lua/value_types.h"

#include <string>

namespace engine::lua::detail {

// Leaves one table on the stack. A global table of that name wins, even over a registry one
// created by an earlier call.
void PushValueTypeMetatable(lua_State* L, const char* typeName) {
    lua_getfield(L, LUA_GLOBALSINDEX, typeName);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    std::string key = std::string("xc.valuetype.") + typeName;
    luaL_getmetatable(L, key.c_str());
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    luaL_newmetatable(L, key.c_str());
    lua_pushstring(L, typeName);
    lua_setfield(L, -2, "class");
}

bool RawNumberField(lua_State* L, int idx, const char* name, float& out) {
    // Made absolute before the push, which would shift an index such as -1.
    int t = AbsIndex(L, idx);
    lua_pushstring(L, name);
    lua_rawget(L, t);
    // Numeric strings are refused, and out keeps its old value on failure.
    bool ok = lua_type(L, -1) == LUA_TNUMBER;
    if (ok) out = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return ok;
}

// Acts on the value on top of the stack. Entries are read only when the key has no table yet, so
// each set needs its own key.
void SetCachedMetatable(lua_State* L, const void* key, std::span<const luaL_Reg> entries) {
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        for (const luaL_Reg& e : entries) {
            lua_pushcfunction(L, e.func);
            lua_setfield(L, -2, e.name);
        }
        lua_pushlightuserdata(L, const_cast<void*>(key));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_setmetatable(L, -2);
}

}  // namespace engine::lua::detail
