/*
 * Renders a mirrored view of the scene into a texture for the registered floor materials.
 * AddMaterial fills m_sMat, and LateUpdate does nothing until that map has an entry and a main
 * camera exists. The mirror camera and texture are made on demand there and reused from frame to
 * frame. Disabling or destroying the component drops them together with the material list, so
 * materials must be added again after it is switched back on.
 */
#include "fx/plane_reflection.h"

#include <algorithm>

#include "core/common_const.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/component_registry.h"
#include "engine/camera.h"
#include "engine/rendering.h"
#include "engine/render_texture.h"
#include "engine/system_info.h"
#include "engine/water_reflection.h"
#include "model/model_object.h"

using engine::Camera;
using engine::SceneObject;

namespace {
constexpr const char* kSampler = "_ReflectionTexture";
}

// A reference to storage held by ModelObject: writing through it moves the mirror plane for the
// next LateUpdate.
engine::Vector3& PlaneReflection::m_TransformPosition() { return ModelObject::sReflectionCenter; }

PlaneReflection* PlaneReflection::GetPlaneReflection() {
    SceneObject* ground = SceneObject::FindWithTag("zudang01");
    if (ground == nullptr) return nullptr;
    if (auto* p = ground->GetComponent<PlaneReflection>()) return p;
    // The diagonal 1, -1, 1, 1 flips height, and LateUpdate adds twice the plane's height. With
    // the plane at 2, a point at 5 lands at -5 + 4 = -1.
    reflectionMat = engine::Matrix4x4::zero();
    reflectionMat(0, 0) = 1.0f;
    reflectionMat(1, 1) = -1.0f;
    reflectionMat(2, 2) = 1.0f;
    reflectionMat(3, 3) = 1.0f;
    return ground->AddComponent<PlaneReflection>();
}

void PlaneReflection::ChangeTextureSize(int size) {
    if (size <= 0) return;
    m_TextureSize = std::min(size, engine::SystemInfo::Current().maxTextureSize);
}

void PlaneReflection::AddMaterial(const std::string& objectName) {
    SceneObject* o = SceneObject::Find(objectName);
    if (o == nullptr) return;
    auto* r = o->GetComponent<engine::Renderer>();
    if (r == nullptr) return;
    std::shared_ptr<engine::Material> m = r->sharedMaterial();
    // Names are the keys: a second material with the same name is not added, even if it is a
    // different object.
    if (!m || m_sMat.count(m->name()) != 0) return;
    m_sMat.emplace(m->name(), m);
    // LateUpdate hands the texture out only when it makes a new one, so a material added later has
    // to get the current one here.
    if (m_ReflectionTexture && m->HasProperty(kSampler)) m->SetTexture(kSampler, m_ReflectionTexture);
}

void PlaneReflection::LateUpdate() {
    Camera* main = Camera::CachedMain();
    if (m_sMat.empty() || main == nullptr || m_InsideRendering) return;
    // Keeps a nested call from starting another mirrored render while this one runs.
    m_InsideRendering = true;

    SceneObject* camObject = m_ReflectionCamera.Get();
    if (camObject == nullptr) {
        camObject = SceneObject::Create("ReflectionCamera");
        camObject->SetPosition(sceneObject()->position());
        camObject->SetRotation(sceneObject()->rotation());
        Camera* c = camObject->AddComponent<Camera>();
        // Kept disabled so the engine does not draw it by itself; it renders only through the
        // explicit call below.
        c->SetEnabled(false);
        c->useOcclusionCulling = false;
        c->allowHDR = false;
        c->allowMSAA = false;
        c->SetCullingMask(1u << CommonConst::UserLayer);
        m_ReflectionCamera = engine::Ref<SceneObject>(camObject);
    }
    Camera* mirror = camObject->GetComponent<Camera>();
    // Also true after ChangeTextureSize, which only stores the number. The old texture is released
    // first, then the camera and the materials are pointed at the new one.
    if (!m_ReflectionTexture || m_OldReflectionTextureSize != m_TextureSize) {
        if (m_ReflectionTexture) {
            m_ReflectionTexture->Release();
            engine::DestroyAsset(m_ReflectionTexture.get());
        }
        m_ReflectionTexture = std::make_shared<engine::RenderTexture>(m_TextureSize, m_TextureSize, 16);
        m_ReflectionTexture->SetName("planeReflectionRT");
        m_ReflectionTexture->SetIsPowerOfTwo(true);
        m_ReflectionTexture->SetFilterMode(engine::FilterMode::Point);
        m_OldReflectionTextureSize = m_TextureSize;
        mirror->SetTargetTexture(m_ReflectionTexture);
        for (const auto& [name, m] : m_sMat)
            if (m->HasProperty(kSampler)) m->SetTexture(kSampler, m_ReflectionTexture);
    }

    // Copied each time, so zoom or projection changes of the main camera show in the reflection
    // too.
    mirror->SetFarClipPlane(main->farClipPlane());
    mirror->SetNearClipPlane(main->nearClipPlane());
    mirror->SetOrthographic(main->orthographic());
    mirror->SetFieldOfView(main->fieldOfView());
    // The target is square, so the aspect is taken from the main camera to keep both projections
    // matching.
    mirror->SetAspect(main->aspect());
    mirror->SetOrthographicSize(main->orthographicSize());

    // The mirror about y = role height is the plane through the role with the up normal and no
    // clip offset: the shared routine makes the same matrix, and adds the clip at the floor and
    // the culling inversion a mirrored view needs.
    reflectionMat(1, 3) = 2.0f * m_TransformPosition().y;
    engine::water::RenderMirrored(*main, *mirror, {0.0f, m_TransformPosition().y, 0.0f}, engine::Vector3::up(), 0.0f);
    m_InsideRendering = false;
}

void PlaneReflection::OnDisable() { ReleaseAll(); }
void PlaneReflection::OnDestroy() { ReleaseAll(); }

// Can run twice, on disable and again on destroy; each step copes with its object being gone
// already.
void PlaneReflection::ReleaseAll() {
    m_sMat.clear();
    if (m_ReflectionTexture) {
        m_ReflectionTexture->Release();
        engine::DestroyAsset(m_ReflectionTexture.get());
        m_ReflectionTexture.reset();
    }
    m_OldReflectionTextureSize = 0;
    if (SceneObject* o = m_ReflectionCamera.Get()) engine::DestroyImmediate(o);
    m_ReflectionCamera = engine::Ref<SceneObject>();
}

void RegisterPlaneReflectionComponents() { engine::ComponentRegistry::Register<PlaneReflection>("PlaneReflection"); }
