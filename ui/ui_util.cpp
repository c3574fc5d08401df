/*
 * Carries out the UI helper calls as short sequences of engine calls on cameras, rectangles,
 * events and layout. World points are projected to the screen first and then take the same path as
 * screen points. Null arguments are mostly caught by Missing, which logs so that the caller can
 * return a neutral value, while touch indexes go through Touch, which throws. The pointer queries
 * that need a hit list share GetPointerRaycastUI, and both screen scale figures rest on
 * ScreenAspect.
 */
#include "ui/ui_util.h"

#include <stdexcept>

#include "engine/canvas.h"
#include "engine/layout.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "foundation/qlog.h"
#include "ui/ui_define.h"

namespace UI {

namespace {

// Dereferences the object at once and takes the layer as it is; the null and range checks are the
// caller's part.
void SetTree(engine::SceneObject* o, int layer) {
    engine::WalkHierarchy(*o, true, [layer](engine::SceneObject& s) { s.SetLayer(layer); });
}

// True means the pointer is null and the log already names the call and what it lacked, so a
// caller only has to return.
bool Missing(const void* p, const char* call, const char* what) {
    if (p != nullptr) return false;
    QLog::LogError("UIUtil.{0}: no {1}; nothing is done", call, what);
    return true;
}

// With two touches, 0 and 1 pass while 2 and -1 throw. The public call's name goes into the
// message, so the error a script sees points at the function it used.
engine::Touch Touch(int index, const char* call) {
    if (index < 0 || index >= engine::Input::touchCount())
        throw std::out_of_range(std::string("UIUtil.") + call + ": there is no touch " + std::to_string(index));
    return engine::Input::GetTouch(index);
}

float ScreenAspect() {
    const int h = engine::Screen::height();
    // The casts keep the fraction that integer division would lose. A height of 0 gives aspect 0,
    // which puts both scale figures on their narrow-screen branch for any positive design aspect.
    return h != 0 ? static_cast<float>(engine::Screen::width()) / static_cast<float>(h) : 0.0f;
}

}  // namespace

bool UIUtil::Approximately(float a, float b) {
    // The tolerance grows with the values: near 1000 it is about 0.001, so 1000 and 1000.0005
    // match but 1000 and 1001 do not. The denormal term keeps the limit above zero when both are
    // 0; without it the strict comparison would call 0 and 0 different.
    return std::fabs(b - a) <
           std::max(0.000001f * std::max(std::fabs(a), std::fabs(b)), 8.0f * std::numeric_limits<float>::denorm_min());
}

void UIUtil::SetUILayer(engine::SceneObject* object, int layer) {
    // Comes before the layer check because the message for a bad layer reads the object's name.
    if (Missing(object, "SetUILayer", "object")) return;
    if (layer < 0 || layer > 31) {
        QLog::LogError("UIUtil.SetUILayer: layer {0} for '{1}' is outside 0..31; no layer is changed", layer,
                       object->name());
        return;
    }
    SetTree(object, layer);
}

engine::Vector3 UIUtil::WorldPosToUIWorldPos(const engine::Camera* camera, const engine::RectTransform* rect,
                                             engine::Vector3 worldPoint) {
    // Only the camera is checked here, as it is dereferenced for the projection. A null rectangle
    // is caught one call further on, so the log then names ScreenPosToUIWorldPos.
    if (Missing(camera, "WorldPosToUIWorldPos", "camera")) return {};
    return ScreenPosToUIWorldPos(camera, rect, camera->WorldToScreenPoint(worldPoint));
}

engine::Vector3 UIUtil::WorldPosToUILocalPos(const engine::Camera* camera, const engine::RectTransform* rect,
                                             engine::Vector3 worldPoint) {
    if (Missing(camera, "WorldPosToUILocalPos", "camera")) return {};
    return ScreenPosToUILocalPos(camera, rect, camera->WorldToScreenPoint(worldPoint));
}

engine::Vector3 UIUtil::ScreenPosToUIWorldPos(const engine::Camera* uiCamera, const engine::RectTransform* rect,
                                              engine::Vector3 screenPoint) {
    // The camera is deliberately left unchecked, since null is a valid value for an overlay. The
    // zero result for a null rectangle or a missed plane looks the same as a real hit at the
    // origin.
    if (Missing(rect, "ScreenPosToUIWorldPos", "rectangle")) return {};
    engine::Vector3 world;
    if (!engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(*rect, screenPoint.xy(), uiCamera, world))
        return {};
    return world;
}

engine::Vector3 UIUtil::ScreenPosToUILocalPos(const engine::Camera* uiCamera, const engine::RectTransform* rect,
                                              engine::Vector3 screenPoint) {
    if (Missing(rect, "ScreenPosToUILocalPos", "rectangle")) return {};
    engine::Vector2 local;
    if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, screenPoint.xy(), uiCamera, local))
        return {};
    return {local.x, local.y, 0.0f};
}

