#include "ui/ui_image.h"

#include "engine/rect_transform.h"
#include "ui/ui_config.h"

namespace UILib {

namespace {

std::shared_ptr<engine::Sprite> WholeSprite(const char* name, const std::shared_ptr<engine::Texture2D>& t) {
    // The texture's size is read here, so t must not be null.
    return std::make_shared<engine::Sprite>(name, t,
                                            engine::Rect{0, 0, static_cast<float>(t->width()), static_cast<float>(t->height())},
                                            engine::Vector2{0, 0}, engine::Vector4{}, UIConfig::PixelsPerUnit);
}

}  // namespace

std::shared_ptr<engine::Texture2D> Image::DefaultClearTexture() {
    static std::shared_ptr<engine::Texture2D> kept;
    if (!engine::IsAlive(kept)) {
        // Pixels start zeroed: transparent black.
        kept = std::make_shared<engine::Texture2D>("DefaultClearTexture", 5, 5, engine::TextureFormat::RGBA32);
        kept->Apply();
    }
    return kept;
}

std::shared_ptr<engine::Sprite> Image::DefaultTransparentSprite() {
    static std::shared_ptr<engine::Sprite> kept;
    // Made again with the texture too, when that is the part the engine destroyed.
    if (!engine::IsAlive(kept) || !engine::IsAlive(kept->texture()))
        kept = WholeSprite("DefaultTransparentSprite", DefaultClearTexture());
    return kept;
}

std::shared_ptr<engine::Sprite> Image::DefaultWhiteSprite() {
    static std::shared_ptr<engine::Sprite> kept;
    if (!engine::IsAlive(kept) || !engine::IsAlive(kept->texture()))
        kept = WholeSprite("DefaultWhiteSprite", engine::Texture2D::whiteTexture());
    return kept;
}

std::optional<std::string> Image::GetNextFrameSpriteName() const {
    if (!spriteList || spriteList->size() < 2) return std::nullopt;
    const auto& list = *spriteList;
    // A negative index also falls back to the first name.
    if (curSpriteIndex >= 0 && static_cast<std::size_t>(curSpriteIndex) < list.size())
        return list[static_cast<std::size_t>(curSpriteIndex)];
    return list[0];
}

void Image::ToNextSpriteIndex() {
    const long long length = spriteList ? static_cast<long long>(spriteList->size()) : 0;
    // The index may rest at the length itself, which GetNextFrameSpriteName reads as the first
    // name. With three names it runs 0, 1, 2, 3, 1, 2, 3 and shows names 0, 1, 2, 0, 1, 2, 0. The
    // sum is done in long long so that the largest int cannot overflow.
    curSpriteIndex = static_cast<long long>(curSpriteIndex) + 1 > length ? 1 : curSpriteIndex + 1;
}

void Image::OnEnable() {
    engine::Graphic::SetDefaultTexture(engine::Texture2D::blackTexture());
    engine::Image::OnEnable();
}

std::shared_ptr<engine::Texture2D> RawImage::DefaultTransparentTexture() {
    static std::shared_ptr<engine::Texture2D> kept;
    if (!engine::IsAlive(kept)) {
        kept = std::make_shared<engine::Texture2D>("DefaultTransparentTexture", 4, 4, engine::TextureFormat::Alpha8, false);
        kept->Apply();
    }
    return kept;
}

std::shared_ptr<engine::Texture> RawImage::mainTexture() const {
    // Testing for life and not just for null lets a destroyed texture fall through to the next
    // choice.
    if (engine::IsAlive(texture())) return texture();
    const std::shared_ptr<engine::Material> m = material();
    if (engine::IsAlive(m))
        if (auto t = m->mainTexture(); engine::IsAlive(t)) return t;
    return DefaultTransparentTexture();
}

bool RawImage::IsRaycastLocationValid(engine::Vector2 screenPoint, engine::Camera* eventCamera) {
    const engine::RectTransform* rt = rectTransform();
    if (rt == nullptr) return false;
    using engine::RectTransformUtility;
    if (!RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera)) return false;
    // A squared length under 1e-10 is a length under 0.00001, which counts as no hit area.
    if (eventSize.sqrMagnitude() < 1e-10f) return true;
    // The rectangle with eventSize as its size delta: the pivot stays where it is (the anchor
    // reference and the anchored position do not change), only the size does.
    const engine::Rect r = rt->rect();
    // Size minus size delta is the span between the anchors. A widget 180 wide with a delta of -20
    // has a span of 200, so an eventSize of 50 gives 250; with anchors together the span is 0 and
    // the result is eventSize itself.
    const engine::Vector2 size = r.size() - rt->sizeDelta() + eventSize;
    const engine::Vector2 pivot = rt->pivot();
    // Local coordinates start at the pivot. A 40 x 20 area with pivot (0.5, 0.5) runs from -20 to
    // 20 and from -10 to 10.
    const engine::Rect area{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    engine::Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screenPoint, eventCamera, local)) return false;
    return area.Contains(local);
}

}  // namespace UILib
