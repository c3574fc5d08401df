/*
 * Turns the world corners of a rectangle into one clip rectangle per renderer. Begin reads the
 * corners once, then converts them for one renderer after another through the inverse transform of
 * its root canvas. m_LocalCorners is working space rewritten each time, so afterwards it holds the
 * last conversion.
 */
#include "ui/ui_clipper.h"

#include <algorithm>
#include <limits>

#include "engine/canvas.h"
#include "engine/canvas_renderer.h"
#include "ui/ui_util.h"

namespace UI {

namespace {

// The canvas on the object, else the nearest one above it.
engine::Canvas* CanvasOf(engine::SceneObject* o) {
    for (engine::SceneObject* at = o; at != nullptr; at = at->parent())
        if (auto* c = at->GetComponent<engine::Canvas>()) return c;
    return nullptr;
}

bool NearlyZero(float v) { return UIUtil::Approximately(v, 0.0f); }

}  // namespace

void UIClipper::Begin(engine::RectTransform* rect) {
    m_rectTrans = rect;
    if (rect == nullptr || sceneObject() == nullptr) return;
    m_WorldCorners = rect->GetWorldCorners();
    for (engine::CanvasRenderer* renderer : sceneObject()->GetComponentsInChildren<engine::CanvasRenderer>()) {
        engine::SceneObject* o = renderer->sceneObject();
        if (o == nullptr || o->rectTransform() == nullptr) continue;
        // With no canvas found, the renderer's own object gives the space; a canvas without a root
        // serves as its own.
        engine::SceneObject* reference = o;
        if (engine::Canvas* canvas = CanvasOf(o)) {
            engine::Canvas* root = canvas->rootCanvas();
            reference = (root ? root : canvas)->sceneObject();
        }
        const engine::Vector3 scale = reference->lossyScale();
        // Nothing can be brought into a space that has collapsed.
        if (NearlyZero(scale.x) || NearlyZero(scale.y)) continue;
        // The bounds start inside out, so the first corner replaces all four; a rotated rectangle
        // ends up as the upright box around its corners.
        float minX = std::numeric_limits<float>::max(), minY = minX;
        float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
        for (std::size_t i = 0; i < 4; ++i) {
            m_LocalCorners[i] = reference->InverseTransformPoint(m_WorldCorners[i]);
            minX = std::min(minX, m_LocalCorners[i].x);
            minY = std::min(minY, m_LocalCorners[i].y);
            maxX = std::max(maxX, m_LocalCorners[i].x);
            maxY = std::max(maxY, m_LocalCorners[i].y);
        }
        // Corners from (10, 20) to (110, 70) give {10, 20, 100, 50}. An empty box is skipped and
        // the renderer keeps the clip it had.
        if (maxX > minX && maxY > minY) renderer->EnableRectClipping({minX, minY, maxX - minX, maxY - minY});
    }
}

}  // namespace UI
