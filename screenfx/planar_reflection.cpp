/*
 * Renders the scene mirrored in a water plane and hands the result to the water's material. In
 * LateUpdate a WaterTile calls WaterTileBeingRendered, which goes through RenderHelpCameras to
 * RenderReflectionFor and then puts the hidden camera's target into the sampler. helperCameras_
 * and helperFrame_ hold back repeated renders for one camera within a frame. The hidden camera's
 * mask, clear colour and sky are set again before each render, so changes to those fields show in
 * the next one.
 */
#include "screenfx/planar_reflection.h"

#include <cmath>

#include "engine/assets/asset_types.h"
#include "engine/assets/component_registry.h"
#include "engine/lua/lua.h"
#include "engine/render_texture.h"
#include "engine/time.h"
#include "engine/water_reflection.h"

using engine::Camera;
using engine::CameraClearFlags;
using engine::SceneObject;

namespace {
constexpr const char* kKeyword = "REFLECTION_TEX";
}

void PlanarReflection::OnEnable() {
    // Without a material the keyword is left alone here; WaterTileBeingRendered turns it on once a
    // material has been assigned. The flag records that it was turned on, so OnDisable knows
    // whether to turn it off.
    if (sharedMaterial && !Reflection_Tex_Flag) {
        Reflection_Tex_Flag = true;
        engine::Shader::EnableKeyword(kKeyword);
    }
}

void PlanarReflection::OnDisable() {
    if (sharedMaterial && Reflection_Tex_Flag) {
        Reflection_Tex_Flag = false;
        engine::Shader::DisableKeyword(kKeyword);
    }
}

void PlanarReflection::WaterTileBeingRendered(SceneObject*, Camera* currentCam) {
    // The render comes first because it may create the hidden camera whose target is handed over
    // below.
    RenderHelpCameras(currentCam);
    if (!Reflection_Tex_Flag && sharedMaterial) {
        Reflection_Tex_Flag = true;
        engine::Shader::EnableKeyword(kKeyword);
    }
    // A material without the sampler has nowhere to take the texture: setting it would add the
    // property and lift the suppression of the render on the next frame.
    const int sampler = engine::Shader::PropertyToID(reflectionSampler);
    if (Camera* rc = reflectionCamera_.Get(); rc != nullptr && sharedMaterial && sharedMaterial->HasProperty(sampler))
        sharedMaterial->SetTexture(sampler, rc->targetTexture());
}

void PlanarReflection::RenderHelpCameras(Camera* currentCam) {
    if (currentCam == nullptr) return;
    if (const int frame = engine::Time::frameCount(); frame != helperFrame_) {
        helperFrame_ = frame;
        // Entries whose camera no longer exists are dropped, or the list would grow as cameras
        // come and go.
        std::erase_if(helperCameras_, [](const Helper& h) { return h.camera.Get() == nullptr; });
        for (Helper& h : helperCameras_) h.rendered = false;
    }
    Helper* entry = nullptr;
    for (Helper& h : helperCameras_)
        if (h.camera.Get() == currentCam) entry = &h;
    if (entry == nullptr) entry = &helperCameras_.emplace_back(Helper{engine::Ref<Camera>(currentCam), false});
    if (entry->rendered) return;
    // Marked before the render, so a further request for this camera in the same frame returns
    // above, even one made while the render is running.
    entry->rendered = true;
    Camera* rc = reflectionCamera_.Get();
    if (rc == nullptr) rc = CreateReflectionCameraFor(currentCam);
    RenderReflectionFor(currentCam, rc);
}

Camera* PlanarReflection::CreateReflectionCameraFor(Camera* cam) {
    // An object "Lake" and a camera "Main" give "LakeReflectionMain". An object that already has
    // this name is reused, along with its camera and target.
    const std::string name = sceneObject()->name() + "Reflection" + cam->sceneObject()->name();
    SceneObject* o = SceneObject::Find(name);
    if (o == nullptr) o = SceneObject::Create(name);
    Camera* rc = o->GetComponent<Camera>();
    if (rc == nullptr) rc = o->AddComponent<Camera>();
    rc->allowHDR = false;
    rc->allowMSAA = false;
    rc->SetBackgroundColor(clearColor);
    rc->SetClearFlags(reflectSkybox ? CameraClearFlags::Skybox : CameraClearFlags::SolidColor);
    SetStandardCameraParameter(rc, reflectionMask);
    // Must be set before CreateTextureFor, which finds the hidden camera through this field and
    // does nothing when it is empty.
    reflectionCamera_ = engine::Ref<Camera>(rc);
    if (!rc->targetTexture()) CreateTextureFor(cam);
    return rc;
}

