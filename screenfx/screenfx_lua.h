#pragma once
// The screen effects' classes for scripts: ScreenEffectManager, ScreenEffectBase, RayExamine.
struct lua_State;
void BindScreenFxLua(lua_State* L);
void BindScriptEffectsLua(lua_State* L);
// The components scripts may add by name ("RayExamine").
void RegisterScreenFxComponents();
