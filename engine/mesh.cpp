#include "engine/mesh.h"

#include <string>

#include "engine/debug.h"

namespace engine {

void Mesh::Clear() {
    vertices_.clear();
    triangles_.clear();
    uvs_.clear();
    ++version_;
}

void Mesh::SetVertices(std::span<const Vector3> vertices) {
    if (vertices.size() != vertices_.size()) {
        triangles_.clear();
        uvs_.clear();
    }
    vertices_.assign(vertices.begin(), vertices.end());
    ++version_;
}

bool Mesh::SetTriangles(std::span<const int> triangles) {
    if (triangles.size() % 3 != 0) {
        Debug::LogError("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    for (int index : triangles) {
        if (index < 0 || index >= vertexCount()) {
            Debug::LogError("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: " +
                            std::to_string(triangles.size()) + ", VertexCount: " + std::to_string(vertexCount()));
            return false;
        }
    }
    triangles_.assign(triangles.begin(), triangles.end());
    ++version_;
    return true;
}

bool Mesh::SetUVs(std::span<const Vector2> uvs) {
    if (uvs.size() != vertices_.size()) {
        Debug::LogError("Mesh.uv is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.");
        return false;
    }
    uvs_.assign(uvs.begin(), uvs.end());
    ++version_;
    return true;
}

const Bounds& Mesh::bounds() const {
    if (boundsVersion_ != version_) {
        bounds_ = Bounds{};
        if (!vertices_.empty()) {
            Vector3 lo = vertices_[0], hi = vertices_[0];
            for (const Vector3& v : vertices_) {
                lo = Vector3::Min(lo, v);
                hi = Vector3::Max(hi, v);
            }
            bounds_.SetMinMax(lo, hi);
        }
        boundsVersion_ = version_;
    }
    return bounds_;
}

void MeshFilter::CopyFrom(const Component& original, const CloneMap& map) {
    Component::CopyFrom(original, map);
    mesh_ = static_cast<const MeshFilter&>(original).mesh_;
}

void Mesh::ReleaseContent() {
    std::vector<Vector3>().swap(vertices_);
    std::vector<int>().swap(triangles_);
    std::vector<Vector2>().swap(uvs_);
    ++version_;
}

}  // namespace engine
