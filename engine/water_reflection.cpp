#include "engine/water_reflection.h"

#include "engine/assets/asset_types.h"
#include "engine/assets/component_registry.h"
#include "engine/graphics.h"
#include "engine/layer_mask.h"
#include "engine/rendering.h"
#include "engine/render_texture.h"

namespace engine {

namespace water {

namespace {

Vector4 Mul(const Matrix4x4& m, Vector4 v) {
    return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z + m(0, 3) * v.w,
            m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z + m(1, 3) * v.w,
            m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z + m(2, 3) * v.w,
            m(3, 0) * v.x + m(3, 1) * v.y + m(3, 2) * v.z + m(3, 3) * v.w};
}

float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Switched on for one render; off again however the render ends.
struct InvertedCulling {
    InvertedCulling() { Graphics::SetInvertCulling(true); }
    ~InvertedCulling() { Graphics::SetInvertCulling(false); }
    InvertedCulling(const InvertedCulling&) = delete;
    InvertedCulling& operator=(const InvertedCulling&) = delete;
};

}  // namespace

float sgn(float a) { return a > 0.0f ? 1.0f : (a < 0.0f ? -1.0f : 0.0f); }

Vector4 PlaneOf(Vector3 position, Vector3 normal, float clipPlaneOffset) {
    return {normal.x, normal.y, normal.z, -Vector3::Dot(normal, position) - clipPlaneOffset};
}

Matrix4x4 CalculateReflectionMatrix(Vector4 p) {
    Matrix4x4 m = Matrix4x4::zero();
    m(0, 0) = 1.0f - 2.0f * p.x * p.x;
    m(0, 1) = -2.0f * p.x * p.y;
    m(0, 2) = -2.0f * p.x * p.z;
    m(0, 3) = -2.0f * p.w * p.x;
    m(1, 0) = -2.0f * p.y * p.x;
    m(1, 1) = 1.0f - 2.0f * p.y * p.y;
    m(1, 2) = -2.0f * p.y * p.z;
    m(1, 3) = -2.0f * p.w * p.y;
    m(2, 0) = -2.0f * p.z * p.x;
    m(2, 1) = -2.0f * p.z * p.y;
    m(2, 2) = 1.0f - 2.0f * p.z * p.z;
    m(2, 3) = -2.0f * p.w * p.z;
    m(3, 3) = 1.0f;
    return m;
}

Vector4 CameraSpacePlane(const Matrix4x4& w, Vector3 pos, Vector3 normal, float sideSign, float clipPlaneOffset) {
    const Vector3 offsetPos = pos + normal * clipPlaneOffset;
    const Vector3 cpos = w.MultiplyPoint(offsetPos);
    Vector3 cnormal = w.MultiplyVector(normal);
    cnormal = cnormal.magnitude() < 0.00001f ? Vector3{} : cnormal.normalized() * sideSign;
    return {cnormal.x, cnormal.y, cnormal.z, -Vector3::Dot(cpos, cnormal)};
}

Matrix4x4 CalculateObliqueMatrix(const Matrix4x4& projection, Vector4 clipPlane) {
    const Vector4 q = Mul(projection.inverse(), {sgn(clipPlane.x), sgn(clipPlane.y), 1.0f, 1.0f});
    const float dot = Dot(clipPlane, q);
    const float scale = dot != 0.0f ? 2.0f / dot : 0.0f;
    const Vector4 c{clipPlane.x * scale, clipPlane.y * scale, clipPlane.z * scale, clipPlane.w * scale};
    Matrix4x4 m = projection;
    m(2, 0) = c.x - m(3, 0);
    m(2, 1) = c.y - m(3, 1);
    m(2, 2) = c.z - m(3, 2);
    m(2, 3) = c.w - m(3, 3);
    return m;
}

bool RenderMirrored(const Camera& source, Camera& mirror, Vector3 planePos, Vector3 planeNormal, float clipPlaneOffset) {
    const SceneObject* from = source.sceneObject();
    SceneObject* to = mirror.sceneObject();
    if (from == nullptr || to == nullptr || from->GetComponent<NoReflection>() != nullptr) return false;

    InvertedCulling inverted;
    const Vector3 euler = from->eulerAngles();
    to->SetEulerAngles({-euler.x, euler.y, euler.z});
    to->SetPosition(from->position());

    const Matrix4x4 reflection = CalculateReflectionMatrix(PlaneOf(planePos, planeNormal, clipPlaneOffset));
    const Vector3 mirroredPos = reflection.MultiplyPoint(from->position());
    mirror.SetWorldToCameraMatrix(source.worldToCameraMatrix() * reflection);

    const Vector4 clip = CameraSpacePlane(mirror.worldToCameraMatrix(), planePos, planeNormal, 1.0f, clipPlaneOffset);
    const Matrix4x4 projection = CalculateObliqueMatrix(source.projectionMatrix(), clip);
    if (projection(2, 3) == 0.0f) return false;

    mirror.SetProjectionMatrix(projection);
    to->SetPosition(mirroredPos);
    to->SetEulerAngles(euler);
    mirror.Render();
    return true;
}

std::uint32_t WithoutWater(std::uint32_t mask) {
    const int water = LayerMask::NameToLayer("Water");
    return water < 0 ? mask : mask & ~(1u << water);
}

}  // namespace water

