/*
 * Registers PropertyManager for scripts: GetInstance() and Instance both lead to the singleton, on
 * which RandomProperty is called. Seed is not bound, so scripts cannot make runs repeatable.
 */
#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "model/material_property.h"
#include "model/model_lua.h"

template <>
struct LuaSingletonHandle<PropertyManager> : std::true_type {};

void BindPropertyManagerLua(lua_State* L) {
    engine::lua::ClassBuilder<PropertyManager>(L, "PropertyManager")
        .StaticFunction("GetInstance", [] { return PropertyManager::GetInstance(); })
        .StaticProperty("Instance", [] { return PropertyManager::Instance(); })
        .Method("RandomProperty", &PropertyManager::RandomProperty);
}
