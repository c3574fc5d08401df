/*
 * Keeps a process-wide table from a component name to a factory and an optional function that
 * applies JSON fields, plus a separate table of declared field names. Adding a component by name
 * looks the entry up, runs its factory on the object, then hands the JSON to its field function.
 * Template instantiation calls those two steps separately, so all components exist before fields
 * are applied. Neither table is locked.
 */
#include "engine/assets/component_registry.h"

#include <exception>
#include <map>

#include "engine/debug.h"

namespace engine {

namespace {

struct Entry {
    ComponentType type;
    ComponentRegistry::ApplyFields apply;
};

// A function-local static is built on first use, so registrations run from other files' static
// initializers find it ready. The transparent std::less<> lets find take a string_view without
// building a string.
std::map<std::string, Entry, std::less<>>& Types() {
    static std::map<std::string, Entry, std::less<>> types;
    return types;
}

}  // namespace

void ComponentRegistry::Register(ComponentType type, ApplyFields apply) {
    if (type.name.empty() || !type.create) {
        Debug::LogError("ComponentRegistry: a component type needs a name and a factory");
        return;
    }
    // Copied before the move below: the right side of the assignment is evaluated first, which
    // would leave type.name moved-from when the key is read.
    std::string name = type.name;
    Types()[name] = Entry{std::move(type), std::move(apply)};
}

void ComponentRegistry::Unregister(std::string_view name) {
    auto& types = Types();
    if (auto it = types.find(name); it != types.end()) types.erase(it);
}

bool ComponentRegistry::IsRegistered(std::string_view name) { return Types().find(name) != Types().end(); }

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : Types()) names.push_back(name);
    return names;
}

bool ComponentRegistry::TakesFields(std::string_view name) {
    auto it = Types().find(name);
    return it != Types().end() && static_cast<bool>(it->second.apply);
}

namespace {
std::map<std::string, std::vector<std::string>, std::less<>>& Declared() {
    static std::map<std::string, std::vector<std::string>, std::less<>> declared;
    return declared;
}
}  // namespace

// Independent of Register and Unregister: a declaration can come before its type and outlives the
// type's removal. A second one replaces the whole list.
void ComponentRegistry::DeclareFields(std::string_view name, std::vector<std::string> fields) {
    Declared()[std::string(name)] = std::move(fields);
}

// The pointer leads into the table; a later DeclareFields for the same name changes the list
// behind it.
const std::vector<std::string>* ComponentRegistry::DeclaredFields(std::string_view name) {
    auto it = Declared().find(name);
    return it == Declared().end() ? nullptr : &it->second;
}

std::optional<ComponentType> ComponentRegistry::Find(std::string_view name) {
    auto it = Types().find(name);
    if (it == Types().end()) return std::nullopt;
    return it->second.type;
}

std::optional<ComponentType> ComponentRegistry::Find(std::type_index type) {
    for (const auto& [name, entry] : Types())
        if (entry.type.type == type) return entry.type;
    return std::nullopt;
}

Component* ComponentRegistry::AddByName(SceneObject& object, std::string_view name, const nlohmann::json& fields) {
    Component* c = Create(object, name);
    if (c != nullptr) ApplyFieldsOf(*c, name, fields);
    return c;
}

Component* ComponentRegistry::Create(SceneObject& object, std::string_view name) {
    auto it = Types().find(name);
    if (it == Types().end()) {
        Debug::LogWarning("ComponentRegistry: unknown component type '" + std::string(name) + "' on '" +
                          object.name() + "'; skipped");
        return nullptr;
    }
    // A copy: the factory may register types.
    ComponentType type = it->second.type;
    return type.create(object);
}

void ComponentRegistry::ApplyFieldsOf(Component& c, std::string_view name, const nlohmann::json& fields) {
    auto it = Types().find(name);
    if (it == Types().end() || !it->second.apply) return;
    // A copy: the field function may register types.
    ApplyFields apply = it->second.apply;
    try {
        // Fields set before a throw keep their new values; nothing is rolled back.
        apply(c, fields);
    } catch (const std::exception& e) {
        Debug::LogError("ComponentRegistry: fields of '" + std::string(name) + "' on '" + c.name() +
                        "' could not be applied: " + e.what());
    }
}

}  // namespace engine
