#pragma once
// The client core's classes in Lua, registered by BindCoreLua.

struct lua_State;

void BindCookieManagerLua(lua_State* L);
// Util's own functions and its pass-throughs to the Lua host and the memory policy.
void BindUtilLua(lua_State* L);

// Bit, CookieManager and Util, in order.
void BindCoreLua(lua_State* L);
