#include "engine/engine_lua.h"

void BindEngineLua(lua_State* L) {
    BindSceneObjectLua(L);
    BindPointerEventDataLua(L);
    BindAssetsLua(L);
}
