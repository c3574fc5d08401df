#pragma once
// The one shared load of one bundle path. The batch manager rents loaders from its pool, one per
// path, and shares each among every batch that asks for the path. A loader takes its bundle from
// the first source that has it: the bundle cache; a download first, when in-play downloading is on
// and the file differs from the remote list; or the local file, packaged or in the writable
// folder, at once or over frames. When it ends it records success or error, puts a loaded bundle
// into the bundle cache with one reference, and tells the scheduler, the per-entry callbacks and
// the batches, in that order. Main thread only.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/asset_bundle.h"
#include "engine/object.h"
#include "engine/task.h"
#include "foundation/object_pool.h"
#include "resources/asset_pri.h"

class DownResInfo;
class WWWLoader;

enum class AssetResult : std::int32_t { Result_Succeed = 1, Result_Error = 2 };

// One entry of a batch: a view of the shared loader behind it.
class DependentWWWAssetLoader {
public:
    explicit DependentWWWAssetLoader(WWWLoader* loader) : MainLoader(loader) {}

    WWWLoader* GetMainAssetLoader() const { return MainLoader.Get(); }
    // A loader that is gone counts as ended, with an error.
    bool IsCompleted() const;
    bool _ContainLoadFail() const;

    engine::Ref<WWWLoader> MainLoader;
};

class WWWLoader : public engine::Component, public Systool::IPooledObjSupporter {
public:
    enum class AssetType : std::int32_t {
        AssetType_AssetBundle = 0,
        AssetType_Text = 1,
        AssetType_Texture = 2,
        AssetType_StreamAudio = 3,
        AssetType_Movie = 4,
    };

    using LoadCompleteCallBack_UpLayer = std::function<void(const DependentWWWAssetLoader& thisLoader)>;
    using LoadCompleteCallBack_BatchLayer = std::function<void()>;
    using ResourceNotFoundCallBack_UpLayer = std::function<void(const std::string& url)>;
    using Assets = std::vector<std::shared_ptr<engine::Asset>>;

    // Runs the over-frames load as a frame-spanning task. The default is the main-loop
    // component's (xClientProxy::StartCoroutineFunc / StopCoroutineFunc).
    struct TaskRunner {
        std::function<engine::TaskHandle(engine::Task)> start;
        std::function<void(const engine::TaskHandle&)> stop;
    };
    static void SetTaskRunner(TaskRunner runner);

    WWWLoader() = default;

    // ---- load control (the scheduler) ----

    // Back to a fresh loader; also run when the loader goes back to its pool.
    void Reset() override;
    void StartLoadRes();
    void LoadResThroughLFF();
    // The load at once.
    void LoadFromFile();
    void downloadDelegate(const DownResInfo& info);
    // A failure carries why, for whoever must report it.
    void SetLoadResult(AssetResult result, std::string reason = {});
    void UpdatePriority(AssetPRI newPriority);
    void UnLoad(bool unloadAllLoadedObjects);

    // ---- callbacks ----

    void AddLoadCompleteCallBack_UpLayer(LoadCompleteCallBack_UpLayer callback);
    void AddResourceNotFoundCallBack(ResourceNotFoundCallBack_UpLayer callback);
    // Returns an id for RemoveBatchCompleteCheck.
    int AddBatchCompleteCheck(LoadCompleteCallBack_BatchLayer check);
    void RemoveBatchCompleteCheck(int id);

    // ---- properties ----

