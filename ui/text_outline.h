#pragma once
// An outline around a text's glyphs drawn in the same pass as the glyphs: every glyph quad is
// enlarged by the outline width, its texture coordinates stretched to match, and the glyph's own
// texture rectangle handed to the shader in uv1.xy (minimum) and uv2.xy (maximum), so the
// shader "UI/UITextOutline" can draw the outline colour around the glyph inside the larger quad
// without reading a neighbouring glyph of the atlas.
//
// The colour and the alpha reach the material at once; the width reaches the material at once
// but the quads only at the text's next rebuild. Main thread only: all outlines share one
// scratch list for the rewrite.
#include <memory>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/math.h"
#include "engine/mesh_effects.h"
#include "engine/ui_vertex.h"

namespace UI {

class TextOutline : public engine::BaseMeshEffect {
public:
    static inline const char* const kShaderName = "UI/UITextOutline";

    engine::Color OutlineColor{1, 1, 1, 1};
    // UI units added on every side of each glyph quad.
    float OutlineWidth = 0.5f;

    // Rewrites the glyph quads; runs whether or not the component is enabled.
    void ModifyMesh(engine::VertexHelper& vh) override;

    void SetColor(engine::Color color);
    void SetAlpha(float a);
    void SetWidth(int w);

    // Shared by every outline; keeps its capacity (and its last contents) between rewrites.
    static std::vector<engine::UIVertex>& VertexList() { return m_VetexList; }

protected:
    void Start() override;
    void OnDestroy() override;
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;

private:
    void Refresh();
    // The graphic's own material; null while it draws with the default one, which is shared by
    // every graphic and must not take an outline's values.
    std::shared_ptr<engine::Material> OwnMaterial() const;

    static inline std::vector<engine::UIVertex> m_VetexList;
};

}  // namespace UI
