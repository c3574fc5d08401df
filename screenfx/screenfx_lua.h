#pragma once
// The screen effects' classes for scripts: ScreenEffectManager, ImageEffectManager,
// ScreenEffectBase, RayExamine.
struct lua_State;
void BindScreenFxLua(lua_State* L);
void BindScriptEffectsLua(lua_State* L);
// ImageEffectManager alone (BindScreenFxLua includes it).
void BindImageEffectManagerLua(lua_State* L);
// The components scripts may add by name ("RayExamine").
void RegisterScreenFxComponents();