    const std::string& url() const { return mAssetUrl; }
    void SetUrl(std::string_view url);
    std::vector<std::any>& assetParams() { return mParams; }
    AssetPRI assetPRIType() const { return mPRIType; }
    void SetAssetPRIType(AssetPRI priority) { mPRIType = priority; }
    AssetType assetType() const { return mAssetType; }
    void SetAssetType(AssetType type) { mAssetType = type; }
    bool loadAllAfterSelfComplete() const { return mLoadAllAfterSelfComplete; }
    void SetLoadAllAfterSelfComplete(bool flag) { mLoadAllAfterSelfComplete = flag; }
    int WWWLoaderRefCount() const { return mRefCount; }
    void SetWWWLoaderRefCount(int count) { mRefCount = count; }
    bool isDone() const { return mIsDone; }
    bool loadedSuccess() const { return mLoadResult != AssetResult::Result_Error; }
    // Why the load failed ("error" when nothing better is known); empty after a success.
    std::string error() const { return mLoadResult == AssetResult::Result_Error ? mLoadError : ""; }
    // Name of the bundle's main asset; empty after an error or without one.
    std::string _name();
    // Taken from the running bundle load while the field is not set yet.
    std::shared_ptr<engine::AssetBundle> assetBundle();
    void SetAssetBundle(std::shared_ptr<engine::AssetBundle> bundle) { mAssetBundle = std::move(bundle); }
    // True while the loader tells its callbacks that it ended.
    bool isNotifying() const { return mNotifying; }

    // ---- asset access (after the batch completed) ----

    std::shared_ptr<engine::Asset> Load(std::string_view name);
    std::shared_ptr<engine::Asset> Load(std::string_view name, engine::AssetType type);
    // Null without a bundle.
    std::shared_ptr<engine::AssetBundleRequest> LoadAsync(std::string_view name);
    std::shared_ptr<engine::AssetBundleRequest> LoadAsync(std::string_view name, engine::AssetType type);
    // Cached after the first full load; empty without a bundle.
    Assets LoadAll();
    // Null when the assets are cached already or there is no bundle.
    std::shared_ptr<engine::AssetBundleRequest> LoadAllAsync();
    void CacheLoadAllResult(Assets assets);
    // A copy of the main asset when it is a template, named after it; null otherwise.
    engine::SceneObject* Instantiate();

    static bool IsNeedLoadFromMemory(std::string_view Filename);

private:
    engine::Task CoroutineLoadResThroughLFF();
    void WWWLoaderCallbacks();
    void WWWLoaderUpLayerCB();
    // A cached, still open bundle for the path, or null.
    static std::shared_ptr<engine::AssetBundle> FromCache(const std::string& path);
    void TakeCached(std::shared_ptr<engine::AssetBundle> bundle);

    std::shared_ptr<engine::AssetBundle> mAssetBundle;
    std::shared_ptr<engine::AssetBundleCreateRequest> mBundleCreateRequest;
    std::shared_ptr<engine::AssetBundleRequest> mBundleRequest;
    AssetPRI mPRIType = AssetPRI::DownloadPRI_Common;
    AssetType mAssetType = AssetType::AssetType_AssetBundle;
    AssetResult mLoadResult = AssetResult::Result_Succeed;
    std::string mLoadError;
    Assets mLoadObjects;
    std::vector<std::any> mParams;
    std::string mAssetUrl;
    int mRefCount = 0;
    bool mLoaded = false;
    bool mIsDone = false;
    bool mUnLoaded = false;
    bool mLoadAllAfterSelfComplete = false;
    std::vector<LoadCompleteCallBack_UpLayer> mLoadCompleteCallBack_UpLayer;
    std::vector<ResourceNotFoundCallBack_UpLayer> mResourceNotFoundCallBack;
    std::vector<std::pair<int, LoadCompleteCallBack_BatchLayer>> mCurrLoadComplete_InvokeBatchCB;

    // A load that finishes after the loader was reset (or went back to the pool and out again)
    // belongs to nobody: every start and every reset moves this on, and late endings of an older
    // value are dropped.
    std::uint64_t mLoadSerial = 0;
    engine::TaskHandle mLoadTask;
    int mNextCheckId = 0;
    // A finished download is not asked for again, even when the file still looks out of date.
    bool mDownloaded = false;
    bool mNotifying = false;
};
