/*
 * Clones a live object tree in passes, because later passes depend on what earlier ones made.
 * Instantiate first builds all the objects under an inactive root, then pairs each original
 * component with one on the copy while filling a CloneMap. Only with that map complete does it
 * copy settings, then placement, and last the root's active flag. A standard exception on the way
 * destroys the partial clone and yields null.
 */
#include "engine/clone.h"

#include <typeindex>
#include <utility>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/debug.h"
#include "engine/player.h"
#include "engine/rect_transform.h"

namespace engine {

// Copies the enabled flag beside the settings, so a component's own CopyFrom need not deal with
// it.
struct detail::Cloner {
    static void Copy(Component& copy, const Component& original, const CloneMap& map) {
        copy.CopyFrom(original, map);
        copy.SetEnabled(original.enabled());
    }
};

namespace {

struct Pair {
    const SceneObject* original;
    SceneObject* copy;
};

// Pairs in depth-first order, each object before its children, from an explicit stack.
void MakeObjects(const SceneObject& original, SceneObject& copy, std::vector<Pair>& out) {
    std::vector<Pair> stack{{&original, &copy}};
    while (!stack.empty()) {
        // Taken by value: the pop and the later insert would leave a reference into the stack
        // dangling.
        const Pair p = stack.back();
        stack.pop_back();
        out.push_back(p);
        std::vector<Pair> made;
        for (int i = 0; i < p.original->childCount(); ++i) {
            const SceneObject* child = p.original->GetChild(i);
            SceneObject* m = SceneObject::Create(child->name(), p.copy);
            m->SetActive(child->activeSelf());
            made.push_back({child, m});
        }
        // Pushed in reverse so that the first child is popped next. Children A, B, C go on as C,
        // B, A; A and everything below it then come out before B.
        stack.insert(stack.end(), made.rbegin(), made.rend());
    }
}

// The component of the copy that stands for `original`: one the copy already has of the very same
// type and that no earlier original claimed (a rectangle or a renderer added with the component
// that needs it), else a new one.
Component* CopyOf(const Component& original, SceneObject& copy, std::vector<const Component*>& claimed,
                  const ComponentType& type) {
    for (int i = 0; i < copy.componentCount(); ++i) {
        Component* c = copy.GetComponentAt(i);
        // Compares dynamic types exactly, so a component of a derived class does not stand in for
        // its base.
        if (typeid(*c) != typeid(original)) continue;
        if (std::find(claimed.begin(), claimed.end(), c) != claimed.end()) continue;
        claimed.push_back(c);
        return c;
    }
    // A null result goes back to the caller, which then neither maps the original nor copies its
    // settings.
    Component* c = type.create(copy);
    if (c != nullptr) claimed.push_back(c);
    return c;
}

}  // namespace

SceneObject* Instantiate(const SceneObject* original, SceneObject* parent, CloneMap* copies) {
    if (original == nullptr) {
        Debug::LogError("Instantiate: the object to clone is null or destroyed");
        return nullptr;
    }
    if (!Player::Current()) {
        Debug::LogError("Instantiate: no current Player");
        return nullptr;
    }
    SceneObject* root = nullptr;
    try {
        // Built inactive so that every component has its settings before the first Awake.
        root = SceneObject::Create(original->name(), parent);
        root->SetActive(false);
        std::vector<Pair> objects;
        MakeObjects(*original, *root, objects);
        CloneMap map;
        std::vector<std::pair<const Component*, Component*>> components;
        for (const Pair& p : objects) {
            map.Add(p.original, p.copy);
            p.copy->SetTag(p.original->tag());
            p.copy->SetLayer(p.original->layer());
            // Starts afresh for each object. With two components of one type on the original, the
            // first claims one on the copy and the second must find or create another.
            std::vector<const Component*> claimed;
            for (int i = 0; i < p.original->componentCount(); ++i) {
                const Component* c = p.original->GetComponentAt(i);
                const std::optional<ComponentType> type = ComponentRegistry::Find(std::type_index(typeid(*c)));
                if (!type) {
                    Debug::LogWarning("Instantiate: '" + p.original->name() + "' has a component of a type the registry does not know (" +
                                      typeid(*c).name() + "); the clone has none");
                    continue;
                }
                if (Component* made = CopyOf(*c, *p.copy, claimed, *type)) {
                    map.Add(c, made);
                    components.emplace_back(c, made);
                }
            }
        }
        // Runs only after every pair is in the map: a component on the first child may refer to
        // one on the second, and mapping it too early would leave the reference pointing into the
        // original tree.
        for (const auto& [from, to] : components) detail::Cloner::Copy(*to, *from, map);
        // Placement last: a rectangle's settings decide the local x and y.
        for (const Pair& p : objects) {
            if (p.copy->rectTransform() == nullptr) p.copy->SetLocalPosition(p.original->localPosition());
            p.copy->SetLocalRotation(p.original->localRotation());
            p.copy->SetLocalScale(p.original->localScale());
        }
        // Replaces whatever the caller's map held, and does so before the root is given its active
        // flag.
        if (copies != nullptr) *copies = map;
        // An inactive original gives a clone that stays inactive.
        root->SetActive(original->activeSelf());
    } catch (const std::exception& e) {
        Debug::LogError("Instantiate: cloning '" + original->name() + "' failed: " + e.what());
        if (root) DestroyImmediate(root);
        return nullptr;
    }
    return root;
}

}  // namespace engine
