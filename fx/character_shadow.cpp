/*
 * Builds and drives a light camera and a projector that sit together on one child object. Start
 * creates both, while the setters store their values in fields and also push them to whichever
 * parts already exist, so they work before Start too. LateUpdate makes the shadow map on first
 * need, links it to the camera and the projector's material, and then keeps the child with the
 * target. OnDisable gives the map back.
 */
#include "fx/character_shadow.h"

#include <algorithm>
#include <string>

#include "core/common_const.h"
#include "core/common_proxy.h"
#include "engine/assets/asset_types.h"
#include "engine/attachment_components.h"
#include "engine/camera.h"
#include "engine/mesh.h"
#include "engine/physics.h"
#include "engine/render_texture.h"
#include "engine/rendering.h"
#include "engine/system_info.h"
#include "foundation/qlog.h"
#include "fx/kept_component.h"
#include "model/model_object.h"
#include "resources/shader_manager.h"

namespace {

using engine::SceneObject;

std::shared_ptr<engine::Shader> FindShader(const std::string& name) { return ShaderManager::Instance()->FindShader(name, true); }

// Shadow-map sizes come from scripts: a device cannot make a target smaller than a pixel or
// larger than its limit.
int ClampedSize(double size) {
    const int most = std::max(1, engine::SystemInfo::Current().maxTextureSize);
    // Written as a negation so that NaN ends here too, along with zero and negative sizes.
    if (!(size >= 1.0)) return 1;
    // Compared as a double before the cast, so an oversized value cannot overflow int; fractions
    // are cut, 853.3 to 853.
    return size >= most ? most : static_cast<int>(size);
}

}  // namespace

CharacterShadow* CharacterShadow::CreateProjectShadow() {
    return KeptComponent<CharacterShadow>(ProjectorShadowObject, "ProjectShadowObj");
}

float CharacterShadow::TargetHalfHeight() const { return m_target != nullptr ? m_target->GetModelHeight2() * 0.5f : 0.0f; }

void CharacterShadow::Start() {
    SceneObject* child = SceneObject::Create("ChildCamProjector", sceneObject());
    m_childTransform = child;
    engine::Camera* camera = child->AddComponent<engine::Camera>();
    shadowCamera = camera;
    camera->SetClearFlags(engine::CameraClearFlags::SolidColor);
    camera->SetBackgroundColor({0, 0, 0, 0});
    camera->SetCullingMask(static_cast<std::uint32_t>(m_cameraCullingLayer));
    camera->SetOrthographic(true);
    camera->useOcclusionCulling = false;
    camera->allowHDR = false;
    camera->allowMSAA = false;
    camera->SetReplacementShader(FindShader("Z9/ModelEffect/RawModel"), "");

    engine::Projector* projector = child->AddComponent<engine::Projector>();
    m_projectCom = projector;
    projector->orthographic = true;
    projector->ignoreLayers = m_projectIgnoreLayers;
    // OpenShadow may have stored its offsets before this runs, so they are applied as the material
    // is made.
    if (!m_ProjectorMaterial) {
        m_ProjectorMaterial = std::make_shared<engine::Material>("ProjectorShadow", FindShader("Z9/ModelEffect/ProjectorMultiply"));
        m_ProjectorMaterial->SetFloat("_OffsetX", m_UVOffset.x);
        m_ProjectorMaterial->SetFloat("_OffsetY", m_UVOffset.y);
    }
    projector->material = m_ProjectorMaterial;

    m_fadeoutTexture = CommonProxy::LoadTexture("textures/fadeout.png");
    if (m_fadeoutTexture) m_fadeoutTexture->SetWrapMode(engine::TextureWrapMode::Clamp);
    m_ProjectorMaterial->SetTexture("_FalloffTex", m_fadeoutTexture);
    m_ProjectorMaterial->SetColor("_Color", m_shadowColor);

    // Place comes before Aim, because the look direction depends on where the child stands.
    Place();
    Aim();
    Size();
    // Circle mode may have been chosen before the child existed.
    if (m_isCircleShadow) child->SetActive(false);
}

