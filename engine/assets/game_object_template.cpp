/*
 * Checks stored object trees and turns them into live scene objects. Instantiate validates the
 * nodes, creates the objects under an inactive root, creates every component, applies the fields
 * and finally sets the root's own active state. Two stacks record the current template and
 * instance root, and field functions reach them through TemplateAssets and TemplateRefs to resolve
 * asset names and object paths. Those lookups therefore give null with a warning when no
 * instantiation is in progress.
 */
#include "engine/assets/game_object_template.h"

#include <exception>
#include <optional>
#include <typeindex>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/debug.h"
#include "engine/player.h"

namespace engine {

// Stops at the first problem and returns its text. Instantiate relies on a passing result when it
// reads node 0 and indexes by parent without further checks.
std::string GameObjectTemplate::Validate(const std::vector<TemplateNode>& nodes) {
    if (nodes.empty()) return "no root object";
    std::vector<int> depth(nodes.size(), 0);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // A parent must have a smaller index, so its depth is already known and cycles cannot
        // occur: node 3 may name 0, 1 or 2, but not itself or node 4.
        const TemplateNode& n = nodes[i];
        if (i == 0 ? n.parent != -1 : (n.parent < 0 || static_cast<std::size_t>(n.parent) >= i))
            return "object " + std::to_string(i) + " has a bad parent index " + std::to_string(n.parent);
        // The root has depth 0 and a child one more than its parent, so depth 128 passes and 129
        // is refused.
        if (i > 0 && (depth[i] = depth[static_cast<std::size_t>(n.parent)] + 1) > kMaxDepth)
            return "object " + std::to_string(i) + " is nested deeper than " + std::to_string(kMaxDepth);
        if (n.layer < 0 || n.layer > 31) return "object " + std::to_string(i) + " has a layer outside 0..31";
        for (const auto& c : n.components)
            if (c.type.empty() || !c.fields.is_object())
                return "object " + std::to_string(i) + " has a component without a type or fields";
    }
    return {};
}

namespace {

// The templates being instantiated, innermost last (a component's Awake may instantiate another).
std::vector<const GameObjectTemplate*>& Instantiating() {
    // Allocated once and not deleted, so no static destructor can take the stack away from code
    // still running at exit.
    static auto* stack = new std::vector<const GameObjectTemplate*>();
    return *stack;
}

// The roots of the instances whose fields are being applied, innermost last.
std::vector<SceneObject*>& Roots() {
    static auto* stack = new std::vector<SceneObject*>();
    return *stack;
}

}  // namespace

// Other keys are allowed, which is how an optional "component" entry travels in the same value.
bool TemplateRefs::IsRef(const nlohmann::json& v) {
    return v.is_object() && v.contains("ref") && v["ref"].is_string();
}

SceneObject* TemplateRefs::FindObject(const nlohmann::json& v) {
    if (!IsRef(v)) {
        Debug::LogWarning("TemplateRefs: " + v.dump() + " is not a reference ({\"ref\": PATH}); ignored");
        return nullptr;
    }
    if (Roots().empty()) {
        Debug::LogWarning("TemplateRefs: the reference " + v.dump() + " is followed outside an instantiation");
        return nullptr;
    }
    SceneObject* root = Roots().back();
    const std::string path = v["ref"].get<std::string>();
    SceneObject* o = path.empty() ? root : root->FindByPath(path);
    if (o == nullptr)
        Debug::LogWarning("TemplateRefs: '" + root->name() + "' has no object at '" + path + "'; the field is left as it is");
    return o;
}

// Compares the exact dynamic type: a component of a class derived from the named one does not
// match. The first match in component order wins.
Component* TemplateRefs::NamedComponent(const SceneObject& o, const std::string& type) {
    const std::optional<ComponentType> t = ComponentRegistry::Find(type);
    if (!t) return nullptr;
    for (int i = 0; i < o.componentCount(); ++i)
        if (Component* c = o.GetComponentAt(i); std::type_index(typeid(*c)) == t->type) return c;
    return nullptr;
}

