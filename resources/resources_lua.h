#pragma once
// The resource layer's classes in Lua, registered by BindResourcesLua.

struct lua_State;

void BindShaderManagerLua(lua_State* L);
void BindAsyncResLoaderLua(lua_State* L);
void BindLevelZipManagerLua(lua_State* L);
void BindSyncResLoaderLua(lua_State* L);
void BindLuaCollectorLua(lua_State* L);

// Every class above, in order.
void BindResourcesLua(lua_State* L);
