#pragma once
// The extra cameras of the camera effects start as copies of the camera they work for.
#include "engine/camera.h"

namespace screenfx {
// Projection, clipping, depth, culling mask, clearing and per-layer distances of `from`.
void CopyCameraSettings(engine::Camera& to, const engine::Camera& from);
}  // namespace screenfx
