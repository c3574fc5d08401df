#pragma once
// The update classes scripts see, registered in a Lua state by BindUpdateLua: UILoadPanel.
struct lua_State;

void BindUILoadPanelLua(lua_State* L);

void BindUpdateLua(lua_State* L);
