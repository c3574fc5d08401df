#pragma once
// The water under a model in the preview stage: a second camera renders the viewing camera's
// picture mirrored in this object's plane into its target, which the water material receives.
// While it has a material it keeps the global keyword "REFLECTION_TEX" on.
#include <memory>
#include <string>

#include "engine/camera.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Material;
}

class ReflectOp : public engine::Component {
public:
    std::string reflectionSampler = "_ReflectionTex";
    float clipPlaneOffset = 0.07f;
    engine::Vector3 oldpos;
    std::shared_ptr<engine::Material> sharedMaterial;
    bool reflectionTexFlag = false;
    // The camera that renders the reflection, and the one whose view it mirrors.
    engine::Ref<engine::Camera> targetCamera;
    engine::Ref<engine::Camera> modelCamera;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    void RenderReflection();
};

// On reflection cameras placed by templates: faces are culled the other way round while its
// camera renders, and the setting before is restored after.
class AvatarReflectionCamHelper : public engine::Component, public engine::CameraHooks {
public:
    bool oldCulling = false;

    void OnPreRender() override;
    void OnPostRender() override;
};

// "AvatarReflectionCamHelper" for templates.
void RegisterAvatarComponents();
