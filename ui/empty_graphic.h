#pragma once
// A graphic that draws nothing and still catches pointer input over its rectangle: its mesh is
// emptied at every rebuild and marking it dirty does nothing.
#include "engine/canvas.h"
#include "engine/ui_vertex.h"

namespace UILib {

class EmptyGraphic : public engine::Graphic {
public:
    void SetVerticesDirty() override {}
    void SetMaterialDirty() override {}

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override { vh.Clear(); }
};

}  // namespace UILib
