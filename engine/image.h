#pragma once
// The engine's two picture widgets: Image shows a sprite, RawImage a texture (or a part of it).
// Both are graphics on a canvas; their native size is their picture's size in canvas units.
#include <memory>

#include "engine/assets/asset_types.h"
#include "engine/canvas.h"

namespace engine {

class Image : public Graphic {
public:
    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    virtual void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }
    // The sprite's texture; the built-in white texture without a live sprite.
    std::shared_ptr<Texture2D> mainTexture() const override;
    // Sprite pixels per canvas unit: the sprite's pixels per world unit over the canvas's
    // reference pixels per unit (1 without a sprite).
    float pixelsPerUnit() const;
    // Anchors collapsed to the lower anchor and the size set to the sprite's rectangle in canvas
    // units; nothing without a sprite.
    void SetNativeSize() override;

private:
    std::shared_ptr<Sprite> sprite_;
};

class RawImage : public Graphic {
public:
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    void SetTexture(std::shared_ptr<Texture2D> texture) { texture_ = std::move(texture); }
    // The part of the texture shown, in 0..1 of its size.
    Rect uvRect{0, 0, 1, 1};
    // Its own texture; else the material's main texture; else the built-in white texture.
    std::shared_ptr<Texture2D> mainTexture() const override;
    // Anchors collapsed and the size set to the shown part of the main texture in pixels.
    void SetNativeSize() override;

private:
    std::shared_ptr<Texture2D> texture_;
};

}  // namespace engine
