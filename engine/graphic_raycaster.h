#pragma once
// Raycasters: what finds the UI objects under a pointer. The event system asks every enabled
// raycaster and sorts their hits (engine/event_system.h).
#include <climits>
#include <cstdint>
#include <vector>

#include "engine/event_system.h"

namespace engine {

class Canvas;
class Graphic;

class BaseRaycaster : public Component {
public:
    virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) = 0;
    // Null for a screen-space overlay.
    virtual Camera* eventCamera() const = 0;
    // Hits of raycasters with a higher priority come first.
    virtual int sortOrderPriority() const { return INT_MIN; }
    virtual int renderOrderPriority() const { return INT_MIN; }
    // The outermost raycaster on this object or above it.
    BaseRaycaster* rootRaycaster() const;

    // The enabled raycasters, in the order they were enabled.
    static const std::vector<BaseRaycaster*>& allRaycasters();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// Tests the graphics of the canvas on its object.
class GraphicRaycaster : public BaseRaycaster {
public:
    enum class BlockingObjects { None = 0, TwoD = 1, ThreeD = 2, All = 3 };

    // Graphics turned away from the camera are not hit.
    bool ignoreReversedGraphics = true;
    // Physics objects in front of the canvas block its graphics (camera canvases only). The
    // engine has no 2D physics, so 2D blocking finds nothing to block with.
    BlockingObjects blockingObjects = BlockingObjects::None;
    std::uint32_t blockingMask = 0xffffffffu;

    // The canvas's camera; null for an overlay or a camera canvas without a camera.
    Camera* eventCamera() const override;
    int sortOrderPriority() const override;
    int renderOrderPriority() const override;
    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;

protected:
    bool RequiresRectTransform() const override { return true; }

private:
    Canvas* canvas() const;

    // The screen bounds of the canvas's graphics, front-most first, kept while nothing in the
    // scene moved or changed shape and the camera and screen stayed the same: a ray test then
    // reads one flat list and looks at a graphic itself only when its bounds hold the point.
    struct Flat {
        float x0, y0, x1, y1;
        Graphic* graphic;
        bool exact;  // not an upright rectangle on the screen: the bounds only narrow the test
    };
    std::vector<Flat> flat_;
    const Canvas* flatCanvas_ = nullptr;
    const Camera* flatCamera_ = nullptr;
    std::uint64_t flatHierarchy_ = 0, flatTransforms_ = 0, flatCameraVersion_ = 0;
};

}  // namespace engine
