#pragma once
// What a graphic hands over to be drawn: its mesh, material and texture, and how it is clipped.
// Every graphic has one on its object (made with the graphic); the canvas rasteriser reads it.
//
// The rectangle clip is in the space of the renderer's root canvas (its local units), as clip
// masks and clippers work it out; pixels outside it are not drawn, and with a softness the edge
// fades over that many canvas units inside it. Clipping stays as it is set until it is turned off.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui_vertex.h"

namespace engine {

class CanvasRenderer : public Component {
public:
    // Copies the mesh. Vertex data beyond position, colour and uv0 is kept only for the channels
    // given (AdditionalCanvasShaderChannels flags), as the canvas passes only those to shaders.
    void SetMesh(const VertexHelper& vh, std::uint32_t channels);
    // No mesh: nothing is drawn.
    void Clear();
    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    // Changes with every SetMesh and Clear.
    std::uint64_t meshVersion() const { return meshVersion_; }

    void SetMaterial(std::shared_ptr<Material> material, std::shared_ptr<Texture> texture);
    const std::shared_ptr<Material>& material() const { return material_; }
    const std::shared_ptr<Texture>& texture() const { return texture_; }

    void EnableRectClipping(Rect rect);
    void DisableRectClipping();
    bool hasRectClipping() const { return clipping_; }
    const Rect& clipRect() const { return clipRect_; }
    Vector2 clippingSoftness() const { return softness_; }
    void SetClippingSoftness(Vector2 softness);

    // Set: the renderer is skipped when drawing (its mesh lies wholly outside its clip).
    bool cull = false;

private:
    friend class RectMask2D;

    std::vector<UIVertex> vertices_;
    std::vector<int> indices_;
    std::uint64_t meshVersion_ = 0;
    std::shared_ptr<Material> material_;
    std::shared_ptr<Texture> texture_;
    bool clipping_ = false;
    Rect clipRect_;
    Vector2 softness_;
    std::uint64_t maskPass_ = 0;  // the last clip pass that clipped it
};

}  // namespace engine