void TemplateRefs::Missing(const nlohmann::json& v) {
    Debug::LogWarning("TemplateRefs: no component of the kind the field takes at " + v.dump() + "; the field is left as it is");
}

std::shared_ptr<Asset> TemplateAssets::Find(const std::string& name, AssetType type) {
    const auto& stack = Instantiating();
    if (stack.empty()) {
        Debug::LogWarning("TemplateAssets: the " + std::string(AssetTypeName(type)) + " '" + name +
                          "' is asked for outside an instantiation");
        return nullptr;
    }
    const GameObjectTemplate* t = stack.back();
    // The lookup reports what its bundle lacks.
    std::shared_ptr<Asset> a = name.empty() ? nullptr : t->FindAsset(name, type);
    // Warns only where no lookup ran, because the template has none or the name is empty;
    // otherwise a miss would be reported twice.
    if (a == nullptr && (!t->hasAssetLookup() || name.empty()))
        Debug::LogWarning("Instantiate: template '" + t->name() + "' names the " + AssetTypeName(type) + " '" + name +
                          "', which it has no bundle to find in; the field is left as it is");
    // The type check matters because the templated Find casts the result statically to T.
    return a && a->type() == type ? a : nullptr;
}

SceneObject* Instantiate(const std::shared_ptr<GameObjectTemplate>& original, SceneObject* parent) {
    if (!IsAlive(original)) {
        Debug::LogError("Instantiate: the template is null or destroyed");
        return nullptr;
    }
    if (!Player::Current()) {
        Debug::LogError("Instantiate: no current Player");
        return nullptr;
    }
    const auto& nodes = original->nodes();
    if (std::string why = GameObjectTemplate::Validate(nodes); !why.empty()) {
        Debug::LogError("Instantiate: template '" + original->name() + "' is malformed: " + why);
        return nullptr;
    }
    // Declared outside the try so the handler can destroy a half-built tree.
    SceneObject* root = nullptr;
    try {
        // Built inactive so that every component has its fields before the first Awake.
        root = SceneObject::Create(nodes[0].name, parent);
        root->SetActive(false);
        std::vector<SceneObject*> made;
        made.reserve(nodes.size());
        made.push_back(root);
        for (std::size_t i = 1; i < nodes.size(); ++i) {
            // Parents precede children, so made already holds the parent at that index. The
            // children's own active flags can be set at once, since the inactive root still holds
            // the whole tree back.
            SceneObject* o = SceneObject::Create(nodes[i].name, made[static_cast<std::size_t>(nodes[i].parent)]);
            o->SetActive(nodes[i].active);
            made.push_back(o);
        }
        Instantiating().push_back(original.get());
        Roots().push_back(root);
        // Pops both stacks on every way out of the try block, including an exception, where it
        // runs before the handler. Being a local of that block, it also keeps the entries in place
        // while the root is activated below.
        struct Leave {
            ~Leave() {
                Instantiating().pop_back();
                Roots().pop_back();
            }
        } leave;
        // Every component first, then the fields, so that a field may name any of them.
        std::vector<std::vector<Component*>> components(nodes.size());
        // Create gives null for an unknown type, and that null is stored too, so components[i][k]
        // still lines up with nodes[i].components[k] in the next loop.
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            made[i]->SetTag(nodes[i].tag);
            made[i]->SetLayer(nodes[i].layer);
            for (const auto& c : nodes[i].components) components[i].push_back(ComponentRegistry::Create(*made[i], c.type));
        }
        for (std::size_t i = 0; i < nodes.size(); ++i)
            for (std::size_t k = 0; k < nodes[i].components.size(); ++k)
                if (Component* c = components[i][k]) ComponentRegistry::ApplyFieldsOf(*c, nodes[i].components[k].type, nodes[i].components[k].fields);
        // A root stored as inactive stays inactive here.
        root->SetActive(nodes[0].active);
    } catch (const std::exception& e) {
        Debug::LogError("Instantiate: template '" + original->name() + "' failed: " + e.what());
        if (root) DestroyImmediate(root);
        return nullptr;
    }
    return root;
}

}  // namespace engine
