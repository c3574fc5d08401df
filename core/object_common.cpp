/*
 * Searches and relabels scene hierarchies; the downward operations share engine::WalkHierarchy,
 * while the ancestor lookup follows parent links.
 */
#include "core/object_common.h"

engine::SceneObject* ObjectCommon::GetChild(engine::SceneObject* obj, std::string_view name, bool) {
    if (obj == nullptr || name.empty()) return nullptr;
    engine::SceneObject* found = nullptr;
    engine::WalkHierarchy(*obj, true, [&](engine::SceneObject& o) {
        if (o.name() != name) return engine::WalkStep::Continue;
        found = &o;
        return engine::WalkStep::Stop;
    });
    return found;
}

// An empty name is compared like any other here, whereas GetChild refuses it.
engine::SceneObject* ObjectCommon::GetParent(engine::SceneObject* obj, std::string_view name) {
    if (obj == nullptr) return nullptr;
    for (engine::SceneObject* p = obj->parent(); p != nullptr; p = p->parent())
        if (p->name() == name) return p;
    return nullptr;
}

void ObjectCommon::SetObjectAndChildrenLayer(engine::SceneObject* obj, int layer, int excludeLayer) {
    if (obj == nullptr) return;
    engine::WalkHierarchy(*obj, true, [&](engine::SceneObject& o) {
        // Zero or a negative excludeLayer excludes nothing, so layer 0 cannot be excluded.
        if (excludeLayer <= 0 || o.layer() != excludeLayer) o.SetLayer(layer);
    });
}
