#pragma once
// Flat grids over -1..1 in x and y, for passes that draw a mesh straight to the screen: a shader
// that passes positions through covers the whole target, and the inner vertices let a vertex
// shader bend the picture (distortions, waves).
//
// Vertex (i, j), column i of `columns` from the left and row j of `rows` from the bottom, is
// number j * columns + i, at (-1 + 2i / (columns - 1), -1 + 2j / (rows - 1), 0) with texture
// coordinate (i / (columns - 1), j / (rows - 1)). Each cell is two triangles, (a, a + columns,
// a + columns + 1) and (a, a + columns + 1, a + 1) for its bottom left vertex a.
#include <memory>
#include <string>

#include "engine/mesh.h"

namespace engine {

// At least 2 by 2 vertices (smaller counts are raised to 2).
std::shared_ptr<Mesh> BuildGridMesh(int columns, int rows, std::string name);

// The shared 30 by 25 grid "PolygonMesh" and the 2 by 2 quad "SquareMesh", made on first use
// (and again when destroyed). Readers must not change them.
const std::shared_ptr<Mesh>& PolygonMesh();
const std::shared_ptr<Mesh>& SquareMesh();

}  // namespace engine
