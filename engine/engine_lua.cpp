#include "engine/engine_lua.h"

void BindEngineLua(lua_State* L) {
    BindSceneObjectLua(L);
    BindAssetLua(L);
    BindRectTransformLua(L);
    BindCameraLua(L);
    BindCanvasLua(L);
    BindImageLua(L);
    BindPointerEventDataLua(L);
    BindEventSystemLua(L);
}
