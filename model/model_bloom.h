#pragma once
// A model's own bloom: the first camera under the model's object (inactive ones too) gets the
// second bloom effect with the given threshold. The effect lives above model/, so the client
// installs how it is put on the camera; until then a request does nothing.
#include <functional>

#include "engine/camera.h"
#include "engine/object.h"

namespace model_bloom {

// Takes or adds the bloom on the camera's object and sets its threshold.
using CameraBloom = std::function<void(engine::Camera& camera, float threshold)>;
CameraBloom& Slot();

// False when the object holds no camera or no bloom is installed.
bool AddBloom(engine::SceneObject& modelObject, float threshold);

}  // namespace model_bloom
