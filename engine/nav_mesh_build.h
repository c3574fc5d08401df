#pragma once
// The offline bake of a scene's navigation data with Recast: walkable geometry in, the container
// NavMesh::LoadData reads out (docs/navmesh-format.md). The packer calls it for each scene;
// tests call it to make their meshes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/matrix4x4.h"

namespace engine {

class SceneObject;
struct TemplateNode;

// World-space triangles to stand on, plus boxes that give the ground under them an area.
struct NavMeshBuildGeometry {
    struct AreaVolume {
        Vector3 min, max;
        int area = 0;  // 1 ("Not Walkable") removes the ground inside
    };
    std::vector<float> vertices;  // x, y, z per vertex
    std::vector<int> triangles;   // three vertex indices each
    std::vector<AreaVolume> areas;

    // Its upward side is the one where (b - a) x (c - a) points: a, b, c run clockwise seen from
    // above.
    void AddTriangle(Vector3 a, Vector3 b, Vector3 c);
    // A grid of resX by resZ heights spaced `cell` apart from `origin` along +x and +z, each cell
    // split along its diagonal from the lowest corner (as the terrain collider is).
    void AddHeightGrid(Vector3 origin, int resX, int resZ, float cell, std::span<const float> heights);
    // A box of full size `size` around `center` in the space that `toWorld` maps to the world.
    void AddBox(const Matrix4x4& toWorld, Vector3 center, Vector3 size);
    void AddAreaVolume(Vector3 min, Vector3 max, int area) { areas.push_back({min, max, area}); }
    bool empty() const { return triangles.empty(); }
};

// The ground of the active terrain colliders and solid box colliders under root.
void CollectNavMeshGeometry(const SceneObject& root, NavMeshBuildGeometry& out);
// The same from a stored object tree (a scene as the packer reads it), whose objects stand where
// their colliders' own fields put them: templates carry no placement. Inactive objects, and the
// objects below them, are left out.
void CollectNavMeshGeometry(const std::vector<TemplateNode>& nodes, NavMeshBuildGeometry& out);

struct NavMeshBuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float agentSlope = 45.0f;
    float cellSize = 0.25f;
    float cellHeight = 0.1f;
    int tileCells = 48;
    int maxObstacles = 2048;
};

// The baked container; empty, with the reason in `error`, when nothing walkable can be made.
std::vector<std::uint8_t> BuildNavMeshData(const NavMeshBuildGeometry& geometry, const NavMeshBuildSettings& settings,
                                           std::string* error = nullptr);

}  // namespace engine
