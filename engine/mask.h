#pragma once
// The two ways the canvas UI hides what lies outside a frame.
//
// Mask: the graphic on the mask's object marks where the graphics below it may draw; they show
// only where it covers (its pixels that are not fully transparent). The mask's own graphic is
// drawn only with showMaskGraphic. Masks nest: a graphic shows where all the masks above it
// cover.
//
// RectMask2D: graphics below it draw only inside its rectangle (the intersection of the
// rectangles of every clip mask above them), with the edges faded over softness canvas units. The
// rectangle is handed to their CanvasRenderers at every canvas update in which anything moved.
//
// Both reach only down to the next canvas that overrides sorting: what sorts on its own is not
// masked from above.
#include <cstdint>

#include "engine/canvas.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Mask : public Component {
public:
    bool showMaskGraphic() const { return showMaskGraphic_; }
    void SetShowMaskGraphic(bool on);
    // The graphic on its object, or null.
    Graphic* graphic() const;
    // Active, enabled and with a graphic to mask with.
    bool MaskEnabled() const;

protected:
    bool RequiresRectTransform() const override { return true; }
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    bool showMaskGraphic_ = true;
    mutable Ref<Graphic> graphic_;
};

class RectMask2D : public Component {
public:
    RectMask2D();
    ~RectMask2D() override;

    // Canvas units along x and y, each 0 or more; a change re-clips the graphics below.
    Vector2 softness() const { return softness_; }
    void SetSoftness(Vector2 softness);
    // Its rectangle in the local space of its root canvas.
    Rect canvasRect() const;

    // Hands every graphic below a clip mask its clip, and takes it back from graphics no longer
    // below one. Part of the canvas update; it does nothing when nothing moved or changed.
    static void ClipAll();

protected:
    bool RequiresRectTransform() const override { return true; }
    void OnEnable() override;
    void OnDisable() override;
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    Vector2 softness_;
    // This clip pass's rectangle.
    std::uint64_t pass_ = 0;
    Rect passRect_;
};

}  // namespace engine
