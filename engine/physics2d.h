#pragma once
// 2D colliders as far as point tests need them. A polygon collider is a closed outline in its
// object's local x and y (moved by offset); a world point lies in it when its x and y, taken into
// the object's local space, lie inside the outline (even-odd rule, edges included).
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class PolygonCollider2D : public Component {
public:
    Vector2 offset;

    const std::vector<Vector2>& points() const { return points_; }
    // Fewer than three points make an outline that holds nothing.
    void SetPoints(std::vector<Vector2> points) { points_ = std::move(points); }

    // Whether the collider, while active and enabled, holds the world point's x and y.
    bool OverlapPoint(Vector2 worldPoint) const;

private:
    std::vector<Vector2> points_;
};

}  // namespace engine
