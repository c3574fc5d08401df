#pragma once
// The bundle scheduler. Every asset user loads bundles the same way: create a batch, add each
// bundle path with a priority, end insertion, check the batch in the completion callback, read the
// bundles through the entries' loaders, and take one from the batch's count when done. The manager
// keeps one loader per path, runs at most mMaxParaLoadCount loads at once (most urgent waiting one
// first), delivers completion callbacks, and in the late step of each frame releases one finished
// batch and unloads a bounded number of loaders that no batch holds. Main thread only.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/component_pool.h"
#include "engine/object.h"
#include "foundation/object_pool.h"
#include "resources/asset_pri.h"
#include "resources/www_loader.h"
#include "resources/www_loader_batch.h"

class BatchManager : public engine::Component {
public:
    // On first use: a scene object "BatchManager" kept across scene loads, with the manager and
    // its two pools. Needs a current player.
    static BatchManager* Instance();
    static BatchManager* instance() { return Instance(); }
    // The manager when there is one; never creates it.
    static BatchManager* Existing() { return _Instance; }


    BatchManager() = default;

    // A new batch with count 1 in the pending list. Either callback may be absent.
    WWWLoaderBatchHandle CreateBatchLoader(WWWLoaderBatch::BatchComplete batchCompleteEvent,
                                           WWWLoaderBatch::BatchNotFoundCallBack batchNotFoundEvent, bool immediateCallBack);
    // The main path and the dependency list are not used.
    WWWLoaderBatchHandle CreateBatchLoader(const std::string& sMainUrl, const std::vector<std::string>* depends,
                                           WWWLoaderBatch::BatchComplete batchCompleteEvent,
                                           WWWLoaderBatch::BatchNotFoundCallBack batchNotFoundEvent, bool immediateCallBack);

    // The one-bundle batch that loaders of single resources use: named after the path, with the
    // path as its first parameter, the bundle added at the priority, and already queued. The
    // completion gets the batch as every completion does (check it, then take one from its
    // count). A failure event, when given, is set before the bundle is queued so no failure can
    // slip past it. An empty handle when no batch can be made.
    WWWLoaderBatchHandle AddWWWLoaderQueueToBatch(const std::string& assetUrl, WWWLoaderBatch::BatchComplete callback,
                                                  AssetPRI priority,
                                                  WWWLoaderBatch::BatchFailedCallBack failed = nullptr);

    // The entry, or null for no batch, an empty path, a dependency list, or a path the batch has
    // already.
    std::shared_ptr<DependentWWWAssetLoader> AddDependentLoaderToBatch(
        const WWWLoaderBatchHandle& batch, std::string_view assetUrl, const std::vector<std::string>* dependes,
        WWWLoader::LoadCompleteCallBack_UpLayer WWWLoaderCmpCBFun, AssetPRI assetPRIType, bool loadAllAfterSelfComplete);

    // A new loader for the path, started or waiting for a slot; null when none can be rented.
    WWWLoader* LoadResources(const WWWLoaderBatchHandle& batch, std::string_view path,
                             WWWLoader::LoadCompleteCallBack_UpLayer fun, WWWLoader::AssetType assetType,
                             WWWLoader::ResourceNotFoundCallBack_UpLayer fun2, AssetPRI assetPRIType,
                             bool loadAllAfterSelfComplete);

    // Told by a loader when its load ended, and when its download ended without a cached bundle.
    void OnOneWWWLoaderComplete(WWWLoader* loader);
    void OnOneWWWLoaderDownloadComplete(WWWLoader* loader);

    void RemoveToDownloadedBatchList(WWWLoaderBatch* batch);
    void AddToCallbackQueue(WWWLoaderBatch* batch);

    // The late step, once a frame: one batch release, the loader unloads, deferred callbacks.
    void OnLateUpdate();
    // Gives the batch and the loaders only it held back to their pools now, without unloading
    // the bundles (their cache references stay taken). Needs a count of 0 or below.
    void TryReleaseBatchImmediateNoUnload(const WWWLoaderBatchHandle& batch);

