/*
 * Hides what blocks the line from this component's object to the character and brings it back
 * afterwards. Each UpdateRay collects its blockers in a fresh list, hiding them as they are found,
 * while goSet carries the hidden objects from one call to the next. Whatever is in goSet but not
 * in the fresh list is then shown again, so the list must be complete before that comparison.
 */
#include "screenfx/ray_examine.h"

#include <algorithm>

#include "engine/physics.h"
#include "engine/rendering.h"
#include "foundation/qlog.h"

namespace {

bool Contains(const std::vector<engine::SceneObject*>& list, const engine::SceneObject* o) {
    return std::find(list.begin(), list.end(), o) != list.end();
}

}  // namespace

// The point is tested as a sphere of radius 0.1, so one just outside a collider also counts as
// inside.
bool RayExamine::CheckIfPointInCollider(engine::Vector3 point, int mask) {
    return !engine::Physics::OverlapSphere(point, 0.1f, mask).empty();
}

// Showing activates every direct child, including one that was inactive before the hiding.
void RayExamine::SetChildrenVisibility(engine::SceneObject* parent, bool isVisible) {
    if (parent == nullptr) return;
    if (auto* r = parent->GetComponent<engine::MeshRenderer>()) r->SetEnabled(isVisible);
    if (auto* r = parent->GetComponent<engine::SkinnedMeshRenderer>()) r->SetEnabled(isVisible);
    for (int i = 0; i < parent->childCount(); ++i) parent->GetChild(i)->SetActive(isVisible);
}

bool RayExamine::IsHidden(const engine::SceneObject* o) const {
    return std::any_of(goSet.begin(), goSet.end(), [o](const engine::Ref<engine::SceneObject>& r) { return r.Get() == o; });
}

// An object already hidden is skipped, so goSet holds it once.
void RayExamine::Hide(engine::SceneObject* o) {
    if (IsHidden(o)) return;
    SetChildrenVisibility(o, false);
    goSet.emplace_back(o);
}

void RayExamine::UpdateRay() {
    engine::SceneObject* role = roleTransform.Get();
    if (role == nullptr || sceneObject() == nullptr) return;
    const engine::Vector3 c = sceneObject()->position();
    const engine::Vector3 r = role->position();
    mLastDistance = (r - c).magnitude();

    std::vector<engine::SceneObject*> currentHits;
    // With both ends at one spot there is no direction to cast in.
    if (mLastDistance > 0.0f) {
        for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(engine::Ray(c, r - c), mLastDistance, layerMask)) {
            if (hit.collider == nullptr) continue;
            engine::SceneObject* o = hit.collider->sceneObject();
            // An object with several colliders can be hit more than once.
            if (o == nullptr || Contains(currentHits, o)) continue;
            currentHits.push_back(o);
            Hide(o);
        }
    }
    const bool cameraInside = CheckIfPointInCollider(c, layerMask);
    const bool roleInside = CheckIfPointInCollider(r, layerMask);
    // Must run before the pass below: it adds to currentHits, and an object missing there would be
    // shown again.
    if (cameraInside || roleInside) HandleInsideColliderSituation(currentHits, cameraInside, roleInside);

    // Shown again: what no longer stands in the way. Destroyed objects simply drop out.
    std::vector<engine::Ref<engine::SceneObject>> kept;
    kept.reserve(goSet.size());
    for (engine::Ref<engine::SceneObject>& ref : goSet) {
        engine::SceneObject* o = ref.Get();
        if (o == nullptr) continue;
        if (Contains(currentHits, o))
            kept.push_back(std::move(ref));
        else
            SetChildrenVisibility(o, true);
    }
    goSet = std::move(kept);
}

void RayExamine::HandleInsideColliderSituation(std::vector<engine::SceneObject*>& currentHits, bool cameraInCollider,
                                               bool roleInCollider) {
    if (!cameraInCollider && !roleInCollider) return;
    engine::SceneObject* role = roleTransform.Get();
    if (role == nullptr) return;
    // Ends 5 units apart search a radius of 10 around the character.
    for (engine::Collider* collider : engine::Physics::OverlapSphere(role->position(), 2.0f * mLastDistance, layerMask)) {
        engine::SceneObject* o = collider->sceneObject();
        if (o == nullptr || Contains(currentHits, o)) continue;
        currentHits.push_back(o);
        Hide(o);
    }
}

void RayExamine::ClearGoList() {
    QLog::Log("ClearGoList goSet.Count:{0}", static_cast<int>(goSet.size()));
    goSet.clear();
}
