#include "ui/ui_lua.h"

void BindUILua(lua_State* L) {
    BindUIDefineLua(L);
    BindUIImageLua(L);
    BindUIAtlasHolderLua(L);
    BindUIUtilLua(L);
    BindUIObjectUtilsLua(L);
    BindUIComUtilLua(L);
    BindUIColorUtilLua(L);
}
