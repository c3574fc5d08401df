#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "model/model_lua.h"
#include "model/model_object_manager.h"

template <>
struct LuaSingletonHandle<ModelObjectManager> : std::true_type {};

void BindModelObjectManagerLua(lua_State* L) {
    engine::lua::ClassBuilder<ModelObjectManager>(L, "ModelObjectManager")
        .StaticFunction("GetInstance", [] { return ModelObjectManager::Instance(); })
        .Method("SetModelDefaultResPath", &ModelObjectManager::SetModelDefaultResPath);
}
