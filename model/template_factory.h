#pragma once
// One look (resource and animation set) shared by many models: its template object, the models
// that use it, the models waiting for it, and the cache references that keep its assets alive.
// The first model of a look loads it through its spawner; later ones wait for the factory to be
// ready and get copies. The manager runs the waiting lists once a frame, destroys factories
// nobody used for a while, and keeps released model objects by template key for reuse.
//
// Times are the engine's real time since start. Main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/object.h"
#include "model/keyed_object_pool.h"
#include "model/model_resource_manager.h"

class TemplateFactory {
public:
    enum class FactoryStatus : int { EMPTY = 0, LOADING = 1, READY = 2, Created = 3 };
    using ResKey = ModelResourceManager::ResKey;

    explicit TemplateFactory(std::string key);
    TemplateFactory(const TemplateFactory&) = delete;
    TemplateFactory& operator=(const TemplateFactory&) = delete;

    // Model ids that use the look. The id 0 pins the factory for good.
    void AddRefCount(int id);
    // Dropping the last one starts the idle time.
    void SubRefCount(int id);
    int GetRefCount() const { return static_cast<int>(mRefEntityIdList.size()); }
    void AddRequestEntityID(int id) { mWaitingEntityIdList.push_back(id); }

    // The caller has already raised the key's count.
    void AddDependResKey(ResKey key) { mDependResKeyList.push_back(std::move(key)); }
    void ClearDependResKey();

    // Refused, with a warning, while the factory is referenced and has a template; otherwise the
    // old template goes and the new one is renamed to the key and parked.
    bool SetTemplateSceneObject(engine::SceneObject* object);
    // An active copy of the template; an empty object, with a warning, when there is none.
    engine::SceneObject* Produce();

    engine::SceneObject* GetTemplateSceneObject() const { return mSceneObject.Get(); }
    const std::string& GetTemplateKey() const { return mTemplateKey; }
    double GetLastUseTime() const { return mLastUseTime; }
    FactoryStatus GetFactoryStatus() const { return mStatus; }
    void SetFactoryStatus(FactoryStatus status) { mStatus = status; }
    void SetFinishedLoadAsset(bool flag) { mFinishedLoadAsset = flag; }
    bool AllDependAssetAreReady() const { return mFinishedLoadAsset; }
    const std::vector<int>& GetRefEntityIdList() const { return mRefEntityIdList; }
    const std::vector<int>& GetWaitingEntityIdList() const { return mWaitingEntityIdList; }
    const std::vector<ResKey>& GetDependResKeyList() const { return mDependResKeyList; }

    bool IsEmpty() const { return mStatus == FactoryStatus::EMPTY; }
    bool IsLoading() const { return mStatus == FactoryStatus::LOADING; }
    bool IsReady() const { return mStatus == FactoryStatus::READY; }
    bool IsCreated() const { return mStatus == FactoryStatus::Created; }
    bool IsReadyOrCreated() const { return IsReady() || IsCreated(); }
    // Ready or created, but its template is gone.
    bool IsInvalidStatus() const { return IsReadyOrCreated() && mSceneObject.Get() == nullptr; }

    // READY once the spawner finished loading the assets.
    bool TrySetFactoryReady();
    bool Update() { return UpdateWaitingList(); }
    // Gives each waiting model its completion; true when the list was handled and emptied.
    bool UpdateWaitingList();
    bool CheckNeedDestroy(double maxCacheTime) const;
    // The same at a time the caller read once for many factories.
    bool CheckNeedDestroy(double maxCacheTime, double now) const {
        return mRefEntityIdList.empty() && now - mLastUseTime >= maxCacheTime;
    }
    void SubCacheTimeAfterChangeScene();
    // The template goes, the cache references are let go.
    void Destroy();

private:
    void DestroyTemplate();

    engine::Ref<engine::SceneObject> mSceneObject;
    std::vector<int> mRefEntityIdList;
    std::vector<int> mWaitingEntityIdList;
    std::vector<ResKey> mDependResKeyList;
    FactoryStatus mStatus = FactoryStatus::EMPTY;
    double mLastUseTime;
    std::string mTemplateKey;
    bool mFinishedLoadAsset = false;
};

class TemplateFactoryManager : public engine::Component {
public:
    // On first use: a scene object "TemplateFactoryManager" kept across scene loads, with the
    // manager. Needs a current player.
    static TemplateFactoryManager* GetInstance();
    static TemplateFactoryManager* Instance() { return GetInstance(); }
    // The manager when there is one; never creates it.
    static TemplateFactoryManager* Existing() { return _instance; }

    // The idle limit is read here, once: later changes reach only managers made afterwards.
    TemplateFactoryManager();

    // Null for an empty key; the factory of the key, registered or still pending; else a new
    // one, registered at once or, during the per-frame walk, when the walk is over.
    TemplateFactory* CreateTemplateFactory(std::string_view key);
    TemplateFactory* GetTemplateFactory(std::string_view key) const;
    engine::SceneObject* GetTemplateSceneObject(std::string_view key) const;
    engine::SceneObject* ProduceFromFactory(std::string_view key);

    // The per-frame tick: waiting lists, then the factories idle past the limit go.
    void OnUpdate();
    // The model instance pool's timed shrink.
    void PoolUpdate();

    // A released model's object, parked under the key (destroyed when the pool refuses it).
    void AddInstaceToPool(std::string_view key, engine::SceneObject* object);
    // The oldest pooled object of the key, active and unparented; null when none.
    engine::SceneObject* GetInstaceFromPool(std::string_view key);
    void ClearInstancePoolByKey(std::string_view key);
    // What the pool drops is destroyed.
    static void ReleaseModelInstance(engine::SceneObject* object);

    // Scene change: unreferenced factories age, and those now due go in this call.
    void SubCacheTimeAfterChangeScene();
    // Every unreferenced factory goes now (the pinned ones stay).
    void ImmediateReleaseAllUnUsedFactory();
    // Warns of looks held by suspiciously many models.
    void PrintWarningInfo();

    std::vector<TemplateFactory*> GetAllTemplateFactory() const;
    KeyedObjectPool* GetModelInstancePool() const { return mModelInstacePool.get(); }
    double GetFactoryMaxCacheTime() const { return mMaxCacheTime; }
    bool IsUpdating() const { return mIsUpdating; }
    std::size_t FactoryCount() const { return mFactories.size(); }

    void OnDestroy() override;

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    TemplateFactory* FindPending(std::string_view key) const;

    static inline TemplateFactoryManager* _instance = nullptr;

    // Registered factories in the order they were made; the map finds them by key.
    std::vector<std::unique_ptr<TemplateFactory>> mFactories;
    std::unordered_map<std::string, TemplateFactory*, KeyHash, std::equal_to<>> mTemplateFactoryMap;
    bool mIsUpdating = false;
    std::vector<std::unique_ptr<TemplateFactory>> mTmpTemplateFactoryList;
    std::unique_ptr<KeyedObjectPool> mModelInstacePool;
    double mMaxCacheTime;
    std::vector<std::string> mDelKey;
};
