#pragma once
// Terrain height and normal under a point, for models and effects. The probes belong to the
// scene-change component above these folders; client/ puts them here. Until then, and wherever no
// terrain lies under the point, the height is -1 and the normal zero.
#include <functional>

#include "engine/math.h"

struct TerrainProbe {
    static inline std::function<float(float x, float z)> height;
    static inline std::function<engine::Vector3(float x, float z)> normal;

    static float GetNowPosHeight(float x, float z) { return height ? height(x, z) : -1.0f; }
    static engine::Vector3 GetNowPosNormal(float x, float z) { return normal ? normal(x, z) : engine::Vector3{}; }
};
