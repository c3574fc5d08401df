#pragma once
// Canvases and the graphics drawn on them, as far as pointer input needs them: where a graphic
// lies on the screen and which one is on top.
//
// A canvas lays its descendants out in canvas units around its object's origin; the outermost
// canvas of a tree maps them to the screen, centred, at scaleFactor pixels per unit. With a
// reference resolution the scale follows the screen so that the whole reference area stays
// visible (the smaller of the two ratios). Nested canvases only sort: one with overrideSorting
// draws its graphics at its own sortingOrder.
//
// Draw order, lowest first: by the sorting order in force (the nearest overriding canvas, else
// the outermost canvas), then in hierarchy order (parents before children, earlier siblings
// before later ones).
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Canvas : public Component {
public:
    // Screen pixels per canvas unit.
    float scaleFactor() const;
    void SetScaleFactor(float scale) { scale_ = scale; }
    // (0, 0): no scaling with the screen.
    Vector2 referenceResolution() const { return reference_; }
    void SetReferenceResolution(Vector2 r) { reference_ = r; }

    bool overrideSorting() const { return override_; }
    void SetOverrideSorting(bool on) { override_ = on; }
    int sortingOrder() const { return order_; }
    void SetSortingOrder(int order) { order_ = order; }

    // The outermost active, enabled canvas at or above this one.
    Canvas* rootCanvas();

private:
    float scale_ = 1.0f;
    Vector2 reference_;
    bool override_ = false;
    int order_ = 0;
};

class Graphic : public Component {
public:
    Graphic();
    ~Graphic() override;

    // Pointer input finds this graphic only while set.
    bool raycastTarget = true;

    // A rectangle of this size in canvas units, centred on the object's origin.
    Vector2 rectSize() const { return size_; }
    void SetRectSize(Vector2 size) { size_ = size; }

    // The nearest active, enabled canvas at or above the object; null when it is on none.
    Canvas* canvas() const;
    // The rectangle on the screen; empty when the graphic is on no canvas.
    Rect screenRect() const;
    // Whether pointer input at this screen point finds the graphic.
    bool Raycast(Vector2 screenPoint) const;

    // Graphics that pointer input can find at a screen point, topmost first.
    static std::vector<Graphic*> RaycastAll(Vector2 screenPoint);

private:
    Vector2 size_{100.0f, 100.0f};
};

}  // namespace engine
