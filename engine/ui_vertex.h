#pragma once
// The vertices of canvas meshes and the builder that graphics and their mesh modifiers fill.
//
// A mesh is a list of vertices and a list of triangles (three vertex indices each). Modifiers
// read it either as that indexed list or as a triangle stream: three vertices per triangle, in
// triangle order, so a quad of vertices 0..3 with triangles (0, 1, 2), (2, 3, 0) reads as
// v0 v1 v2 v2 v3 v0 (six per quad).
#include <cstdint>
#include <vector>

#include "engine/math.h"

namespace engine {

struct UIVertex {
    Vector3 position;
    Vector3 normal{0, 0, -1};
    Vector4 tangent{1, 0, 0, -1};
    Color32 color{255, 255, 255, 255};
    Vector4 uv0, uv1, uv2, uv3;
    friend bool operator==(const UIVertex&, const UIVertex&) = default;
};

// What a graphic's mesh is built in. Capacity is kept across Clear, so a graphic rebuilt every
// frame allocates only while its mesh grows.
class VertexHelper {
public:
    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }

    // Empties the mesh.
    void Clear() {
        vertices_.clear();
        indices_.clear();
    }
    // Vertex i, or a default vertex (logged) for an index outside the mesh.
    void PopulateUIVertex(UIVertex& vertex, int i) const;
    // Vertex i replaced; an index outside the mesh is logged and ignored.
    void SetUIVertex(const UIVertex& vertex, int i);

    void AddVert(const UIVertex& v) { vertices_.push_back(v); }
    void AddVert(Vector3 position, Color32 color, Vector2 uv0);
    // A triangle of three vertex indices (not checked until the mesh is drawn).
    void AddTriangle(int a, int b, int c) {
        indices_.push_back(a);
        indices_.push_back(b);
        indices_.push_back(c);
    }
    // Four vertices (bottom left, top left, top right, bottom right) and the triangles
    // (0, 1, 2), (2, 3, 0) over them.
    void AddUIVertexQuad(const UIVertex (&quad)[4]);
    // Vertices and indices into them (counted from the first vertex added here).
    void AddUIVertexStream(const std::vector<UIVertex>& verts, const std::vector<int>& indices);
    // A triangle stream: every three vertices one triangle. A last one or two vertices that make
    // no triangle are added without one.
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream);
    // The mesh as a triangle stream into `stream` (emptied first; its capacity is kept). Triangles
    // naming vertices outside the mesh are left out.
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;

    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }

private:
    std::vector<UIVertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine
