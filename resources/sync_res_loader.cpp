/*
 * Loads textures, materials, scene objects and animations by name, and keeps textures and
 * materials in name-keyed tables so a later request can get the same object. Bundle-based loads go
 * through LoadBundle, which reports through its shared flag whether the bundle came from the
 * cache; a cached bundle is left open, a private one is unloaded once the asset has been taken
 * out. LoadTexture and GetPlatformTexture read image files instead and decode them in
 * LoadTexture2D.
 */
#include "resources/sync_res_loader.h"

#include <filesystem>

#include "core/asset_bundle_config.h"
#include "core/util.h"
#include "engine/animator.h"
#include "engine/debug.h"
#include "engine/image_decode.h"
#include "engine/safe_path.h"
#include "foundation/qlog.h"
#include "resources/bundle_cache_manager.h"
#include "resources/file_helper_ex.h"
#include "resources/res_service.h"

// ---- shared tables ----

CommonAssetTables::TexturePtr CommonAssetTables::GetCommTexture2D(const std::string& name) {
    auto it = textures_.find(name);
    // A texture destroyed elsewhere can still have an entry here; it reads as absent, which lets
    // AddCommTexture2D replace it.
    return it != textures_.end() && engine::IsAlive(it->second) ? it->second : nullptr;
}

void CommonAssetTables::AddCommTexture2D(const std::string& name, TexturePtr texture) {
    if (!texture || GetCommTexture2D(name)) return;
    textures_[name] = std::move(texture);
}

void CommonAssetTables::DestroyCommTexture2D(const std::string& name) {
    auto it = textures_.find(name);
    if (it == textures_.end()) return;
    TexturePtr texture = std::move(it->second);
    // The entry goes before the texture is destroyed, so a lookup made during the destruction does
    // not find it.
    textures_.erase(it);
    engine::DestroyAsset(texture.get());
}

// A second table with its own names: the same name may be in both, and UnloadAllCommonTexture2D
// empties this one alone.
CommonAssetTables::TexturePtr CommonAssetTables::GetCommTexture2D2(const std::string& name) {
    auto it = textures2_.find(name);
    return it != textures2_.end() && engine::IsAlive(it->second) ? it->second : nullptr;
}

void CommonAssetTables::AddCommTexture2D2(const std::string& name, TexturePtr texture) {
    if (!texture || GetCommTexture2D2(name)) return;
    textures2_[name] = std::move(texture);
}

void CommonAssetTables::UnloadAllCommonTexture2D() {
    // Taken out first: destroying a texture may call back into the table.
    std::vector<TexturePtr> all;
    all.reserve(textures2_.size());
    for (auto& [name, texture] : textures2_) all.push_back(std::move(texture));
    textures2_.clear();
    for (auto& texture : all) engine::DestroyAsset(texture.get());
}

CommonAssetTables::MaterialPtr CommonAssetTables::GetCommMaterial(const std::string& name) {
    auto it = materials_.find(name);
    return it != materials_.end() ? it->second : nullptr;
}

void CommonAssetTables::AddCommMaterial(const std::string& name, MaterialPtr material) {
    if (!material || materials_.count(name)) return;
    materials_[name] = std::move(material);
}

// Drops the tables' references without DestroyAsset, so an asset still held elsewhere is not
// destroyed by this call.
void CommonAssetTables::Clear() {
    textures_.clear();
    textures2_.clear();
    materials_.clear();
}

// ---- loads ----

namespace {

std::string FileStem(const std::string& resName) {
    // Removes folders and the last extension only: "scene/door.v2.ab" gives "door.v2".
    return std::filesystem::path(resName).stem().string();
}

}  // namespace

// shared tells the caller who closes the bundle: true means it belongs to the cache and must stay
// open, false that the caller has to unload it. The result is null, after a warning, when nothing
// could be loaded.
SyncResLoader::BundlePtr SyncResLoader::LoadBundle(const std::string& resName, bool* shared) {
    if (shared) *shared = false;
    engine::Debug::LogWarning("SyncResLoader LoadBundle: " + resName);
    const std::string path = Util::GetAssetPath(resName);

    if (BundleCacheManager::ABCacheManager* cache = BundleCacheManager::Instance()->ABCache()) {
        BundlePtr cached;
        // The cache may still list a bundle that has been unloaded; such an entry is passed over
        // and the bundle loaded afresh.
        if (cache->GetCache(path, cached) && cached && !cached->isUnloaded()) {
            if (shared) *shared = true;
            return cached;
        }
    }

    ResService* service = ResService::Instance();
    service->TryExportPackageResOnDemand(path);
    const LocalResourceStatus status = service->GetLocalResourceStatus(path);
    std::optional<std::string> filePath = service->GetFilePathWithVersion(path, status);

    BundlePtr bundle;
    // Files outside the streaming assets are opened as they are, at offset 0. For streaming assets
    // a nonzero EncryptSeed means reading the whole file and decrypting it in memory; with seed 0
    // the file is opened at AssetBundleConfig::Offset.
    if (status != LocalResourceStatus::READ_STREAMINGASSETS) {
        if (filePath) bundle = engine::AssetBundle::LoadFromFile(*filePath, 0, 0);
    } else if (AssetBundleConfig::EncryptSeed != 0) {
        if (std::optional<FileHelperEx::Bytes> bytes = FileHelperEx::Instance()->ReadAllBytesInStreamingAsset(path)) {
            AssetBundleConfig::DecryptDataRaw(*bytes);
            bundle = engine::AssetBundle::LoadFromMemory(std::move(*bytes));
        }
    } else if (filePath) {
        bundle = engine::AssetBundle::LoadFromFile(*filePath, 0, AssetBundleConfig::Offset);
    }
    if (!bundle) QLog::LogWarning("SyncResLoader: Load AssetBundle Failed. filePath = {0}", path);
    return bundle;
}

