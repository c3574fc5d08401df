#pragma once
// The engine's two picture widgets: Image shows a sprite, RawImage a texture (or a part of it).
// Both are graphics on a canvas; their native size is their picture's size in canvas units.
//
// An image's mesh depends on its type (every quad's corners bottom left, top left, top right,
// bottom right, with the triangles (0, 1, 2) and (2, 3, 0)):
//   Simple  one quad over the rectangle with the sprite's texture rectangle;
//   Sliced  nine quads cut by the sprite's border (in pixels over pixelsPerUnit), the middle one
//           left out without fillCenter; borders wider than the rectangle are scaled down to fit
//           it, each pair keeping its proportion; a sprite without a border draws as Simple;
//   Tiled   the sprite's middle repeated from the rectangle's lower left at its native size, the
//           last row and column cut (texture coordinates cut with them), the border pieces
//           along the edges;
//   Filled  the part fillAmount (0..1) of the rectangle: from one side (Horizontal, Vertical) or
//           a sweep about a corner (Radial90), an edge's middle (Radial180) or the centre
//           (Radial360), clockwise or not; nothing below 0.001.
#include <memory>

#include "engine/assets/asset_types.h"
#include "engine/canvas.h"

namespace engine {

class Image : public Graphic {
public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
    // fillOrigin values per method.
    enum class OriginHorizontal { Left = 0, Right = 1 };
    enum class OriginVertical { Bottom = 0, Top = 1 };
    enum class Origin90 { BottomLeft = 0, TopLeft = 1, TopRight = 2, BottomRight = 3 };
    enum class Origin180 { Bottom = 0, Left = 1, Top = 2, Right = 3 };
    enum class Origin360 { Bottom = 0, Right = 1, Top = 2, Left = 3 };

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    virtual void SetSprite(std::shared_ptr<Sprite> sprite);
    Type type() const { return type_; }
    void SetType(Type type);
    bool fillCenter() const { return fillCenter_; }
    void SetFillCenter(bool on);
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod method);
    // Limited to 0..1.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);
    bool fillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool on);
    // One of the origin values of the fill method (0..3).
    int fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int origin);
    // A live sprite with a border.
    bool hasBorder() const { return IsAlive(sprite_) && sprite_->hasBorder(); }

    // The sprite's texture; else its material's main texture; else the engine-wide fallback.
    std::shared_ptr<Texture> mainTexture() const override;
    // Sprite pixels per canvas unit: the sprite's pixels per world unit over the canvas's
    // reference pixels per unit (1 without a sprite).
    float pixelsPerUnit() const;
    // Anchors collapsed to the lower anchor and the size set to the sprite's rectangle in canvas
    // units; nothing without a sprite.
    void SetNativeSize() override;

protected:
    // A sprite without a texture is logged (once per sprite) and draws nothing.
    void OnPopulateMesh(VertexHelper& vh) override;
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    void GenerateSimple(VertexHelper& vh, Rect r, Vector4 uv, Color32 c) const;
    void GenerateSliced(VertexHelper& vh, Rect r, Color32 c) const;
    void GenerateTiled(VertexHelper& vh, Rect r, Color32 c) const;
    void GenerateFilled(VertexHelper& vh, Rect r, Color32 c) const;
    // The border in canvas units, pairs scaled down to fit the rectangle.
    Vector4 AdjustedBorder(Rect r) const;

    std::shared_ptr<Sprite> sprite_;
    Type type_ = Type::Simple;
    bool fillCenter_ = true;
    FillMethod fillMethod_ = FillMethod::Radial360;
    float fillAmount_ = 1.0f;
    bool fillClockwise_ = true;
    int fillOrigin_ = 0;
    const Sprite* warnedSprite_ = nullptr;
};

class RawImage : public Graphic {
public:
    // A 2D texture or a render texture.
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    void SetTexture(std::shared_ptr<Texture> texture);
    // The part of the texture shown, in 0..1 of its size.
    const Rect& uvRect() const { return uvRect_; }
    void SetUVRect(Rect r);
    // Its own texture; else the material's main texture; else the engine-wide fallback.
    std::shared_ptr<Texture> mainTexture() const override;
    // Anchors collapsed and the size set to the shown part of the main texture in pixels.
    void SetNativeSize() override;

protected:
    // One quad over the rectangle showing uvRect of the main texture; nothing without one.
    void OnPopulateMesh(VertexHelper& vh) override;
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    std::shared_ptr<Texture> texture_;
    Rect uvRect_{0, 0, 1, 1};
};

}  // namespace engine
