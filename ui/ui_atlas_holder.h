#pragma once
// The atlas asset of a UI atlas bundle: the atlas texture and, entry by entry, each sprite's
// name, rectangle in the texture (pixels), pivot (fraction of the rectangle) and nine-slice
// border (left, bottom, right, top). Sprites are found by name; a name the atlas lacks costs one
// error message per atlas and name and is answered with the default transparent sprite.
//
// Atlases loaded from bundles are made as UIAtlasHolder once Register has run (the composition
// root does it), so the UI asset service gets one from every atlas bundle. Main thread only;
// messages go to the engine's log.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/asset_types.h"

class UIAtlasHolder : public engine::SpriteAtlasHolder {
public:
    // Entries from the sprites as they were cut (a null sprite keeps an empty entry).
    UIAtlasHolder(std::string name, std::shared_ptr<engine::Texture2D> atlas,
                  std::vector<std::shared_ptr<engine::Sprite>> sprites);
    // Entries given array by array, as an atlas build writes them; an empty sprite slot is built
    // on demand by GetWebpSprite.
    UIAtlasHolder(std::string name, std::shared_ptr<engine::Texture2D> atlas,
                  std::vector<std::shared_ptr<engine::Sprite>> spriteArray, std::vector<std::string> nameArray,
                  std::vector<engine::Rect> rectArray, std::vector<engine::Vector2> pivotArray,
                  std::vector<engine::Vector4> borderArray);

    // Makes the bundle reader build atlases as UIAtlasHolder.
    static void Register();
    // The UI atlas behind an atlas asset, or null when it is a plain one.
    static std::shared_ptr<UIAtlasHolder> From(const std::shared_ptr<engine::Asset>& asset);

    const std::shared_ptr<engine::Texture2D>& uiAtlas() const { return atlas_; }
    const std::vector<std::shared_ptr<engine::Sprite>>& spriteArray() const { return sprites_; }
    const std::vector<std::string>& nameArray() const { return nameArray_; }
    const std::vector<engine::Rect>& rectArray() const { return rectArray_; }
    const std::vector<engine::Vector2>& pivotArray() const { return pivotArray_; }
    const std::vector<engine::Vector4>& borderArray() const { return borderArray_; }
    bool isInitialized() const { return isInitialized_; }

    // Marks the atlas initialised (once; later calls change nothing).
    void Init() { isInitialized_ = true; }
    // Drops the name-to-index cache.
    void Dispose() { spriteIndices_.reset(); }

    // The entry of the name, or -1. No name gives -1 silently; a name the atlas lacks is logged
    // the first time and remembered as -1.
    int GetSpriteIndex(std::optional<std::string_view> spriteName);
    // GetUGUISprite.
    std::shared_ptr<engine::Sprite> GetSprite(std::optional<std::string_view> spriteName) {
        return GetUGUISprite(spriteName);
    }
    // The stored sprite of the name (an empty entry as it is); the default transparent sprite,
    // with a warning, for a name the atlas lacks.
    std::shared_ptr<engine::Sprite> GetUGUISprite(std::optional<std::string_view> spriteName);
    // The stored sprite of the name, built from the atlas texture and stored first when its entry
    // is empty; a name the atlas lacks is answered as GetUGUISprite answers it.
    std::shared_ptr<engine::Sprite> GetWebpSprite(std::optional<std::string_view> spriteName);
    // The share of the atlas texture its sprites cover; worked out on first read.
    double effectiveRate();

private:
    std::shared_ptr<engine::Sprite> Fallback(std::optional<std::string_view> spriteName) const;

    std::vector<std::string> nameArray_;
    std::vector<engine::Rect> rectArray_;
    std::vector<engine::Vector2> pivotArray_;
    std::vector<engine::Vector4> borderArray_;
    std::unique_ptr<std::unordered_map<std::string, int>> spriteIndices_;
    bool isInitialized_ = false;
    bool effectiveRateCalculated_ = false;
    double m_effectiveRate_ = 0;
};
