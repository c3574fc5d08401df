#pragma once
// Run-time meshes for renderers outside the canvas: vertex positions, texture coordinates (the
// main channel and channels 1 and 2, which shaders read as extra per-vertex data), tangents,
// normals and triangles (three vertex indices each), and the filter component that gives a mesh
// renderer on the same object its mesh.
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
    // Channel 0 is the main channel above (two components only); channels 1 and 2 keep two or
    // four components, as given. Refused like SetUVs, and for any other channel.
    bool SetUVs(int channel, std::span<const Vector2> uvs);
    bool SetUVs(int channel, std::span<const Vector4> uvs);
    // Refused like SetUVs.
    bool SetTangents(std::span<const Vector4> tangents);
    // Each vertex's normal from the faces that use it, weighted by their area (the cross product
    // of two edges, unnormalised); a vertex no face uses gets (0, 0, 0).
    void RecalculateNormals();

    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<int>& triangles() const { return triangles_; }
    const std::vector<Vector2>& uv() const { return uvs_; }
    // Channel 1 or 2, widened to four components (unset components read 0); empty for any other.
    const std::vector<Vector4>& GetUVs(int channel) const;
    // 2 or 4 for a channel that is set; 0 otherwise.
    int GetUVDimension(int channel) const;
    const std::vector<Vector4>& tangents() const { return tangents_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    // The box around the vertices, in the mesh's own space; empty (all zero) without vertices.
    const Bounds& bounds() const;

    // Changes with every change of the mesh's content.
    std::uint64_t version() const { return version_; }

    // Whether the processor-side copy is kept for scripts and statistics to read. Uploading with
    // markNoLongerReadable gives it up for good; drawing keeps working from the device's copy.
    bool isReadable() const { return readable_; }
    void UploadMeshData(bool markNoLongerReadable) {
        if (markNoLongerReadable) readable_ = false;
    }

protected:
    void ReleaseContent() override;

private:
    std::vector<Vector3> vertices_;
    std::vector<int> triangles_;
    std::vector<Vector2> uvs_;
    struct ExtraUVs {
        std::vector<Vector4> values;
        int dimension = 0;
    };
    static constexpr int kExtraChannels = 2;  // channels 1 and 2
    ExtraUVs extraUVs_[kExtraChannels];
    std::vector<Vector4> tangents_;
    std::vector<Vector3> normals_;
    std::uint64_t version_ = 0;
    bool readable_ = true;

    // Empties every per-vertex list but the positions (storage kept).
    void ClearVertexData();
    bool CountFits(std::size_t count, const char* what) const;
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
