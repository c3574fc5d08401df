/*
 * Switches UI rectangles between a saved landscape and a saved portrait layout. While enabled, the
 * behaviour is a watcher of the orientation manager, and each notification runs through its
 * adapters, which write the chosen layout to their targets. Saving goes the other way, from a
 * rectangle into one of the two layouts, and pruning compares the two with small tolerances.
 */
#include "ui/orientation_adapt_behaviour.h"

#include <string>

#include "engine/debug.h"

namespace {

// The limit applies to the squared distance, so it means about 0.00001 units: a gap of 0.001 on
// one axis squares to 1e-6 and counts as different.
bool Near(engine::Vector3 a, engine::Vector3 b) { return (a - b).sqrMagnitude() < 1e-10f; }
bool Near(engine::Vector2 a, engine::Vector2 b) { return (a - b).sqrMagnitude() < 1e-10f; }
// For unit quaternions the dot product is the cosine of half the angle between them, so this limit
// accepts rotations up to roughly 0.16 degrees apart.
bool Near(const engine::Quaternion& a, const engine::Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w > 0.999999f;
}

}  // namespace

void OrientationRectTransformAdapter::ApplyConfig(bool isPortrait) {
    const OrientationAdapterConfigRectTransform& c = isPortrait ? portraitConfig : landscapeConfig;
    // The target is resolved before anything is written, so a missing one raises its error with no
    // layout half applied.
    engine::RectTransform* rt = target.operator->();
    engine::SceneObject* o = rt->sceneObject();
    o->SetLocalRotation(c.localRotation);
    o->SetLocalScale(c.localScale);
    rt->SetAnchorMin(c.anchorMin);
    rt->SetAnchorMax(c.anchorMax);
    // The saved position has three components, but only x and y are applied; SaveConfig stores z
    // as 0.
    rt->SetAnchoredPosition({c.anchoredPosition.x, c.anchoredPosition.y});
    rt->SetSizeDelta(c.sizeDelta);
    rt->SetPivot(c.pivot);
}

// Reads from the component passed in, not from target, and overwrites just the chosen layout. With
// null, both layouts stay as they are.
void OrientationRectTransformAdapter::SaveConfig(engine::RectTransform* component, bool isPortrait) {
    if (component == nullptr) return;
    OrientationAdapterConfigRectTransform& c = isPortrait ? portraitConfig : landscapeConfig;
    engine::SceneObject* o = component->sceneObject();
    c.localScale = o->localScale();
    c.anchoredPosition = engine::Vector3::From(component->anchoredPosition(), 0.0f);
    c.localRotation = o->localRotation();
    c.pivot = component->pivot();
    c.anchorMin = component->anchorMin();
    c.anchorMax = component->anchorMax();
    c.sizeDelta = component->sizeDelta();
}

bool OrientationRectTransformAdapter::IsSameConfig() const {
    const OrientationAdapterConfigRectTransform& a = landscapeConfig;
    const OrientationAdapterConfigRectTransform& b = portraitConfig;
    return Near(a.localScale, b.localScale) && Near(a.anchoredPosition, b.anchoredPosition) &&
           Near(a.localRotation, b.localRotation) && Near(a.pivot, b.pivot) && Near(a.anchorMin, b.anchorMin) &&
           Near(a.anchorMax, b.anchorMax) && Near(a.sizeDelta, b.sizeDelta);
}

void OrientationAdaptBehaviour::Awake() { engine::Debug::Log("Awake"); }

void OrientationAdaptBehaviour::OnEnable() {
    engine::Debug::Log("OnEnable");
    // The true asks for an immediate callback, so the layouts are applied before OnEnable returns.
    OrientationManager::Instance()->AddWatcher(this, true);
}

void OrientationAdaptBehaviour::OnDisable() {
    engine::Debug::Log("OnDisable");
    // A manager that is gone has no list to leave.
    if (OrientationManager* m = OrientationManager::GetInstance(0)) m->RemoveWatcher(this);
}

void OrientationAdaptBehaviour::OnOrientationChanged(bool isPortrait) {
    engine::Debug::Log(std::string("OrientationAdaptBehaviour::OnOrientationChanged isPortrait: ") +
                       (isPortrait ? "True" : "False"));
    // Adapters run in list order, and an error raised by one leaves those after it on their
    // previous layout.
    for (OrientationRectTransformAdapter& a : rectTransformAdapters) a.ApplyConfig(isPortrait);
}

void OrientationAdaptBehaviour::RemoveSameConfigAdapters() {
    // The test compares before it decrements, so the unsigned index is valid in the body: three
    // adapters give 2, 1, 0, and an empty list gives none. Going backwards, an erase shifts only
    // entries already examined.
    for (auto i = rectTransformAdapters.size(); i-- > 0;)
        if (rectTransformAdapters[i].IsSameConfig()) rectTransformAdapters.erase(rectTransformAdapters.begin() + static_cast<long>(i));
}
