#pragma once
// The engine classes scripts see, registered in a Lua state by BindEngineLua.

struct lua_State;

void BindSceneObjectLua(lua_State* L);
void BindRectTransformLua(lua_State* L);
void BindCameraLua(lua_State* L);
void BindCanvasLua(lua_State* L);
void BindImageLua(lua_State* L);
void BindPointerEventDataLua(lua_State* L);
// Assets (textures, shaders, materials, animation, templates, bundles) and the animator.
void BindAssetsLua(lua_State* L);
void BindRenderTextureLua(lua_State* L);
void BindEventSystemLua(lua_State* L);
void BindCanvasRendererLua(lua_State* L);
// Mask and RectMask2D.
void BindMaskLua(lua_State* L);
// BaseMeshEffect, Shadow, Outline, PositionAsUV1.
void BindMeshEffectsLua(lua_State* L);
void BindPolygonCollider2DLua(lua_State* L);
// Font, Text and the text enumerations.
void BindTextLua(lua_State* L);
// Selectables, widgets, the scroll view, widget events, layout groups, fitters and utilities.
void BindWidgetsLua(lua_State* L);
// AnimationCurve (keyframed float curves).
void BindAnimationCurveLua(lua_State* L);
// Light (a scene light's intensity and colour).
void BindLightLua(lua_State* L);

// ParticleSystem (play, stop, pause, clear, state and live count).
void BindParticleSystemLua(lua_State* L);

// Renderer (its materials and switch), MeshRenderer, SkinnedMeshRenderer and Mesh.
void BindRenderingLua(lua_State* L);

// Every engine class above, in order.
void BindEngineLua(lua_State* L);
