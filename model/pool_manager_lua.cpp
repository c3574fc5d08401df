/*
 * Gives Lua the pool manager and its cache clear; the frame tick is not bound here, so scripts get
 * no such method from this class.
 */
#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "model/model_lua.h"
#include "model/pool_manager.h"

template <>
struct LuaSingletonHandle<PoolManager> : std::true_type {};

void BindPoolManagerLua(lua_State* L) {
    engine::lua::ClassBuilder<PoolManager>(L, "PoolManager")
        .StaticFunction("GetInstance", [] { return PoolManager::GetInstance(); })
        .StaticProperty("instance", [] { return PoolManager::Instance(); })
        .Method("ClearAllCache", &PoolManager::ClearAllCache);
}
