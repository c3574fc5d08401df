#pragma once
// The world layer's classes in Lua, registered by BindWorldLua.

struct lua_State;

// MapInstance, AStarPoint, FWMovement and FWMoveType.
void BindMapInstanceLua(lua_State* L);
// Aoi and AoiType.
void BindAoiLua(lua_State* L);
// GrassManager.
void BindGrassManagerLua(lua_State* L);
// TerrainHelper and TerrainHelper.ResCheckType.
void BindTerrainHelperLua(lua_State* L);
// GlobalWindManager (global_wind_manager_lua.cpp).
void BindGlobalWindManagerLua(lua_State* L);
// RainManager and SnowManager (weather_lua.cpp).
void BindWeatherLua(lua_State* L);

// NavMeshInstance (nav_mesh_instance_lua.cpp).
void BindNavMeshInstanceLua(lua_State* L);

// Every class above, in order.
void BindWorldLua(lua_State* L);
