#include "engine/camera.h"

#include <cmath>

#include "engine/application.h"
#include "engine/player.h"

namespace engine {

Camera* Camera::main() {
    if (Player::Current() == nullptr) return nullptr;
    SceneObject* tagged = SceneObject::FindWithTag("MainCamera");
    if (tagged == nullptr) return nullptr;
    for (Camera* c : tagged->GetComponents<Camera>())
        if (c->enabled()) return c;
    return nullptr;
}

namespace {

float ScreenW() { return static_cast<float>(Screen::width() > 0 ? Screen::width() : 1); }
float ScreenH() { return static_cast<float>(Screen::height() > 0 ? Screen::height() : 1); }

}  // namespace

float Camera::aspect() const { return ScreenW() / ScreenH(); }

Ray Camera::ScreenPointToRay(Vector3 screenPoint) const {
    const SceneObject* o = sceneObject();
    Vector3 pos = o ? o->position() : Vector3{};
    Quaternion rot = o ? o->rotation() : Quaternion::identity();
    float tanHalf = std::tan(fov_ * 0.5f * Quaternion::kDegToRad);
    float nx = 2.0f * screenPoint.x / ScreenW() - 1.0f;
    float ny = 2.0f * screenPoint.y / ScreenH() - 1.0f;
    Vector3 local{nx * tanHalf * aspect(), ny * tanHalf, 1.0f};
    return Ray(pos + rot * (local * near_), rot * local);
}

Vector3 Camera::WorldToScreenPoint(Vector3 worldPoint) const {
    const SceneObject* o = sceneObject();
    Vector3 pos = o ? o->position() : Vector3{};
    Quaternion rot = o ? o->rotation() : Quaternion::identity();
    Vector3 v = rot.Inverse() * (worldPoint - pos);
    // A point in the camera's own plane has no projection; it is put at the centre.
    if (std::fabs(v.z) < 1e-7f) return {ScreenW() * 0.5f, ScreenH() * 0.5f, 0.0f};
    float tanHalf = std::tan(fov_ * 0.5f * Quaternion::kDegToRad);
    float nx = v.x / (v.z * tanHalf * aspect());
    float ny = v.y / (v.z * tanHalf);
    return {(nx + 1.0f) * 0.5f * ScreenW(), (ny + 1.0f) * 0.5f * ScreenH(), v.z};
}

}  // namespace engine
