/*
 * Stores what a graphic submits for drawing: a filtered copy of its mesh, its material and
 * texture, and its clip. Changes to the mesh raise a version number; changes to material or
 * clipping do not.
 */
#include "engine/canvas_renderer.h"

#include <algorithm>

#include "engine/canvas.h"

namespace engine {

void CanvasRenderer::SetMesh(const VertexHelper& vh, std::uint32_t channels) {
    // assign() reuses the capacity: an unchanged mesh size costs no allocation.
    vertices_.assign(vh.vertices().begin(), vh.vertices().end());
    indices_.assign(vh.indices().begin(), vh.indices().end());
    auto has = [channels](AdditionalCanvasShaderChannels c) { return (channels & static_cast<std::uint32_t>(c)) != 0; };
    const bool uv1 = has(AdditionalCanvasShaderChannels::TexCoord1), uv2 = has(AdditionalCanvasShaderChannels::TexCoord2),
               uv3 = has(AdditionalCanvasShaderChannels::TexCoord3), normal = has(AdditionalCanvasShaderChannels::Normal),
               tangent = has(AdditionalCanvasShaderChannels::Tangent);
    if (!(uv1 && uv2 && uv3 && normal && tangent)) {
        // Normals and tangents go back to a new vertex's defaults, which need not be zero, while
        // unused uv sets are zeroed.
        const UIVertex blank;
        for (UIVertex& v : vertices_) {
            if (!uv1) v.uv1 = {};
            if (!uv2) v.uv2 = {};
            if (!uv3) v.uv3 = {};
            if (!normal) v.normal = blank.normal;
            if (!tangent) v.tangent = blank.tangent;
        }
    }
    ++meshVersion_;
}

void CanvasRenderer::Clear() {
    vertices_.clear();
    indices_.clear();
    ++meshVersion_;
}

void CanvasRenderer::SetMaterial(std::shared_ptr<Material> material, std::shared_ptr<Texture> texture) {
    material_ = std::move(material);
    texture_ = std::move(texture);
}

void CanvasRenderer::EnableRectClipping(Rect rect) {
    clipping_ = true;
    clipRect_ = rect;
}

// Also lifts cull, since a renderer left culled would go on being skipped with no clip to justify
// it. The rectangle and softness keep their last values.
void CanvasRenderer::DisableRectClipping() {
    clipping_ = false;
    cull = false;
}

// Negative softness counts as none: (-3, 5) is stored as (0, 5).
void CanvasRenderer::SetClippingSoftness(Vector2 softness) {
    softness_ = {std::max(softness.x, 0.0f), std::max(softness.y, 0.0f)};
}

}  // namespace engine
