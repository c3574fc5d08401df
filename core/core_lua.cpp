/*
 * Runs the core's binders one after another on the Lua state passed in and keeps nothing itself.
 */
#include "core/core_lua.h"

#include "core/lua_bit.h"

void BindCoreLua(lua_State* L) {
    Bit::Register(L);
    BindQLogLua(L);
    BindDebuggerLua(L);
    BindAuditManagerLua(L);
    BindClientInfoLua(L);
    BindCommonConstLua(L);
    BindHardWareQualityLua(L);
    BindLuaScriptMgrLua(L);
    BindXClientProxyLua(L);
    BindCookieManagerLua(L);
    BindUtilLua(L);
}
