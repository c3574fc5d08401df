#pragma once
// The two timed caches: loaded bundles (one entry per bundle; every loader that ended with success
// holds one reference) and UI assets (atlases, textures, fonts, held by their users). Created at
// start-up and ticked every frame by the main loop.
#include <memory>
#include <string>

#include "engine/assets/asset.h"
#include "engine/assets/asset_bundle.h"
#include "foundation/singleton.h"
#include "resources/cache_manager.h"

class BundleCacheManager : public Singleton<BundleCacheManager> {
public:
    static constexpr float MAX_CACHE_TIME = bundle_cache::kMaxCacheTime;

    template <class T>
    using CacheManager = bundle_cache::CacheManager<T>;
    template <class T>
    using Cache = bundle_cache::Cache<T>;

    class ABCacheManager : public bundle_cache::CacheManager<engine::AssetBundle> {
    public:
        // Keeps the assets already loaded from the bundle alive.
        void UnloadCache(const std::string& key, const std::shared_ptr<engine::AssetBundle>& item) override;
    };

    class UICacheManager : public bundle_cache::CacheManager<engine::Asset> {
    public:
        bool isIntCounterCache() const override { return false; }
        // Frees an atlas (sprites, texture, holder), a texture or a font (texture, material,
        // font); templates are left alone.
        void UnloadCache(const std::string& key, const std::shared_ptr<engine::Asset>& item) override;
    };

    // Makes both caches; later calls keep the ones there are.
    void Init();
    // Sweep timers of the bundle cache, then the UI asset cache.
    void OnUpdate();

    // Null before Init.
    ABCacheManager* ABCache() const { return _abCache.get(); }
    UICacheManager* UICache() const { return _uiAssetCache.get(); }

private:
    std::unique_ptr<ABCacheManager> _abCache;
    std::unique_ptr<UICacheManager> _uiAssetCache;
};
