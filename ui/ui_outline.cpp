#include "ui/ui_outline.h"

#include <algorithm>
#include <cstddef>

#include "foundation/ui_list_pool.h"

namespace UILib {

void Outline::DropEmptyQuads(std::vector<engine::UIVertex>& stream) {
    std::size_t w = 0;
    for (std::size_t r = 0; r + 6 <= stream.size(); r += 6) {
        if (w != r) std::copy(stream.begin() + static_cast<std::ptrdiff_t>(r), stream.begin() + static_cast<std::ptrdiff_t>(r + 6),
                              stream.begin() + static_cast<std::ptrdiff_t>(w));
        const float dx = stream[w].position.x - stream[w + 1].position.x;
        const float dy = stream[w].position.y - stream[w + 1].position.y;
        if (dx * dx + dy * dy > 0.0f) w += 6;
    }
    stream.resize(w);
}

void Outline::ModifyMesh(engine::VertexHelper& vh) {
    if (!IsActive()) return;
    engine::Outline::ModifyMesh(vh);
    std::vector<engine::UIVertex>* list = ListPool<engine::UIVertex>::Get();
    vh.GetUIVertexStream(*list);
    DropEmptyQuads(*list);
    vh.Clear();
    vh.AddUIVertexTriangleStream(*list);
    ListPool<engine::UIVertex>::Release(list);
}

}  // namespace UILib
