/*
 * Moves a content rectangle inside a viewport and reports its place as a fraction per axis. Drag
 * and wheel events place the content directly, while LateUpdate springs it back or lets it coast,
 * measures the drag's velocity and raises the change event. These paths work on two cached bounds
 * in the viewport's space, which UpdateBounds must refresh before CalculateOffset or the
 * normalized position is worked out. The pointer, wheel and coasting paths place the content
 * through SetContentAnchoredPosition, which holds a switched-off axis still.
 */
#include "engine/scroll_rect.h"

#include <cmath>
#include <limits>

#include "engine/clone.h"
#include "engine/time.h"

namespace engine {

namespace {

// Axis 0 is x and anything else is y, which lets the code below treat both axes in one loop.
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// Turns a distance past the edge into the smaller distance shown. The result grows ever more
// slowly and stays below viewSize: with a view of 100, a pull of 100 shows as (1 - 1 / 1.55) *
// 100, about 35.5.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    const float sign = overStretching < 0 ? -1.0f : 1.0f;
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

// A critically damped spring towards target, as far as one step of dt goes.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // Keeps the division below valid when the smoothing time is zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the step reached or passed the target; it then lands exactly there with no
    // velocity left, so the spring does not swing past the edge.
    if ((target - current > 0.0f) == (out > target)) {
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0.0f;
    }
    return out;
}


}  // namespace

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport_.Get()) return v;
    return sceneObject()->rectTransform();
}

// Const because it only refreshes the mutable caches, which lets the const getters call it.
// Without content the content bounds become empty.
void ScrollRect::UpdateBounds() const {
    const RectTransform* view = viewRect();
    const RectTransform* content = content_.Get();
    if (view == nullptr) return;
    const Rect vr = view->rect();
    viewBounds_ = {vr.min(), vr.max()};
    if (content == nullptr) {
        contentBounds_ = {};
        return;
    }
    const SceneObject* vo = view->sceneObject();
    // Starts inside out, so the first corner replaces both ends. Going through world corners
    // brings the content's own scale and rotation into the box.
    Vector2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vector2 hi{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    for (const Vector3& w : content->GetWorldCorners()) {
        const Vector3 p = vo->InverseTransformPoint(w);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    Vector2 size = hi - lo;
    Vector2 center = (lo + hi) * 0.5f;
    // Content smaller than the view is widened to the view's size around its pivot. For a view of
    // 100 and content at 0..40 with pivot 0, excess is 60, the center moves from 20 to 50 and the
    // bounds become 0..100, so the pivot's edge stays put.
    const Vector2 excess = viewBounds_.size() - size;
    const Vector2 pivot = content->pivot();
    for (int a = 0; a < 2; ++a)
        if (At(excess, a) > 0) {
            At(center, a) -= At(excess, a) * (At(pivot, a) - 0.5f);
            At(size, a) = At(viewBounds_.size(), a);
        }
    contentBounds_ = {center - size * 0.5f, center + size * 0.5f};
}

// Returns the correction that brings the content back to the edge after a move by delta; zero
// means it still covers the view. With a view of 0..100, content of 0..300 and a delta of 20, the
// low edge lands on 20 and the offset is -20. Since the content bounds are at least as large as
// the view, a gap can open on one side only.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset{0, 0};
    if (movementType == MovementType::Unrestricted) return offset;
    Vector2 lo = contentBounds_.min, hi = contentBounds_.max;
    const bool on[2] = {horizontal, vertical};
    for (int a = 0; a < 2; ++a) {
        if (!on[a]) continue;
        At(lo, a) += At(delta, a);
        At(hi, a) += At(delta, a);
        const float maxOffset = At(viewBounds_.max, a) - At(hi, a);
        const float minOffset = At(viewBounds_.min, a) - At(lo, a);
        if (minOffset < -0.001f)
            At(offset, a) = minOffset;
        else if (maxOffset > 0.001f)
            At(offset, a) = maxOffset;
    }
    return offset;
}

// A switched-off axis keeps its present position whatever the caller asks for. The bounds are
// measured again after a real move because they depend on the content's position.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* content = content_.Get();
    if (content == nullptr) return;
    const Vector2 now = content->anchoredPosition();
    if (!horizontal) position.x = now.x;
    if (!vertical) position.y = now.y;
    if (position != now) {
        content->SetAnchoredPosition(position);
        UpdateBounds();
    }
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != InputButton::Left || !isActiveAndEnabled() || content_.Get() == nullptr) return;
    UpdateBounds();
    pointerStartLocal_ = {0, 0};
    RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewRect(), e.position, e.pressEventCamera(), pointerStartLocal_);
    // OnDrag works from this fixed start and not from the previous event, so the resistance at an
    // edge does not build up as an error.
    contentStartPosition_ = content_->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != InputButton::Left || !isActiveAndEnabled() || content_.Get() == nullptr) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewRect(), e.position, e.pressEventCamera(), local)) return;
    UpdateBounds();
    Vector2 position = contentStartPosition_ + (local - pointerStartLocal_);
    // The cached bounds belong to the present position, so the offset is asked for the difference
    // to the wanted one.
    const Vector2 offset = CalculateOffset(position - content_->anchoredPosition());
    position = position + offset;
    // The offset has just put the content at the edge; this lets it out again by the damped
    // amount. The offset points inward, hence the subtraction.
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.size().y);
    }
    SetContentAnchoredPosition(position);
}

