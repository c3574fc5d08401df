#pragma once
// Registry of live models by id: it hands out ids, rents the model records from its pool, creates
// a model together with its part models and tells Lua when all of them are ready, delivers each
// model's success callback in the late update of the frame its object arrived, and links scene
// objects back to models for hit tests and look-ups. It is also the owner of what every model load needs first: the bundle manifest of the model and
// effect tree, the auxiliary-texture bundle and the circle-shadow bundle whose template stands
// in for a model whose look is missing.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/lua/reference.h"
#include "engine/math.h"
#include "foundation/object_pool.h"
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

    using LuaFunction = engine::lua::LuaFunction;
    using LuaTable = engine::lua::LuaTable;

    // A root and its parts waiting to be ready.
    struct ModelPartInfo {
        int modelCount = 0;
        LuaFunction sucCallBack;
    };

    // The scene key of an object that no live model owns.
    static constexpr int kNoSceneKey = -100100000;

    ModelObjectManager();
    ~ModelObjectManager();
    void Init();

    // Every registered model's per-frame step.
    void OnUpdate();
    // The success callbacks queued before it starts; ids queued by the callbacks wait a frame.
    void OnLateUpdate();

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
    // GetAssetBundleName of the name in place (no copy when it already starts with "/").
    static void ToAssetBundleName(std::string& resName);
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
    // After the largest id comes 1: ids are never 0 or negative.
    int _GetNextId();
    // A model, or (with three part tables of one positive length) a root with its parts, whose
    // Lua callback runs once without arguments when all are ready. Null for bad tables.
    ModelObject* CreateModelObject(int sceneKey, EntityType eType, const std::string& resName,
                                   const LuaFunction& sucCallBack, bool rapidCreate, const std::string& animName,
                                   const LuaTable& partSceneKeyTable, const LuaTable& partETypeTable,
                                   const LuaTable& partResNameTable);
    // The names get their "model/" here. Null (warned) when the id is registered.
    ModelObject* _CreateModelObject(int id, int sceneKey, EntityType eType, const std::string& resName,
                                    const LuaFunction& sucCallBack, bool rapidCreate, const std::string& animName,
                                    ModelObject::LoadCompleteCallBack sucCallBack2, int rootId);
    // New parts for a model; nothing while a part change of it is pending.
    void ChangePartModel(ModelObject* root, const LuaTable& partSceneKeyTable, const LuaTable& partETypeTable,
                         const LuaTable& partResNameTable, const LuaFunction& sucCallBack);
    // Forgets the model and gives its record back; false for an unknown id.
    bool RemoveModelData(int id);
    // A model standing on the dummy; its callback runs at once.
    ModelObject* CreateDummy(const LuaFunction& callback);
    void AddDelayCallBackModel(int id) { mDelayCallBackModel.push_back(id); }
    // One member of a group is ready: the last one attaches the parts and calls the group's Lua
    // function.
    void ModelObjectCreateSuc(int rootId, int partId);
    void AddModelPart(int id, int count, const LuaFunction& callback);
    void RemoveModelPart(int id);

    void LinkSceneObject2Model(engine::SceneObject* object, int id);
    void UnLinkSceneObject2Model(engine::SceneObject* object);
    ModelObject* GetModelObjectByObject(engine::SceneObject* object) const;
    // False with kNoSceneKey for null, unlinked or orphaned objects.
    bool GetSceneKeyByObject(engine::SceneObject* object, int& sceneKey) const;
    // Scene keys of the linked models under a screen point of the main camera, skipping the
    // given layers; empty without a main camera.
    std::vector<int> GetHitEntitysByScreenPos(engine::Vector3 screenPos, const std::vector<int>& layers);

    const std::unordered_map<int, std::string>& CreateLuaTraces() const { return mCreateLuaTrace; }
    const std::vector<int>& DelayCallBackModels() const { return mDelayCallBackModel; }
    Systool::ObjectPool<ModelObject>& ModelObjectPool() { return *mModelObjectPool; }
    bool HasModelPart(int id) const { return mModelPartMap.count(id) != 0; }
    // Tests start the counter anywhere.
    void SetIdCount(int count) { mIdCount = count; }

    // The registered model of the id, or null.
    ModelObject* GetModelObject(int id) const {
        auto it = mModelMap.find(id);
        return it != mModelMap.end() ? it->second.get() : nullptr;
    }
    int GetModelObjectCount() const { return static_cast<int>(mModelMap.size()); }
    // The caller may change the map: the update walk takes it afresh.
    ModelMap& GetModelMap() {
        ++mModelMapVersion;
        return mModelMap;
    }

private:
    static void CutToAssetBundleName(std::string& path);
    ModelObject* Rent(int id);
    void TraceCreation(int id);
    // The part list of a group; false when the tables are missing or uneven.
    static bool ReadParts(const LuaTable& keys, const LuaTable& types, const LuaTable& names, std::size_t& count);
    void CreateParts(ModelObject* root, std::size_t count, const LuaTable& keys, const LuaTable& types,
                     const LuaTable& names, bool rapidCreate);

    int mIdCount = 0;
    ModelMap mModelMap;
    std::unique_ptr<Systool::ObjectPool<ModelObject>> mModelObjectPool;
    std::unordered_map<int, std::string> mCreateLuaTrace;
    std::vector<int> mDelayCallBackModel;
    std::unordered_map<int, int> mObject2Model;
    std::vector<int> mHitResults;
    // The models the update walks, in the map's order: kept while the map is unchanged, so a frame
    // neither allocates nor chases the map's nodes. `mModelMapVersion` counts the map's changes.
    struct UpdateEntry {
        int id;
        ModelObject* model;
    };
    std::vector<UpdateEntry> mUpdateList;
    std::uint64_t mModelMapVersion = 0;
    std::uint64_t mUpdateListVersion = ~std::uint64_t{0};
    std::vector<int> mFilterLayers;
    std::unordered_map<int, ModelPartInfo> mModelPartMap;
    std::shared_ptr<engine::AssetBundleManifest> mMainfest;
    BundlePtr mModelAuxTexAB;
    BundlePtr mCircleShadowAB;
};
