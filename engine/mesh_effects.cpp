/*
 * Rewrites a graphic's vertices during a rebuild and asks for a new rebuild when a setting
 * changes. Shadow and Outline pull the mesh into one shared list, let ApplyShadow turn vertices
 * into shaded copies while it appends the originals, then empty the helper and write the list
 * back. PositionAsUV1 edits the vertices in place.
 */
#include "engine/mesh_effects.h"

#include "engine/clone.h"

namespace engine {

Graphic* BaseMeshEffect::graphic() const {
    // The lookup is repeated for as long as the cached reference yields null, so a graphic added
    // later is still found.
    if (Graphic* g = graphic_.Get()) return g;
    graphic_ = GetComponent<Graphic>();
    return graphic_.Get();
}

void BaseMeshEffect::MarkGraphic() const {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

// ---- Shadow ----

void Shadow::SetEffectColor(Color c) {
    // An unchanged value returns early and spares the graphic a rebuild.
    if (c == effectColor_) return;
    effectColor_ = c;
    MarkGraphic();
}

void Shadow::SetEffectDistance(Vector2 d) {
    if (d == effectDistance_) return;
    effectDistance_ = d;
    MarkGraphic();
}

void Shadow::SetUseGraphicAlpha(bool on) {
    if (on == useGraphicAlpha_) return;
    useGraphicAlpha_ = on;
    MarkGraphic();
}

std::vector<UIVertex>& Shadow::Stream() {
    // Kept on the heap and not deleted, so its capacity serves later rebuilds. The contents last
    // only until the next effect fills it.
    static auto* s = new std::vector<UIVertex>();
    return *s;
}

void Shadow::ApplyShadow(std::vector<UIVertex>& stream, int start, int end, float x, float y) const {
    const Color32 shade = Color32::From(effectColor_);
    for (int i = start; i < end; ++i) {
        // Copied by value, and v is taken only after push_back, because growing the vector can
        // move its elements.
        const UIVertex original = stream[static_cast<std::size_t>(i)];
        stream.push_back(original);
        UIVertex& v = stream[static_cast<std::size_t>(i)];
        v.position.x += x;
        v.position.y += y;
        Color32 c = shade;
        // Integer arithmetic rounds down: alphas 128 and 128 give 16384 / 255 = 64.
        if (useGraphicAlpha_) c.a = static_cast<unsigned char>(c.a * original.color.a / 255);
        v.color = c;
    }
}

void Shadow::ModifyMesh(VertexHelper& vh) {
    if (!IsActive()) return;
    std::vector<UIVertex>& s = Stream();
    vh.GetUIVertexStream(s);
    const int n = static_cast<int>(s.size());
    s.reserve(static_cast<std::size_t>(n) * 2);
    ApplyShadow(s, 0, n, effectDistance_.x, effectDistance_.y);
    vh.Clear();
    vh.AddUIVertexTriangleStream(s);
}

// ---- Outline ----

void Outline::ModifyMesh(VertexHelper& vh) {
    if (!IsActive()) return;
    std::vector<UIVertex>& s = Stream();
    vh.GetUIVertexStream(s);
    const int n = static_cast<int>(s.size());
    // Room for four shaded copies and the originals.
    s.reserve(static_cast<std::size_t>(n) * 5);
    const Vector2 d = effectDistance();
    // Each pass shades the originals the last one appended.
    ApplyShadow(s, 0, n, d.x, d.y);
    // With n = 6, the first pass shaded 0 to 5 and put the originals at 6 to 11, which this pass
    // shades. After the fourth they sit at 24 to 29, the end of the list.
    ApplyShadow(s, n, 2 * n, d.x, -d.y);
    ApplyShadow(s, 2 * n, 3 * n, -d.x, d.y);
    ApplyShadow(s, 3 * n, 4 * n, -d.x, -d.y);
    vh.Clear();
    vh.AddUIVertexTriangleStream(s);
}

// ---- PositionAsUV1 ----

void PositionAsUV1::ModifyMesh(VertexHelper& vh) {
    if (!IsActive()) return;
    UIVertex v;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        // The full vertex is read first so that writing it back changes nothing but uv1.
        vh.PopulateUIVertex(v, i);
        v.uv1 = {v.position.x, v.position.y, 0, 0};
        vh.SetUIVertex(v, i);
    }
}

}  // namespace engine

namespace engine {

void Shadow::CopyFrom(const Component& original, const CloneMap&) {
    const auto& o = static_cast<const Shadow&>(original);
    // Going through the setters marks the graphic for a rebuild when a copied value differs.
    SetEffectColor(o.effectColor_);
    SetEffectDistance(o.effectDistance_);
    SetUseGraphicAlpha(o.useGraphicAlpha_);
}

}  // namespace engine
