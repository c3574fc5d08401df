#pragma once
// The navigation test ground, baked with the real bake: a 40 x 40 m plane at height 0 with a
// wall across it (x 8..32, z 19.5..20.5, 3 m high) that leaves a gap at each end, a 2 x 2 m hole
// around (30, 34), and the left gap's ground (x 0..8, z 16..24) in area 3.
#include <cstdint>
#include <vector>

#include "engine/matrix4x4.h"
#include "engine/nav_mesh_build.h"

namespace nav_fixture {

inline constexpr float kSize = 40.0f;
inline constexpr float kHoleX = 30.0f, kHoleZ = 34.0f;
inline constexpr int kGapArea = 3;

inline engine::NavMeshBuildGeometry Geometry() {
    engine::NavMeshBuildGeometry g;
    for (int z = 0; z < 40; ++z)
        for (int x = 0; x < 40; ++x) {
            if (x >= 29 && x < 31 && z >= 33 && z < 35) continue;
            const float fx = static_cast<float>(x), fz = static_cast<float>(z);
            g.AddTriangle({fx, 0, fz}, {fx, 0, fz + 1}, {fx + 1, 0, fz + 1});
            g.AddTriangle({fx, 0, fz}, {fx + 1, 0, fz + 1}, {fx + 1, 0, fz});
        }
    g.AddBox(engine::Matrix4x4::identity(), {20.0f, 1.5f, 20.0f}, {24.0f, 3.0f, 1.0f});
    g.AddAreaVolume({0, -1, 16}, {8, 1, 24}, kGapArea);
    return g;
}

inline std::vector<std::uint8_t> Bake() { return engine::BuildNavMeshData(Geometry(), engine::NavMeshBuildSettings{}); }

}  // namespace nav_fixture
