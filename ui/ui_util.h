#pragma once
// General UI calls for Lua and framework code: layers, coordinates between world, screen and UI
// rectangles, pointer ray tests, synthetic clicks, full-screen and design-size rectangles, and
// the screen's scale figures against the design resolution. Each call does one engine operation
// or a short fixed sequence and keeps no state. Main thread only.
//
// A null object, rectangle or graphic changes nothing and is logged. The touch calls
// (GetTopMostUIObj, IsPointerInUI, IsPointerRaycastNoUI, GetTouchPosition) need the touch to
// exist: without it they throw std::out_of_range, which a script sees as an error of its call;
// GetLastTouchIndex is the safe way to ask first.
#include <vector>

#include "engine/event_system.h"
#include "engine/math.h"

namespace engine {
class Camera;
class ContentSizeFitter;
class Graphic;
class RectTransform;
class SceneObject;
}  // namespace engine

namespace UILib {
class Text;
}  // namespace UILib

namespace UI {

class UIUtil {
public:
    static constexpr engine::Vector2 HalfV2{0.5f, 0.5f};

    // Sets the layer of the object and of every descendant, depth first. A layer outside 0..31
    // changes nothing (logged).
    static void SetUILayer(engine::SceneObject* object, int layer);

    // The camera's screen point of the world point, then ScreenPosToUIWorldPos /
    // ScreenPosToUILocalPos with the same camera.
    static engine::Vector3 WorldPosToUIWorldPos(const engine::Camera* camera, const engine::RectTransform* rect,
                                                engine::Vector3 worldPoint);
    static engine::Vector3 WorldPosToUILocalPos(const engine::Camera* camera, const engine::RectTransform* rect,
                                                engine::Vector3 worldPoint);
    // The point of the rectangle's plane under the screen point (x and y) seen through the UI
    // camera (null: a screen-space overlay); (0, 0, 0) when the ray misses the plane.
    static engine::Vector3 ScreenPosToUIWorldPos(const engine::Camera* uiCamera, const engine::RectTransform* rect,
                                                 engine::Vector3 screenPoint);
    // The same point in the rectangle's local coordinates, as (x, y, 0).
    static engine::Vector3 ScreenPosToUILocalPos(const engine::Camera* uiCamera, const engine::RectTransform* rect,
                                                 engine::Vector3 screenPoint);
    // The camera's world point at the screen point, z being the distance from the camera.
    static engine::Vector3 ScreenPosToWorldPos(const engine::Camera* camera, engine::Vector3 screenPoint);
    // Whether the screen point (x, y) lies in the rectangle seen through the UI camera.
    static bool RectangleContainsScreenPoint(const engine::Camera* uiCamera, const engine::RectTransform* rect,
                                             engine::Vector3 screenPoint);

    static void SetRaycastTarget(engine::Graphic* graphic, bool flag);
    // The text's preferred width or height; 0 for no text (logged).
    static float GetTextWidth(const UILib::Text* text);
    static float GetTextHeight(const UILib::Text* text);

    // New pointer event data on the current event system, then the click handlers of the object
    // itself (not its parents); the button form then runs its submit handlers with the same data.
    static void ExecuteClickEvent(engine::SceneObject* object);
    static void ExecuteButtonClickEvent(engine::SceneObject* object);

    // Every UI hit at the screen position, front-most first (empty without an event system).
    static std::vector<engine::RaycastResult> GetPointerRaycastUI(engine::Vector2 screenPosition);
    // The object of the first hit at touch 0; null when nothing is hit.
    static engine::SceneObject* GetTopMostUIObj();
    // Whether touch 0's finger is over a UI object, by the event system's own test.
    static bool IsPointerInUI();
    // Whether nothing of the UI lies under touch 0.
    static bool IsPointerRaycastNoUI();

    // Anchored position (0, 0, 0), scale 1, offsets 0, size delta 0, anchors (0, 0) to (1, 1),
    // pivot HalfV2: the rectangle covers its parent.
    static void SetUIFullScreen(engine::RectTransform* rect);
    // Anchored position (0, 0, 0), scale 1, offsets 0, size delta the design resolution, both
    // anchors and the pivot HalfV2: the design area at the parent's centre.
    static void SetUIStandardScreen(engine::RectTransform* rect);
    // Always the empty rectangle.
    static engine::Rect GetUISafeAreaAnchors() { return {0, 0, 0, 0}; }

    // The number of touches minus 1; -1 when there is none.
    static int GetLastTouchIndex();
    // That touch's screen position as (x, y, 0).
    static engine::Vector3 GetTouchPosition(int index);

    // With aspect = screen width / height: 1 when the design aspect is no wider, else
    // aspect / design aspect.
    static float GetScreenUIHeightToDesignHeightScale();
    // Screen height / design height when the design aspect is no wider, else screen width /
    // design width.
    static float GetUIPixelScale();

    // Within a millionth of the larger magnitude, or a few of the smallest floats apart.
    static bool Approximately(float a, float b);
    // Red, green, blue and alpha each approximately equal.
    static bool CompareColors(engine::Color a, engine::Color b);

    // Rebuilds the rectangle's layout now, then per axis its minimum size when the fitter fits
    // that axis to the minimum, else its preferred size. Both need a live argument (throws
    // std::invalid_argument, an error of the calling script).
    static engine::Vector2 GetLayoutPreferredSize(engine::RectTransform* rect, const engine::ContentSizeFitter* fitter);
    // Rebuilds the rectangle's layout now (nothing for a null one).
    static void ForceRebuildLayoutImmediate(engine::RectTransform* rect);
    // The whole canvas update now: canvases placed, layouts rebuilt, graphics rebuilt.
    static void ForceUpdateCanvases();

    // Runs the event on what lies beneath the front-most object under the pointer: every other
    // object the current event system's ray test hits at the event's position, front to back, on
    // that object only (no search up its parents); with isPenetrateOnce just the first of them,
    // whether it handles the event or not. `self` is the object whose component passes the
    // event on: it already has the event, so it is skipped too. A pass-on reached from within
    // another one (a penetrating layer beneath) shares its walk, so no object gets the event
    // twice and no layer re-enters itself.
    template <class T>
    static void PenetrateEvent(engine::PointerEventData& data, engine::ExecuteEvents::EventFunction<T> function,
                               bool isPenetrateOnce, const engine::SceneObject* self = nullptr) {
        engine::EventSystem* es = engine::EventSystem::current();
        if (es == nullptr) return;
        std::vector<engine::RaycastResult> hits;
        es->RaycastAll(data, hits);
        PenetrationWalk walk(data.pointerCurrentRaycast.gameObject.Get(), self);
        for (const engine::RaycastResult& hit : hits) {
            engine::SceneObject* o = hit.gameObject.Get();
            if (o == nullptr || !walk.Claim(o)) continue;
            engine::ExecuteEvents::Execute<T>(o, data, function);
            if (isPenetrateOnce) break;
        }
    }

private:
    // The objects one pass-on (with the pass-ons nested in it) has reached.
    class PenetrationWalk {
    public:
        PenetrationWalk(const engine::SceneObject* frontMost, const engine::SceneObject* self);
        ~PenetrationWalk();
        PenetrationWalk(const PenetrationWalk&) = delete;
        PenetrationWalk& operator=(const PenetrationWalk&) = delete;
        // False when the object has had the event already.
        bool Claim(const engine::SceneObject* object);

    private:
        std::vector<const engine::SceneObject*> own_;
        std::vector<const engine::SceneObject*>* reached_;
        bool outermost_;
    };
};

}  // namespace UI
