/*
 * Registers the resource layer's Lua bindings through one entry point.
 */
#include "resources/resources_lua.h"

void BindResourcesLua(lua_State* L) {
    BindShaderManagerLua(L);
    BindAsyncResLoaderLua(L);
    BindLevelZipManagerLua(L);
    BindSyncResLoaderLua(L);
    BindLuaCollectorLua(L);
}
