#pragma once
// Keeps the player's character in sight: on each UpdateRay it hides every object of the occluder
// layers that stands between this component's object (the camera) and the character, and shows
// again those it hid once they no longer stand in the way. When either end is inside an occluder
// it widens the search to every occluder around the character within twice their distance.
//
// Hiding switches off the object's own mesh renderers and deactivates its direct children; the
// children's children keep their own active flag (they disappear with their parent).
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

class RayExamine : public engine::Component {
public:
    void SetRoleTransform(engine::SceneObject* role) { roleTransform = role; }
    void SetLayerMask(int mask) { layerMask = mask; }
    void UpdateRay();
    // Forgets the hidden objects without showing them again.
    void ClearGoList();
    static bool CheckIfPointInCollider(engine::Vector3 point, int layerMask);
    static void SetChildrenVisibility(engine::SceneObject* parent, bool isVisible);
    void HandleInsideColliderSituation(std::vector<engine::SceneObject*>& currentHits, bool cameraInCollider,
                                       bool roleInCollider);

    int layerMask = 0;
    engine::Ref<engine::SceneObject> roleTransform;
    // The objects hidden by this component, in the order it hid them.
    const std::vector<engine::Ref<engine::SceneObject>>& hidden() const { return goSet; }

private:
    bool IsHidden(const engine::SceneObject* o) const;
    void Hide(engine::SceneObject* o);

    std::vector<engine::Ref<engine::SceneObject>> goSet;
    float mLastDistance = 0.0f;
};
