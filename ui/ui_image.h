#pragma once
// The widget library's picture widgets, which every UI template uses in place of the engine's:
// shared default pictures that stand in for a missing sprite or texture, resizing to the
// picture's native size on request, and, on the raw image, a hit area of its own.
//
// The defaults are made on first use, shared by the whole client, and made again when the
// engine has destroyed the kept one. Widget messages go to the engine's log.
//
// An image may cycle through frames named in spriteList (sprites of `atlas`): the caller asks
// GetNextFrameSpriteName, shows that sprite and calls ToNextSpriteIndex. Enabling any image sets
// the engine-wide texture of graphics without one to the built-in black texture (for good).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/image.h"

namespace UILib {

class Image : public engine::Image {
public:
    // After a sprite is assigned by the UI utilities or the asset setters, the image takes the
    // sprite's native size.
    bool autoNativeSize = false;
    // The atlas the frame sprites come from, their names, and the index of the next one.
    std::string atlas;
    std::optional<std::vector<std::string>> spriteList;
    int curSpriteIndex = 1;

    // None without a list of two names or more; else the name at curSpriteIndex (the first one
    // when the index has run past the end).
    std::optional<std::string> GetNextFrameSpriteName() const;
    // curSpriteIndex + 1, or 1 when that passes the list's length: from 0 the names go 0, 1, ...,
    // n-1, 0, 1, ...
    void ToNextSpriteIndex();

    // A 5 x 5 RGBA texture, every pixel transparent black.
    static std::shared_ptr<engine::Texture2D> DefaultClearTexture();
    // A sprite over the whole clear texture, pivot (0, 0), 100 pixels per unit.
    static std::shared_ptr<engine::Sprite> DefaultTransparentSprite();
    // A sprite over the whole of the engine's white texture, pivot (0, 0), 100 pixels per unit.
    static std::shared_ptr<engine::Sprite> DefaultWhiteSprite();

    // Shows the default white sprite.
    void SetDefaultWhiteSprite() { SetSprite(DefaultWhiteSprite()); }

protected:
    void OnEnable() override;
};

class RawImage : public engine::RawImage, public engine::ICanvasRaycastFilter {
public:
    bool autoNativeSize = false;
    // The size of the hit area around the pivot; (0, 0) means the whole widget.
    engine::Vector2 eventSize;

    // A 4 x 4 single-channel alpha texture without mip levels, every pixel transparent.
    static std::shared_ptr<engine::Texture2D> DefaultTransparentTexture();

    // Its own texture; else its material's main texture; else the transparent default.
    std::shared_ptr<engine::Texture> mainTexture() const override;

    void SetEventSize(float width, float height) { eventSize = {width, height}; }
    // Hits only inside the widget's rectangle as the camera sees it, and with a hit area only
    // inside the rectangle the widget would have with eventSize as its size delta (same anchors
    // and pivot). A larger hit area never widens the hit test; the layout is left as it is.
    bool IsRaycastLocationValid(engine::Vector2 screenPoint, engine::Camera* eventCamera) override;
};

}  // namespace UILib
