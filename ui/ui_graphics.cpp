/*
 * Decides hits by mapping the screen point into the world and testing it against the object's
 * polygon collider.
 */
#include "ui/ui_graphics.h"

#include "engine/camera.h"

bool PolygonGraphic::IsRaycastLocationValid(engine::Vector2 screenPoint, engine::Camera* eventCamera) {
    // Looked up on each call until found, so a collider added later still counts.
    if (!m_PolygonCollider) m_PolygonCollider = GetComponent<engine::PolygonCollider2D>();
    const engine::PolygonCollider2D* collider = m_PolygonCollider.Get();
    if (collider == nullptr) return false;
    const engine::Vector3 world = eventCamera ? eventCamera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0})
                                              : engine::Vector3{screenPoint.x, screenPoint.y, 0};
    return collider->OverlapPoint(world.xy());
}
