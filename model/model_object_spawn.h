#pragma once
// A model's loader. When the model's template factory is empty it loads the look in one loader
// batch (the root bundle, the bundles the manifest lists for it, the animation-controller set),
// turns the root asset into the factory's template, holds the cache references that keep the
// assets alive and marks the factory ready; the factory's tick then runs each waiting model's
// completion, which takes its object through Generate. A missing root bundle puts a dummy (the
// circle-shadow template, else an empty object) in the look's place while the model waits.
//
// The batch may complete after the model was released, or after the spawner itself is gone: the
// assets still go into the cache and the factory still turns ready, so the next waiter of the
// look reloads it from the cache. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/task.h"
#include "model/entity_type.h"
#include "model/model_resource_manager.h"
#include "resources/www_loader_batch.h"

class TemplateFactory;
class WWWLoader;

class ModelObjectSpawn {
public:
    enum class AssetType : int { AnimAsset = 0, RootAsset = 1, DependAsset = 2 };
    using LoadCompleteHandle = std::function<void()>;
    using LoadPartCompleteHandle = std::function<void()>;
    using ResKey = ModelResourceManager::ResKey;

    // The template of the dummy object; Lua may change it.
    static inline std::string CircleShadowResPath = "model_and_effect/model/other/circleshadow";
    static void SetDefaultDummyResPath(const std::string& path) { CircleShadowResPath = path; }
    // The dummy's factory exists (the last check before the Lua game starts).
    static bool CheckDependencyLoadComplete();

    ModelObjectSpawn() = default;
    ModelObjectSpawn(int id, int sceneKey, EntityType eType, bool rapidCreate, const std::string& resName,
                     const std::string& animName);
    ~ModelObjectSpawn();
    ModelObjectSpawn(const ModelObjectSpawn&) = delete;
    ModelObjectSpawn& operator=(const ModelObjectSpawn&) = delete;

    // Forgets every flag, handler, name and reference; the held object is not destroyed.
    void Reset();
    void RegisterLoadCompleteEvent(LoadCompleteHandle handler) { mLoadCompleteHandle = std::move(handler); }
    void RegisterPartCompleteEvent(LoadPartCompleteHandle handler) { LoadPartCompleteEvent = std::move(handler); }
    void SetTemplateKey(const std::string& key);

    // Starts loading the look into the factory (which the caller has set LOADING).
    void CreateWithConfig();
    // Shows a dummy object and runs the completion.
    void CreateDummy();
    // Runs the completion handler (nothing without one). A handler that throws is logged and
    // kept; after a good run it is dropped, unless a dummy object stands in: then the real look
    // runs it again when it arrives.
    void CallLoadCompleteEvent();

    // The object for the model: the dummy, the held object, or a copy from the factory.
    engine::SceneObject* Generate(bool notFromTemplate);
    engine::SceneObject* GetRawSceneObjectCopy(bool& isRealRaw);
    // A copy of the held object with no world rotation, or null.
    engine::SceneObject* GetCurrentSceneObjectCopy();

    // The model is released: its factory reference and own cache references go, and the held
    // object is destroyed. Loads in flight finish for the cache only.
    void Destroy();
    void ResetObject() { mSceneObject = nullptr; }

    void SetUsingDummy(bool flag) { mIsUsingDummy = flag; }
    bool IsUsingDummy() const { return mIsUsingDummy; }
    bool ResCreated() const { return mHaveCreatedRes; }
    engine::SceneObject* GetObject() const { return mSceneObject.Get(); }
    bool _IsChangingElement() const { return static_cast<bool>(LoadPartCompleteEvent); }
    void _SetFinishedLoadAsset(bool flag);
    void _TrySetIsUsingDummyFalse();
    engine::SceneObject* CombineSceneObject(engine::SceneObject* root, bool) { return root; }
    bool AlreadyDestroyed() const { return mAlreadyDestroyed; }
    const std::string& GetResName() const { return mResName; }
    const std::string& GetAnimName() const { return mAnimName; }
    const std::vector<ResKey>& GetDependResKeyList() const { return mDependResKeyList; }

    // Batch callbacks.
    void _AssetLoadingComplete(const WWWLoaderBatchHandle& batch);
    void _AssetNotFoundHandle(const WWWLoaderBatchHandle& batch, const std::string& url);
    void _ChangeAssetLoadingComplete(const WWWLoaderBatchHandle& batch);
    void _AssetNotFoundHandle2(const WWWLoaderBatchHandle& batch, const std::string& url);