void CharacterShadow::Place() {
    SceneObject* child = m_childTransform.Get();
    SceneObject* target = m_targetTransform.Get();
    if (child == nullptr || target == nullptr) return;
    child->SetPosition(target->position() + m_lightOffset);
}

void CharacterShadow::Aim() {
    SceneObject* child = m_childTransform.Get();
    SceneObject* target = m_targetTransform.Get();
    if (child == nullptr || target == nullptr) return;
    // Looks at the middle of the body: a model 2 high standing at the origin is aimed at (0, 1,
    // 0).
    child->LookAt(target->position() + engine::Vector3{0, TargetHalfHeight(), 0});
}

// Camera and projector get the same volume, so the map is thrown along the lines it was drawn
// with. Changing only one of them would shift or stretch the shadow.
void CharacterShadow::Size() {
    if (engine::Camera* c = shadowCamera.Get()) {
        c->SetOrthographicSize(m_orthoSize);
        c->SetNearClipPlane(0.1f);
        c->SetFarClipPlane(m_farClipPlane);
        c->SetAspect(m_aspect);
    }
    if (engine::Projector* p = m_projectCom.Get()) {
        p->orthographicSize = m_orthoSize;
        p->nearClipPlane = 0.1f;
        p->farClipPlane = m_farClipPlane;
        p->aspectRatio = m_aspect;
    }
}

void CharacterShadow::OpenShadow(ModelObject* target, float farClipPlane, int texSize, float offsetX, float offsetY,
                                 float orthoSize) {
    if (target == nullptr) return;
    if (SceneObject* child = m_childTransform.Get()) child->SetActive(true);
    m_isCircleShadow = false;
    m_target = target;
    m_targetTransform = target->GetTransform();
    const float height = target->GetModelHeight2();
    // A size below 0.1 asks for an automatic one: height 4 gives 4.4, raised to 5, and height 6
    // gives 6.6.
    m_orthoSize = orthoSize < 0.1f ? std::max(height * 1.1f, 5.0f) : orthoSize;
    m_aspect = std::max(target->GetModelAspect(), 0.6f);
    // Used when LateUpdate next makes a map; one that exists keeps its size until OnDisable
    // releases it.
    m_textureSize = ClampedSize(texSize);
    m_UVOffset = {offsetX, offsetY};
    if (m_ProjectorMaterial) {
        m_ProjectorMaterial->SetFloat("_OffsetX", offsetX);
        m_ProjectorMaterial->SetFloat("_OffsetY", offsetY);
    }
    m_farClipPlane = farClipPlane;
    target->OpenCircleShadow(false);
    Size();

    SceneObject* ground = SceneObject::FindWithTag("zudang01");
    if (ground == nullptr) return;
    ground->SetLayer(CommonConst::TerrainLayer);
    auto* collider = ground->GetComponent<engine::MeshCollider>();
    // A ground with only a collider has no surface for the projector to draw on, so its collision
    // mesh is given a renderer. The MeshFilter test also stops a later call from adding the pair
    // again.
    if (collider != nullptr && ground->GetComponent<engine::MeshFilter>() == nullptr) {
        ground->AddComponent<engine::MeshFilter>()->SetSharedMesh(collider->sharedMesh());
        ground->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(
            std::make_shared<engine::Material>("ShadowReceiver", FindShader("Z9/Scene/AlphaPixel")));
    }
}

void CharacterShadow::SetLightInfo(engine::Vector3 lightOffset, engine::Color shadowColor) {
    m_lightOffset = lightOffset;
    // Raising the light by the half height that Aim also adds keeps the given slope: with height
    // 2, an offset of (2, 5, 0) from a target at the origin stands at (2, 6, 0) and looks at (0,
    // 1, 0), a direction of (-2, -5, 0). The height comes from the current target, so that must be
    // set first; without one it counts as 0.
    m_lightOffset.y += TargetHalfHeight();
    m_shadowColor = shadowColor;
    if (m_ProjectorMaterial) m_ProjectorMaterial->SetColor("_Color", m_shadowColor);
    Place();
    Aim();
}

