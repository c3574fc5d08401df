#pragma once
// The widget library's other graphics: ColorGraphic (an image by another name, for templates
// that tint a plain area) and PolygonGraphic, an invisible hit target whose hits are limited to
// the 2D polygon collider of its object.
#include "engine/canvas.h"
#include "engine/image.h"
#include "engine/physics2d.h"
#include "engine/ui_vertex.h"

class ColorGraphic : public engine::Image {};

class PolygonGraphic : public engine::Image, public engine::ICanvasRaycastFilter {
public:
    // Draws nothing, as EmptyGraphic.
    void SetVerticesDirty() override {}
    void SetMaterialDirty() override {}

    // The screen point (at depth 0) taken into the world by the event camera (none: the screen
    // is the world, as on an overlay canvas), and whether the object's polygon collider holds its
    // x and y. Without a collider nothing hits.
    bool IsRaycastLocationValid(engine::Vector2 screenPoint, engine::Camera* eventCamera) override;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override { vh.Clear(); }

private:
    engine::Ref<engine::PolygonCollider2D> m_PolygonCollider;
};
