#pragma once
// The one place where effects come into being and go away. Every effect shown, attached to a
// model or placed in the world, is a ParticleInstance handed out by CreateParticleInstance and
// taken back by DestroyParticleInstance. In between the manager decides which scene object the
// instance shows: the main role's reserved object of the name, a free object of the keyed pool, a
// fresh clone of the effect's template, or an empty inactive placeholder "_tempFxObj" (all
// effects hidden, the quality level's budget spent, or the template still loading).
//
// Templates are loaded on first demand, one load per name at a time (the engine's built-in
// resources, or the effect bundle with its dependency bundles in one loader batch), kept under
// the effect's name and released again when no clone of them has been made for a while or none
// is alive. Instances waiting for a template are served when it arrives.
//
// Instances are known by their key in the instance pool, objects by their instance id. Times are
// real time since start. Main thread only.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/lua/reference.h"
#include "engine/math.h"
#include "engine/object.h"
#include "foundation/object_pool.h"
#include "foundation/singleton.h"
#include "fx/fx_types.h"
#include "model/keyed_object_pool.h"
#include "resources/asset_pri.h"

class ParticleInstance;
class SceneFx;
class WWWLoaderBatchHandle;
namespace engine {
class Asset;
class Task;
}

class FxManager : public Singleton<FxManager> {
public:
    enum class EffectDecodeLevel : int { ignore = -1, begin = 0, end = 1 };

    struct TemplateEffectInfo {
        engine::Ref<engine::SceneObject> go;
        EffectDecodeLevel decodedLevel = EffectDecodeLevel::end;
        std::string mainRoleInstanceKey;
        int refCount = 0;  // live clones
        // The instance ids of those clones: only they lower the count, so an object that merely
        // carries the name (a template reloaded since it was cloned) changes nothing.
        std::unordered_set<int> clones;
    };

    using LoadFxBundleSuccess = void (*)(ParticleInstance*);
    struct LoadingEffectInfo {
        int hashCode = 0;
        int psKey = 0;
        LoadFxBundleSuccess loadCallBack = nullptr;
    };

    // ---- names ----
    static constexpr std::string_view FakeObjectName = "_tempFxObj";
    // "gj" exactly marks a high-detail part, names ending in "_zj" middle-detail parts and names
    // ending in "_spcl" the UI-special parts.
    static constexpr std::string_view HighLevelEffectPostFixName = "gj";
    static constexpr std::string_view MiddleLevelEffectPostFixName = "_zj";
    static constexpr std::string_view UISpecialEffectPostFixName = "_spcl";
    static constexpr std::string_view HighLevelEffectPoolName = "_gjpool";
    static constexpr std::string_view MidLevelEffectPoolName = "_zjpool";

    // Templates are released only by the scene-change clearing, not by the timed pass.
    static inline bool mIsOnlyChangeSceneRelease = false;
    static inline std::string m_EffectInfoReportUrl;
    static inline int m_EffectInitCount = 0;

    // ---- effect test run ----
    // Where the run's figures go: one time per timed copy, then one post of everything to the
    // run's URL. The layer above fills it; unfilled, the run still times and counts down.
    struct EffectReportSlot {
        std::function<void(const std::string& name, double ms)> record;
        std::function<void(const std::string& url)> post;
    };
    static inline EffectReportSlot mEffectReport;
    // The shipped effect list: asset path to its dependencies, in the file's order.
    struct EffectDependInfo {
        std::vector<std::pair<std::string, std::vector<std::string>>> m_info;
    };
    // The list as "/misc/<platform>/effect.txt" holds it; none (logged) when missing or out of shape.
    static std::optional<EffectDependInfo> ReadEffectDependInfo();
    // Creates one world effect per listed template (all, or those whose key contains
    // `filter` + ".prefab") and times ten copies of each as it becomes ready.
    void SendEffectInitMessage(const std::string& url, const std::string& filter);
    static void CreateSuccess(SceneFx* fx);

    // The instance pool's sizes and the keyed pool's limit.
    static constexpr int kInstancePoolMin = 15;
    static constexpr int kInstancePoolShrinkPoint = 100;
    static constexpr int kFxObjectPoolLimit = 80;

    FxManager();
    ~FxManager();
    FxManager(const FxManager&) = delete;
    FxManager& operator=(const FxManager&) = delete;

    // Makes the pools and the four roots; a second call does nothing. Needs a current player.
    void Init();

