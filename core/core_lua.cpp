#include "core/core_lua.h"

#include "core/lua_bit.h"

void BindCoreLua(lua_State* L) {
    Bit::Register(L);
    BindCookieManagerLua(L);
    BindUtilLua(L);
}