engine::Vector3 UIUtil::ScreenPosToWorldPos(const engine::Camera* camera, engine::Vector3 screenPoint) {
    if (Missing(camera, "ScreenPosToWorldPos", "camera")) return {};
    return camera->ScreenToWorldPoint(screenPoint);
}

bool UIUtil::RectangleContainsScreenPoint(const engine::Camera* uiCamera, const engine::RectTransform* rect,
                                          engine::Vector3 screenPoint) {
    if (Missing(rect, "RectangleContainsScreenPoint", "rectangle")) return false;
    return engine::RectTransformUtility::RectangleContainsScreenPoint(*rect, screenPoint.xy(), uiCamera);
}

void UIUtil::SetRaycastTarget(engine::Graphic* graphic, bool flag) {
    if (Missing(graphic, "SetRaycastTarget", "graphic")) return;
    graphic->raycastTarget = flag;
}

void UIUtil::ExecuteClickEvent(engine::SceneObject* object) {
    if (Missing(object, "ExecuteClickEvent", "object")) return;
    // No position or button is filled in, so a handler that reads them finds the record's initial
    // values.
    engine::PointerEventData data(engine::EventSystem::current());
    engine::ExecuteEvents::Execute<engine::IPointerClickHandler>(object, data, &engine::ExecuteEvents::pointerClickHandler);
}

void UIUtil::ExecuteButtonClickEvent(engine::SceneObject* object) {
    if (Missing(object, "ExecuteButtonClickEvent", "object")) return;
    engine::PointerEventData data(engine::EventSystem::current());
    // The click handler may destroy the object, so the reference is tested before the submit event
    // is sent. Both events share one data record, and what the click leaves in it is visible to
    // the submit handler.
    engine::Ref<engine::SceneObject> alive(object);
    engine::ExecuteEvents::Execute<engine::IPointerClickHandler>(object, data, &engine::ExecuteEvents::pointerClickHandler);
    if (alive) engine::ExecuteEvents::Execute<engine::ISubmitHandler>(object, data, &engine::ExecuteEvents::submitHandler);
}

std::vector<engine::RaycastResult> UIUtil::GetPointerRaycastUI(engine::Vector2 screenPosition) {
    std::vector<engine::RaycastResult> hits;
    engine::EventSystem* es = engine::EventSystem::current();
    // An empty list here makes GetTopMostUIObj return null and IsPointerRaycastNoUI return true.
    if (es == nullptr) return hits;
    engine::PointerEventData data(es);
    data.position = screenPosition;
    es->RaycastAll(data, hits);
    return hits;
}

engine::SceneObject* UIUtil::GetTopMostUIObj() {
    // Touch runs before the ray test, so having no touch ends in an exception and not in a null
    // result.
    const std::vector<engine::RaycastResult> hits = GetPointerRaycastUI(Touch(0, "GetTopMostUIObj").position);
    return hits.empty() ? nullptr : hits.front().gameObject.Get();
}

bool UIUtil::IsPointerInUI() {
    const engine::Touch t = Touch(0, "IsPointerInUI");
    engine::EventSystem* es = engine::EventSystem::current();
    // The event system tells pointers apart by finger id, which need not equal the touch index 0.
    return es != nullptr && es->IsPointerOverGameObject(t.fingerId);
}

bool UIUtil::IsPointerRaycastNoUI() { return GetPointerRaycastUI(Touch(0, "IsPointerRaycastNoUI").position).empty(); }

