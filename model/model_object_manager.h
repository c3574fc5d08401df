#pragma once
// Registry of live models by id, as the main loop, the Lua start and the template factories see
// it, and the owner of what every model load needs first: the bundle manifest of the model and
// effect tree, the auxiliary-texture bundle and the circle-shadow bundle whose template stands
// in for a model whose look is missing.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/singleton.h"
#include "model/model_object.h"
#include "resources/www_loader_batch.h"

namespace engine {
class AssetBundle;
class AssetBundleManifest;
}  // namespace engine

class ModelObjectManager : public Singleton<ModelObjectManager> {
public:
    using ModelMap = std::unordered_map<int, std::shared_ptr<ModelObject>>;
    using BundlePtr = std::shared_ptr<engine::AssetBundle>;

    static constexpr const char* kManifestRes = "model_and_effect/model_and_effect";
    static constexpr const char* kAuxTexRes = "model_and_effect/model/model_auxtex";

    void OnUpdate() {}
    void OnLateUpdate() {}

    // ---- start-up loads ----
    // Queues the manifest and auxiliary-texture bundles (what was loaded before goes first), and
    // the circle-shadow bundle while its factory is missing. Always true.
    bool ReadModelManifest();
    void LoadModelNecessaryComplete(const WWWLoaderBatchHandle& batch);
    // The manifest, the auxiliary textures and the circle shadow are all loaded.
    bool CheckDependencyLoadComplete() const;
    // Makes the circle-shadow factory from its bundle, pinned for good.
    void InitCircleShadowTemplate();
    void SetModelDefaultResPath(const std::string& path);

    // ---- bundle names and the manifest ----
    // The bundle of a resource path below the package: character models, the shader and the
    // auxiliary-texture bundles are bundles of their own; other models and the model, story and
    // action effects are bundled by folder.
    static std::string GetAssetBundleName(std::string_view resName);
    // The same rule for a name relative to the manifest's tree, not normalised.
    static std::string _GetAssetBundleNameInner(std::string_view resName);
    // False without a manifest; else the transitive dependencies of the resource's bundle.
    bool GetAllDependencies(std::string_view resName, std::vector<std::string>& dependencies) const;
    // The first "_anim" dependency, or "".
    std::string GetModelAnimName(std::string_view resName) const;

    const std::shared_ptr<engine::AssetBundleManifest>& Manifest() const { return mMainfest; }
    const BundlePtr& ModelAuxTexAB() const { return mModelAuxTexAB; }
    const BundlePtr& CircleShadowAB() const { return mCircleShadowAB; }

    // ---- registry ----
    // The registered model of the id, or null.
    ModelObject* GetModelObject(int id) const {
        auto it = mModelMap.find(id);
        return it != mModelMap.end() ? it->second.get() : nullptr;
    }
    int GetModelObjectCount() const { return static_cast<int>(mModelMap.size()); }
    ModelMap& GetModelMap() { return mModelMap; }

private:
    ModelMap mModelMap;
    std::shared_ptr<engine::AssetBundleManifest> mMainfest;
    BundlePtr mModelAuxTexAB;
    BundlePtr mCircleShadowAB;
};
