// ModelObject and EntityType in Lua: the constructor and the life and identity members. Scripts
// hold a model with its rent serial, so a model they kept past its release reads as destroyed.
#include <memory>
#include <optional>

#include "core/lua_pooled_ref.h"
#include "core/visibility_reporter.h"
#include "engine/lua/lua.h"
#include "model/model_lua.h"
#include "model/model_object.h"

// Only registers: the lambdas capture nothing and run later, when a script calls them, so no model
// is created while this function runs.
void BindModelObjectLua(lua_State* L) {
    using engine::lua::LuaFunction;
    using M = ModelObject;
    // Scripts see the quoted names and C++ the enumerators. The pairs are matched by hand, so a
    // new enumerator has no name in Lua until it gets its own Value entry, and renaming one in C++
    // leaves scripts alone.
    engine::lua::EnumBuilder<EntityType>(L, "EntityType")
        .Value("Invalid", EntityType::Invalid)
        .Value("MainRole", EntityType::MainRole)
        .Value("OtherRole", EntityType::OtherRole)
        .Value("NPC", EntityType::NPC)
        .Value("Monster", EntityType::Monster)
        .Value("AnimItem", EntityType::AnimItem)
        .Value("Item", EntityType::Item)
        .Value("FX", EntityType::FX)
        .Value("Weapon", EntityType::Weapon)
        .Value("Mount", EntityType::Mount)
        .Value("Pet", EntityType::Pet)
        .Value("Wing", EntityType::Wing)
        .Value("Sprite", EntityType::Sprite)
        .Value("Soldier", EntityType::Soldier)
        .Value("Yujian", EntityType::Yujian)
        .Value("God", EntityType::God)
        .Value("Unknown", EntityType::Unknown)
        .Value("AnimalSoul", EntityType::AnimalSoul)
        .Value("Body", EntityType::Body)
        .Value("Face", EntityType::Face)
        .Value("Hair", EntityType::Hair);

    // Members bound by pointer pass the call straight on; a lambda stands where it needs adapting.
    // Destroy takes an optional flag: a script that leaves it out gets true, and an explicit false
    // reaches the model as false. Assigning RootId in a script goes through SetRootId.
    engine::lua::ClassBuilder<M>(L, "ModelObject")
        .StaticFunction("New",
                        [] {
                            // Made directly, not rented through ModelObjectManager, so this lambda
                            // itself enters nothing in the manager's map.
                            auto m = std::make_shared<M>();
                            return LuaPooledRef<M>{m, m->RentSerial()};
                        })
        .Method("Destroy", [](M& m, std::optional<bool> cache) { m.Destroy(cache.value_or(true)); })
        .Method("GetId", &M::GetId)
        .Method("GetSceneKey", &M::GetSceneKey)
        .Method("GetEntityType", &M::GetEntityType)
        .Method("IsUsingDummy", &M::IsUsingDummy)
        .Method("UseBackNormalRes", &M::UseBackNormalRes)
        .Method("CreateDummyObject", &M::CreateDummyObject)
        .Method("HaveChangedFashion", &M::HaveChangedFashion)
        .Method("GetInstanceObj", &M::GetInstanceObj)
        .Method("GetTransform", &M::GetTransform)
        .Method("GetVisibilityReporter", &M::GetVisibilityReporter)
        .Method("SetLayer", &M::SetLayer)
        .Method("SetLayerNoContainEffect", &M::SetLayerNoContainEffect)
        .Method("ChangeToPhysicWorld", &M::ChangeToPhysicWorld)
        .Method("ChangeToNormalWorld", &M::ChangeToNormalWorld)
        .Property("RootId", [](const M& m) { return m.RootId(); }, [](M& m, int id) { m.SetRootId(id); });
    BindModelMaterialsLua(L);
    BindModelMotionLua(L);
    BindModelAttachmentsLua(L);
}
