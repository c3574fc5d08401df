#pragma once
// The engine's mesh effects: components beside a graphic that reshape its mesh at every rebuild
// (see IMeshModifier in engine/canvas.h). Each does nothing while it is not active and enabled,
// and marks its graphic's mesh for rebuilding when it is enabled, disabled or changed.
//
//   Shadow         the mesh drawn again beneath itself, moved by effectDistance, in effectColor
//                  (its alpha times each vertex's alpha with useGraphicAlpha);
//   Outline        the same four times, moved by (x, y), (x, -y), (-x, y) and (-x, -y);
//   PositionAsUV1  each vertex's x and y as its uv1, for shaders that need the position.
//
// Shadow and Outline read the mesh as a triangle stream and write one back: the copies first, in
// the order above, and the original stream last, so the original is drawn on top.
#include <vector>

#include "engine/canvas.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui_vertex.h"

namespace engine {

class BaseMeshEffect : public Component, public IMeshModifier {
public:
    // The graphic on its object, or null.
    Graphic* graphic() const;

protected:
    bool IsActive() const { return isActiveAndEnabled(); }
    void OnEnable() override { MarkGraphic(); }
    void OnDisable() override { MarkGraphic(); }
    void MarkGraphic() const;

private:
    mutable Ref<Graphic> graphic_;
};

class Shadow : public BaseMeshEffect {
public:
    Color effectColor() const { return effectColor_; }
    void SetEffectColor(Color c);
    Vector2 effectDistance() const { return effectDistance_; }
    void SetEffectDistance(Vector2 d);
    bool useGraphicAlpha() const { return useGraphicAlpha_; }
    void SetUseGraphicAlpha(bool on);

    void ModifyMesh(VertexHelper& vh) override;

protected:
    // Vertices start..end-1 of the stream become copies moved by (x, y) in the effect colour;
    // their originals are appended.
    void ApplyShadow(std::vector<UIVertex>& stream, int start, int end, float x, float y) const;
    // A working list shared by all effects (rebuilds never run at once).
    static std::vector<UIVertex>& Stream();
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    Color effectColor_{0, 0, 0, 0.5f};
    Vector2 effectDistance_{1, -1};
    bool useGraphicAlpha_ = true;
};

class Outline : public Shadow {
public:
    void ModifyMesh(VertexHelper& vh) override;
};

class PositionAsUV1 : public BaseMeshEffect {
public:
    void ModifyMesh(VertexHelper& vh) override;
};

}  // namespace engine
