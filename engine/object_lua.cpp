#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "engine/assets/component_registry.h"
#include "engine/clone.h"
#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "engine/object.h"
#include "engine/rect_transform.h"

namespace {

engine::Space SpaceAt(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return engine::Space::Self;
    const int v = engine::lua::Read<int>(L, idx);
    if (v != static_cast<int>(engine::Space::World) && v != static_cast<int>(engine::Space::Self))
        throw engine::lua::LuaArgError(idx, "Space.World or Space.Self expected");
    return static_cast<engine::Space>(v);
}

// Rotate(x, y, z[, space]), Rotate(axis, angle[, space]) and Rotate(eulers): a number first means
// Euler angles by component, a vector and a number an axis and its angle (so Euler angles given
// as a vector turn about the object's own axes; the component form takes a space). The space is
// Space.Self when left out.
int RotateThunk(lua_State* L) {
    using engine::lua::Read;
    return engine::lua::detail::Protected(L, [L] {
        engine::SceneObject* o = engine::lua::detail::CheckObject<engine::SceneObject>(L, 1, false);
        if (lua_type(L, 2) == LUA_TNUMBER)
            o->Rotate(Read<float>(L, 2), Read<float>(L, 3), Read<float>(L, 4), SpaceAt(L, 5));
        else if (lua_type(L, 3) == LUA_TNUMBER)
            o->Rotate(Read<engine::Vector3>(L, 2), Read<float>(L, 3), SpaceAt(L, 4));
        else if (lua_isnoneornil(L, 3))
            o->Rotate(Read<engine::Vector3>(L, 2), engine::Space::Self);
        else
            throw engine::lua::LuaArgError(3, "an angle or nothing expected");
        return 0;
    });
}

// LookAt(target object or point[, worldUp]).
int LookAtThunk(lua_State* L) {
    using engine::lua::Read;
    return engine::lua::detail::Protected(L, [L] {
        engine::SceneObject* o = engine::lua::detail::CheckObject<engine::SceneObject>(L, 1, false);
        const engine::Vector3 up = lua_isnoneornil(L, 3) ? engine::Vector3::up() : Read<engine::Vector3>(L, 3);
        if (lua_isuserdata(L, 2))
            o->LookAt(*engine::lua::detail::CheckObject<engine::SceneObject>(L, 2, false), up);
        else
            o->LookAt(Read<engine::Vector3>(L, 2), up);
        return 0;
    });
}

}  // namespace

// Scripts see objects through weak handles: a destroyed object is a Lua error, never a crash.
// Components are added and found by their registered type names.
void BindSceneObjectLua(lua_State* L) {
    using engine::Component;
    using engine::SceneObject;
    using engine::Vector3;
    engine::lua::EnumBuilder<engine::Space>(L, "Space").Value("World", engine::Space::World).Value("Self", engine::Space::Self);
    engine::lua::ClassBuilder<Component>(L, "Component")
        .Property("enabled", &Component::enabled, &Component::SetEnabled)
        .Property("sceneObject", [](Component& c) { return c.sceneObject(); })
        .Method("GetInstanceID", &Component::GetInstanceID);
    engine::lua::ClassBuilder<SceneObject>(L, "SceneObject")
        .StaticFunction("Find", [](const std::string& name) { return SceneObject::Find(name); })
        // A new root object, in the current scene.
        .StaticFunction("Create", [](std::optional<std::string> name) { return SceneObject::Create(name.value_or("New Object")); })
        .Property("name", [](SceneObject& o) { return o.name(); },
                  [](SceneObject& o, const std::string& n) { o.SetName(n); })
        .Property("tag", [](SceneObject& o) { return o.tag(); },
                  [](SceneObject& o, const std::string& t) { o.SetTag(t); })
        .Property("layer", &SceneObject::layer, &SceneObject::SetLayer)
        .Property("activeSelf", &SceneObject::activeSelf)
        .Property("activeInHierarchy", &SceneObject::activeInHierarchy)
        .Property("parent", &SceneObject::parent)
        .Property("childCount", &SceneObject::childCount)
        .Property("rectTransform", &SceneObject::rectTransform)
        .Property("localPosition", &SceneObject::localPosition)
        .Property("position", &SceneObject::position)
        .Property("localScale", [](SceneObject& o) { return o.localScale(); })
        .Property("localEulerAngles", &SceneObject::localEulerAngles)
        .Property("eulerAngles", &SceneObject::eulerAngles, &SceneObject::SetEulerAngles)
        .Property("rotation", &SceneObject::rotation, &SceneObject::SetRotation)
        .Property("forward", &SceneObject::forward)
        .Method("Rotate", &RotateThunk)
        .Method("LookAt", &LookAtThunk)
        // The parent (nil: none); the world placement stays unless worldPositionStays is false.
        .Method("SetParent",
                [](SceneObject& o, SceneObject* parent, std::optional<bool> worldPositionStays) {
                    o.SetParent(parent, worldPositionStays.value_or(true));
                })
        // The child at the index (from 0), nil past the last.
        .Method("GetChild", [](SceneObject& o, int index) { return o.GetChild(index); })
        .Method("SetActive", &SceneObject::SetActive)
        // A clone of the live object (and its children), under parent or as a root object.
        .StaticFunction("Instantiate",
                        [](SceneObject& original, SceneObject* parent) { return engine::Instantiate(&original, parent); })
        .Method("GetInstanceID", &SceneObject::GetInstanceID)
        .Method("AddComponent",
                [](SceneObject& o, const std::string& type) -> Component* {
                    return engine::ComponentRegistry::AddByName(o, type, nlohmann::json::object());
                })
        .Method("GetComponent", [](SceneObject& o, const std::string& type) -> Component* {
            auto t = engine::ComponentRegistry::Find(type);
            if (!t) return nullptr;
            for (int i = 0; i < o.componentCount(); ++i) {
                Component* c = o.GetComponentAt(i);
                if (std::type_index(typeid(*c)) == t->type) return c;
            }
            return nullptr;
        });
}
