#pragma once
// Asset bundles: our own container of named, typed assets (docs/bundle-format.md).
//
// A bundle is read from a file (optionally starting at a byte offset inside a bigger file, as in
// a package) or from memory, at once or over frames. Only the directory is read when it opens;
// each asset is read and decoded when it is first loaded, and the same object is given again
// while it lives. A bundle whose name is already loaded is refused (logged error, null) until
// the first one is unloaded or gone.
//
// Main thread only. Asynchronous operations complete at the start of the next frame of the
// current Player (at once when there is none).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/asset_types.h"
#include "engine/task.h"

namespace engine {

class AssetBundle;

class AssetBundleCreateRequest : public AsyncOperation {
public:
    // Null until done, and when the load failed.
    const std::shared_ptr<AssetBundle>& assetBundle() const { return bundle_; }
    // Why a finished load gave no bundle; empty otherwise.
    const std::string& error() const { return error_; }

private:
    friend class AssetBundle;
    void Complete(std::shared_ptr<AssetBundle> bundle, std::string error) {
        bundle_ = std::move(bundle);
        error_ = std::move(error);
        SetDone();
    }
    std::shared_ptr<AssetBundle> bundle_;
    std::string error_;
};

class AssetBundleRequest : public AsyncOperation {
public:
    // The asset asked for (the first of allAssets), or null.
    std::shared_ptr<Asset> asset() const { return assets_.empty() ? nullptr : assets_.front(); }
    const std::vector<std::shared_ptr<Asset>>& allAssets() const { return assets_; }

private:
    friend class AssetBundle;
    void Complete(std::vector<std::shared_ptr<Asset>> assets) {
        assets_ = std::move(assets);
        SetDone();
    }
    std::vector<std::shared_ptr<Asset>> assets_;
};

class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
    struct Key {};

public:
    // A non-zero crc must equal the crc32 of the bundle's bytes (from its first byte to its
    // last, whatever follows it in the file), or the load is refused. A refusal is logged, and
    // its reason is also put in *reason when given.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::uint32_t crc = 0,
                                                     std::uint64_t offset = 0, std::string* reason = nullptr);
    static std::shared_ptr<AssetBundle> LoadFromMemory(Bytes bytes, std::uint32_t crc = 0, std::string* reason = nullptr);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path, std::uint32_t crc = 0,
                                                                       std::uint64_t offset = 0);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(Bytes bytes, std::uint32_t crc = 0);

    // The loaded bundle with that name, or null.
    static std::shared_ptr<AssetBundle> FindLoaded(std::string_view name);
    // The asset of that name and type from whichever loaded bundle holds one (by bundle name
    // order), or null.
    static std::shared_ptr<Asset> FindInLoaded(std::string_view assetName, AssetType type);

    struct Source;
    AssetBundle(Key, std::unique_ptr<Source> source);
    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    // The name stored in the bundle.
    const std::string& name() const;
    // Names of the bundles this one's assets refer to.
    const std::vector<std::string>& dependencies() const;
    bool isUnloaded() const { return unloaded_; }

    // Null when the bundle has no main asset.
    std::shared_ptr<Asset> mainAsset();
    // Every asset name once, in stored order.
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(std::string_view name) const;

    // Null when there is no such asset or it cannot be read (logged).
    std::shared_ptr<Asset> LoadAsset(std::string_view name);
    std::shared_ptr<Asset> LoadAsset(std::string_view name, AssetType type);
    template <class T>
    std::shared_ptr<T> LoadAsset(std::string_view name) {
        return std::static_pointer_cast<T>(LoadAsset(name, T::kType));
    }
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name);
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name, AssetType type);

    // Every asset in stored order; assets that cannot be read are left out (logged).
    std::vector<std::shared_ptr<Asset>> LoadAllAssets();
    std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync();

    // Closes the bundle. With unloadAllLoadedObjects every asset loaded from it is destroyed;
    // without, they stay alive for whoever holds them. A second call does nothing.
    void Unload(bool unloadAllLoadedObjects);

private:
    static std::shared_ptr<AssetBundle> Open(std::unique_ptr<Source> source, std::uint32_t crc,
                                             const std::string& what, std::string* reason);
    std::shared_ptr<Asset> LoadIndex(std::size_t index);
    std::shared_ptr<Asset> Decode(std::size_t index, const std::uint8_t* data, std::size_t size, std::string& error);
    // An asset another one refers to: in this bundle, then in the loaded dependencies.
    std::shared_ptr<Asset> Resolve(const std::string& name, AssetType type, const std::string& from);
    template <class T>
    std::shared_ptr<T> Resolve(const std::string& name, const std::string& from) {
        return std::static_pointer_cast<T>(Resolve(name, T::kType, from));
    }
    bool CheckLoaded(const char* what) const;

    std::unique_ptr<Source> source_;
    std::vector<std::weak_ptr<Asset>> loaded_;  // by entry index
    bool unloaded_ = false;
};

}  // namespace engine
