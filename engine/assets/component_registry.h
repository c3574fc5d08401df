#pragma once
// Component types known by name, so stored object trees (templates) can make their components.
//
//   ComponentRegistry::Register<Spinner>("Spinner", [](Spinner& s, const nlohmann::json& f) {
//       s.speed = f.value("speed", 1.0f);
//   });
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/object.h"

namespace engine {

// A component type that can be added at run time.
struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    // Adds a new component of the type to the object; null when it was not added.
    std::function<Component*(SceneObject&)> create;

    template <class T>
    static ComponentType Of(std::string name) {
        static_assert(std::is_base_of_v<Component, T> && std::is_default_constructible_v<T>);
        return ComponentType{std::move(name), typeid(T), [](SceneObject& o) -> Component* { return o.AddComponent<T>(); }};
    }
};

class ComponentRegistry {
public:
    // Serialized fields of one component, a JSON object.
    using ApplyFields = std::function<void(Component&, const nlohmann::json& fields)>;

    // A later registration under the same name replaces the earlier one.
    static void Register(ComponentType type, ApplyFields apply = {});
    template <class T>
    static void Register(std::string name, std::function<void(T&, const nlohmann::json&)> apply = {}) {
        ApplyFields erased;
        if (apply)
            erased = [apply = std::move(apply)](Component& c, const nlohmann::json& f) { apply(static_cast<T&>(c), f); };
        Register(ComponentType::Of<T>(std::move(name)), std::move(erased));
    }
    static void Unregister(std::string_view name);

    static bool IsRegistered(std::string_view name);
    // Every registered name, in order.
    static std::vector<std::string> Names();
    // Whether the type was registered with a fields function (a type without one reads none).
    static bool TakesFields(std::string_view name);
    // The field names a type's fields function reads, for tools that check stored templates
    // before the client sees them. Declared beside the registration; a type without a
    // declaration is not checked.
    static void DeclareFields(std::string_view name, std::vector<std::string> fields);
    static const std::vector<std::string>* DeclaredFields(std::string_view name);
    static std::optional<ComponentType> Find(std::string_view name);
    // The last type registered for that C++ type.
    static std::optional<ComponentType> Find(std::type_index type);

    // Adds a component of the named type and applies the fields (errors in the field function are
    // logged; the component stays). Null, with a logged warning, for an unknown name.
    static Component* AddByName(SceneObject& object, std::string_view name, const nlohmann::json& fields);
    // The two halves of AddByName, for trees whose fields may name each other's components:
    // every component made first, then the fields applied.
    static Component* Create(SceneObject& object, std::string_view name);
    static void ApplyFieldsOf(Component& component, std::string_view name, const nlohmann::json& fields);
};

}  // namespace engine
