// Classes bound to Lua that nothing but scripts reference; see engine/lua/registrar.h.
#include "core/lua_binding_list.h"

#include "engine/lua/registrar.h"

XC_LUA_LINK(Bit)
XC_LUA_LINK(Protocal)
XC_LUA_LINK(ProtocalAnalyze)
XC_LUA_LINK(NetManager)
XC_LUA_LINK(HeartbeatThread)
XC_LUA_LINK(CookieManager)
XC_LUA_LINK(Util)
XC_LUA_LINK(UtilPassThrough)
XC_LUA_LINK(AsyncResLoader)
XC_LUA_LINK(ShaderManager)
XC_LUA_LINK(SmoothModule)
XC_LUA_LINK(InputEventManager)
XC_LUA_LINK(ObjectEventRelay)
XC_LUA_LINK(PropertyManager)

void LuaBindingList::Link() {}