void CharacterShadow::OpenCircleShadow(ModelObject* target) {
    if (target == nullptr) return;
    m_target = target;
    m_isCircleShadow = true;
    target->OpenCircleShadow(true);
    // Turns off camera and projector together; if the child is not made yet, the flag has Start do
    // it.
    if (SceneObject* child = m_childTransform.Get()) child->SetActive(false);
}

void CharacterShadow::CloseShadow() {
    SetEnabled(false);
    if (SceneObject* child = m_childTransform.Get()) child->SetActive(false);
    if (m_target != nullptr) m_target->OpenCircleShadow(false);
}

int CharacterShadow::ShadowCullingMask() const {
    const engine::Camera* c = shadowCamera.Get();
    return c != nullptr ? static_cast<int>(c->cullingMask()) : -1;
}

void CharacterShadow::SetShadowCullingMask(int mask) {
    m_cameraCullingLayer = mask;
    if (engine::Camera* c = shadowCamera.Get()) c->SetCullingMask(static_cast<std::uint32_t>(mask));
}

int CharacterShadow::ProjectIgnoreLayer() const {
    const engine::Projector* p = m_projectCom.Get();
    return p != nullptr ? p->ignoreLayers : -1;
}

void CharacterShadow::SetProjectIgnoreLayer(int receivers) {
    // The projector takes the layers to skip: receivers of 256 (bit 8) give a mask with every bit
    // set but that one.
    m_projectIgnoreLayers = ~receivers;
    if (engine::Projector* p = m_projectCom.Get()) p->ignoreLayers = m_projectIgnoreLayers;
}

void CharacterShadow::SetLayerRecursive(SceneObject* root, int layer, int whereLayer) {
    if (root == nullptr) return;
    // An object on another layer keeps it, but the walk still goes on to the objects below.
    engine::WalkHierarchy(*root, true, [&](SceneObject& o) {
        if (o.layer() == whereLayer) o.SetLayer(layer);
    });
}

void CharacterShadow::LateUpdate() {
    // Nothing to draw before a character is given.
    if (m_isCircleShadow || !m_targetTransform) return;
    if (!m_shadowmap) {
        engine::RenderTextureFormat format = engine::RenderTextureFormat::ARGB32;
        if (engine::SystemInfo::Current().SupportsRenderTextureFormat(engine::RenderTextureFormat::RGB565)) {
            format = engine::RenderTextureFormat::RGB565;
            QLog::Log("CharacterShadow: shadow map format RGB565");
        }
        const engine::Projector* p = m_projectCom.Get();
        const float aspect = p != nullptr && p->aspectRatio > 0 ? p->aspectRatio : m_aspect;
        const int width = ClampedSize(m_textureSize);
        // A width of 512 gives a height of 853 at aspect 0.6 and 256 at aspect 2. It is clamped as
        // well, since a small aspect can push it past the device limit.
        const int height = ClampedSize(static_cast<double>(width) / static_cast<double>(aspect));
        m_shadowmap = engine::RenderTexture::GetTemporary(width, height, 0, format);
        m_shadowmap->SetIsPowerOfTwo(true);
        m_shadowmap->SetWrapMode(engine::TextureWrapMode::Clamp);
        m_shadowmap->SetFilterMode(engine::FilterMode::Bilinear);
        if (engine::Camera* c = shadowCamera.Get()) c->SetTargetTexture(m_shadowmap);
        if (m_ProjectorMaterial) m_ProjectorMaterial->SetTexture("_ShadowTex", m_shadowmap);
    }
    // Following needs no new Aim: while the offset and the model's height stay the same, so does
    // the direction to the target.
    Place();
}

void CharacterShadow::OnDisable() {
    // The camera and the active target let go of the map before it is released; the empty pointer
    // then makes LateUpdate fetch a new one.
    if (engine::Camera* c = shadowCamera.Get()) c->SetTargetTexture(nullptr);
    engine::RenderTexture::SetActive(nullptr);
    if (m_shadowmap) engine::RenderTexture::ReleaseTemporary(m_shadowmap);
    m_shadowmap.reset();
}
