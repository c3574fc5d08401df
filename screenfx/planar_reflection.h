#pragma once
// Water that mirrors the world. Each water surface carries a WaterTile and a PlanarReflection;
// late in every frame the tile asks the reflection to render the scene mirrored in the surface's
// plane, as the main camera sees it, into a half-resolution target that the water material
// samples. Several tiles may share one reflection: it renders once per camera and frame. While a
// reflecting water with a material is active the global keyword "REFLECTION_TEX" is on.
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Material;
}

class PlanarReflection : public engine::Component {
public:
    std::uint32_t reflectionMask = 0xffffffffu;
    bool reflectSkybox = false;
    engine::Color clearColor{0.5f, 0.5f, 0.5f, 1.0f};
    std::string reflectionSampler = "_ReflectionTex";
    float clipPlaneOffset = 0.07f;
    engine::Vector3 oldpos;
    std::shared_ptr<engine::Material> sharedMaterial;
    bool Reflection_Tex_Flag = false;

    // The hidden camera that renders the reflection, made on the first render.
    engine::Camera* reflectionCamera() const { return reflectionCamera_.Get(); }

    // The reflection for the camera (at most once per camera and frame), the keyword, and the
    // texture handed to the material.
    void WaterTileBeingRendered(engine::SceneObject* tr, engine::Camera* currentCam);
    void RenderHelpCameras(engine::Camera* currentCam);
    engine::Camera* CreateReflectionCameraFor(engine::Camera* cam);
    void SetStandardCameraParameter(engine::Camera* cam, std::uint32_t mask);
    void CreateTextureFor(engine::Camera* cam);
    void SaneCameraSettings(engine::Camera* helperCam);
    void RenderReflectionFor(engine::Camera* cam, engine::Camera* reflectCamera);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Helper {
        engine::Ref<engine::Camera> camera;
        bool rendered = false;
    };
    engine::Ref<engine::Camera> reflectionCamera_;
    // Whichever tile asks first in a frame starts the frame's list afresh, so the order of the
    // tiles' and this component's late steps cannot give a camera two renders in one frame.
    std::vector<Helper> helperCameras_;
    int helperFrame_ = -1;
};

class WaterTile : public engine::Component {
public:
    engine::Ref<PlanarReflection> reflection;
    engine::Ref<engine::Camera> mainCamera;

    // Fills the references that are not set: the reflection on this object, the main camera.
    void AcquireComponents();

protected:
    void Start() override { AcquireComponents(); }
    void LateUpdate() override;
};

// "WaterTile" and "PlanarReflection" for templates.
void RegisterPlanarReflectionComponents();
void BindPlanarReflectionLua(struct lua_State* L);
