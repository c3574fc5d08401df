/*
 * Builds a mesh in two growing lists, vertices and triangle indices, and converts between that
 * indexed form and a flat stream of three vertices per triangle. The quad and stream methods note
 * the vertex count before they append and offset their indices by it, so several shapes can share
 * one mesh. Flattening repeats shared vertices, so a mesh that is read as a stream, cleared and
 * added back no longer shares any.
 */
#include "engine/ui_vertex.h"

#include <string>

#include "engine/debug.h"

namespace engine {

void VertexHelper::PopulateUIVertex(UIVertex& vertex, int i) const {
    if (i < 0 || i >= currentVertCount()) {
        Debug::LogError("VertexHelper: vertex " + std::to_string(i) + " is outside the mesh of " +
                        std::to_string(currentVertCount()) + " vertices");
        // Overwritten so the caller does not go on with data left from an earlier read.
        vertex = UIVertex{};
        return;
    }
    vertex = vertices_[static_cast<std::size_t>(i)];
}

void VertexHelper::SetUIVertex(const UIVertex& vertex, int i) {
    if (i < 0 || i >= currentVertCount()) {
        Debug::LogError("VertexHelper: vertex " + std::to_string(i) + " is outside the mesh of " +
                        std::to_string(currentVertCount()) + " vertices; not set");
        return;
    }
    vertices_[static_cast<std::size_t>(i)] = vertex;
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0) {
    UIVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = {uv0.x, uv0.y, 0, 0};
    vertices_.push_back(v);
}

void VertexHelper::AddUIVertexQuad(const UIVertex (&quad)[4]) {
    // Taken before the vertices go in: on a mesh of 4 vertices the triangles become (4, 5, 6) and
    // (6, 7, 4).
    const int start = currentVertCount();
    for (const UIVertex& v : quad) vertices_.push_back(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddUIVertexStream(const std::vector<UIVertex>& verts, const std::vector<int>& indices) {
    const int start = currentVertCount();
    vertices_.insert(vertices_.end(), verts.begin(), verts.end());
    for (int i : indices) indices_.push_back(start + i);
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
    const int start = currentVertCount();
    vertices_.insert(vertices_.end(), stream.begin(), stream.end());
    // Integer division rounds down to whole triangles: 7 vertices give 6 indices.
    const int whole = static_cast<int>(stream.size()) / 3 * 3;
    for (int i = 0; i < whole; ++i) indices_.push_back(start + i);
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    const std::size_t n = vertices_.size();
    // Written as t + 2 < size because size() - 2 would wrap around on an empty list; it also skips
    // an incomplete last triple.
    for (std::size_t t = 0; t + 2 < indices_.size(); t += 3) {
        const int a = indices_[t], b = indices_[t + 1], c = indices_[t + 2];
        if (a < 0 || b < 0 || c < 0 || static_cast<std::size_t>(a) >= n || static_cast<std::size_t>(b) >= n ||
            static_cast<std::size_t>(c) >= n)
            continue;
        stream.push_back(vertices_[static_cast<std::size_t>(a)]);
        stream.push_back(vertices_[static_cast<std::size_t>(b)]);
        stream.push_back(vertices_[static_cast<std::size_t>(c)]);
    }
}

}  // namespace engine
