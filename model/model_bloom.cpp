/*
 * Keeps the installed bloom function in one function-local static, made on first use, and applies
 * it to a model's camera.
 */
#include "model/model_bloom.h"

namespace model_bloom {

CameraBloom& Slot() {
    static CameraBloom slot;
    return slot;
}

bool AddBloom(engine::SceneObject& modelObject, float threshold) {
    engine::Camera* camera = modelObject.GetComponentInChildren<engine::Camera>(true);
    // Calling an empty std::function would throw, so a missing installation is answered with
    // false.
    if (camera == nullptr || !Slot()) return false;
    Slot()(*camera, threshold);
    return true;
}

}  // namespace model_bloom