namespace {
Ref<SceneWaterReflection>& Live() {
    static auto* live = new Ref<SceneWaterReflection>();
    return *live;
}
}  // namespace

SceneWaterReflection* SceneWaterReflection::Instance() { return Live().Get(); }

void SceneWaterReflection::OnEnable() { Live() = Ref<SceneWaterReflection>(this); }

void SceneWaterReflection::OnDisable() {
    if (Live().Get() == this) Live() = Ref<SceneWaterReflection>();
}

void SceneWaterReflection::OnDestroy() {
    if (Camera* c = camera_.Get()) {
        c->SetTargetTexture(nullptr);
        DestroyImmediate(c->sceneObject());
    }
    texture_.reset();
}

void SceneWaterReflection::LateUpdate() {
    Camera* main = Camera::CachedMain();
    if (main == nullptr || main->sceneObject() == nullptr) return;
    if (camera_.Get() == nullptr) {
        SceneObject* o = SceneObject::Create(sceneObject()->name() + "Reflection" + main->sceneObject()->name());
        Camera* c = o->AddComponent<Camera>();
        c->SetEnabled(false);
        c->allowHDR = false;
        c->allowMSAA = false;
        c->SetClearFlags(CameraClearFlags::SolidColor);
        c->SetBackgroundColor({0, 0, 0, 1});
        camera_ = Ref<Camera>(c);
    }
    Camera& mirror = *camera_.Get();
    if (!texture_) {
        texture_ = std::make_shared<RenderTexture>(main->pixelWidth() / 2, main->pixelHeight() / 2, 24);
        mirror.SetTargetTexture(texture_);
    }
    mirror.SetCullingMask(water::WithoutWater(reflectLayers));
    mirror.SetNearClipPlane(main->nearClipPlane());
    mirror.SetFarClipPlane(main->farClipPlane());
    if (!water::RenderMirrored(*main, mirror, sceneObject()->position(), sceneObject()->up(), clipPlaneOffset)) return;
    if (auto* r = sceneObject()->GetComponent<Renderer>()) {
        static const int sampler = Shader::PropertyToID("_ReflectionTex");
        if (const std::shared_ptr<Material>& m = r->sharedMaterial(); m && m->HasProperty(sampler)) m->SetTexture(sampler, texture_);
    }
}

void RegisterWaterComponents() {
    ComponentRegistry::Register<Skybox>("Skybox");
    ComponentRegistry::Register<NoReflection>("NoReflection");
    ComponentRegistry::Register<SceneWaterReflection>("SceneWaterReflection", [](SceneWaterReflection& w, const nlohmann::json& f) {
        w.clipPlaneOffset = f.value("clipPlaneOffset", w.clipPlaneOffset);
        w.reflectLayers = f.value("reflectLayers", w.reflectLayers);
    });
    ComponentRegistry::DeclareFields("SceneWaterReflection", {"clipPlaneOffset", "reflectLayers"});
}

}  // namespace engine