void UIUtil::SetUIFullScreen(engine::RectTransform* rect) {
    if (Missing(rect, "SetUIFullScreen", "rectangle")) return;
    rect->SetAnchoredPosition3D({0, 0, 0});
    rect->sceneObject()->SetLocalScale({1, 1, 1});
    rect->SetOffsetMin({0, 0});
    rect->SetOffsetMax({0, 0});
    // With a size delta of 0 the size comes from the anchors alone, which are stretched over the
    // whole parent below.
    rect->SetSizeDelta({0, 0});
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetPivot(HalfV2);
}

void UIUtil::SetUIStandardScreen(engine::RectTransform* rect) {
    if (Missing(rect, "SetUIStandardScreen", "rectangle")) return;
    rect->SetAnchoredPosition3D({0, 0, 0});
    rect->sceneObject()->SetLocalScale({1, 1, 1});
    rect->SetOffsetMin({0, 0});
    rect->SetOffsetMax({0, 0});
    // Has to follow the two offset calls: offsets and size delta describe the same extent, so
    // zeroing the offsets afterwards would undo the design size. As both anchors meet in one
    // point, the delta is the full size.
    rect->SetSizeDelta(UIDefine::StandardResolution());
    rect->SetAnchorMin(HalfV2);
    rect->SetAnchorMax(HalfV2);
    rect->SetPivot(HalfV2);
}

int UIUtil::GetLastTouchIndex() { return engine::Input::touchCount() - 1; }

engine::Vector3 UIUtil::GetTouchPosition(int index) {
    const engine::Vector2 p = Touch(index, "GetTouchPosition").position;
    return {p.x, p.y, 0.0f};
}

float UIUtil::GetScreenUIHeightToDesignHeightScale() {
    const float aspect = ScreenAspect();
    // A design aspect of 2 on a 1600 by 1000 screen (1.6) gives 1.6 / 2 = 0.8; a screen of aspect
    // 2 or wider gives 1.
    return UIDefine::StandardAspectRatio() <= aspect ? 1.0f : aspect / UIDefine::StandardAspectRatio();
}

float UIUtil::GetUIPixelScale() {
    const engine::Vector2 design = UIDefine::StandardResolution();
    // The same test as in GetScreenUIHeightToDesignHeightScale, so both figures switch sides at
    // the same aspect. For a 2000 by 1000 design of aspect 2, a 3000 by 1000 screen is measured by
    // height (1), a 1600 by 1000 one by width (0.8).
    if (UIDefine::StandardAspectRatio() <= ScreenAspect())
        return static_cast<float>(engine::Screen::height()) / design.y;
    return static_cast<float>(engine::Screen::width()) / design.x;
}

bool UIUtil::CompareColors(engine::Color a, engine::Color b) {
    // For channels between 0 and 1 the tolerance is at most a millionth, so colours one 8-bit step
    // apart (about 0.004) count as different.
    return Approximately(a.r, b.r) && Approximately(a.g, b.g) && Approximately(a.b, b.b) && Approximately(a.a, b.a);
}

engine::Vector2 UIUtil::GetLayoutPreferredSize(engine::RectTransform* rect, const engine::ContentSizeFitter* fitter) {
    // Both checks stand before the rebuild, so a bad argument leaves the layout untouched.
    if (rect == nullptr) throw std::invalid_argument("GetLayoutPreferredSize: the rectangle is null");
    if (fitter == nullptr) throw std::invalid_argument("GetLayoutPreferredSize: a content size fitter is required");
    // Must come before the sizes are read, or content changed since the last layout pass would be
    // measured as it was.
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
    using Fit = engine::ContentSizeFitter::FitMode;
    auto along = [&](int axis, Fit mode) {
        // Axis 0 is horizontal, 1 vertical. Any mode other than MinSize ends in the preferred
        // size, and the two axes may differ.
        return mode == Fit::MinSize ? engine::LayoutUtility::GetMinSize(*rect, axis) : engine::LayoutUtility::GetPreferredSize(*rect, axis);
    };
    return {along(0, fitter->horizontalFit()), along(1, fitter->verticalFit())};
}

void UIUtil::ForceRebuildLayoutImmediate(engine::RectTransform* rect) { engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rect); }

void UIUtil::ForceUpdateCanvases() { engine::Graphic::UpdateCanvases(); }

}  // namespace UI
