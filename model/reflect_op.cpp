/*
 * Mirrors the viewing camera into a target camera once per frame, after normal updates, and hands
 * the resulting texture to the water material. The shader keyword follows a flag, so each object
 * switches it on once and off only if it did so itself.
 */
#include "model/reflect_op.h"

#include "engine/assets/asset_types.h"
#include "engine/assets/component_registry.h"
#include "engine/graphics.h"
#include "engine/render_texture.h"
#include "engine/water_reflection.h"

namespace {
constexpr const char* kKeyword = "REFLECTION_TEX";
}

void ReflectOp::OnEnable() {
    if (sharedMaterial && !reflectionTexFlag) {
        engine::Shader::EnableKeyword(kKeyword);
        reflectionTexFlag = true;
    }
}

void ReflectOp::OnDisable() {
    if (reflectionTexFlag) {
        engine::Shader::DisableKeyword(kKeyword);
        reflectionTexFlag = false;
    }
}

void ReflectOp::LateUpdate() {
    // Repeated here because the material may be assigned after OnEnable has run.
    if (sharedMaterial && !reflectionTexFlag) {
        engine::Shader::EnableKeyword(kKeyword);
        reflectionTexFlag = true;
    }
    RenderReflection();
    // Only a material with the sampler takes the texture (setting it would add the property).
    const int sampler = engine::Shader::PropertyToID(reflectionSampler);
    engine::Camera* target = targetCamera.Get();
    if (target != nullptr && sharedMaterial && target->targetTexture() && sharedMaterial->HasProperty(sampler))
        sharedMaterial->SetTexture(sampler, target->targetTexture());
}

void ReflectOp::RenderReflection() {
    engine::Camera* target = targetCamera.Get();
    engine::Camera* viewer = modelCamera.Get();
    if (target == nullptr || viewer == nullptr || !target->targetTexture()) return;
    // A material without the sampler could not show the picture, so the render is saved; with no
    // material at all the camera still renders.
    if (sharedMaterial && !sharedMaterial->HasProperty(engine::Shader::PropertyToID(reflectionSampler))) return;
    target->SetBackgroundColor({0, 0, 0, 0});
    target->SetClearFlags(engine::CameraClearFlags::SolidColor);
    oldpos = viewer->sceneObject()->position();
    engine::water::RenderMirrored(*viewer, *target, sceneObject()->position(), sceneObject()->up(), clipPlaneOffset);
}

void AvatarReflectionCamHelper::OnPreRender() {
    // Saved per render rather than assumed false, so an inversion already in force survives this
    // camera.
    oldCulling = engine::Graphics::invertCulling();
    engine::Graphics::SetInvertCulling(true);
}

void AvatarReflectionCamHelper::OnPostRender() { engine::Graphics::SetInvertCulling(oldCulling); }

void RegisterAvatarComponents() {
    engine::ComponentRegistry::Register<AvatarReflectionCamHelper>("AvatarReflectionCamHelper");
}
