#include "engine/camera.h"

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

}  // namespace engine
