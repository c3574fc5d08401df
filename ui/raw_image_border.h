#pragma once
// Turns the UILib.RawImage of its object into a nine-sliced UILib.Image of the same texture, cut
// by `border` (pixels: left, bottom, right, top), keeping its colour and hit-target flag. It acts
// once: when it starts (if the raw image has a texture by then) or at the first ForceStart that
// finds a raw image with a texture. The raw image is destroyed at once; with a zero border (or no
// texture to keep) no image takes its place. The sprite it builds is its own and goes with it.
#include <memory>

#include "engine/assets/asset_types.h"
#include "engine/math.h"
#include "engine/object.h"
#include "ui/ui_image.h"

class RawImageBorder : public engine::Component {
public:
    engine::Vector4 border;

    // For framework code that assigns the raw image's texture after the start.
    void ForceStart();
    // A sprite over the whole texture: pivot (0, 0), 100 pixels per unit, no extrusion, full
    // rectangle mesh, the given border. Null (logged) without a live texture.
    static std::shared_ptr<engine::Sprite> GetSprite(const std::shared_ptr<engine::Texture2D>& texture,
                                                     engine::Vector4 border);

    const std::shared_ptr<engine::Sprite>& sprite() const { return sprite_; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Replace();

    engine::Ref<UILib::RawImage> rawImage;
    std::shared_ptr<engine::Texture2D> texture;
    std::shared_ptr<engine::Sprite> sprite_;
};
