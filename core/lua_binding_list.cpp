// Classes bound to Lua that nothing but scripts reference; see engine/lua/registrar.h.
#include "core/lua_binding_list.h"

#include "engine/lua/registrar.h"

XC_LUA_LINK(Bit)
XC_LUA_LINK(Protocal)
XC_LUA_LINK(ProtocalAnalyze)
XC_LUA_LINK(NetManager)
XC_LUA_LINK(HeartbeatThread)
XC_LUA_LINK(CookieManager)
XC_LUA_LINK(LevelZipManager)

void LuaBindingList::Link() {}