// From here on LateUpdate takes over with the velocity gathered during the drag.
void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!isActiveAndEnabled() || content_.Get() == nullptr) return;
    UpdateBounds();
    Vector2 delta = e.scrollDelta;
    // Down is negative for the wheel and positive for the content.
    delta.y *= -1;
    // A view with one axis follows the stronger wheel direction: with only vertical on, a delta of
    // (3, -1) scrolls by 3 along y.
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 position = content_->anchoredPosition() + delta * scrollSensitivity;
    // Elastic content may be scrolled past the edge here; LateUpdate springs it back.
    if (movementType == MovementType::Clamped) position = position + CalculateOffset(position - content_->anchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

void ScrollRect::LateUpdate() {
    RectTransform* content = content_.Get();
    if (content == nullptr) return;
    UpdateBounds();
    const float dt = static_cast<float>(Time::unscaledDeltaTime());
    // A zero delta asks how far the content is out of place already.
    const Vector2 offset = CalculateOffset({0, 0});
    if (!dragging_ && (offset != Vector2{0, 0} || velocity_ != Vector2{0, 0})) {
        Vector2 position = content->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            if (movementType == MovementType::Elastic && At(offset, a) != 0) {
                float speed = At(velocity_, a);
                const float now = At(content->anchoredPosition(), a);
                // The spring aims at the edge and carries its speed in velocity_ from frame to
                // frame.
                At(position, a) = SmoothDamp(now, now + At(offset, a), speed, elasticity, dt);
                if (std::fabs(speed) < 1) speed = 0;
                At(velocity_, a) = speed;
            } else if (inertia) {
                // Raising the rate to dt makes the slowing independent of the frame rate: at 0.135
                // a velocity of 1000 is about 367 after half a second and 135 after a whole one.
                // Below 1 unit per second it stops.
                At(velocity_, a) *= std::pow(decelerationRate, dt);
                if (std::fabs(At(velocity_, a)) < 1) At(velocity_, a) = 0;
                At(position, a) += At(velocity_, a) * dt;
            } else {
                At(velocity_, a) = 0;
            }
        }
        if (movementType == MovementType::Clamped) position = position + CalculateOffset(position - content->anchoredPosition());
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && dt > 0) {
        const Vector2 v = (content->anchoredPosition() - prevPosition_) * (1.0f / dt);
        // Blends towards the latest speed, fully from a dt of 0.1 up. At a dt of 0.02 a move of 10
        // units is a speed of 500, and a velocity of 0 becomes 100. Holding the pointer still
        // therefore lets the velocity fade before release.
        velocity_ = velocity_ + (v - velocity_) * std::min(1.0f, dt * 10);
    }
    if (!hasPrev_ || viewBounds_.min != prevViewBounds_.min || viewBounds_.max != prevViewBounds_.max ||
        contentBounds_.min != prevContentBounds_.min || contentBounds_.max != prevContentBounds_.max ||
        content->anchoredPosition() != prevPosition_) {
        // Stored before the event is raised, so a listener that moves the content causes another
        // report in the next frame.
        UpdatePrevData();
        onValueChanged.Invoke(normalizedPosition());
    }
}

