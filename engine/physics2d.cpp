/*
 * Tests a world point against a polygon outline by moving it into the outline's own space and
 * counting edge crossings there.
 */
#include "engine/physics2d.h"

#include <cmath>

namespace engine {

namespace {

// On the segment a-b, within rounding.
bool OnSegment(Vector2 p, Vector2 a, Vector2 b) {
    const Vector2 ab = b - a, ap = p - a;
    const float cross = ab.x * ap.y - ab.y * ap.x;
    const float scale = std::fmax(1.0f, ab.sqrMagnitude());
    // The cross product is edge length times distance from the line, so an edge 10 long accepts
    // points up to 0.0001 off.
    if (std::fabs(cross) > 1e-5f * scale) return false;
    const float dot = Vector2::Dot(ap, ab);
    return dot >= 0 && dot <= ab.sqrMagnitude();
}

}  // namespace

bool PolygonCollider2D::OverlapPoint(Vector2 worldPoint) const {
    const SceneObject* o = sceneObject();
    if (o == nullptr || !isActiveAndEnabled() || points_.size() < 3) return false;
    const Vector3 local3 = o->InverseTransformPoint({worldPoint.x, worldPoint.y, o->position().z});
    const Vector2 p = local3.xy() - offset;
    bool inside = false;
    const std::size_t n = points_.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vector2 a = points_[i], b = points_[j];
        if (OnSegment(p, a, b)) return true;
        // Comparing both ends the same way skips level edges, so the division never sees zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

}  // namespace engine
