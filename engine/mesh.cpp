/*
 * Fills, empties and measures a mesh. The vertices come first: triangle indices and per-vertex
 * lists are checked against their count, and a new count throws the dependent lists away. A
 * refused setter logs and returns false before it touches anything. Each change of content raises
 * version_, which bounds() compares with the version it last measured to see whether its cached
 * box still holds.
 */
#include "engine/mesh.h"

#include <string>

#include "engine/debug.h"

namespace engine {

// Leaves version_ alone, so the caller has to raise it, as Clear and SetVertices do.
void Mesh::ClearVertexData() {
    triangles_.clear();
    uvs_.clear();
    for (ExtraUVs& c : extraUVs_) {
        c.values.clear();
        c.dimension = 0;
    }
    tangents_.clear();
    normals_.clear();
}

void Mesh::Clear() {
    vertices_.clear();
    ClearVertexData();
    ++version_;
}

void Mesh::SetVertices(std::span<const Vector3> vertices) {
    // Compared before the assign, while vertices_ still has the old count. With an equal count the
    // dependent lists stay, so normals describe the old shape until RecalculateNormals runs again.
    if (vertices.size() != vertices_.size()) ClearVertexData();
    vertices_.assign(vertices.begin(), vertices.end());
    ++version_;
}

bool Mesh::SetTriangles(std::span<const int> triangles) {
    if (triangles.size() % 3 != 0) {
        Debug::LogError("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    // The whole list is checked before any of it is stored. With 4 vertices, index 3 passes and 4
    // is refused; RecalculateNormals relies on this when it indexes vertices_ unchecked. An empty
    // list passes and removes the triangles.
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

// An empty list fits only a mesh without vertices, so passing one cannot drop a channel from a
// filled mesh.
bool Mesh::CountFits(std::size_t count, const char* what) const {
    if (count == vertices_.size()) return true;
    Debug::LogError(std::string("Mesh.") + what +
                    " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.");
    return false;
}

bool Mesh::SetUVs(std::span<const Vector2> uvs) {
    if (!CountFits(uvs.size(), "uv")) return false;
    uvs_.assign(uvs.begin(), uvs.end());
    ++version_;
    return true;
}

namespace {
const char* const kChannelNames[] = {"uv", "uv2", "uv3"};
}

bool Mesh::SetUVs(int channel, std::span<const Vector2> uvs) {
    if (channel == 0) return SetUVs(uvs);
    // Has to come before the lookups below: channel indexes kChannelNames directly and extraUVs_
    // less one.
    if (channel < 1 || channel > kExtraChannels) {
        Debug::LogError("Mesh.SetUVs: channel " + std::to_string(channel) + " is not 0, 1 or 2");
        return false;
    }
    if (!CountFits(uvs.size(), kChannelNames[channel])) return false;
    ExtraUVs& c = extraUVs_[channel - 1];
    c.values.resize(uvs.size());
    // (0.25, 0.5) is stored as (0.25, 0.5, 0, 0); only dimension tells it from four given
    // components.
    for (std::size_t i = 0; i < uvs.size(); ++i) c.values[i] = {uvs[i].x, uvs[i].y, 0.0f, 0.0f};
    c.dimension = 2;
    ++version_;
    return true;
}

bool Mesh::SetUVs(int channel, std::span<const Vector4> uvs) {
    if (channel < 1 || channel > kExtraChannels) {
        Debug::LogError("Mesh.SetUVs: four components need channel 1 or 2, not " + std::to_string(channel));
        return false;
    }
    if (!CountFits(uvs.size(), kChannelNames[channel])) return false;
    ExtraUVs& c = extraUVs_[channel - 1];
    c.values.assign(uvs.begin(), uvs.end());
    c.dimension = 4;
    ++version_;
    return true;
}

const std::vector<Vector4>& Mesh::GetUVs(int channel) const {
    // Static because the method returns a reference, which must outlive the call.
    static const std::vector<Vector4> kNone;
    return channel >= 1 && channel <= kExtraChannels ? extraUVs_[channel - 1].values : kNone;
}

int Mesh::GetUVDimension(int channel) const {
    if (channel == 0) return uvs_.empty() ? 0 : 2;
    return channel >= 1 && channel <= kExtraChannels ? extraUVs_[channel - 1].dimension : 0;
}

bool Mesh::SetTangents(std::span<const Vector4> tangents) {
    if (!CountFits(tangents.size(), "tangents")) return false;
    tangents_.assign(tangents.begin(), tangents.end());
    ++version_;
    return true;
}

void Mesh::RecalculateNormals() {
    normals_.assign(vertices_.size(), Vector3{});
    for (std::size_t t = 0; t + 2 < triangles_.size(); t += 3) {
        const int a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
        // The cross product's length is twice the triangle's area: right triangles with legs of 1
        // and 2 add vectors of length 1 and 4, so the larger one pulls a shared normal harder.
        const Vector3 face = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        normals_[a] += face;
        normals_[b] += face;
        normals_[c] += face;
    }
    // A zero sum, from an unused vertex or faces that cancel out, has no direction and is left as
    // it is.
    for (Vector3& n : normals_)
        if (n.sqrMagnitude() > 0.0f) n = n.normalized();
    ++version_;
}

const Bounds& Mesh::bounds() const {
    if (boundsVersion_ != version_) {
        bounds_ = Bounds{};
        if (!vertices_.empty()) {
            // Starting from a vertex, not from zero, keeps the origin out of the box: x values 5
            // and 7 give 5 to 7, not 0 to 7.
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
    // Both filters then share one mesh, so a change to its content shows through either.
    mesh_ = static_cast<const MeshFilter&>(original).mesh_;
}

void Mesh::ReleaseContent() {
    // Swapping with an empty temporary frees the storage, which clear() would keep.
    std::vector<Vector3>().swap(vertices_);
    std::vector<int>().swap(triangles_);
    std::vector<Vector2>().swap(uvs_);
    for (ExtraUVs& c : extraUVs_) {
        std::vector<Vector4>().swap(c.values);
        c.dimension = 0;
    }
    std::vector<Vector4>().swap(tangents_);
    std::vector<Vector3>().swap(normals_);
    ++version_;
}

}  // namespace engine