    // ---- creation and release ----
    // Null only for an empty or refused name or when no instance can be rented. The strategy and
    // fit-scale arguments are not consulted: the strategy comes from the quality level.
    ParticleInstance* CreateParticleInstance(const std::string& name, engine::Vector3 position, FxWeight weight,
                                             engine::lua::LuaFunction callback, bool forceCreate,
                                             FxHideStrategy strategy = FxHideStrategy::HideHighLevel,
                                             bool fitScale = false, AssetPRI priority = AssetPRI::DownloadPRI_Common);
    void DestroyParticleInstance(ParticleInstance* instance);

    // ---- per frame ----
    // World effects, then at most one queued object destroyed.
    void OnUpdate(float deltaTime);
    // The keyed pool's shrink, then the timed template release.
    void PoolUpdate();
    // Scene change (false) or the pool manager going (true, also the high-weight templates and
    // the main role's reserved objects).
    void ClearAllCache(bool clearHighWeightResource);
    void ClearMainRoleObjectsPool();

    // The world effects, ticked by OnUpdate.
    void AddSceneFx(SceneFx* fx);
    bool RemoveSceneFx(SceneFx* fx);
    const std::vector<SceneFx*>& GetSceneFxList() const { return mSceneFxList; }

    // ---- budget and statistics ----
    static FxHideStrategy GetHideAdvanceEffect();
    bool IsSystemLeisure() const;
    int GetTotalActiveEffectCount() const;
    int GetTotalEffectCount() const { return static_cast<int>(mAllParticleInstance.size()); }
    int GetTotalNonFakeEffectCount() const { return mTotalNonFakeEffectCount; }
    int GetTotalActiveParticleSystemCount() const;
    int GetTotalActiveParticleNumCount() const;
    void PrintInfo() const;
    const std::unordered_map<int, ParticleInstance*>& GetAllParticleInstance() const { return mAllParticleInstance; }
    static std::string GetFxPoolName(const std::string& name) { return name; }
    // The text after the last "/", or empty.
    static std::string GetFileName(std::string_view path);
    // Whether an effect name may be used in a path; refused names are logged.
    static bool CheckEffectName(std::string_view name, const char* operation);

    // ---- objects ----
    engine::SceneObject* RentFakeObject(engine::Vector3 position);
    void RecoverObject(engine::SceneObject* object, engine::Vector3 position);
    engine::SceneObject* GetObjectFromPool(const std::string& poolName);
    engine::SceneObject* GetMainRoleObjectFromPool(const std::string& name);
    bool AddMainRoleObjectToPool(const std::string& key, engine::SceneObject* object, engine::Vector3 angles);
    void AddToFxPoolRoot(engine::SceneObject* object, engine::Vector3 angles);
    void AddObjectToPool(const std::string& key, engine::SceneObject* object, engine::Vector3 angles);
    // The placeholder an instance gives back once its real object is in.
    void AddFakeObjectToPool(engine::SceneObject* placeholder);
    void PushObjectToDestroy(engine::SceneObject* object);
    engine::SceneObject* PopObjectToDestroy();
    void DestroyObject(engine::SceneObject* object);
    void ReleaseFxObject(engine::SceneObject* object);
    void AddActiveParticleCount(const std::string& name, ParticleInstance* instance);
    void SubActiveParticleCount(const std::string& name, bool isFake, ParticleInstance* instance);
    void RemoveEffectAtLoadSuccessDic(int hashCode);
    int HashOf(const ParticleInstance* instance) const;

    // ---- templates ----
    // Lua's preloads: the main-role forms reserve one clone under the name.
    bool PreInstanceMainRoleFx(const std::string& name, engine::lua::LuaFunction callback, FxWeight weight,
                               FxHideStrategy strategy, AssetPRI priority);
    bool PreInstanceMainRoleFx(const std::string& name, engine::lua::LuaFunction callback, FxWeight weight, bool flag1,
                               bool flag2, AssetPRI priority);
    bool PreLoadFxTemplate(const std::string& name, engine::lua::LuaFunction callback, FxWeight weight, bool flag,
                           AssetPRI priority);
    bool PreLoadFxTemplateInternal(const std::string& name, engine::lua::LuaFunction callback, FxWeight weight,
                                   const std::string& mainRoleKey, AssetPRI priority);
    void CreateLoaderBatch(const std::string& name, const std::string& mainRoleKey, AssetPRI priority);
    engine::SceneObject* CloneFromTemplate(const std::string& name);
    void TryClearOutDataTemplate(bool force);
    bool GetAllDependencies(const std::string& name, std::vector<std::string>& dependencies) const;
    // The bundle path an effect loads from and the asset it reads there.
    static std::string EffectBundlePath(const std::string& name);
    static std::string EffectAssetName(const std::string& name);
    bool AddTemplate(engine::SceneObject* object, EffectDecodeLevel level, const std::string& mainRoleKey);
    void TryCallPreLoadCompleteCallBack(const std::string& name, const std::string& mainRoleKey);
    void TryLoadSuccessCallBack(const std::string& name);
    void DependenciesAddCache(const std::string& name);
    void DependenciesRemoveCache(const std::string& name);
    bool IsDontDestroyOnLoad(const std::string& name) const;
    static void LoadBundleSuccess(ParticleInstance* instance);

