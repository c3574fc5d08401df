// Scripts' own screen effects and the occluder hiding, as Lua sees them.
#include "engine/assets/component_registry.h"
#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "screenfx/planar_reflection.h"
#include "screenfx/ray_examine.h"
#include "screenfx/screen_effect_base.h"
#include "screenfx/screenfx_lua.h"

// Registration by name is separate from the Lua bindings below: it makes a component creatable
// from a string, while the bindings give scripts its methods. The string has to match what scripts
// pass, whatever the class is called.
void RegisterScreenFxComponents() {
    engine::ComponentRegistry::Register<RayExamine>("RayExamine");
    RegisterPlanarReflectionComponents();
}

void BindScriptEffectsLua(lua_State* L) {
    using engine::lua::LuaFunction;
    using engine::lua::LuaTable;
    using S = ScreenEffectBase;
    // The renderer, mesh and object are static, so assigning render or mesh from one script
    // changes what every other script reads. The object has no setter and stays read-only for
    // scripts.
    engine::lua::ClassBuilder<S, engine::Component>(L, "ScreenEffectBase")
        .StaticFunction("Create",
                        [](LuaTable table, LuaFunction onPreRender, LuaFunction onEnable, LuaFunction onDisable,
                           LuaFunction onDestroy, LuaFunction onPostRender, LuaFunction onUpdate,
                           LuaFunction onLateUpdate) {
                            // The seven callbacks share one type, so two swapped arguments would
                            // still compile and fire on the wrong event. Their order must match
                            // Create's declaration, where onPostRender comes after onDestroy.
                            return S::Create(std::move(table), std::move(onPreRender), std::move(onEnable),
                                             std::move(onDisable), std::move(onDestroy), std::move(onPostRender),
                                             std::move(onUpdate), std::move(onLateUpdate));
                        })
        .Method("Clear", &S::Clear)
        .StaticProperty("render", [] { return S::render(); }, [](engine::MeshRenderer* r) { S::SetRender(r); })
        .StaticProperty("mesh", [] { return S::mesh(); }, [](std::shared_ptr<engine::Mesh> m) { S::SetMesh(std::move(m)); })
        .StaticProperty("meshObj", [] { return S::meshObj(); });

    using R = RayExamine;
    // The two static functions need no component, so scripts can call them on the class itself.
    // The hidden count is converted to int and has no setter.
    engine::lua::ClassBuilder<R, engine::Component>(L, "RayExamine")
        .Method("SetRoleTransform", [](R& r, engine::SceneObject* role) { r.SetRoleTransform(role); })
        .Method("SetLayerMask", [](R& r, int mask) { r.SetLayerMask(mask); })
        .Method("UpdateRay", &R::UpdateRay)
        .Method("ClearGoList", &R::ClearGoList)
        .StaticFunction("CheckIfPointInCollider", [](engine::Vector3 p, int mask) { return R::CheckIfPointInCollider(p, mask); })
        .StaticFunction("SetChildrenVisibility",
                        [](engine::SceneObject* parent, bool visible) { R::SetChildrenVisibility(parent, visible); })
        .Property("hiddenCount", [](R& r) { return static_cast<int>(r.hidden().size()); });
}
