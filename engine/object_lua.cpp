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

// Scripts see objects through weak handles: a destroyed object is a Lua error, never a crash.
// Components are added and found by their registered type names.
void BindSceneObjectLua(lua_State* L) {
    using engine::Component;
    using engine::SceneObject;
    engine::lua::ClassBuilder<Component>(L, "Component")
        .Property("enabled", &Component::enabled, &Component::SetEnabled)
        .Property("sceneObject", [](Component& c) { return c.sceneObject(); })
        .Method("GetInstanceID", &Component::GetInstanceID);
    engine::lua::ClassBuilder<SceneObject>(L, "SceneObject")
        .StaticFunction("Find", [](const std::string& name) { return SceneObject::Find(name); })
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
