/*
 * Runs the seven class binders one after another on the same Lua state.
 */
#include "world/world_lua.h"

void BindWorldLua(lua_State* L) {
    BindMapInstanceLua(L);
    BindAoiLua(L);
    BindGrassManagerLua(L);
    BindTerrainHelperLua(L);
    BindGlobalWindManagerLua(L);
    BindWeatherLua(L);
    BindNavMeshInstanceLua(L);
}