    // Puts the set's controller on the object's animator (added when there is none) and holds a
    // cache reference to the set.
    void _AddAnimClip(engine::SceneObject* object, const std::vector<std::shared_ptr<engine::Asset>>* assets,
                      const std::string& animName);

    // The bundle path of a resource below "model_and_effect/"; empty (warned) for a name that
    // could leave the tree.
    static std::string _GetResPath(const std::string& name);
    // The asset a resource path names in its bundle: its file name without extension.
    static std::string AssetNameOf(std::string_view path);

    LoadCompleteHandle mLoadCompleteHandle;
    LoadPartCompleteHandle LoadPartCompleteEvent;
    bool mIsUsingDummy = false;

private:
    // What a completion needs of its load, copied at the start: the spawner may be gone by then.
    struct Job {
        std::weak_ptr<int> alive;
        ModelObjectSpawn* self = nullptr;
        std::string resName, animName, templateKey;
        EntityType eType = EntityType::Invalid;
        bool changeElement = false;
        ModelObjectSpawn* Live() const { return alive.expired() ? nullptr : self; }
        // The model that asked is still there to take the assets.
        ModelObjectSpawn* Taker() const {
            ModelObjectSpawn* s = Live();
            return s != nullptr && !s->mAlreadyDestroyed ? s : nullptr;
        }
    };
    Job MakeJob() const;
    // The batch's completion with the job its request made (copied afresh when the names changed).
    void _AssetLoadingComplete(const WWWLoaderBatchHandle& batch, const Job& requested);

    void _TryLoadRoot(const WWWLoaderBatchHandle& batch, AssetType, int priority);
    void _TryLoadDependencies(const WWWLoaderBatchHandle& batch, int priority);
    void _TryLoadAnim(const WWWLoaderBatchHandle& batch, const std::string& animName, int priority);
    void _AddLoader(const WWWLoaderBatchHandle& batch, const std::string& path, AssetType type,
                    const std::string& name, int priority);

    static void Complete(const Job& job, const WWWLoaderBatchHandle& batch);
    // False when a loader is unusable: the batch is released and the factory emptied.
    static bool ReadLoader(const Job& job, const WWWLoaderBatchHandle& batch, std::size_t i, WWWLoader*& loader,
                           AssetType& type, const std::string*& name);
    static void HandleLoadingComplete(const Job& job, const WWWLoaderBatchHandle& batch);
    static engine::Task TaskHandleLoadingComplete(Job job, WWWLoaderBatchHandle batch);
    static void Unusable(const Job& job, const WWWLoaderBatchHandle& batch);
    static void _LoadRootAsset(const Job& job, WWWLoader* loader, const std::string& rootName);
    static void _LoadAnimAsset(const Job& job, WWWLoader* loader);
    static void StoreAnim(const Job& job, const std::vector<std::shared_ptr<engine::Asset>>& assets, const char* failText);
    static void AllAssetsLoadComplete(const Job& job);
    static TemplateFactory* FactoryOf(const std::string& key);

    void _LoadRoot(const std::shared_ptr<engine::Asset>& asset, const std::string& rootName);
    void _AddDependResKey(ModelResourceManager::ResCacheType kind, const std::string& name);
    void _AddAnimDependResKey(const std::string& name);
    void _AllAssetsLoadComplete(bool changeElement);
    void _SetTemplateFactoryReady();
    void _CallLoadPartCompleteEvent();
    void _SyncLoadingDummyAsset();
    engine::SceneObject* _GenerateDummy();
    engine::SceneObject* _GetObjectFromTemplateFactory();
    TemplateFactory* Factory();

    int mId = 0;
    int mSceneKey = 0;
    EntityType mEntityType = EntityType::Invalid;
    bool mRapidCreate = false;
    bool mHaveCreatedRes = false;
    engine::Ref<engine::SceneObject> mSceneObject;
    // The dummy a newly loaded look replaced, kept while the model still shows it.
    engine::Ref<engine::SceneObject> mReplacedDummy;
    bool mAlreadyDestroyed = false;
    std::string mResName;
    std::string mAnimName;
    bool mIsChangedElement = false;
    std::string mTemplateKey;
    std::vector<ResKey> mDependResKeyList;
    bool mFinishedLoadAsset = false;
    std::vector<std::string> mAlreadyAddAnimDependList;
    // Expires with the spawner: a model released inside its own completion takes the spawner
    // with it while the handler still runs, and a batch may complete after it.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};