void PlanarReflection::SetStandardCameraParameter(Camera* cam, std::uint32_t mask) {
    // Leaving water out of the mask keeps the surface from being drawn into the texture it
    // samples.
    cam->SetCullingMask(engine::water::WithoutWater(mask));
    cam->SetBackgroundColor({0, 0, 0, 1});
    // A disabled camera is not drawn by the engine on its own; it renders only when told to.
    cam->SetEnabled(false);
}

void PlanarReflection::CreateTextureFor(Camera* cam) {
    Camera* rc = reflectionCamera_.Get();
    if (rc == nullptr || cam == nullptr) return;
    // A 1920x1080 camera gets a 960x540 target; an odd size such as 1125 rounds down to 562.
    rc->SetTargetTexture(std::make_shared<engine::RenderTexture>(
        static_cast<int>(std::floor(cam->pixelWidth() * 0.5f)), static_cast<int>(std::floor(cam->pixelHeight() * 0.5f)), 24));
}

void PlanarReflection::SaneCameraSettings(Camera* helperCam) {
    helperCam->SetBackgroundColor({0, 0, 0, 1});
    helperCam->SetClearFlags(CameraClearFlags::SolidColor);
}

void PlanarReflection::RenderReflectionFor(Camera* cam, Camera* reflectCamera) {
    if (reflectCamera == nullptr || cam == nullptr) return;
    // A material that lacks the sampler could not show the result, so the render is spared. With
    // no material at all the render still goes ahead.
    if (sharedMaterial && !sharedMaterial->HasProperty(engine::Shader::PropertyToID(reflectionSampler))) return;
    reflectCamera->SetCullingMask(engine::water::WithoutWater(reflectionMask));
    SaneCameraSettings(reflectCamera);
    // The colour and clear flags must follow SaneCameraSettings, which has just set black and a
    // solid clear.
    reflectCamera->SetBackgroundColor(clearColor);
    reflectCamera->SetClearFlags(reflectSkybox ? CameraClearFlags::Skybox : CameraClearFlags::SolidColor);
    if (reflectSkybox) {
        if (auto* sky = cam->sceneObject()->GetComponent<engine::Skybox>()) {
            // The hidden camera's skybox shares the viewing camera's material, so both show the
            // same sky.
            auto* own = reflectCamera->sceneObject()->GetComponent<engine::Skybox>();
            if (own == nullptr) own = reflectCamera->sceneObject()->AddComponent<engine::Skybox>();
            own->material = sky->material;
        }
    }
    oldpos = cam->sceneObject()->position();
    // The mirror plane passes through this object's position with its up direction as normal, so
    // moving or tilting the object moves the reflection.
    engine::water::RenderMirrored(*cam, *reflectCamera, sceneObject()->position(), sceneObject()->up(), clipPlaneOffset);
}

void WaterTile::AcquireComponents() {
    if (reflection.Get() == nullptr) reflection = engine::Ref<PlanarReflection>(sceneObject()->GetComponent<PlanarReflection>());
    if (mainCamera.Get() == nullptr) mainCamera = engine::Ref<Camera>(Camera::main());
}

void WaterTile::LateUpdate() {
    PlanarReflection* r = reflection.Get();
    Camera* cam = mainCamera.Get();
    // A missing reflection or camera makes the tile skip the frame without a log entry.
    if (r != nullptr && cam != nullptr) r->WaterTileBeingRendered(sceneObject(), cam);
}

void RegisterPlanarReflectionComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<WaterTile>("WaterTile");
    ComponentRegistry::Register<PlanarReflection>("PlanarReflection", [](PlanarReflection& p, const nlohmann::json& f) {
        // The current value is the fallback, so a key missing from the data leaves the default in
        // place.
        p.reflectionMask = f.value("reflectionMask", p.reflectionMask);
        p.reflectSkybox = f.value("reflectSkybox", p.reflectSkybox);
        p.reflectionSampler = f.value("reflectionSampler", p.reflectionSampler);
        p.clipPlaneOffset = f.value("clipPlaneOffset", p.clipPlaneOffset);
    });
    ComponentRegistry::DeclareFields("PlanarReflection", {"reflectionMask", "reflectSkybox", "reflectionSampler", "clipPlaneOffset"});
}

void BindPlanarReflectionLua(lua_State* L) {
    using P = PlanarReflection;
    engine::lua::ClassBuilder<P, engine::Component>(L, "PlanarReflection")
        .Property("sharedMaterial", [](P& p) { return p.sharedMaterial; },
                  [](P& p, std::shared_ptr<engine::Material> m) { p.sharedMaterial = std::move(m); });
}
