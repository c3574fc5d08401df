/*
 * Does the type-specific freeing for the two timed caches. A tick reaches CacheManager::OnUpdate,
 * whose sweep picks the unheld, overdue entries and hands their items to UnloadCache here. The
 * sweep erases an entry once UnloadCache returns or throws a std::exception, so an item left
 * unfreed gets no second try.
 */
#include "resources/bundle_cache_manager.h"

#include "engine/assets/asset_types.h"
#include "foundation/qlog.h"

void BundleCacheManager::Init() {
    // Replacing a live cache would lose its entries and the references counted in them.
    if (!_abCache) _abCache = std::make_unique<ABCacheManager>();
    if (!_uiAssetCache) _uiAssetCache = std::make_unique<UICacheManager>();
}

void BundleCacheManager::OnUpdate() {
    if (_abCache) _abCache->OnUpdate();
    if (_uiAssetCache) _uiAssetCache->OnUpdate();
}

void BundleCacheManager::ABCacheManager::UnloadCache(const std::string&, const std::shared_ptr<engine::AssetBundle>& item) {
    if (item) item->Unload(false);
}

void BundleCacheManager::UICacheManager::UnloadCache(const std::string&, const std::shared_ptr<engine::Asset>& item) {
    // Returning early still lets the sweep drop the entry of an item that is no longer alive.
    if (!engine::IsAlive(item)) return;
    switch (item->type()) {
        case engine::AssetType::SpriteAtlasHolder: {
            auto holder = std::static_pointer_cast<engine::SpriteAtlasHolder>(item);
            // Copies: unloading the holder clears what it refers to.
            const std::vector<std::shared_ptr<engine::Sprite>> sprites = holder->sprites();
            const std::shared_ptr<engine::Texture2D> atlas = holder->atlasTexture();
            for (const auto& sprite : sprites)
                if (sprite) engine::Resources::UnloadAsset(sprite);
            if (atlas) engine::Resources::UnloadAsset(atlas);
            engine::Resources::UnloadAsset(holder);
            return;
        }
        case engine::AssetType::Texture2D:
            engine::Resources::UnloadAsset(item);
            return;
        case engine::AssetType::Font: {
            auto font = std::static_pointer_cast<engine::Font>(item);
            // The texture is reached through the material and the material through the font, so
            // unloading runs from the inside out.
            const std::shared_ptr<engine::Material> material = font->material();
            if (material) {
                if (std::shared_ptr<engine::Texture2D> texture = material->mainTexture())
                    engine::Resources::UnloadAsset(texture);
                engine::Resources::UnloadAsset(material);
            }
            engine::Resources::UnloadAsset(font);
            return;
        }
        // No unload call, but the sweep still erases the entry and the cache's shared pointer with
        // it.
        case engine::AssetType::GameObjectTemplate:
            return;
        default:
            QLog::LogWarning("UIAssetCacheManager fail to UnloadCache");
            return;
    }
}
