#include "update/update_lua.h"

void BindUpdateLua(lua_State* L) { BindUILoadPanelLua(L); }
