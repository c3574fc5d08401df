#pragma once
// A camera on a scene object. Rendering is a data model here: the camera keeps the values a
// renderer would use. It looks along its object's +z with +y up, in perspective, over the whole
// screen (Screen::width by Screen::height pixels, origin bottom left).
#include <array>

#include "engine/layer_mask.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Camera : public Component {
public:
    using LayerDistances = std::array<float, LayerMask::kLayerCount>;

    // The enabled camera on the first active object tagged "MainCamera"; null when there is none.
    static Camera* main();

    float nearClipPlane() const { return near_; }
    void SetNearClipPlane(float d) { near_ = d; }
    float farClipPlane() const { return far_; }
    void SetFarClipPlane(float d) { far_ = d; }
    // Vertical field of view in degrees.
    float fieldOfView() const { return fov_; }
    void SetFieldOfView(float degrees) { fov_ = degrees; }
    // Screen width over height.
    float aspect() const;

    // The ray from the near plane through a screen point (pixels; z is not used).
    Ray ScreenPointToRay(Vector3 screenPoint) const;
    // Screen pixels of a world point; z is its depth in front of the camera (negative behind).
    Vector3 WorldToScreenPoint(Vector3 worldPoint) const;

    // Per layer: objects farther than this are culled; 0 culls the layer at the far clip plane.
    const LayerDistances& layerCullDistances() const { return cull_; }
    void SetLayerCullDistances(const LayerDistances& d) { cull_ = d; }

private:
    float near_ = 0.3f;
    float far_ = 1000.0f;
    float fov_ = 60.0f;
    LayerDistances cull_{};
};

}  // namespace engine