    // ---- state, for statistics and tests ----
    const TemplateEffectInfo* GetTemplateInfo(const std::string& name) const;
    bool IsLoading(const std::string& name) const { return mLoadingFxMap.count(name) != 0; }
    bool HasPreloadCallback(const std::string& name) const { return mPreLoadCallBackMap.count(name) != 0; }
    const std::vector<LoadingEffectInfo>* GetWaiters(const std::string& name) const;
    int GetNonFakeCountOf(const std::string& poolName) const;
    engine::SceneObject* GetMainRoleObject(const std::string& key) const;
    bool HasMainRoleKey(const std::string& key) const { return mMainRoleEffectObjects.count(key) != 0; }
    int DestroyQueueCount() const { return static_cast<int>(mObjectToDestroy.size()); }
    const std::vector<std::string>* GetDependencyRefs(const std::string& name) const;
    KeyedObjectPool& FxObjectPool() { return *mFxObjectPool; }
    Systool::ObjectPool<ParticleInstance>& InstancePool() { return mParticleInstancePool; }
    engine::SceneObject* FxPoolRoot() const { return mFxPoolTransform.Get(); }
    engine::SceneObject* SceneFxRoot() const { return mSceneFxRootTransform.Get(); }
    engine::SceneObject* TemplateRoot() const { return mFxTemplateTransform.Get(); }
    engine::SceneObject* MainRoleRoot() const { return mMainRoleEffecTransform.Get(); }

private:
    struct QueuedObject {
        int id;
        engine::Ref<engine::SceneObject> object;
    };

    void EnsureRoots();
    engine::SceneObject* MakeRoot(const char* name);
    void ResourcesModeLoad(const std::string& name, const std::string& mainRoleKey);
    void BundleModeLoad(const std::string& name, const std::string& mainRoleKey, AssetPRI priority);
    void DelegateAddTemplete(const WWWLoaderBatchHandle& batch);
    static engine::Task TemplateTask(WWWLoaderBatchHandle batch);
    void BatchInvalid(const WWWLoaderBatchHandle& batch);
    void StoreLoadedTemplate(const std::string& name, const std::string& key, const std::shared_ptr<engine::Asset>& asset);
    void AddToFxTemplateRoot(engine::SceneObject* object);
    void EraseQueued(int id);

    bool mIsInited = false;
    Systool::ObjectPool<ParticleInstance> mParticleInstancePool;
    std::unique_ptr<KeyedObjectPool> mFxObjectPool;
    std::unordered_map<int, ParticleInstance*> mAllParticleInstance;
    // Nodes of registrations that ended, reused by the next ones: a warm create and release
    // allocates nothing.
    std::vector<std::unordered_map<int, ParticleInstance*>::node_type> mSpareRegistryNodes;
    int mTotalNonFakeEffectCount = 0;
    std::unordered_map<std::string, int> mNonFakeEffectDic;
    std::unordered_map<std::string, FxWeight> mFxWeightMap;
    std::unordered_map<std::string, engine::Ref<engine::SceneObject>> mMainRoleEffectObjects;
    // In the order queued; mQueuedIds holds the ids of the live entries.
    std::deque<QueuedObject> mObjectToDestroy;
    std::unordered_set<int> mQueuedIds;
    std::vector<SceneFx*> mSceneFxList;

    std::map<std::string, TemplateEffectInfo> mFxTemplateMap;
    std::unordered_map<std::string, double> mFxTemplateLastCloneTimeMap;
    std::unordered_map<std::string, engine::lua::LuaFunction> mPreLoadCallBackMap;
    std::unordered_map<std::string, std::vector<LoadingEffectInfo>> LoadSuccessDic;
    std::unordered_map<std::string, bool> mLoadingFxMap;
    std::unordered_map<int, std::string> mHashCodeEffectMap;
    // The bundle-cache keys each template took a reference on, given back exactly at release.
    std::unordered_map<std::string, std::vector<std::string>> mDependencyRefs;
    std::vector<std::string> tmpList;
    double mLastClearTime = 0.0;

    engine::Ref<engine::SceneObject> mFxPoolTransform;
    engine::Ref<engine::SceneObject> mSceneFxRootTransform;
    engine::Ref<engine::SceneObject> mFxTemplateTransform;
    engine::Ref<engine::SceneObject> mMainRoleEffecTransform;
};
