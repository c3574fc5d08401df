/*
 * Plain setters store anchors, pivot, size and position and mark the scene object dirty; the
 * rectangle is worked out later, when rect() has the object resolve its layout. Offsets are not
 * stored: they are computed from sizeDelta, pivot and anchoredPosition, and their setters turn an
 * edge move back into those fields. The screen-point helpers build on each other, from a ray to a
 * hit on the rectangle's plane, then to a local point, then to a containment test.
 */
#include "engine/rect_transform.h"

#include "engine/clone.h"

#include "engine/camera.h"

namespace engine {

// ---- RectTransform ----

void RectTransform::Changed() {
    // A component that is not its object's rectTransform() has its rectangle recomputed by
    // DetachedRect on each rect() call, so it has nothing to mark.
    if (SceneObject* o = sceneObject(); o && o->rectTransform() == this) o->MarkDirty();
}

void RectTransform::SetAnchorMin(Vector2 v) {
    // An unchanged value leaves the layout clean, so writing the same anchor every frame causes no
    // new layout.
    if (anchorMin_ == v) return;
    anchorMin_ = v;
    Changed();
}

void RectTransform::SetAnchorMax(Vector2 v) {
    if (anchorMax_ == v) return;
    anchorMax_ = v;
    Changed();
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    if (anchoredPosition_ == v) return;
    anchoredPosition_ = v;
    Changed();
}

Vector3 RectTransform::anchoredPosition3D() const {
    const SceneObject* o = sceneObject();
    return {anchoredPosition_.x, anchoredPosition_.y, o ? o->localPosition_.z : 0.0f};
}

void RectTransform::SetAnchoredPosition3D(Vector3 v) {
    SceneObject* o = sceneObject();
    // The z lives in the object, not here, so without an object it is dropped. It is marked dirty
    // at this point because SetAnchoredPosition returns early when x and y stay the same.
    if (o && o->localPosition_.z != v.z) {
        o->localPosition_.z = v.z;
        o->MarkDirty();
    }
    SetAnchoredPosition(v.xy());
}

void RectTransform::SetSizeDelta(Vector2 v) {
    if (sizeDelta_ == v) return;
    sizeDelta_ = v;
    Changed();
}

void RectTransform::SetPivot(Vector2 v) {
    if (pivot_ == v) return;
    pivot_ = v;
    Changed();
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_); }

void RectTransform::SetOffsetMin(Vector2 v) {
    // The size shrinks by the move and the pivot takes (1 - pivot) of it, which leaves offsetMax
    // where it was. With position 10, size 100 and pivot 0.5, the edges are -40 and 60; setting
    // the lower to -20 gives offset 20, size 80 and position 20, so the edges are -20 and 60.
    Vector2 offset = v - offsetMin();
    sizeDelta_ -= offset;
    anchoredPosition_ += Vector2::Scale(offset, Vector2::one() - pivot_);
    Changed();
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_);
}

void RectTransform::SetOffsetMax(Vector2 v) {
    // Mirror of SetOffsetMin: the size grows by the move and the position takes the pivot's share,
    // so offsetMin stays put.
    Vector2 offset = v - offsetMax();
    sizeDelta_ += offset;
    anchoredPosition_ += Vector2::Scale(offset, pivot_);
    Changed();
}

