#pragma once
// The screen effects' classes for scripts: ScreenEffectManager.
struct lua_State;
void BindScreenFxLua(lua_State* L);
