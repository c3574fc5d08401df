/*
 * Changes a text's finished mesh at each rebuild: bolder glyphs, a vertical colour gradient, wider
 * letter spacing, or spacing and gradient together. Each effect reads the mesh as a triangle
 * stream, six positions per character, and edits that. The bold and gradient effects then clear
 * the mesh and refill it from the stream, while plain spacing writes the moved vertices back in
 * place. Spacing also needs the text itself, because line starts cannot be read from the mesh;
 * BuildLines turns the text into stream ranges that both spacing effects share.
 */
#include "ui/text_mesh_effects.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "engine/utf.h"
#include "ui/ui_text.h"

using engine::Color32;
using engine::UIVertex;
using engine::VertexHelper;

namespace {

// Top edge at stream positions 0, 1 and 5 of each quad, bottom edge at 2, 3 and 4.
void ApplyQuadGradient(std::vector<UIVertex>& stream, Color32 top, Color32 bottom) {
    // The vertex colour is replaced, alpha included, not multiplied with the one the text gave it.
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const std::size_t r = i % 6;
        stream[i].color = r == 0 || r == 1 || r == 5 ? top : bottom;
    }
}

// Character k of each line moved right by k x space.
void ApplySpacing(std::vector<UIVertex>& stream, const std::vector<TextSpaceEffect::Line>& lines, float space) {
    const int count = static_cast<int>(stream.size());
    for (const TextSpaceEffect::Line& line : lines) {
        const int start = line.StartVertexIndex();
        // A line may reach past the stream, since a one-line text counts an extra character: "abc"
        // ends at 23 while its three quads end at 17.
        const int end = std::min(line.EndVertexIndex(), count - 1);
        // Starts at the second character, as the first has k = 0. With space 2 and a line starting
        // at 12, positions 24 to 29 give k = 2 and move by 4.
        for (int p = start + 6; p <= end; ++p) stream[static_cast<std::size_t>(p)].position.x += space * static_cast<float>((p - start) / 6);
    }
}

// The spaced stream positions written back to the quads' mesh vertices (3 and 5 repeat others).
void WriteBackSpaced(VertexHelper& vh, const std::vector<UIVertex>& stream, const std::vector<TextSpaceEffect::Line>& lines) {
    const int count = static_cast<int>(stream.size());
    const int verts = vh.currentVertCount();
    for (const TextSpaceEffect::Line& line : lines) {
        const int end = std::min(line.EndVertexIndex(), count - 1);
        for (int p = line.StartVertexIndex() + 6; p <= end; ++p) {
            // Lines start at multiples of 6, so q is the quad and r the corner within it. Position
            // 10 gives q = 1 and r = 4, which is mesh vertex 7. This holds only while the mesh
            // keeps four vertices per quad in text order.
            const int q = p / 6, r = p % 6;
            if (r == 3 || r == 5) continue;
            const int index = 4 * q + (r == 4 ? 3 : r);
            if (index < verts) vh.SetUIVertex(stream[static_cast<std::size_t>(p)], index);
        }
    }
}

// Looks the text up again when the reference is empty. Without a text the result is an empty
// string, which gives a single line of one character, and a first character is not moved. The
// string is static because a reference to it is returned.
const std::string& TextOf(engine::Ref<UILib::Text>& ref, const engine::Component& self) {
    static const std::string kNone;
    if (ref.Get() == nullptr) ref = self.GetComponent<UILib::Text>();
    return ref.Get() ? ref->text() : kNone;
}

}  // namespace

// ---- bold ----

void TextBoldEffect::ModifyMesh(VertexHelper& vh) {
    if (!IsActive()) return;
    std::vector<UIVertex> list;
    vh.GetUIVertexStream(list);
    // Each step works on the result of the one before: Strength 2 turns 6 positions per character
    // into 12, then 24. At zero or below, the stream goes back unchanged.
    for (int step = 0; step < Strength; ++step) {
        if (m_Text.Get() == nullptr) m_Text = GetComponent<UILib::Text>();
        const Color32 c = m_Text.Get() ? Color32::From(m_Text->color()) : Color32{0, 0, 0, 255};
        // Taken before the list grows, so that the loop does not run on into the copies it
        // appends.
        const std::size_t count = list.size();
        list.reserve(count * 2);
        for (std::size_t i = 0; i < count; ++i) {
            // The copy goes to the end with its old colour and is therefore drawn over the entry
            // at i, which gets the tint.
            list.push_back(list[i]);
            UIVertex& v = list[i];
            // Alphas multiply from step to step. With a text alpha of 128 and Alpha 0.5, a vertex
            // at 255 becomes 128, then 64; tinted again in the next step, it becomes 32, then 16.
            const int alpha = c.a * v.color.a / 255;
            // The product is kept within a channel: Alpha beyond 0..1 would leave it.
            const float scaled = std::clamp(Alpha * static_cast<float>(alpha), 0.0f, 255.0f);
            v.color = {c.r, c.g, c.b, static_cast<unsigned char>(scaled)};
        }
    }
    // Without this the stream would be added to the old geometry instead of replacing it.
    vh.Clear();
    vh.AddUIVertexTriangleStream(list);
}

