#include "engine/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/application.h"
#include "engine/player.h"

namespace engine {

namespace {

float ScreenW() { return static_cast<float>(Screen::width() > 0 ? Screen::width() : 1); }
float ScreenH() { return static_cast<float>(Screen::height() > 0 ? Screen::height() : 1); }

struct Placement {
    Vector3 position;
    Quaternion rotation;
};

Placement PlacementOf(const Camera& c) {
    const SceneObject* o = c.sceneObject();
    if (o == nullptr) return {{}, Quaternion::identity()};
    return {o->position(), o->rotation()};
}

}  // namespace

Camera* Camera::main() {
    if (Player::Current() == nullptr) return nullptr;
    SceneObject* tagged = SceneObject::FindWithTag("MainCamera");
    if (tagged == nullptr) return nullptr;
    for (Camera* c : tagged->GetComponents<Camera>())
        if (c->enabled()) return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    Player* p = Player::Current();
    if (p == nullptr) return out;
    for (int i = 0; i < p->rootCount(); ++i) {
        SceneObject* root = p->GetRoot(i);
        if (!root->activeInHierarchy()) continue;
        WalkHierarchy(*root, false, [&out](SceneObject& o) {
            for (Camera* c : o.GetComponents<Camera>())
                if (c->enabled()) out.push_back(c);
        });
    }
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return out;
}

void Camera::SetOrthographic(bool on) {
    if (orthographic_ == on) return;
    orthographic_ = on;
    ++settingsVersion_;
}

float Camera::aspect() const { return ScreenW() / ScreenH(); }
int Camera::pixelWidth() const { return static_cast<int>(ScreenW()); }
int Camera::pixelHeight() const { return static_cast<int>(ScreenH()); }

Matrix4x4 Camera::projectionMatrix() const {
    if (orthographic_) {
        const float h = orthoSize_, w = orthoSize_ * aspect();
        return Matrix4x4::Ortho(-w, w, -h, h, near_, far_);
    }
    return Matrix4x4::Perspective(fov_, aspect(), near_, far_);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const SceneObject* o = sceneObject();
    const Matrix4x4 world = o ? Matrix4x4::TRS(o->position(), o->rotation(), Vector3::one()) : Matrix4x4::identity();
    return Matrix4x4::Scale({1, 1, -1}) * world.inverse();
}

Ray Camera::ScreenPointToRay(Vector3 screenPoint) const {
    const Placement pl = PlacementOf(*this);
    if (orthographic_) {
        return Ray(ScreenToWorldPoint({screenPoint.x, screenPoint.y, near_}), pl.rotation * Vector3::forward());
    }
    float tanHalf = std::tan(fov_ * 0.5f * Quaternion::kDegToRad);
    float nx = 2.0f * screenPoint.x / ScreenW() - 1.0f;
    float ny = 2.0f * screenPoint.y / ScreenH() - 1.0f;
    Vector3 local{nx * tanHalf * aspect(), ny * tanHalf, 1.0f};
    return Ray(pl.position + pl.rotation * (local * near_), pl.rotation * local);
}

Vector3 Camera::WorldToScreenPoint(Vector3 worldPoint) const {
    const Placement pl = PlacementOf(*this);
    const Vector3 v = pl.rotation.Inverse() * (worldPoint - pl.position);
    float nx = 0, ny = 0;
    if (orthographic_) {
        nx = v.x / (orthoSize_ * aspect());
        ny = v.y / orthoSize_;
    } else {
        // A point in the camera's own plane has no projection; it is put at the centre.
        if (std::fabs(v.z) < 1e-7f) return {ScreenW() * 0.5f, ScreenH() * 0.5f, 0.0f};
        const float tanHalf = std::tan(fov_ * 0.5f * Quaternion::kDegToRad);
        nx = v.x / (v.z * tanHalf * aspect());
        ny = v.y / (v.z * tanHalf);
    }
    return {(nx + 1.0f) * 0.5f * ScreenW(), (ny + 1.0f) * 0.5f * ScreenH(), v.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screenPoint) const {
    const Placement pl = PlacementOf(*this);
    const float nx = 2.0f * screenPoint.x / ScreenW() - 1.0f;
    const float ny = 2.0f * screenPoint.y / ScreenH() - 1.0f;
    Vector3 local;
    if (orthographic_) {
        local = {nx * orthoSize_ * aspect(), ny * orthoSize_, screenPoint.z};
    } else {
        const float tanHalf = std::tan(fov_ * 0.5f * Quaternion::kDegToRad);
        local = {nx * tanHalf * aspect() * screenPoint.z, ny * tanHalf * screenPoint.z, screenPoint.z};
    }
    return pl.position + pl.rotation * local;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screenPoint) const {
    return {screenPoint.x / ScreenW(), screenPoint.y / ScreenH(), screenPoint.z};
}

std::uint64_t Camera::projectionVersion() const {
    static std::uint64_t serial = 0;
    const std::uint64_t t = sceneObject() ? sceneObject()->transformVersion() : 0;
    const std::uint64_t s = settingsVersion_;
    const std::uint64_t sc = Screen::sizeVersion();
    if (t != seenTransform_ || s != seenSettings_ || sc != seenScreen_) {
        seenTransform_ = t;
        seenSettings_ = s;
        seenScreen_ = sc;
        version_ = ++serial;
    }
    return version_;
}

}  // namespace engine
