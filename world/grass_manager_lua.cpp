// GrassManager in Lua: what a scene script needs to plant and push its flowers.
#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "world/grass_manager.h"
#include "world/world_lua.h"

template <>
struct LuaSingletonHandle<GrassManager> : std::true_type {};

void BindGrassManagerLua(lua_State* L) {
    engine::lua::ClassBuilder<GrassManager>(L, "GrassManager")
        .StaticFunction("GetInstance", [] { return GrassManager::GetInstance(); })
        .Method("ChangeNewScene", &GrassManager::ChangeNewScene)
        .Method("CreateGrass", &GrassManager::CreateGrass)
        .Method("AddForce", &GrassManager::AddForce)
        .Method("Update", &GrassManager::Update);
}
