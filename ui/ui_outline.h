#pragma once
// The widget library's outline: the engine's outline (four shifted copies under the mesh), then
// the removal of empty quads. A quad whose first two stream vertices share x and y draws nothing
// (a space or a line break of a text); it is dropped from the copies and the original alike,
// and the quads that stay keep their order.
#include <vector>

#include "engine/mesh_effects.h"
#include "engine/ui_vertex.h"

namespace UILib {

class Outline : public engine::Outline {
public:
    void ModifyMesh(engine::VertexHelper& vh) override;

    // Compacts a triangle stream in place: whole groups of six whose vertices 0 and 1 differ in x
    // or y are kept in order, the others dropped, with any tail shorter than six.
    static void DropEmptyQuads(std::vector<engine::UIVertex>& stream);
};

}  // namespace UILib
