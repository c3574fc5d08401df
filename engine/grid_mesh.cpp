/*
 * Builds flat vertex grids with matching texture coordinates, and keeps two of them in static
 * slots that are filled on demand.
 */
#include "engine/grid_mesh.h"

#include <algorithm>
#include <vector>

namespace engine {

std::shared_ptr<Mesh> BuildGridMesh(int columns, int rows, std::string name) {
    // With a single column or row, the divisions by columns - 1 and rows - 1 below would divide by
    // zero.
    columns = std::max(columns, 2);
    rows = std::max(rows, 2);
    std::vector<Vector3> vertices;
    std::vector<Vector2> uvs;
    vertices.reserve(static_cast<std::size_t>(columns) * rows);
    uvs.reserve(vertices.capacity());
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(columns - 1);
            const float v = static_cast<float>(j) / static_cast<float>(rows - 1);
            vertices.push_back({-1.0f + 2.0f * u, -1.0f + 2.0f * v, 0.0f});
            uvs.push_back({u, v});
        }
    std::vector<int> triangles;
    triangles.reserve(static_cast<std::size_t>(columns - 1) * (rows - 1) * 6);
    for (int j = 0; j + 1 < rows; ++j)
        for (int i = 0; i + 1 < columns; ++i) {
            // With 3 columns, the cell at i = 1, j = 0 has a = 1 and gives the triangles (1, 4, 5)
            // and (1, 5, 2).
            const int a = j * columns + i;
            triangles.insert(triangles.end(), {a, a + columns, a + columns + 1, a, a + columns + 1, a + 1});
        }
    auto mesh = std::make_shared<Mesh>(std::move(name));
    mesh->SetVertices(vertices);
    mesh->SetTriangles(triangles);
    mesh->SetUVs(uvs);
    return mesh;
}

namespace {
const std::shared_ptr<Mesh>& Shared(std::shared_ptr<Mesh>& slot, int columns, int rows, const char* name) {
    // A destroyed mesh leaves a non-null pointer in the slot, so the test is IsAlive and not null.
    // The new mesh replaces it in place, and references returned earlier see it too.
    if (!IsAlive(slot)) slot = BuildGridMesh(columns, rows, name);
    return slot;
}
}  // namespace

const std::shared_ptr<Mesh>& PolygonMesh() {
    static std::shared_ptr<Mesh> mesh;
    return Shared(mesh, 30, 25, "PolygonMesh");
}

const std::shared_ptr<Mesh>& SquareMesh() {
    static std::shared_ptr<Mesh> mesh;
    return Shared(mesh, 2, 2, "SquareMesh");
}

}  // namespace engine
