#pragma once
// Assets: data objects shared by std::shared_ptr (textures, materials, clips, templates...).
//
// An asset loaded from a bundle is also held by the engine's asset registry until it is unloaded,
// so dropping the last user handle does not free it; Resources::UnloadUnusedAssets frees the ones
// that only the registry still holds. A destroyed asset (its bundle was unloaded with its loaded
// objects, or it was unloaded on its own) stays readable through old handles but reports
// destroyed() and has given up its content.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/task.h"

namespace engine {

// Stored in bundle files: values never change meaning.
enum class AssetType : std::uint8_t {
    Text = 1,
    Texture2D = 2,
    Shader = 3,
    Material = 4,
    GameObjectTemplate = 5,
    Font = 6,
    Sprite = 7,
    SpriteAtlasHolder = 8,
    AnimatorController = 9,
    AnimationClip = 10,
    AudioClip = 11,
    // Only among the application's built-in resources (Resources::Load), never in a bundle.
    AudioMixer = 12,
    // Made at run time only, never in a bundle.
    RenderTexture = 13,
    // Made at run time, or stored in a bundle as positions, UVs and triangles.
    Mesh = 14,
    // Which bundles of a packaged tree there are and which each needs.
    AssetBundleManifest = 15,
    // Made at run time only, never in a bundle.
    Cubemap = 16,
    // A scene: the template payload, its root's children the scene's root objects.
    Scene = 17,
};

// "Text", "Texture2D", ...; "Unknown" for other values.
const char* AssetTypeName(AssetType type);
// The types a bundle may store.
bool IsKnownAssetType(std::uint8_t value);

// Bits of Asset::hideFlags: what the engine's clean-ups and savers leave alone. An asset made at
// run time that must outlive every clean-up (a material shared by many widgets for the whole run)
// carries DontSave.
namespace HideFlags {
constexpr std::uint32_t None = 0;
constexpr std::uint32_t DontSaveInEditor = 4;
constexpr std::uint32_t DontSaveInBuild = 16;
// Resources::UnloadUnusedAssets keeps it even when nothing else holds it.
constexpr std::uint32_t DontUnloadUnusedAsset = 32;
constexpr std::uint32_t DontSave = DontSaveInEditor | DontSaveInBuild | DontUnloadUnusedAsset;
}  // namespace HideFlags

class Asset {
public:
    virtual ~Asset();

    AssetType type() const { return type_; }
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    bool destroyed() const { return destroyed_; }

    std::uint32_t hideFlags() const { return hideFlags_; }
    void SetHideFlags(std::uint32_t flags) { hideFlags_ = flags; }

    // Unique among every asset made in the run, never reused: what an object list keeps to tell
    // a new asset from one it saw before.
    std::uint64_t serial() const { return serial_; }

protected:
    Asset(AssetType type, std::string name);
    // A copy is an asset of its own, with its own serial.
    Asset(const Asset& other);
    Asset& operator=(const Asset& other);

    // Frees the content when the asset is destroyed; handles keep only the shell.
    virtual void ReleaseContent() {}

private:
    friend void DestroyAsset(Asset* asset);

    AssetType type_;
    std::string name_;
    bool destroyed_ = false;
    std::uint32_t hideFlags_ = HideFlags::None;
    std::uint64_t serial_ = 0;
};

// Marks the asset destroyed, frees its content and drops it from the registry. Null is ignored.
void DestroyAsset(Asset* asset);

// Non-null and not destroyed.
template <class T>
bool IsAlive(const std::shared_ptr<T>& asset) {
    return asset && !asset->destroyed();
}

class Resources {
public:
    // Frees, on the next frame, every registered asset that nobody but the registry holds (an
    // asset held only by another such asset goes too), except those flagged
    // HideFlags::DontUnloadUnusedAsset. Done at once without a current Player.
    static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();
    // Destroys one asset now (the engine's single-asset unload).
    static void UnloadAsset(const std::shared_ptr<Asset>& asset);

    // Number of assets the registry holds (loaded from bundles and not yet freed or destroyed).
    static int registeredAssetCount();

    // The application's built-in resources: assets it carries outside any bundle, found by
    // path. Null for a path that holds nothing (or, typed, something of another type).
    static std::shared_ptr<Asset> Load(std::string_view path);
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        std::shared_ptr<Asset> a = Load(path);
        return a && a->type() == T::kType ? std::static_pointer_cast<T>(a) : nullptr;
    }
    // Put in place by the application before its first scene; a path given again is replaced,
    // a null asset removes it.
    static void AddBuiltin(std::string path, std::shared_ptr<Asset> asset);
    static void ClearBuiltins();
};

namespace detail {
// Every asset alive in the process, destroyed ones included, in the order they were made (the
// memory profiler's source). Safe from any thread; the pointers stay valid while the caller's
// thread keeps the assets alive, that is for the main thread until it drops its handles.
std::vector<Asset*> LiveAssets();
// The bundle reader registers what it loads.
void RegisterAsset(std::shared_ptr<Asset> asset);
// Frees what only the registry holds; returns how many were freed.
int FreeUnusedAssets();
// Runs fn at the start of the next frame of the current Player; at once when there is none.
void RunOnNextFrame(std::function<void()> fn);
}  // namespace detail

}  // namespace engine
