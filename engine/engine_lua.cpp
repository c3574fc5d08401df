/*
 * Registers the engine's script classes in one Lua state by calling their binders in a fixed
 * order; a further binder must be called here to be included.
 */
#include "engine/engine_lua.h"

void BindEngineLua(lua_State* L) {
    BindSceneObjectLua(L);
    BindRectTransformLua(L);
    BindCameraLua(L);
    BindCanvasLua(L);
    BindImageLua(L);
    BindPointerEventDataLua(L);
    BindAssetsLua(L);
    BindRenderTextureLua(L);
    BindEventSystemLua(L);
    BindCanvasRendererLua(L);
    BindMaskLua(L);
    BindMeshEffectsLua(L);
    BindPolygonCollider2DLua(L);
    BindTextLua(L);
    BindWidgetsLua(L);
    BindAnimationCurveLua(L);
    BindParticleSystemLua(L);
    BindRenderingLua(L);
    BindLightLua(L);
}
