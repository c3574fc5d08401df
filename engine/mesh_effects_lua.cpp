/*
 * Exposes the mesh effects to Lua, base classes before the classes derived from them.
 */
#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "engine/mesh_effects.h"

void BindMeshEffectsLua(lua_State* L) {
    using engine::BaseMeshEffect;
    using engine::Shadow;
    engine::lua::ClassBuilder<BaseMeshEffect, engine::Component>(L, "BaseMeshEffect").Property("graphic", &BaseMeshEffect::graphic);
    // Scripts write through the C++ setters, so a changed value also marks the graphic for a
    // rebuild.
    engine::lua::ClassBuilder<Shadow, BaseMeshEffect>(L, "Shadow")
        .Property("effectColor", &Shadow::effectColor, &Shadow::SetEffectColor)
        .Property("effectDistance", &Shadow::effectDistance, &Shadow::SetEffectDistance)
        .Property("useGraphicAlpha", &Shadow::useGraphicAlpha, &Shadow::SetUseGraphicAlpha);
    // Adds no properties of its own; the effect settings come from Shadow, named here as its base.
    engine::lua::ClassBuilder<engine::Outline, Shadow>(L, "Outline");
    engine::lua::ClassBuilder<engine::PositionAsUV1, BaseMeshEffect>(L, "PositionAsUV1");
}
