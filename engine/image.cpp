#include "engine/image.h"

#include <cmath>

#include "engine/rect_transform.h"

namespace engine {

std::shared_ptr<Texture2D> Image::mainTexture() const {
    if (IsAlive(sprite_) && IsAlive(sprite_->texture())) return sprite_->texture();
    return Texture2D::whiteTexture();
}

float Image::pixelsPerUnit() const {
    if (!IsAlive(sprite_)) return 1.0f;
    const Canvas* c = canvas();
    const float reference = c ? c->referencePixelsPerUnit() : 100.0f;
    return reference > 0 ? sprite_->pixelsPerUnit() / reference : 1.0f;
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!IsAlive(sprite_) || rt == nullptr) return;
    const float ppu = pixelsPerUnit();
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({sprite_->rect().width / ppu, sprite_->rect().height / ppu});
}

std::shared_ptr<Texture2D> RawImage::mainTexture() const {
    if (IsAlive(texture_)) return texture_;
    const std::shared_ptr<Material> m = material();
    if (IsAlive(m))
        if (auto t = m->mainTexture(); IsAlive(t)) return t;
    return Texture2D::whiteTexture();
}

// Halves round to even, as the platform's whole-number rounding does.
void RawImage::SetNativeSize() {
    RectTransform* rt = rectTransform();
    const std::shared_ptr<Texture2D> t = mainTexture();
    if (!IsAlive(t) || rt == nullptr) return;
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({std::nearbyint(static_cast<float>(t->width()) * uvRect.width),
                      std::nearbyint(static_cast<float>(t->height()) * uvRect.height)});
}

}  // namespace engine
