#pragma once
// The diagnostics layer's classes in Lua, registered by BindDiagnosticsLua.

struct lua_State;

// StatHelper: the switches, the sampler, alerts and reports, uploads and timers.
void BindStatHelperLua(lua_State* L);

// The object inspector: LuaDebugTool, LuaValueInfo, SearchValueInfo.
void BindLuaDebugToolLua(lua_State* L);

// PerformanceModule: memory and object figures, the performance log's prints, CPU marks.
void BindPerformanceModuleLua(lua_State* L);

// Every class above, in order.
void BindDiagnosticsLua(lua_State* L);
