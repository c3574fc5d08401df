/*
 * Finds an atlas's sprites by name and hands them out. Names, rectangles, pivots and borders lie
 * in arrays parallel to the sprites, so one index serves them all; GetSpriteIndex finds it and
 * remembers it. The two getters build on that index and fall back to a transparent sprite: one
 * returns the stored sprite, the other also creates a sprite that is missing or destroyed.
 */
#include "ui/ui_atlas_holder.h"

#include "engine/debug.h"
#include "ui/ui_config.h"
#include "ui/ui_image.h"

namespace {

std::shared_ptr<engine::SpriteAtlasHolder> MakeAtlas(std::string name, std::shared_ptr<engine::Texture2D> atlas,
                                                     std::vector<std::shared_ptr<engine::Sprite>> sprites) {
    return std::make_shared<UIAtlasHolder>(std::move(name), std::move(atlas), std::move(sprites));
}

}  // namespace

UIAtlasHolder::UIAtlasHolder(std::string name, std::shared_ptr<engine::Texture2D> atlas,
                             std::vector<std::shared_ptr<engine::Sprite>> sprites)
    : SpriteAtlasHolder(std::move(name), std::move(atlas), std::move(sprites)) {
    // Reads the base's sprites_, as the parameter has been moved from. A null sprite still adds an
    // entry to each array, or later indices would no longer match.
    for (const auto& s : sprites_) {
        nameArray_.push_back(s ? s->name() : std::string());
        rectArray_.push_back(s ? s->rect() : engine::Rect{});
        pivotArray_.push_back(s ? s->pivot() : engine::Vector2{});
        borderArray_.push_back(s ? s->border() : engine::Vector4{});
    }
}

UIAtlasHolder::UIAtlasHolder(std::string name, std::shared_ptr<engine::Texture2D> atlas,
                             std::vector<std::shared_ptr<engine::Sprite>> spriteArray, std::vector<std::string> nameArray,
                             std::vector<engine::Rect> rectArray, std::vector<engine::Vector2> pivotArray,
                             std::vector<engine::Vector4> borderArray)
    : SpriteAtlasHolder(std::move(name), std::move(atlas), std::move(spriteArray)),
      nameArray_(std::move(nameArray)),
      rectArray_(std::move(rectArray)),
      pivotArray_(std::move(pivotArray)),
      borderArray_(std::move(borderArray)) {}

// Needed before atlases are loaded that From is to recognise: the maker decides which class is
// created.
void UIAtlasHolder::Register() { engine::SpriteAtlasHolder::SetMaker(&MakeAtlas); }

std::shared_ptr<UIAtlasHolder> UIAtlasHolder::From(const std::shared_ptr<engine::Asset>& asset) {
    return std::dynamic_pointer_cast<UIAtlasHolder>(asset);
}

int UIAtlasHolder::GetSpriteIndex(std::optional<std::string_view> spriteName) {
    if (!spriteIndices_) spriteIndices_ = std::make_unique<std::unordered_map<std::string, int>>();
    // No name gives -1 without a log entry and without being remembered.
    if (!spriteName) return -1;
    const std::string key(*spriteName);
    if (auto it = spriteIndices_->find(key); it != spriteIndices_->end()) return it->second;
    // Searches from the front, so the first of two equal names wins. The scan runs once per name.
    for (std::size_t i = 0; i < nameArray_.size(); ++i)
        if (nameArray_[i] == key) {
            spriteIndices_->emplace(key, static_cast<int>(i));
            return static_cast<int>(i);
        }
    engine::Debug::LogError("[UIAtlasHolder](Error): GetSpriteIndex " + (atlas_ ? atlas_->name() : std::string("null")) +
                            " " + key + " is not exist!");
    // Misses are remembered as well, so an unknown name is searched for and logged as an error
    // once.
    spriteIndices_->emplace(key, -1);
    return -1;
}

std::shared_ptr<engine::Sprite> UIAtlasHolder::Fallback(std::optional<std::string_view> spriteName) const {
    engine::Debug::LogWarning("UIAtlasHolder GetUGUISprite fail to get sprite: " +
                              (spriteName ? std::string(*spriteName) : std::string("null")) +
                              ", use default sprite instead.");
    return UILib::Image::DefaultTransparentSprite();
}

std::shared_ptr<engine::Sprite> UIAtlasHolder::GetUGUISprite(std::optional<std::string_view> spriteName) {
    const int i = GetSpriteIndex(spriteName);
    // The index comes from the names, which may outnumber the sprites when the arrays were passed
    // in separately, hence the check on size.
    if (i >= 0 && static_cast<std::size_t>(i) < sprites_.size()) return sprites_[static_cast<std::size_t>(i)];
    return Fallback(spriteName);
}

std::shared_ptr<engine::Sprite> UIAtlasHolder::GetWebpSprite(std::optional<std::string_view> spriteName) {
    const int i = GetSpriteIndex(spriteName);
    const auto at = static_cast<std::size_t>(i);
    // A missing name gives -1, which becomes a huge number as an unsigned index; the test on i
    // comes first. The name array needs no check, because the index was found in it.
    if (i < 0 || at >= sprites_.size() || at >= rectArray_.size() || at >= pivotArray_.size() ||
        at >= borderArray_.size())
        return Fallback(spriteName);
    if (engine::IsAlive(sprites_[at])) return sprites_[at];
    // Cut from the atlas texture with the stored data and kept in the slot, so later calls return
    // the same sprite while it is alive.
    sprites_[at] = std::make_shared<engine::Sprite>(nameArray_[at], atlas_, rectArray_[at], pivotArray_[at],
                                                    borderArray_[at], UIConfig::PixelsPerUnit);
    return sprites_[at];
}

// Share of the atlas texture covered by sprites: two of 64 x 64 in a 128 x 128 texture give 8192 /
// 16384 = 0.5. Null sprites are skipped, and without a texture the share is 0. It is worked out
// once, so sprites created after the first call do not count.
double UIAtlasHolder::effectiveRate() {
    if (effectiveRateCalculated_) return m_effectiveRate_;
    float covered = 0;
    for (const auto& s : sprites_)
        if (s) covered += s->rect().width * s->rect().height;
    const int area = atlas_ ? atlas_->width() * atlas_->height() : 0;
    m_effectiveRate_ = area > 0 ? static_cast<double>(covered / static_cast<float>(area)) : 0.0;
    effectiveRateCalculated_ = true;
    return m_effectiveRate_;
}
