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

namespace {

// Whether a group of six stream vertices draws nothing, as DropEmptyQuads tells it.
inline bool EmptyQuad(const engine::Vector3& a, const engine::Vector3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return !(dx * dx + dy * dy > 0.0f);
}

}  // namespace

void Outline::ModifyMesh(engine::VertexHelper& vh) {
    if (!IsActive()) return;
    std::vector<engine::UIVertex>& in = Stream();
    vh.GetUIVertexStream(in);
    const std::size_t n = in.size();
    if (n % 6 != 0) {
        // Groups of six would straddle the copies: the copies are made whole, then dropped.
        engine::Outline::ModifyMesh(vh);
        vh.GetUIVertexStream(in);
        DropEmptyQuads(in);
        vh.Clear();
        vh.AddUIVertexTriangleStream(in);
        return;
    }
    // The four shifted copies, then the mesh, each quad kept only where it draws: what the
    // engine's outline and the drop make, written once.
    const engine::Vector2 d = effectDistance();
    const float offsets[4][2] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
    const engine::Color32 shade = engine::Color32::From(effectColor());
    const bool graphicAlpha = useGraphicAlpha();
    std::vector<engine::UIVertex>* out = ListPool<engine::UIVertex>::Get();
    out->reserve(5 * n);
    for (const auto& [x, y] : offsets)
        for (std::size_t q = 0; q < n; q += 6) {
            const engine::Vector3 &a = in[q].position, &b = in[q + 1].position;
            if (EmptyQuad({a.x + x, a.y + y, a.z}, {b.x + x, b.y + y, b.z})) continue;
            for (std::size_t i = q; i < q + 6; ++i) {
                engine::UIVertex& v = out->emplace_back(in[i]);
                v.position.x += x;
                v.position.y += y;
                engine::Color32 c = shade;
                if (graphicAlpha) c.a = static_cast<unsigned char>(c.a * in[i].color.a / 255);
                v.color = c;
            }
        }
    for (std::size_t q = 0; q < n; q += 6)
        if (!EmptyQuad(in[q].position, in[q + 1].position)) out->insert(out->end(), in.begin() + static_cast<std::ptrdiff_t>(q), in.begin() + static_cast<std::ptrdiff_t>(q + 6));
    vh.Clear();
    vh.AddUIVertexTriangleStream(*out);
    ListPool<engine::UIVertex>::Release(out);
}

}  // namespace UILib