// ---- gradient ----

void TextColorGradientEffect::ModifyMesh(VertexHelper& vh) {
    if (!IsActive() || vertexs == nullptr || vh.currentVertCount() == 0) return;
    vh.GetUIVertexStream(*vertexs);
    ApplyQuadGradient(*vertexs, Color32::From(topColor), Color32::From(bottomColor));
    vh.Clear();
    vh.AddUIVertexTriangleStream(*vertexs);
}

// ---- spacing ----

void TextSpaceEffect::BuildLines(std::string_view text, std::vector<Line>& lines) {
    lines.clear();
    std::size_t from = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', from);
        const bool last = nl == std::string_view::npos;
        const std::string_view piece = text.substr(from, last ? std::string_view::npos : nl - from);
        int length = 0;
        // Counts code points, not bytes, because a character of several bytes still has one quad.
        for ([[maybe_unused]] engine::utf::Utf8Char c : engine::utf::CodePoints(piece)) ++length;
        // Lines join without gaps: "ab\ncd" gives 0 to 17 for "ab" with its break and 18 to 29 for
        // "cd".
        const int start = lines.empty() ? 0 : lines.back().EndVertexIndex() + 1;
        // The first line, and every line but the last, counts one character more.
        lines.emplace_back(start, lines.empty() || !last ? length + 1 : length);
        if (last) break;
        // A break at the very end leaves an empty piece, which becomes a line of length 0 whose
        // end lies one before its start, so the loops over it do nothing.
        from = nl + 1;
    }
}

void TextSpaceEffect::Awake() {
    PooledMeshEffect::Awake();
    textComponent = GetComponent<UILib::Text>();
}

void TextSpaceEffect::OnDestroy() {
    textComponent = nullptr;
    PooledMeshEffect::OnDestroy();
}

void TextSpaceEffect::ModifyMesh(VertexHelper& vh) {
    // The working list is null outside the span from wake to destruction, and a rebuild then
    // leaves the mesh as it is.
    if (!IsActive() || vertexs == nullptr || vh.currentVertCount() == 0) return;
    vh.GetUIVertexStream(*vertexs);
    BuildLines(TextOf(textComponent, *this), lines_);
    ApplySpacing(*vertexs, lines_, textSpace);
    // Only positions have changed, so the mesh keeps its triangles and shared vertices.
    WriteBackSpaced(vh, *vertexs, lines_);
}

void TextSpaceColorGradientEffect::Awake() {
    PooledMeshEffect::Awake();
    textComponent = GetComponent<UILib::Text>();
}

void TextSpaceColorGradientEffect::OnDestroy() {
    textComponent = nullptr;
    PooledMeshEffect::OnDestroy();
}

void TextSpaceColorGradientEffect::ModifyMesh(VertexHelper& vh) {
    if (!IsActive() || vertexs == nullptr || vh.currentVertCount() == 0) return;
    vh.GetUIVertexStream(*vertexs);
    TextSpaceEffect::BuildLines(TextOf(textComponent, *this), lines_);
    // Spacing touches x and the gradient touches colour, so one reading of the stream serves both.
    ApplySpacing(*vertexs, lines_, textSpace);
    // The whole mesh is made again from the stream, so the spaced positions need no write-back.
    ApplyQuadGradient(*vertexs, Color32::From(topColor), Color32::From(bottomColor));
    vh.Clear();
    vh.AddUIVertexTriangleStream(*vertexs);
}

// ---- clones of live objects take the settings ----

void TextBoldEffect::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    // m_Text stays behind: the clone finds its own text at its first rebuild, so it does not take
    // the original's colour.
    engine::BaseMeshEffect::CopyFrom(original, map);
    const auto& o = static_cast<const TextBoldEffect&>(original);
    Alpha = o.Alpha;
    Strength = o.Strength;
}

void TextColorGradientEffect::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    PooledMeshEffect::CopyFrom(original, map);
    const auto& o = static_cast<const TextColorGradientEffect&>(original);
    topColor = o.topColor;
    bottomColor = o.bottomColor;
}

void TextSpaceEffect::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    PooledMeshEffect::CopyFrom(original, map);
    textSpace = static_cast<const TextSpaceEffect&>(original).textSpace;
}

void TextSpaceColorGradientEffect::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    PooledMeshEffect::CopyFrom(original, map);
    const auto& o = static_cast<const TextSpaceColorGradientEffect&>(original);
    textSpace = o.textSpace;
    topColor = o.topColor;
    bottomColor = o.bottomColor;
}
