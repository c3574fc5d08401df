/*
 * Exposes the model registry to Lua as a class named ModelObjectManager, with one chained builder
 * call in BindModelObjectManagerLua. A script first gets a registry from GetInstance or New, then
 * calls methods on it. Methods whose C++ signature suits Lua are bound directly; the others go
 * through small lambdas that fill in omitted arguments, turn an out parameter into a second
 * result, or flatten owning pointers into plain ones.
 */
#include <map>
#include <memory>
#include <vector>

#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "model/model_lua.h"
#include "model/model_object_manager.h"

template <>
struct LuaSingletonHandle<ModelObjectManager> : std::true_type {};

void BindModelObjectManagerLua(lua_State* L) {
    using engine::lua::LuaFunction;
    using engine::lua::LuaTable;
    using M = ModelObjectManager;
    engine::lua::ClassBuilder<M>(L, "ModelObjectManager")
        .StaticFunction("GetInstance", [] { return M::Instance(); })
        // A registry of its own, as the class's constructor gives; the game uses GetInstance.
        .StaticFunction("New", [] { return std::make_shared<M>(); })
        .Method("SetModelDefaultResPath", &M::SetModelDefaultResPath)
        .Method("GetModelObject", &M::GetModelObject)
        .Method("CreateModelObject",
                [](M& m, int sceneKey, EntityType eType, const std::string& resName, const LuaFunction& cb,
                   std::optional<bool> rapid, std::optional<std::string> animName, const LuaTable& keys,
                   const LuaTable& types, const LuaTable& names) {
                    // A script may leave out rapid and animName: they then arrive as false and an
                    // empty string.
                    return m.CreateModelObject(sceneKey, eType, resName, cb, rapid.value_or(false),
                                               animName.value_or(std::string()), keys, types, names);
                })
        .Method("RemoveModelData", &M::RemoveModelData)
        .Method("CreateDummy", &M::CreateDummy)
        .Method("AddDelayCallBackModel", &M::AddDelayCallBackModel)
        .Method("UnLinkSceneObject2Model", &M::UnLinkSceneObject2Model)
        .Method("LinkSceneObject2Model", &M::LinkSceneObject2Model)
        .Method("GetSceneKeyByObject",
                [](M& m, engine::SceneObject* o) {
                    // Given a value up front, so Lua gets a defined key even if the lookup finds
                    // nothing and leaves it alone.
                    int key = M::kNoSceneKey;
                    const bool found = m.GetSceneKeyByObject(o, key);
                    // Lua receives two results, found and key, and should test the first before
                    // using the second.
                    return std::tuple<bool, int>(found, key);
                })
        .Method("GetModelObjectByObject", &M::GetModelObjectByObject)
        .Method("GetModelObjectCount", &M::GetModelObjectCount)
        .Method("GetHitEntitysByScreenPos",
                [](M& m, engine::Vector3 pos, std::optional<std::vector<int>> layers) {
                    // Omitted layers are passed on as an empty list.
                    return m.GetHitEntitysByScreenPos(pos, layers.value_or(std::vector<int>()));
                })
        .Method("GetModelMap", [](M& m) {
            // A snapshot for the script: models added or removed later do not show in it. The
            // pointers are plain ones taken from the registry's own holders, so the table keeps no
            // model alive.
            std::map<int, ModelObject*> out;
            for (const auto& [id, model] : m.GetModelMap()) out.emplace(id, model.get());
            return out;
        });
}
