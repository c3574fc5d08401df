/*
 * Finds the UI graphics of a canvas that lie under a pointer and appends a result for each.
 * BaseRaycaster keeps the list of enabled raycasters; GraphicRaycaster picks the camera from the
 * canvas's render mode, and a null camera stands for overlay drawing throughout. Raycast first
 * filters by cached screen rectangles, then runs the costlier tests on what remains. Results are
 * appended in the order of the graphics and are not sorted here.
 */
#include "engine/graphic_raycaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/physics.h"
#include "engine/rect_transform.h"

namespace engine {

namespace {

// Allocated once and not freed, so a raycaster disabled during static destruction still finds the
// list.
std::vector<BaseRaycaster*>& Raycasters() {
    static std::vector<BaseRaycaster*>* all = new std::vector<BaseRaycaster*>;
    return *all;
}

// The canvas whose sorting a canvas's graphics are drawn with: the nearest one at or above it that
// overrides sorting, else the root.
const Canvas* SortingCanvas(const Canvas* c) {
    // The walk begins at the canvas's own object and passes over disabled canvases. If there is no
    // root either, c itself is returned, so the result is not null.
    for (const SceneObject* o = c->sceneObject(); o; o = o->parent())
        for (const Canvas* k : o->GetComponents<Canvas>())
            if (k->isActiveAndEnabled() && k->overrideSorting()) return k;
    const Canvas* root = c->rootCanvas();
    return root ? root : c;
}

}  // namespace

// ---- BaseRaycaster ----

const std::vector<BaseRaycaster*>& BaseRaycaster::allRaycasters() { return Raycasters(); }

void BaseRaycaster::OnEnable() {
    // Erasing first keeps a raycaster from being listed twice and moves one that is enabled again
    // to the end.
    std::erase(Raycasters(), this);
    Raycasters().push_back(this);
}

void BaseRaycaster::OnDisable() { std::erase(Raycasters(), this); }

// The walk goes on to the top and the last find wins, so this is the outermost raycaster, enabled
// or not; with none above, it is this one.
BaseRaycaster* BaseRaycaster::rootRaycaster() const {
    const BaseRaycaster* root = this;
    for (const SceneObject* o = sceneObject() ? sceneObject()->parent() : nullptr; o; o = o->parent())
        if (auto* r = o->GetComponent<BaseRaycaster>()) root = r;
    return const_cast<BaseRaycaster*>(root);
}

// ---- GraphicRaycaster ----

Canvas* GraphicRaycaster::canvas() const { return sceneObject() ? sceneObject()->GetComponent<Canvas>() : nullptr; }

// A screen-space camera canvas without a camera also gives null, and Raycast then treats it as an
// overlay. Only the remaining render mode falls back to the main camera.
Camera* GraphicRaycaster::eventCamera() const {
    const Canvas* c = canvas();
    if (c == nullptr || c->renderMode() == RenderMode::ScreenSpaceOverlay) return nullptr;
    if (c->renderMode() == RenderMode::ScreenSpaceCamera) return c->worldCamera();
    Camera* cam = c->worldCamera();
    return cam ? cam : Camera::main();
}

// Other render modes return the smallest int, so no overlay canvas can rank below them.
int GraphicRaycaster::sortOrderPriority() const {
    const Canvas* c = canvas();
    return c && c->renderMode() == RenderMode::ScreenSpaceOverlay ? c->sortingOrder() : INT_MIN;
}

int GraphicRaycaster::renderOrderPriority() const {
    const Canvas* c = canvas();
    return c && c->renderMode() == RenderMode::ScreenSpaceOverlay ? 0 : INT_MIN;
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) {
    Canvas* c = canvas();
    if (c == nullptr || !c->isActiveAndEnabled()) return;
    // Runs before any bounds are read and before the change counters below are sampled.
    if (Canvas* root = c->rootCanvas()) root->UpdatePlacement();
    const std::vector<Graphic*>& graphics = GraphicRegistry::GetGraphicsForCanvas(c);
    if (graphics.empty()) return;
    Camera* cam = eventCamera();
    const Vector2 at = eventData.position;
    // Outside the screen nothing is hit.
    const float w = static_cast<float>(std::max(Screen::width(), 1)), h = static_cast<float>(std::max(Screen::height(), 1));
    if (at.x < 0 || at.x > w || at.y < 0 || at.y > h) return;

    const bool overlay = cam == nullptr || c->renderMode() == RenderMode::ScreenSpaceOverlay;
    const Ray ray = RectTransformUtility::ScreenPointToRay(overlay ? nullptr : cam, at);
    float hitDistance = std::numeric_limits<float>::max();
    if (!overlay && (blockingObjects == BlockingObjects::ThreeD || blockingObjects == BlockingObjects::All)) {
        const float dz = ray.direction.z;
        // Length of the ray between the clip planes: with planes at 0.3 and 1000 and dz 0.5 it is
        // 1999.4. A ray with almost no z gets an unlimited length instead of a division by nearly
        // zero.
        const float toClip = std::fabs(dz) < 1e-6f ? std::numeric_limits<float>::infinity()
                                                   : std::fabs((cam->farClipPlane() - cam->nearClipPlane()) / dz);
        RaycastHit hit;
        if (Physics::Raycast(ray, hit, toClip, static_cast<int>(cam->cullingMask() & blockingMask))) hitDistance = hit.distance;
    }

    const Canvas* sorting = SortingCanvas(c);
    const Camera* tester = overlay ? nullptr : cam;
    const Vector3 camPos = tester ? tester->sceneObject()->position() : Vector3{};
    const Vector3 camForward = tester ? tester->sceneObject()->forward() * tester->nearClipPlane() : Vector3{};
    const std::uint64_t hierarchy = SceneObject::hierarchyVersion();
    const std::uint64_t transforms = SceneObject::transformChangeCount();
    const std::uint64_t cameraVersion = tester ? tester->projectionVersion() : Screen::sizeVersion();
    // The rectangles are reused while the canvas, the camera, the hierarchy, the transforms and
    // the projection (or the screen size for an overlay) are unchanged. A setting outside this
    // key, such as raycastTarget, has to be read from the graphic in the loop below.
    if (flatCanvas_ != c || flatCamera_ != tester || flatHierarchy_ != hierarchy || flatTransforms_ != transforms ||
        flatCameraVersion_ != cameraVersion) {
        flat_.clear();
        for (Graphic* g : graphics) {
            const Rect b = g->screenBounds(tester);
            // The last field marks a graphic that is not upright on screen. Its rectangle covers
            // more than its shape, so a hit in the rectangle must be confirmed by
            // ContainsScreenPoint.
            flat_.push_back({b.xMin(), b.yMin(), b.xMax(), b.yMax(), g, !g->screenUpright()});
        }
        flatCanvas_ = c;
        flatCamera_ = tester;
        flatHierarchy_ = hierarchy;
        flatTransforms_ = transforms;
        flatCameraVersion_ = cameraVersion;
    }
    for (const Flat& f : flat_) {
        if (at.x < f.x0 || at.x > f.x1 || at.y < f.y0 || at.y > f.y1) continue;
        Graphic* g = f.graphic;
        if (!g->raycastTarget) continue;
        if (f.exact && !g->ContainsScreenPoint(at, tester)) continue;
        const SceneObject* o = g->sceneObject();
        if (tester && tester->WorldToScreenPoint(o->position()).z > tester->farClipPlane()) continue;
        if (!g->Raycast(at, cam)) continue;
        const Vector3 forward = o->forward();
        if (ignoreReversedGraphics) {
            // A graphic faces the viewer when its forward axis points away from the viewer. With
            // the camera at z -10 looking along +z, the near plane at 0.3 and a graphic at z 0,
            // the product is 9.7 and it is kept; turned by 180 degrees it gives -9.7 and is
            // skipped.
            const bool facing = tester ? Vector3::Dot(o->position() - camPos - camForward, forward) >= 0
                                       : Vector3::Dot(Vector3::forward(), forward) > 0;
            if (!facing) continue;
        }
        float distance = 0;
        if (tester) {
            const float denom = Vector3::Dot(forward, ray.direction);
            // Where the ray meets the graphic's plane: a plane 10 ahead along its forward axis and
            // a product of 0.8 give 12.5. A ray parallel to the plane counts as distance 0, and a
            // plane behind the origin is skipped. Overlay graphics keep distance 0.
            distance = denom != 0.0f ? Vector3::Dot(forward, o->position() - ray.origin) / denom : 0.0f;
            if (distance < 0) continue;
        }
        // A graphic at the same distance as the physics hit counts as blocked.
        if (distance >= hitDistance) continue;
        RaycastResult r;
        r.gameObject = const_cast<SceneObject*>(o);
        r.module = this;
        r.distance = distance;
        r.screenPosition = at;
        // The list may already hold results from other raycasters, and the index counts them:
        // after three earlier results the next one gets 3.
        r.index = static_cast<float>(resultAppendList.size());
        r.depth = g->depth();
        // Sorting comes from the canvas that governs drawing order, which can be an ancestor of c.
        r.sortingLayer = sorting->sortingLayerID();
        r.sortingOrder = sorting->sortingOrder();
        r.worldPosition = ray.origin + ray.direction * distance;
        r.worldNormal = -forward;
        resultAppendList.push_back(std::move(r));
    }
}

}  // namespace engine