    // Closed by a pause; opens again two frames after the resume.
    bool CanBatchCallBack();
    void SetMaxParaCount(int count);
    // Disposes the loader pool and empties the pending and finished lists.
    void Destroy();

    int wwwDownloadingAssetCnt() const { return _wwwDownloadingAssetCnt; }
    // Negative values are ignored.
    void SetWwwDownloadingAssetCnt(int count);

    // ---- state, for statistics and tests ----

    int maxParaLoadCount() const { return mMaxParaLoadCount; }
    // Loaders in the loading list minus those waiting on a download.
    int usedSlots() const;
    int loadingCount() const { return static_cast<int>(mWWWAssetLoaderQueue_LoadingList.size()); }
    int waitingCount() const { return static_cast<int>(mWWWAssetLoaderQueue_WaitList.size()); }
    int loaderCount() const { return static_cast<int>(mWWWAssetLoaderQueue_TotalDict.size()); }
    int pendingBatchCount() const { return static_cast<int>(mBatchLoaderQueue.size()); }
    int finishedBatchCount() const { return static_cast<int>(mDownloadedBatchs.size()); }
    int callbackQueueCount() const { return static_cast<int>(mWaitCallBackBatchQueue.size()); }
    int releasingCount() const { return static_cast<int>(mReleasingLoaders.size()); }
    // The live loader of a path (any spelling), or null.
    WWWLoader* FindLoader(std::string_view path) const;
    bool IsWaiting(const WWWLoader* loader) const;
    bool IsLoading(const WWWLoader* loader) const;
    ComponentPool* loaderPool() const { return mWWWLoaderPool.get(); }
    Systool::ObjectPool<WWWLoaderBatch>& batchPool() { return mWWWLoaderBatchPool; }

protected:
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

private:
    using LoaderList = std::vector<engine::Ref<WWWLoader>>;

    std::shared_ptr<WWWLoaderBatch> CreateLoaderBatch();
    void DestroyLoaderBatch(const std::shared_ptr<WWWLoaderBatch>& batch);
    WWWLoader* CreateLoader();
    void DestoryLoader(WWWLoader* loader);
    void InitPools();

    void ReleaseOneBatch();
    void ReleaseHeldLoaders();
    void UnloadUnheldLoaders();
    void RunDeferredCallbacks();
    void StartWaitingLoaders();
    void CheckUsedSlots() const;
    static bool IsSceneLoading();
    static void RemoveFrom(LoaderList& list, const WWWLoader* loader);
    static bool Contains(const LoaderList& list, const WWWLoader* loader);

    static inline BatchManager* _Instance = nullptr;

    int mMaxParaLoadCount = 6;
    int mBatchTotalId = 0;
    std::vector<std::shared_ptr<WWWLoaderBatch>> mBatchLoaderQueue;
    std::vector<std::shared_ptr<WWWLoaderBatch>> mDownloadedBatchs;
    std::unordered_map<std::string, engine::Ref<WWWLoader>> mWWWAssetLoaderQueue_TotalDict;
    LoaderList mWWWAssetLoaderQueue_WaitList;
    LoaderList mWWWAssetLoaderQueue_LoadingList;
    std::vector<std::string> mTmpList;
    // Handles, so a batch released before its turn is skipped rather than called as somebody
    // else's.
    std::deque<WWWLoaderBatchHandle> mWaitCallBackBatchQueue;
    std::unique_ptr<ComponentPool> mWWWLoaderPool;
    Systool::ObjectPool<WWWLoaderBatch> mWWWLoaderBatchPool;
    bool mCanBatchCallBack = true;
    int mResumeFrameCount = 0;
    int _wwwDownloadingAssetCnt = 0;
    // Loaders released at once while their load was still running: they stay in the path table
    // and go back to the pool (without an unload) once the load has ended.
    LoaderList mReleasingLoaders;
};
