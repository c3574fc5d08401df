#pragma once
// Planar reflections: a camera that sees the scene mirrored in a plane, clipped at the plane by
// an oblique near plane so that nothing below the surface shows in the mirror.
//
// RenderMirrored is the one way every planar reflection renders, whatever component asks for it.
// It switches the global culling inversion on only for the mirrored render (a mirror turns front
// faces into back faces) and renders nothing for a projection the clip plane makes degenerate.
//
//   water::RenderMirrored(*Camera::main(), *mirror, surface.position(), surface.up(), 0.07f);
#include <cstdint>
#include <memory>
#include <string>

#include "engine/camera.h"
#include "engine/math.h"
#include "engine/matrix4x4.h"
#include "engine/object.h"

namespace engine {

class Material;
class RenderTexture;

// The sky a camera clears with, in place of the scene's.
class Skybox : public Component {
public:
    std::shared_ptr<Material> material;
};

// Cameras that carry this are never mirrored (user interface and preview cameras).
class NoReflection : public Component {};

namespace water {

// 1 above zero, -1 below, else 0.
float sgn(float a);
// The plane (a, b, c, d) through `position` with the normal, moved `clipPlaneOffset` along it.
Vector4 PlaneOf(Vector3 position, Vector3 normal, float clipPlaneOffset);
// The transform that mirrors points in the plane (a, b, c, d) with a unit normal.
Matrix4x4 CalculateReflectionMatrix(Vector4 plane);
// The plane through pos + normal * clipPlaneOffset with that normal, in the space of a camera
// with the given world-to-camera matrix, facing sideSign. A normal that vanishes in camera space
// gives a zero direction.
Vector4 CameraSpacePlane(const Matrix4x4& worldToCamera, Vector3 pos, Vector3 normal, float sideSign,
                         float clipPlaneOffset);
// The projection with its near plane replaced by the camera-space clip plane.
Matrix4x4 CalculateObliqueMatrix(const Matrix4x4& projection, Vector4 clipPlane);

// Renders `mirror` once as `source` mirrored in the plane through planePos with that normal:
// its world-to-camera matrix, projection, position and rotation are set here; its mask, clear
// and target are the caller's. False, rendering nothing, for a source that carries NoReflection
// or a projection whose oblique form is degenerate.
bool RenderMirrored(const Camera& source, Camera& mirror, Vector3 planePos, Vector3 planeNormal, float clipPlaneOffset);

// `mask` without the layer named "Water": a water surface never reflects itself.
std::uint32_t WithoutWater(std::uint32_t mask);

}  // namespace water

// The scene's water surface as the water package places it: once a frame it mirrors the main
// camera in its object's plane into a half-screen texture and hands it to its renderer's
// material as "_ReflectionTex". Scripts move its clip plane and choose its layers through Util.
class SceneWaterReflection : public Component {
public:
    // The live one (the last enabled), or null.
    static SceneWaterReflection* Instance();

    float clipPlaneOffset = 0.07f;
    std::uint32_t reflectLayers = 0xffffffffu;

    // The mirror camera and its target, made on the first render.
    Camera* reflectionCamera() const { return camera_.Get(); }
    const std::shared_ptr<RenderTexture>& reflectionTexture() const { return texture_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    Ref<Camera> camera_;
    std::shared_ptr<RenderTexture> texture_;
};

// The component types of the water package, by name for templates.
void RegisterWaterComponents();

}  // namespace engine
