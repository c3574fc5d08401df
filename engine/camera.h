#pragma once
// A camera on a scene object. Rendering is a data model here: the camera keeps the values a
// renderer would use. It looks along its object's +z with +y up, over the whole screen
// (Screen::width by Screen::height pixels, origin bottom left), in perspective or orthographic.
//
// Its matrices follow the usual convention: camera space looks along -z (worldToCameraMatrix
// flips z), and the projection maps the view volume to -1..1 on each axis.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/layer_mask.h"
#include "engine/math.h"
#include "engine/matrix4x4.h"
#include "engine/object.h"

namespace engine {

class RenderTexture;
class Shader;

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

// What a component on a camera's object does around the camera's render. A component that
// derives from this (and from Component) is called in component order, while it is enabled.
class CameraHooks {
public:
    virtual ~CameraHooks() = default;
    // Just before the camera renders: the place to point it at a target.
    virtual void OnPreRender() {}
    // The finished image: draw `source` into `destination` (null: the screen). Only components
    // whose wantsRenderImage() is true are asked; between two of them the image passes through a
    // temporary target, and the last one writes the camera's target.
    virtual bool wantsRenderImage() const { return false; }
    virtual void OnRenderImage(const std::shared_ptr<RenderTexture>& source,
                               const std::shared_ptr<RenderTexture>& destination);
    // After the camera (and its image hooks) have drawn.
    virtual void OnPostRender() {}
};

// A camera draws in the frame's end-of-frame step (after the canvases are rebuilt): each enabled
// camera on an active object, by ascending depth (equal depths oldest first), or at once on
// Render(). A render runs the pre-render hooks of its object's components, then the pre-render
// listeners; is written to the render record; clears its target to the background colour; runs
// the image hooks; then the post-render hooks and listeners.
class Camera : public Component {
public:
    using LayerDistances = std::array<float, LayerMask::kLayerCount>;
    using Listener = std::function<void(Camera&)>;

    Camera();

    // The enabled camera on the first active object tagged "MainCamera"; null when there is none.
    static Camera* main();
    // The main camera as found last: looked up again only once that one is destroyed (or when
    // none was found), so callers every frame do not search the scene.
    static Camera* CachedMain();
    // Every enabled camera on an active object, oldest first.
    static std::vector<Camera*> allCameras();

    // Takes every setting of `other` (projection, clipping, depth, viewport, clearing, culling,
    // target, replacement, set matrices), and its object's world placement and layer.
    void CopyFrom(const Camera& other);

    float nearClipPlane() const { return near_; }
    void SetNearClipPlane(float d) { Set(near_, d); }
    float farClipPlane() const { return far_; }
    void SetFarClipPlane(float d) { Set(far_, d); }
    // Vertical field of view in degrees (perspective).
    float fieldOfView() const { return fov_; }
    void SetFieldOfView(float degrees) { Set(fov_, degrees); }
    bool orthographic() const { return orthographic_; }
    void SetOrthographic(bool on);
    // Half the height of the view in world units (orthographic).
    float orthographicSize() const { return orthoSize_; }
    void SetOrthographicSize(float size) { Set(orthoSize_, size); }
    // Screen width over height, unless set: then the set value until ResetAspect.
    float aspect() const;
    void SetAspect(float aspect);
    void ResetAspect();
    // The part of its target (or the screen) it draws into, 0..1 from the bottom left; the pixel
    // size and the default aspect follow it.
    Rect rect() const { return rect_; }
    void SetRect(Rect r);
    int pixelWidth() const;
    int pixelHeight() const;

    // Cameras draw by ascending depth.
    float depth() const { return depth_; }
    void SetDepth(float d) { depth_ = d; }
    // Bit i set: objects on layer i are drawn.
    std::uint32_t cullingMask() const { return cullingMask_; }
    void SetCullingMask(std::uint32_t mask) { cullingMask_ = mask; }
    CameraClearFlags clearFlags() const { return clearFlags_; }
    void SetClearFlags(CameraClearFlags f) { clearFlags_ = f; }
    Color backgroundColor() const { return background_; }
    void SetBackgroundColor(Color c) { background_ = c; }
    bool useOcclusionCulling = true;
    bool allowHDR = true;
    bool allowMSAA = true;

