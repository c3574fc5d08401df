/*
 * Runs the model layer's binders one after another on the same Lua state.
 */
#include "model/model_lua.h"

void BindModelLua(lua_State* L) {
    BindPropertyManagerLua(L);
    BindPoolManagerLua(L);
    BindModelObjectLua(L);
    BindModelObjectManagerLua(L);
    BindAvatarLua(L);
    BindModelPreviewLua(L);
}
