#pragma once
// The client core's classes in Lua, registered by BindCoreLua.

struct lua_State;

// Classes of the foundation, bound here: foundation has no binding layer of its own.
void BindQLogLua(lua_State* L);
void BindDebuggerLua(lua_State* L);
void BindAuditManagerLua(lua_State* L);

void BindClientInfoLua(lua_State* L);
void BindCommonConstLua(lua_State* L);
void BindHardWareQualityLua(lua_State* L);
void BindLuaScriptMgrLua(lua_State* L);
void BindXClientProxyLua(lua_State* L);
void BindCookieManagerLua(lua_State* L);
// Util's own functions and its pass-throughs to the Lua host and the memory policy.
void BindUtilLua(lua_State* L);

// Bit, then every class above in order, then Util.
void BindCoreLua(lua_State* L);
