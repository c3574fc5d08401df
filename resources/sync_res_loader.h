#pragma once
// Loads that are needed in the calling frame: bundles, templates, textures and materials, outside
// the loader batches. Textures and materials go into the shared tables by name, so a second call
// for the same name gives the same object. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/game_object_template.h"
#include "engine/task.h"

namespace engine {
class Animator;
}

// The shared texture and material tables by name that model loading and the Lua texture loads
// use: the first texture table lives until a name is destroyed, the second is emptied as a whole
// (scene changes), materials live for the process.
class CommonAssetTables {
public:
    using TexturePtr = std::shared_ptr<engine::Texture2D>;
    using MaterialPtr = std::shared_ptr<engine::Material>;

    // A destroyed texture reads as missing.
    static TexturePtr GetCommTexture2D(const std::string& name);
    // Kept unless the texture is null or a live one is stored under the name already.
    static void AddCommTexture2D(const std::string& name, TexturePtr texture);
    // Destroys the stored texture and forgets the name.
    static void DestroyCommTexture2D(const std::string& name);

    static TexturePtr GetCommTexture2D2(const std::string& name);
    static void AddCommTexture2D2(const std::string& name, TexturePtr texture);
    static void UnloadAllCommonTexture2D();

    static MaterialPtr GetCommMaterial(const std::string& name);
    static void AddCommMaterial(const std::string& name, MaterialPtr material);

    // Forgets everything without destroying (tests, a restart of the client in one process).
    static void Clear();
    static std::size_t textureCount() { return textures_.size(); }
    static std::size_t texture2Count() { return textures2_.size(); }

private:
    static inline std::map<std::string, TexturePtr> textures_;
    static inline std::map<std::string, TexturePtr> textures2_;
    static inline std::map<std::string, MaterialPtr> materials_;
};

class SyncResLoader {
public:
    using BundlePtr = std::shared_ptr<engine::AssetBundle>;
    using TexturePtr = std::shared_ptr<engine::Texture2D>;
    using MaterialPtr = std::shared_ptr<engine::Material>;
    using TemplatePtr = std::shared_ptr<engine::GameObjectTemplate>;

    // The bundle of a resource name, or null. A bundle the bundle cache holds is handed out as it
    // is (*shared set): the engine refuses a second load of a loaded bundle, and the cache's
    // holders still use it, so the caller must not unload it. Any other bundle is the caller's.
    static BundlePtr LoadBundle(const std::string& resName, bool* shared = nullptr);
    // The template scene object of the bundle (named like the file name without extension).
    static TemplatePtr LoadSceneObjectFromBundle(const std::string& resName);
    static TexturePtr LoadTextureFromBundle(const std::string& resName);
    // "/misc/" + resName, or the default image when the resource service has no such file.
    static TexturePtr LoadTexture(const std::string& resName, bool has_alpha, const std::string& defaultResName);
    // Null for no bytes, and (with a warning) for bytes that are no PNG or JPEG image.
    static TexturePtr LoadTexture2D(const std::string& resName, std::span<const std::uint8_t> data, bool has_alpha);
    static MaterialPtr LoadMaterialFromBundle(const std::string& resFile, bool getCopy);
    // A picture file of the read-only package decoded into a texture named by its path; null,
    // with a warning, when the file is missing, empty or no image.
    static TexturePtr GetPlatformTexture(const std::string& path);
    // True when the bundle of resFile holds the animator controller resName and it was set on the
    // animator.
    static bool LoadAnimationControllerFromBundle(const std::string& resName, const std::string& resFile,
                                                  engine::Animator* animator);
    static std::shared_ptr<engine::AnimationClip> LoadAnimationClipFromBundle(const std::string& resName,
                                                                             const std::string& resFile);
    // Waits two frames, then unloads the bundle keeping its loaded assets.
    static engine::Task UnloadAsync(BundlePtr bundle);

private:
    // Unloads an owned bundle two frames later (at once when no task can be started).
    static void ScheduleUnload(const BundlePtr& bundle, bool shared);
    static void UnloadNow(const BundlePtr& bundle, bool shared);
};