    Matrix4x4 projectionMatrix() const;
    Matrix4x4 worldToCameraMatrix() const;
    // A set matrix is used in place of the one made from the settings (or the object's
    // placement) until reset: mirrors and oblique near planes are made this way.
    void SetProjectionMatrix(const Matrix4x4& m);
    void ResetProjectionMatrix();
    void SetWorldToCameraMatrix(const Matrix4x4& m);
    void ResetWorldToCameraMatrix();
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }

    // The ray from the near plane through a screen point (pixels; z is not used).
    Ray ScreenPointToRay(Vector3 screenPoint) const;
    // Screen pixels of a world point; z is its distance in front of the camera along its view
    // direction (negative behind).
    Vector3 WorldToScreenPoint(Vector3 worldPoint) const;
    // The world point at screen (x, y) and distance z in front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 screenPoint) const;
    // Screen pixels to 0..1 across the screen (z kept).
    Vector3 ScreenToViewportPoint(Vector3 screenPoint) const;

    // Changes with every change of what maps world points to the screen: the camera's object,
    // its projection settings or the screen size.
    std::uint64_t projectionVersion() const;

    // Per layer: objects farther than this are culled; 0 culls the layer at the far clip plane.
    const LayerDistances& layerCullDistances() const { return cull_; }
    void SetLayerCullDistances(const LayerDistances& d) { cull_ = d; }

    // Where it draws: a target texture (colour and depth in one), or separate colour and depth
    // buffers; neither is the screen. Setting one form clears the other.
    const std::shared_ptr<RenderTexture>& targetTexture() const { return target_; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> texture);
    void SetTargetBuffers(std::shared_ptr<RenderTexture> color, std::shared_ptr<RenderTexture> depth);
    // The colour target in force (the target texture, else the colour buffer); null: the screen.
    const std::shared_ptr<RenderTexture>& activeColorTarget() const { return target_ ? target_ : colorBuffer_; }
    const std::shared_ptr<RenderTexture>& depthBuffer() const { return target_ ? target_ : depthBuffer_; }

    // Every object drawn with this shader instead of its own (those whose shader has the tag,
    // when a tag is given).
    void SetReplacementShader(std::shared_ptr<Shader> shader, std::string replacementTag);
    void ResetReplacementShader();
    const std::shared_ptr<Shader>& replacementShader() const { return replacement_; }
    const std::string& replacementTag() const { return replacementTag_; }

    // Renders now, whether enabled or not (a camera already rendering is not entered again).
    void Render();

    // Called for every camera's render, after its own pre-render hooks and before its own
    // post-render hooks. The answer names the listener for Remove.
    static int AddPreRenderListener(Listener listener);
    static int AddPostRenderListener(Listener listener);
    static void RemoveRenderListener(int id);

protected:
    using Component::CopyFrom;

private:
    void Set(float& field, float value) {
        if (field == value) return;
        field = value;
        ++settingsVersion_;
    }

    float near_ = 0.3f;
    float far_ = 1000.0f;
    float fov_ = 60.0f;
    float orthoSize_ = 5.0f;
    bool orthographic_ = false;
    float depth_ = 0.0f;
    float aspectSet_ = 0.0f;  // 0: from the screen
    Rect rect_{0.0f, 0.0f, 1.0f, 1.0f};
    bool projectionSet_ = false, worldToCameraSet_ = false;
    Matrix4x4 projection_, worldToCamera_;
    std::uint32_t cullingMask_ = 0xffffffffu;
    CameraClearFlags clearFlags_ = CameraClearFlags::Skybox;
    Color background_{0.19f, 0.3f, 0.47f, 0.0f};
    LayerDistances cull_{};
    std::shared_ptr<RenderTexture> target_, colorBuffer_, depthBuffer_;
    std::shared_ptr<Shader> replacement_;
    std::string replacementTag_;
    bool rendering_ = false;
    std::uint64_t settingsVersion_ = 0;
    mutable std::uint64_t seenTransform_ = 0, seenSettings_ = ~0ull, seenScreen_ = 0, version_ = 0;
};

// The camera's lens-flare layer: while enabled, flares in view draw on this camera. Nothing here
// draws flares; the switch is what scripts turn.
class FlareLayer : public Component {};

}  // namespace engine
