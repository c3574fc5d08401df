/*
 * Exposes a light's intensity and colour to Lua as read-write properties that pass through its
 * accessors; its type is not bound here.
 */
#include "engine/engine_lua.h"
#include "engine/light.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"

void BindLightLua(lua_State* L) {
    using engine::Light;
    engine::lua::ClassBuilder<Light, engine::Component>(L, "Light")
        .Property("intensity", &Light::intensity, [](Light& l, float v) { l.SetIntensity(v); })
        .Property("color", &Light::color, [](Light& l, engine::Color c) { l.SetColor(c); });
}
