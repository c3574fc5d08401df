#pragma once
// The screen effects' classes for scripts: ScreenEffectManager and ImageEffectManager.
struct lua_State;
void BindScreenFxLua(lua_State* L);
// ImageEffectManager alone (BindScreenFxLua includes it).
void BindImageEffectManagerLua(lua_State* L);
