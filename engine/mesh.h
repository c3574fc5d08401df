#pragma once
// Run-time meshes for renderers outside the canvas: vertex positions, texture coordinates and
// triangles (three vertex indices each), and the filter component that gives a mesh renderer on
// the same object its mesh.
//
//   auto mesh = std::make_shared<engine::Mesh>("quad");
//   mesh->SetVertices(positions);     // first the vertices,
//   mesh->SetTriangles(indices);      // then indices that name them,
//   mesh->SetUVs(uvs);                // and one coordinate per vertex
//   object->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
//
// A mesh keeps its storage across Clear and refills, so a mesh rebuilt every frame to the same
// size allocates nothing after the first build. Main thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Mesh : public Asset {
public:
    static constexpr AssetType kType = AssetType::Mesh;
    explicit Mesh(std::string name = {}) : Asset(kType, std::move(name)) {}

    // Empties vertices, coordinates and triangles (the storage is kept).
    void Clear();

    // New positions. A count that differs from the current one drops the coordinates and the
    // triangles, which would otherwise name vertices that are not there.
    void SetVertices(std::span<const Vector3> vertices);
    // Refused (error logged, triangles unchanged) when the count is not a multiple of three or an
    // index is outside the vertices.
    bool SetTriangles(std::span<const int> triangles);
    // Refused (error logged, coordinates unchanged) unless there is one per vertex.
    bool SetUVs(std::span<const Vector2> uvs);

    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<int>& triangles() const { return triangles_; }
    const std::vector<Vector2>& uv() const { return uvs_; }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    // The box around the vertices, in the mesh's own space; empty (all zero) without vertices.
    const Bounds& bounds() const;

    // Changes with every change of the mesh's content.
    std::uint64_t version() const { return version_; }

protected:
    void ReleaseContent() override;

private:
    std::vector<Vector3> vertices_;
    std::vector<int> triangles_;
    std::vector<Vector2> uvs_;
    std::uint64_t version_ = 0;
    // Worked out on the first read after a change: meshes rebuilt every frame are rarely asked.
    mutable Bounds bounds_;
    mutable std::uint64_t boundsVersion_ = ~std::uint64_t{0};
};

// The mesh a renderer on the same object draws.
class MeshFilter : public Component {
public:
    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
    // Null takes the mesh away: the renderer draws nothing.
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

protected:
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    std::shared_ptr<Mesh> mesh_;
};

}  // namespace engine