// Takes the pointer by value so that the coroutine keeps the bundle alive across both frames; a
// reference could dangle once the caller has returned.
engine::Task SyncResLoader::UnloadAsync(BundlePtr bundle) {
    co_await engine::NextFrame{};
    co_await engine::NextFrame{};
    if (bundle) bundle->Unload(false);
}

void SyncResLoader::ScheduleUnload(const BundlePtr& bundle, bool shared) {
    if (!bundle || shared) return;
    // Without a root component to run on, the bundle would stay open and block its next load.
    if (!Util::StartCoroutine(UnloadAsync(bundle))) bundle->Unload(false);
}

// For callers that have already taken their asset out: materials, controllers and clips. Templates
// and textures go through ScheduleUnload, which waits two frames.
void SyncResLoader::UnloadNow(const BundlePtr& bundle, bool shared) {
    if (bundle && !shared) bundle->Unload(false);
}

SyncResLoader::TemplatePtr SyncResLoader::LoadSceneObjectFromBundle(const std::string& resName) {
    if (resName.empty()) return nullptr;
    bool shared = false;
    BundlePtr bundle = LoadBundle(resName, &shared);
    if (!bundle) {
        QLog::LogWarning("SyncResLoader: LoadSceneObjectFromBundle Failed. filePath = {0}", resName);
        return nullptr;
    }
    // The asset inside is looked up by the file's stem, so "scene/door.ab" has to contain "door".
    TemplatePtr original = bundle->LoadAsset<engine::GameObjectTemplate>(FileStem(resName));
    ScheduleUnload(bundle, shared);
    return original;
}

SyncResLoader::TexturePtr SyncResLoader::LoadTextureFromBundle(const std::string& resName) {
    if (TexturePtr shared = CommonAssetTables::GetCommTexture2D(resName)) return shared;
    bool shared = false;
    BundlePtr bundle = LoadBundle(resName, &shared);
    if (!bundle) {
        QLog::LogWarning("SyncResLoader: LoadTextureFromBundle Failed. filePath = {0}", resName);
        return nullptr;
    }
    std::shared_ptr<engine::Asset> main = bundle->mainAsset();
    TexturePtr texture = main && main->type() == engine::AssetType::Texture2D
                             ? std::static_pointer_cast<engine::Texture2D>(main)
                             : nullptr;
    ScheduleUnload(bundle, shared);
    // A null texture is ignored here, so a failed load is not remembered and the next call tries
    // again.
    CommonAssetTables::AddCommTexture2D(resName, texture);
    return texture;
}

SyncResLoader::TexturePtr SyncResLoader::LoadTexture(const std::string& resName, bool has_alpha,
                                                     const std::string& defaultResName) {
    // The table is keyed by name alone: a texture already shared is returned in the format it was
    // first decoded with, whatever has_alpha says now.
    if (TexturePtr shared = CommonAssetTables::GetCommTexture2D(resName)) return shared;
    ResService* service = ResService::Instance();
    std::string name = resName;
    std::string path = "/misc/" + resName;
    // The default replaces a missing file only; a file that is there but cannot be read or decoded
    // gives null. From here on name is the default's, so resName is not tied to the default
    // picture and is looked for again next time.
    if (service->GetLocalResourceStatus(path) == LocalResourceStatus::RESOURCE_NOT_FOUND) {
        path = "/misc/" + defaultResName;
        name = defaultResName;
        // The default may already be shared under its own name.
        if (TexturePtr shared = CommonAssetTables::GetCommTexture2D(name)) return shared;
    }
    std::optional<std::vector<std::uint8_t>> bytes = service->ReadFileWithVersion(path);
    TexturePtr texture = bytes ? LoadTexture2D(name, *bytes, has_alpha) : nullptr;
    if (!texture) {
        QLog::LogWarning("SyncResLoader: Load Texture Failed. filePath = {0}", path);
        return nullptr;
    }
    CommonAssetTables::AddCommTexture2D(name, texture);
    return texture;
}

