#pragma once
// A camera on a scene object. Rendering is a data model here: the camera keeps the values a
// renderer would use.
#include <array>

#include "engine/layer_mask.h"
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

    // Per layer: objects farther than this are culled; 0 culls the layer at the far clip plane.
    const LayerDistances& layerCullDistances() const { return cull_; }
    void SetLayerCullDistances(const LayerDistances& d) { cull_ = d; }

private:
    float near_ = 0.3f;
    float far_ = 1000.0f;
    LayerDistances cull_{};
};

}  // namespace engine
