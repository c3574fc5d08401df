#pragma once
// A scroll view: its content rectangle moves inside its viewport, dragged by a pointer, by the
// scroll wheel, or on its own after a drag (inertia, slowing by decelerationRate each second).
//
// Movement: Unrestricted lets the content go anywhere; Elastic lets it be dragged past the
// viewport's edges and springs it back within `elasticity` seconds; Clamped keeps it inside.
// The position is reported as 0..1 per axis (0 the left / bottom end) through onValueChanged
// whenever the content or its bounds moved in a frame; the late update does the moving. With no
// viewport the scroll view's own rectangle is the viewport.
#include "engine/event_system.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/ui_event.h"

namespace engine {

class ScrollRect : public Component,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };
    using ScrollRectEvent = UIEvent<Vector2>;
    ScrollRectEvent onValueChanged;

    RectTransform* content() const { return content_.Get(); }
    void SetContent(RectTransform* r) { content_ = r; }
    RectTransform* viewport() const { return viewport_.Get(); }
    void SetViewport(RectTransform* r) { viewport_ = r; }
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    // The share of the velocity kept after one second.
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1.0f;

    // Content units per second.
    Vector2 velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    // A pointer is dragging the content.
    bool dragging() const { return dragging_; }
    // Stops the content where it is; subclasses that drive the content themselves stop that too.
    virtual void StopMovement() { velocity_ = {0, 0}; }

    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 p);
    float horizontalNormalizedPosition() const { return NormalizedAlong(0); }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedAlong(v, 0); }
    float verticalNormalizedPosition() const { return NormalizedAlong(1); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedAlong(v, 1); }

    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

    // Moves the content for this frame (the engine calls it in the late update).
    void LateUpdate() override;

    // The viewport, or the scroll view's own rectangle when it has none.
    RectTransform* viewRect() const;

protected:
    bool RequiresRectTransform() const override { return true; }
    void OnEnable() override;
    void OnDisable() override;
    void CopyFrom(const Component& original, const CloneMap& map) override;
    // Places the content (anchored position); subclasses may watch it.
    virtual void SetContentAnchoredPosition(Vector2 position);

private:
    struct Bounds {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
        Vector2 center() const { return (min + max) * 0.5f; }
    };
    // The viewport's rectangle and the content's bounds in the viewport's space, the content
    // taken as large as the viewport on an axis where it is smaller.
    void UpdateBounds() const;
    Vector2 CalculateOffset(Vector2 delta) const;
    float NormalizedAlong(int axis) const;
    void SetNormalizedAlong(float value, int axis);
    void UpdatePrevData();

    Ref<RectTransform> content_;
    Ref<RectTransform> viewport_;
    Vector2 velocity_;
    bool dragging_ = false;
    Vector2 pointerStartLocal_;
    Vector2 contentStartPosition_;
    mutable Bounds viewBounds_;
    mutable Bounds contentBounds_;
    Vector2 prevPosition_;
    Bounds prevContentBounds_;
    Bounds prevViewBounds_;
    bool hasPrev_ = false;
};

}  // namespace engine