SyncResLoader::TexturePtr SyncResLoader::LoadTexture2D(const std::string& resName, std::span<const std::uint8_t> data,
                                                       bool has_alpha) {
    if (data.empty()) return nullptr;
    std::string error;
    // RGBA32 takes 4 bytes per pixel and RGB565 takes 2: a 256 x 256 image needs 262144 bytes with
    // alpha and 131072 without.
    TexturePtr texture = has_alpha
                             ? engine::ImageDecoder::Decode(resName, data, engine::TextureFormat::RGBA32, true, &error)
                             : engine::ImageDecoder::Decode(resName, data, engine::TextureFormat::RGB565, false, &error);
    if (!texture) {
        QLog::LogWarning("SyncResLoader: LoadTexture2D could not decode {0}: {1}", resName, error);
        return nullptr;
    }
    texture->Apply(false, true);
    return texture;
}

SyncResLoader::MaterialPtr SyncResLoader::LoadMaterialFromBundle(const std::string& resFile, bool getCopy) {
    // Script-given paths: nothing outside the resource folders.
    if (engine::SafePath::Check(resFile) != engine::SafePath::Problem::None) {
        QLog::LogWarning("SyncResLoader: LoadMaterialFromBundle Failed. filePath = {0}", resFile);
        return nullptr;
    }
    MaterialPtr material = CommonAssetTables::GetCommMaterial(resFile);
    if (!material) {
        bool shared = false;
        BundlePtr bundle = LoadBundle(resFile, &shared);
        if (!bundle) {
            QLog::LogWarning("SyncResLoader: LoadMaterialFromBundle Failed. filePath = {0}", resFile);
            return nullptr;
        }
        std::shared_ptr<engine::Asset> main = bundle->mainAsset();
        if (main && main->type() == engine::AssetType::Material) material = std::static_pointer_cast<engine::Material>(main);
        UnloadNow(bundle, shared);
        CommonAssetTables::AddCommMaterial(resFile, material);
    }
    // A copy can be changed without touching the shared material; without getCopy the caller gets
    // the shared one, and its changes reach the other holders.
    if (material && getCopy) return std::make_shared<engine::Material>(*material);
    return material;
}

bool SyncResLoader::LoadAnimationControllerFromBundle(const std::string& resName, const std::string& resFile,
                                                     engine::Animator* animator) {
    bool shared = false;
    BundlePtr bundle = LoadBundle(resFile, &shared);
    if (!bundle) {
        QLog::LogWarning("SyncResLoader: LoadAnimationClipFromBundle Failed. filePath = {0}", resFile);
        return false;
    }
    std::shared_ptr<engine::AnimatorController> controller =
        bundle->LoadAsset<engine::AnimatorController>(resName);
    UnloadNow(bundle, shared);
    if (!controller) {
        QLog::LogWarning("SyncResLoader: LoadAnimationClipFromBundle can't find a AnimatorController. filePath = {0}",
                         resFile);
        return false;
    }
    // The controller was found; without an animator to take it the call still fails.
    if (animator == nullptr) return false;
    animator->SetRuntimeAnimatorController(std::move(controller));
    return true;
}

std::shared_ptr<engine::AnimationClip> SyncResLoader::LoadAnimationClipFromBundle(const std::string& resName,
                                                                                 const std::string& resFile) {
    bool shared = false;
    BundlePtr bundle = LoadBundle(resFile, &shared);
    if (!bundle) {
        QLog::LogWarning("SyncResLoader: LoadAnimationClipFromBundle Failed. filePath = {0}", resFile);
        return nullptr;
    }
    std::shared_ptr<engine::Asset> asset = bundle->LoadAsset(resName);
    UnloadNow(bundle, shared);
    // LoadAsset without a type may return another kind of asset under that name, so the kind is
    // checked before the cast.
    if (asset && asset->type() == engine::AssetType::AnimationClip)
        return std::static_pointer_cast<engine::AnimationClip>(asset);
    return nullptr;
}

// Neither looks in the shared tables nor adds to them: each call reads and decodes anew, without
// alpha, and the caller holds the result.
SyncResLoader::TexturePtr SyncResLoader::GetPlatformTexture(const std::string& path) {
    std::optional<FileHelperEx::Bytes> bytes = FileHelperEx::Instance()->ReadAllBytesInStreamingAsset(path);
    if (!bytes || bytes->empty()) {
        QLog::LogWarning("GetPlatformTexture: Load Texture Failed. filePath = {0}", path);
        return nullptr;
    }
    TexturePtr texture = LoadTexture2D(std::filesystem::path(path).filename().string(), *bytes, false);
    // Decoded under the bare file name, then renamed to the full path: "ui/logo.png" is first
    // "logo.png".
    if (texture) texture->SetName(path);
    return texture;
}
