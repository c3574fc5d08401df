/*
 * Sets up and steers the extra camera that draws a flattened character shadow. OpenPlaneShadow
 * stores light and model and creates the camera as soon as a main camera exists; LateUpdate then
 * moves it with the main camera and publishes the model's matrix. Light direction, colour and
 * matrix reach the shader as global properties, not through one material. The camera reference and
 * the on flag are static, so OnDestroy has to clear them.
 */
#include "fx/character_plane_shadow.h"

#include <cmath>

#include "core/common_const.h"
#include "core/hard_ware_quality.h"
#include "engine/assets/asset_types.h"
#include "foundation/qlog.h"
#include "fx/kept_component.h"
#include "model/model_object.h"
#include "resources/shader_manager.h"

namespace {

using engine::SceneObject;

// Scales over all four components, w included: (0, 3, 0, 4) has length 5 and becomes (0, 0.6, 0,
// 0.8). A near-zero vector becomes zero, which avoids dividing by almost nothing.
engine::Vector4 Normalized(engine::Vector4 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
    if (length <= 0.00001f) return {0, 0, 0, 0};
    return {v.x / length, v.y / length, v.z / length, v.w / length};
}

}  // namespace

CharacterPlaneShadow* CharacterPlaneShadow::CreatePlaneShadow() {
    return KeptComponent<CharacterPlaneShadow>(planeShadowObject, "planeShadowCamera");
}

// Also gives null after HandlePlaneShadowCamForPostEffect has disabled the camera.
engine::Camera* CharacterPlaneShadow::GetPlaneShadowCamera() {
    SceneObject* o = planeShadowObject.Get();
    engine::Camera* c = PlaneShadowCam.Get();
    if (o == nullptr || !o->activeInHierarchy() || c == nullptr || !c->enabled()) return nullptr;
    return c;
}

void CharacterPlaneShadow::Awake() { World2ReceiverId = engine::Shader::PropertyToID("_World2Receiver"); }

void CharacterPlaneShadow::WriteLight() {
    mLightDir = Normalized(mLightDir);
    engine::Shader::SetGlobalVector("_LightDirection", mLightDir);
    engine::Shader::SetGlobalColor("_ShadowColor", mShadowColor);
}

bool CharacterPlaneShadow::OpenPlaneShadow(bool enable, engine::Color shadowColor, engine::Vector4 lightDir, int layer,
                                           ModelObject* model) {
    if (!HardWareQuality::SupportStencilBuffer()) return false;
    EnabledShadow = enable;
    SceneObject* self = sceneObject();
    // Switching off only deactivates the object; camera, light and model stay stored.
    if (!enable) {
        self->SetActive(false);
        return true;
    }
    SetEnabled(true);
    self->SetActive(true);
    mTargetModeldata = model;
    mShadowColor = shadowColor;
    mLightDir = lightDir;
    WriteLight();

    // An existing camera only needs the new mask; the setup further down runs once per camera.
    if (engine::Camera* camera = PlaneShadowCam.Get()) {
        camera->SetCullingMask(static_cast<std::uint32_t>(layer));
        return true;
    }
    // Light and model are already stored here, and a later call can still create the camera once a
    // main one exists.
    engine::Camera* main = engine::Camera::CachedMain();
    if (main == nullptr) {
        QLog::LogWarning("Open scene plane shadow failed, main camera is null.");
        return true;
    }
    engine::Camera* camera = self->AddComponent<engine::Camera>();
    PlaneShadowCam = camera;
    self->SetParent(main->sceneObject()->parent());
    // The copy comes first, because it would otherwise overwrite the depth, clear flags and mask
    // with the main camera's values.
    camera->CopyFrom(*main);
    camera->SetDepth(static_cast<float>(CommonConst::PlaneShadowCameraDepth));
    camera->SetClearFlags(engine::CameraClearFlags::Nothing);
    camera->SetCullingMask(static_cast<std::uint32_t>(layer));
    std::shared_ptr<engine::Shader> shader = ShaderManager::Instance()->FindShader("Z9/ModelEffect/ScenePlaneShadow", true);
    if (!shader) QLog::LogWarning("Open scene plane shadow failed, plane shadow shader is null !");
    camera->SetReplacementShader(shader, "");
    return true;
}

void CharacterPlaneShadow::ResetLightColor(bool enable) {
    EnabledShadow = enable;
    if (enable) WriteLight();
}

void CharacterPlaneShadow::Update() {
    // Republishes each frame, so that edits to the light fields show while debugging.
    if (OpenDebug) WriteLight();
}

void CharacterPlaneShadow::LateUpdate() {
    // The model is a plain pointer that this class does not own, so it has to stay alive while the
    // shadow is on.
    if (!EnabledShadow || mTargetModeldata == nullptr) return;
    SceneObject* root = mTargetModeldata->GetRootObj();
    engine::Camera* main = engine::Camera::CachedMain();
    if (root == nullptr || main == nullptr) return;
    SceneObject* mainObject = main->sceneObject();
    // The flags belong to whoever moves these objects; they are read, never cleared, here.
    if (!mainObject->hasChanged()) return;
    sceneObject()->SetPosition(mainObject->position());
    // The matrix takes world points into the model root's local space.
    if (root->hasChanged()) engine::Shader::SetGlobalMatrix(World2ReceiverId, root->worldToLocalMatrix());
}

void CharacterPlaneShadow::OnDestroy() {
    if (SceneObject* o = planeShadowObject.Get()) engine::Destroy(o);
    PlaneShadowCam = nullptr;
    planeShadowObject = nullptr;
    mTargetModeldata = nullptr;
    EnabledShadow = false;
}

void CharacterPlaneShadow::HandlePlaneShadowCamForPostEffect(const std::shared_ptr<engine::RenderTexture>& texture) {
    engine::Camera* camera = PlaneShadowCam.Get();
    if (!OpenHandlePostEffect || camera == nullptr) return;
    // Drawn by the effect from now on, after the main camera; drawing by itself as well would
    // put the shadow on the screen a second time, outside the effect.
    camera->SetEnabled(false);
    camera->SetTargetTexture(texture);
    camera->Render();
    // The texture belongs to the caller, so the camera must not go on pointing at it.
    camera->SetTargetTexture(nullptr);
}
