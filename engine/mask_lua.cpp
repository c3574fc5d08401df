/*
 * Registers Mask and RectMask2D as Lua classes based on Component, with their accessors as
 * properties.
 */
#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "engine/mask.h"

void BindMaskLua(lua_State* L) {
    using engine::Mask;
    using engine::RectMask2D;
    engine::lua::ClassBuilder<Mask, engine::Component>(L, "Mask")
        .Property("showMaskGraphic", &Mask::showMaskGraphic, &Mask::SetShowMaskGraphic)
        .Property("graphic", &Mask::graphic)
        .Method("MaskEnabled", &Mask::MaskEnabled);
    // Writes to softness go through SetSoftness: {x = -2, y = 5} is stored as (0, 5) and triggers
    // a new clip pass.
    engine::lua::ClassBuilder<RectMask2D, engine::Component>(L, "RectMask2D")
        .Property("softness", &RectMask2D::softness, [](RectMask2D& m, engine::Vector2 s) { m.SetSoftness(s); })
        .Property("canvasRect", &RectMask2D::canvasRect);
}
