#pragma once
// The rectangle of a UI object, laid out in its parent's rectangle.
//
// Anchors are fractions of the parent's rectangle (0,0 its lower left, 1,1 its upper right).
// The rectangle's size is the anchors' span of the parent plus sizeDelta; its pivot (a fraction
// of itself) sits at anchoredPosition from the anchor reference point, the point of the anchor
// span at the pivot's fractions. The object's local x and y follow from these; its local z is
// the 3D anchored position's z. A parent without a RectTransform counts as a zero-size
// rectangle at its origin.
//
// Everything is in the parent's local units; the rectangle (`rect`) is relative to the pivot.
// Layout is worked out on demand and kept until something it depends on changes.
#include <array>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Camera;

class RectTransform : public Component {
public:
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v);
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(Vector2 v);
    Vector3 anchoredPosition3D() const;
    void SetAnchoredPosition3D(Vector3 v);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v);

    // The lower-left and upper-right corners relative to the lower-left and upper-right anchors.
    // Setting one moves that edge only.
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 v);
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 v);

    // In local units, relative to the pivot.
    Rect rect() const {
        const SceneObject* o = sceneObject();
        if (o == nullptr || o->rectTransform() != this) return DetachedRect();
        o->Resolve();
        return rect_;
    }
    // Bottom left, top left, top right, bottom right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;

    // Anchors both ends of the axis of `edge` to that edge of the parent, `inset` from it, with
    // the given size along that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    // The size along the axis, keeping the anchors (sizeDelta takes the difference).
    void SetSizeWithCurrentAnchors(Axis axis, float size);

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    friend class SceneObject;

    void Changed();
    // The parent's rectangle, laid out.
    Rect ParentRect() const;
    Vector2 AnchorReference(const Rect& parent) const {
        const Vector2 anchorPoint = Vector2::Lerp(anchorMin_, anchorMax_, pivot_);
        return parent.position() + Vector2::Scale(anchorPoint, parent.size());
    }
    // Works out rect_ and localXY_ for a parent rectangle.
    void Layout(const Rect& parent) const {
        const Vector2 size = Vector2::Scale(parent.size(), anchorMax_ - anchorMin_) + sizeDelta_;
        rect_ = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
        localXY_ = AnchorReference(parent) + anchoredPosition_;
    }
    Rect DetachedRect() const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 anchoredPosition_;
    Vector2 sizeDelta_{100.0f, 100.0f};
    Vector2 pivot_{0.5f, 0.5f};
    mutable Rect rect_;
    mutable Vector2 localXY_;
};

// Screen points against rectangles. A null camera means a screen-space overlay: world units are
// screen pixels.
class RectTransformUtility {
public:
    // The point of the rectangle's plane under the screen point, in world space; false when the
    // ray from the camera misses the plane.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* cam,
                                                   Vector3& worldPoint);
    // The same point in the rectangle's local space (x, y).
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* cam,
                                                   Vector2& localPoint);
    // Whether the screen point lies in the rectangle, edges included.
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* cam);
    static Vector2 WorldToScreenPoint(const Camera* cam, Vector3 worldPoint);
    // The ray from the camera through the screen point; from z = -100 straight along +z without
    // a camera.
    static Ray ScreenPointToRay(const Camera* cam, Vector2 screenPoint);
};

}  // namespace engine
