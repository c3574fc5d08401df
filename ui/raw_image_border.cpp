/*
 * Swaps a raw image for a sliced image. Start and ForceStart both find the raw image and check its
 * texture, then hand over to Replace, which saves what it needs, destroys the raw image and builds
 * the sprite and the new image.
 */
#include "ui/raw_image_border.h"

#include "ui/ui_config.h"

std::shared_ptr<engine::Sprite> RawImageBorder::GetSprite(const std::shared_ptr<engine::Texture2D>& texture,
                                                          engine::Vector4 border) {
    if (!engine::IsAlive(texture)) return nullptr;
    return engine::Sprite::Create(texture,
                                  {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())},
                                  {0, 0}, UIConfig::PixelsPerUnit, 0, engine::SpriteMeshType::FullRect, border);
}

void RawImageBorder::Start() {
    rawImage = GetComponent<UILib::RawImage>();
    if (!rawImage || !engine::IsAlive(rawImage->texture())) return;
    Replace();
}

void RawImageBorder::ForceStart() {
    rawImage = GetComponent<UILib::RawImage>();
    // An existing sprite_ means the swap has been done, so a repeated call stops here.
    if (!rawImage || !engine::IsAlive(rawImage->texture()) || sprite_) return;
    Replace();
}

void RawImageBorder::Replace() {
    UILib::RawImage* raw = rawImage.Get();
    // Sprites are cut from 2D textures only; a render texture gives no bordered sprite.
    texture = std::dynamic_pointer_cast<engine::Texture2D>(raw->texture());
    const bool hitTarget = raw->raycastTarget;
    const engine::Color color = raw->color();
    // Flag and colour are read above because raw must not be used after this. Destroying at once
    // also means the two images never sit on the object together.
    engine::DestroyImmediate(raw);
    rawImage.Reset();
    if (!engine::IsAlive(texture) || border == engine::Vector4{}) return;
    sprite_ = GetSprite(texture, border);
    if (!sprite_) return;
    engine::SceneObject* o = sceneObject();
    if (o == nullptr) return;
    UILib::Image* image = o->AddComponent<UILib::Image>();
    if (image == nullptr) return;
    image->SetSprite(sprite_);
    image->SetType(engine::Image::Type::Sliced);
    image->raycastTarget = hitTarget;
    image->SetColor(color);
}

void RawImageBorder::OnDestroy() {
    // sprite_ is empty if Replace never got as far as making one.
    if (sprite_) engine::DestroyAsset(sprite_.get());
}