Rect RectTransform::DetachedRect() const {
    // An empty parent gives the anchors nothing to span, so the size is sizeDelta alone.
    Layout({});
    return rect_;
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vector3{r.x, r.y, 0}, Vector3{r.x, r.y + r.height, 0}, Vector3{r.x + r.width, r.y + r.height, 0},
            Vector3{r.x + r.width, r.y, 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    const SceneObject* o = sceneObject();
    if (o == nullptr) return GetLocalCorners();
    const Rect r = rect();
    const Matrix4x4& m = o->localToWorldMatrix();
    // One corner through the matrix, the others along its axes.
    const Vector3 c0 = m.MultiplyPoint3x4({r.x, r.y, 0});
    // Matrix columns 0 and 1 are the local x and y axes in world space; scaled by width and height
    // they are the rectangle's two edges, rotation and scale included.
    const Vector3 ex{m(0, 0) * r.width, m(1, 0) * r.width, m(2, 0) * r.width};
    const Vector3 ey{m(0, 1) * r.height, m(1, 1) * r.height, m(2, 1) * r.height};
    return {c0, c0 + ey, c0 + ex + ey, c0 + ex};
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool end = edge == Edge::Top || edge == Edge::Right;
    const float anchor = end ? 1.0f : 0.0f;
    anchorMin_[axis] = anchor;
    anchorMax_[axis] = anchor;
    sizeDelta_[axis] = size;
    // Both anchors now sit on one edge, so sizeDelta is the whole size and the position runs from
    // that edge to the pivot. With inset 10, size 100 and pivot 0.5, Left gives 60 and Right gives
    // -60.
    anchoredPosition_[axis] = end ? -inset - size * (1.0f - pivot_[axis]) : inset + size * pivot_[axis];
    Changed();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int a = static_cast<int>(axis);
    const Vector2 parentSize = ParentRect().size();
    // The anchors' span already supplies part of the size. For a parent 400 wide, anchors 0.25 and
    // 0.75 and a wanted size of 300, sizeDelta becomes 300 - 200 = 100. A later change of the
    // parent's size changes the result again.
    sizeDelta_[a] = size - parentSize[a] * (anchorMax_[a] - anchorMin_[a]);
    Changed();
}

Rect RectTransform::ParentRect() const {
    const SceneObject* o = sceneObject();
    const SceneObject* p = o ? o->parent() : nullptr;
    if (p == nullptr || p->rectTransform() == nullptr) return {};
    // Going through rect() resolves the parent's pending layout first; reading its rect_ directly
    // could give an old value.
    return p->rectTransform()->rect();
}


// ---- RectTransformUtility ----

Ray RectTransformUtility::ScreenPointToRay(const Camera* cam, Vector2 screenPoint) {
    if (cam != nullptr) return cam->ScreenPointToRay(Vector3::From(screenPoint));
    return Ray({screenPoint.x, screenPoint.y, -100.0f}, Vector3::forward());
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, Vector3 worldPoint) {
    if (cam == nullptr) return worldPoint.xy();
    return cam->WorldToScreenPoint(worldPoint).xy();
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* cam, Vector3& worldPoint) {
    worldPoint = {};
    const SceneObject* o = rect.sceneObject();
    if (o == nullptr) return false;
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    // The object's position is the rectangle's pivot, so the plane passes through it, with local
    // -z as its normal.
    const Plane plane(o->rotation() * Vector3{0, 0, -1}, o->position());
    float distance = 0;
    if (!ray.Intersect(plane, distance)) return false;
    worldPoint = ray.GetPoint(distance);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* cam, Vector2& localPoint) {
    localPoint = {};
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world)) return false;
    // The object cannot be null here, since the call above fails without one.
    localPoint = rect.sceneObject()->InverseTransformPoint(world).xy();
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                                        const Camera* cam) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local)) return false;
    return rect.rect().Contains(local);
}

}  // namespace engine

namespace engine {

// The original must be a RectTransform, as the cast is unchecked. Copying through the setters
// marks the new object dirty, and the 3D position also brings over the z held by the original's
// object.
void RectTransform::CopyFrom(const Component& original, const CloneMap&) {
    const auto& o = static_cast<const RectTransform&>(original);
    SetAnchorMin(o.anchorMin_);
    SetAnchorMax(o.anchorMax_);
    SetPivot(o.pivot_);
    SetSizeDelta(o.sizeDelta_);
    SetAnchoredPosition3D(o.anchoredPosition3D());
}

}  // namespace engine
