/*
 * Registers the two masks and the uv effect with Lua, each on its engine base class; SetSoftness
 * is the one method added here.
 */
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "ui/ui_lua.h"
#include "ui/ui_mask.h"

void BindUIMaskLua(lua_State* L) {
    engine::lua::ClassBuilder<UILib::Mask, engine::Mask>(L, "UILib.Mask");
    engine::lua::ClassBuilder<UILib::RectMask2D, engine::RectMask2D>(L, "UILib.RectMask2D")
        .Method("SetSoftness", &UILib::RectMask2D::SetSoftness);
    engine::lua::ClassBuilder<UILib::PositionAsUV1, engine::PositionAsUV1>(L, "UILib.PositionAsUV1");
}