void ScrollRect::UpdatePrevData() {
    prevPosition_ = content_ ? content_->anchoredPosition() : Vector2{};
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
    hasPrev_ = true;
}

// The part hidden below the view's low edge over all that is hidden: a view of 0..100 and content
// of -50..250 give 50 / 200 = 0.25. It is not clamped, so overstretched content reads below 0 or
// above 1. Content no larger than the view has nothing to divide by and reads as 0 or 1.
float ScrollRect::NormalizedAlong(int axis) const {
    UpdateBounds();
    const float contentSize = At(contentBounds_.size(), axis), viewSize = At(viewBounds_.size(), axis);
    if (contentSize <= viewSize) return At(viewBounds_.min, axis) > At(contentBounds_.min, axis) ? 1.0f : 0.0f;
    return (At(viewBounds_.min, axis) - At(contentBounds_.min, axis)) / (contentSize - viewSize);
}

Vector2 ScrollRect::normalizedPosition() const { return {NormalizedAlong(0), NormalizedAlong(1)}; }

void ScrollRect::SetNormalizedPosition(Vector2 p) {
    SetNormalizedAlong(p.x, 0);
    SetNormalizedAlong(p.y, 1);
}

// The inverse of NormalizedAlong. For 0.25 with a view of 0..100 and content of 0..300, 200 is
// hidden, the low edge should be at -50 and the content shifts by -50. A shift of 0.01 or less is
// dropped and leaves the velocity alone.
void ScrollRect::SetNormalizedAlong(float value, int axis) {
    RectTransform* content = content_.Get();
    if (content == nullptr) return;
    UpdateBounds();
    const float hidden = At(contentBounds_.size(), axis) - At(viewBounds_.size(), axis);
    const float wantMin = At(viewBounds_.min, axis) - value * hidden;
    const float shift = wantMin - At(contentBounds_.min, axis);
    if (std::fabs(shift) <= 0.01f) return;
    Vector2 position = content->anchoredPosition();
    At(position, axis) += shift;
    // Set directly and not through SetContentAnchoredPosition, so it also works on a switched-off
    // axis and a subclass's override does not see it.
    content->SetAnchoredPosition(position);
    At(velocity_, axis) = 0;
    UpdateBounds();
}

// Makes the next LateUpdate with content report the position even if nothing moved.
void ScrollRect::OnEnable() { hasPrev_ = false; }

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {0, 0};
}

// References go through the clone map while settings are copied as they are. Velocity, drag state
// and the listeners of onValueChanged are not taken over.
void ScrollRect::CopyFrom(const Component& original, const CloneMap& map) {
    const auto& o = static_cast<const ScrollRect&>(original);
    content_ = map.Map(o.content_);
    viewport_ = map.Map(o.viewport_);
    horizontal = o.horizontal;
    vertical = o.vertical;
    movementType = o.movementType;
    elasticity = o.elasticity;
    inertia = o.inertia;
    decelerationRate = o.decelerationRate;
    scrollSensitivity = o.scrollSensitivity;
}

}  // namespace engine
