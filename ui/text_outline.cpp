/*
 * Draws a text's outline by giving the text its own material and enlarging its glyph triangles.
 * Start creates the material, makes the canvas pass on the two extra texture channels and pushes
 * the current values through Refresh. From then on the setters write to the material directly,
 * while the width reaches the geometry in ModifyMesh, which moves each corner outwards, extends
 * its texture coordinates at the same rate and stores the glyph's original texture bounds in those
 * channels.
 */
#include "ui/text_outline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/canvas.h"
#include "engine/clone.h"
#include "engine/text.h"
#include "resources/shader_manager.h"

namespace UI {

namespace {

using engine::Vector2;
using engine::Vector4;

const std::string kOutlineColor = "_OutlineColor";
const std::string kOutlineWidth = "_OutlineWidth";

// A vector too short to have a direction becomes zero instead of being divided by almost nothing.
Vector2 Normalized(Vector2 v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    return len > 0.00001f ? Vector2{v.x / len, v.y / len} : Vector2{0, 0};
}

float Length(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

Vector4 Sub(const Vector4& a, const Vector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }

// The texture step per UI unit along an edge. An edge of no length has none: without this a
// collapsed glyph would get texture coordinates that are not numbers.
Vector4 PerUnit(const Vector4& uv, float len) {
    if (len <= 0.0f) return {0, 0, 0, 0};
    return {uv.x / len, uv.y / len, uv.z / len, uv.w / len};
}

}  // namespace

void TextOutline::Start() {
    engine::Graphic* g = graphic();
    if (g == nullptr) return;
    auto shader = ShaderManager::GetInstance()->FindShader(kShaderName, true);
    // A new material for each outline, so that its colour and width do not show on other texts.
    g->SetMaterial(std::make_shared<engine::Material>(kShaderName, std::move(shader)));
    if (engine::Canvas* canvas = g->canvas()) {
        using Ch = engine::AdditionalCanvasShaderChannels;
        // ModifyMesh puts the glyph bounds in uv1 and uv2, which reach the shader only if the
        // canvas sends these channels. Flags already set are kept, and the canvas is written to
        // only when one is missing.
        const std::uint32_t before = canvas->additionalShaderChannels();
        std::uint32_t channels = before;
        if ((before & static_cast<std::uint32_t>(Ch::TexCoord1)) == 0) channels |= static_cast<std::uint32_t>(Ch::TexCoord1);
        if ((before & static_cast<std::uint32_t>(Ch::TexCoord2)) == 0) channels |= static_cast<std::uint32_t>(Ch::TexCoord2);
        if (channels != before) canvas->SetAdditionalShaderChannels(channels);
    }
    // Must follow SetMaterial: with the default material still in place, OwnMaterial would return
    // null and the values would go nowhere.
    Refresh();
}

std::shared_ptr<engine::Material> TextOutline::OwnMaterial() const {
    engine::Graphic* g = graphic();
    if (g == nullptr) return nullptr;
    std::shared_ptr<engine::Material> m = g->material();
    return m == engine::Graphic::defaultGraphicMaterial() ? nullptr : m;
}

void TextOutline::Refresh() {
    if (auto m = OwnMaterial()) {
        m->SetColor(kOutlineColor, OutlineColor);
        m->SetFloat(kOutlineWidth, OutlineWidth);
    }
    // Runs even without an own material, because the size of the quads depends on the width too.
    if (engine::Graphic* g = graphic()) g->SetVerticesDirty();
}

void TextOutline::SetColor(engine::Color color) {
    OutlineColor = color;
    if (auto m = OwnMaterial()) m->SetColor(kOutlineColor, OutlineColor);
}

void TextOutline::SetAlpha(float a) {
    OutlineColor.a = a;
    if (auto m = OwnMaterial()) m->SetColor(kOutlineColor, OutlineColor);
}

void TextOutline::SetWidth(int w) {
    OutlineWidth = static_cast<float>(w);
    if (auto m = OwnMaterial()) m->SetFloat(kOutlineWidth, OutlineWidth);
}

// Takes the outline's material off the text, which would otherwise keep drawing with it.
void TextOutline::OnDestroy() {
    if (engine::SceneObject* o = sceneObject())
        if (auto* text = o->GetComponent<engine::Text>()) text->SetMaterial(nullptr);
}

// Copies the settings but not the material; the clone's Start makes its own.
void TextOutline::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    engine::BaseMeshEffect::CopyFrom(original, map);
    const auto& o = static_cast<const TextOutline&>(original);
    OutlineColor = o.OutlineColor;
    OutlineWidth = o.OutlineWidth;
}

void TextOutline::ModifyMesh(engine::VertexHelper& vh) {
    std::vector<engine::UIVertex>& list = m_VetexList;
    vh.GetUIVertexStream(list);
    const std::size_t count = list.size();
    // Nothing to outline; the mesh stays exactly as it was made.
    if (count < 3) return;
    const float w = OutlineWidth;
    // Works triangle by triangle; one or two vertices left over at the end stay unchanged.
    for (std::size_t i = 0; i + 3 <= count; i += 3) {
        engine::UIVertex& a = list[i];
        engine::UIVertex& b = list[i + 1];
        engine::UIVertex& c = list[i + 2];
        const Vector2 pA{a.position.x, a.position.y};
        const Vector2 pB{b.position.x, b.position.y};
        const Vector2 pC{c.position.x, c.position.y};
        // Centre of the triangle's bounding box. For half of an upright rectangle this is the
        // centre of the whole quad, so both triangles move their shared corners to the same place
        // and no gap opens.
        const float cx = (std::min({pA.x, pB.x, pC.x}) + std::max({pA.x, pB.x, pC.x})) * 0.5f;
        const float cy = (std::min({pA.y, pB.y, pC.y}) + std::max({pA.y, pB.y, pC.y})) * 0.5f;
        const Vector2 dAB = Normalized(pB - pA);
        const Vector2 dBC = Normalized(pC - pB);
        Vector2 triX, triY;
        Vector4 uvX, uvY;
        // Takes the more horizontal of AB and BC as the x edge and the other as the y edge; CA is
        // expected to be the diagonal. The texture change along each edge is kept as a vector, so
        // a glyph stored turned in the atlas is extended the right way as well.
        if (std::fabs(dAB.x) > std::fabs(dBC.x)) {
            triX = pB - pA;
            triY = pC - pB;
            uvX = Sub(b.uv0, a.uv0);
            uvY = Sub(c.uv0, b.uv0);
        } else {
            triX = pC - pB;
            triY = pB - pA;
            uvX = Sub(c.uv0, b.uv0);
            uvY = Sub(b.uv0, a.uv0);
        }
        // Taken before the loop below overwrites uv0; later, the bounds would include the added
        // margin.
        const Vector4 minUV{std::min({a.uv0.x, b.uv0.x, c.uv0.x}), std::min({a.uv0.y, b.uv0.y, c.uv0.y}), 0, 0};
        const Vector4 maxUV{std::max({a.uv0.x, b.uv0.x, c.uv0.x}), std::max({a.uv0.y, b.uv0.y, c.uv0.y}), 0, 0};
        const Vector4 stepX = PerUnit(uvX, Length(triX));
        const Vector4 stepY = PerUnit(uvY, Length(triY));
        const float sx = triX.x > 0 ? 1.0f : -1.0f;
        const float sy = triY.y > 0 ? 1.0f : -1.0f;
        for (engine::UIVertex* v : {&a, &b, &c}) {
            const float ox = v->position.x > cx ? w : -w;
            const float oy = v->position.y > cy ? w : -w;
            v->position.x += ox;
            v->position.y += oy;
            // The steps run along the edge's direction, so the sign turns an outward move into one
            // along the edge. Take A (0,20), B (10,20), C (10,0), with u from 0.2 to 0.3, v from
            // 0.4 at the bottom to 0.6, and width 0.5. A moves to (-0.5,20.5), kx and ky are both
            // -0.5, and its uv0 becomes (0.195,0.605).
            const float kx = ox * sx;
            const float ky = oy * sy;
            v->uv0 = {v->uv0.x + stepX.x * kx + stepY.x * ky, v->uv0.y + stepX.y * kx + stepY.y * ky,
                      v->uv0.z + stepX.z * kx + stepY.z * ky, v->uv0.w + stepX.w * kx + stepY.w * ky};
            v->uv1 = minUV;
            v->uv2 = maxUV;
        }
    }
    vh.Clear();
    vh.AddUIVertexTriangleStream(list);
}

}  // namespace UI
