#include "core/object_common.h"

engine::SceneObject* ObjectCommon::GetChild(engine::SceneObject* obj, std::string_view name, bool) {
    if (obj == nullptr || name.empty()) return nullptr;
    if (obj->name() == name) return obj;
    for (int i = 0; i < obj->childCount(); ++i)
        if (engine::SceneObject* found = GetChild(obj->GetChild(i), name)) return found;
    return nullptr;
}

engine::SceneObject* ObjectCommon::GetParent(engine::SceneObject* obj, std::string_view name) {
    if (obj == nullptr) return nullptr;
    for (engine::SceneObject* p = obj->parent(); p != nullptr; p = p->parent())
        if (p->name() == name) return p;
    return nullptr;
}

void ObjectCommon::SetObjectAndChildrenLayer(engine::SceneObject* obj, int layer, int excludeLayer) {
    if (obj == nullptr) return;
    if (excludeLayer <= 0 || obj->layer() != excludeLayer) obj->SetLayer(layer);
    for (int i = 0; i < obj->childCount(); ++i) SetObjectAndChildrenLayer(obj->GetChild(i), layer, excludeLayer);
}
