#pragma once
// Clones of live objects: the object with its children, each with copies of its components, as
// they are now (the settings each component type copies, see Component::CopyFrom).
//
// A reference one of the copied components holds to an object or component inside the cloned
// tree points at the copy of that object or component in the clone; references to anything
// outside the tree stay as they are.
#include <unordered_map>

#include "engine/object.h"

namespace engine {

class CloneMap {
public:
    // The copy of an object or component of the cloned tree; anything else unchanged.
    template <class T>
    T* Map(T* p) const {
        if (p == nullptr) return nullptr;
        auto it = copies_.find(static_cast<const Object*>(p));
        if (it == copies_.end()) return p;
        return dynamic_cast<T*>(it->second);
    }
    template <class T>
    Ref<T> Map(const Ref<T>& r) const {
        return Ref<T>(Map(r.Get()));
    }

    void Add(const Object* original, Object* copy) { copies_[original] = copy; }

private:
    std::unordered_map<const Object*, Object*> copies_;
};

// Builds the clone under parent (or as a root object) with the original's names, tags, layers,
// active flags and local placement. Every component has its settings before any Awake runs;
// Awake then runs as the clone becomes active. Components of a type the component registry does
// not know are left out, with a warning. Null (logged) for a null or destroyed original. With
// `copies`, it is filled with each original object and component and its copy.
SceneObject* Instantiate(const SceneObject* original, SceneObject* parent = nullptr, CloneMap* copies = nullptr);

}  // namespace engine
