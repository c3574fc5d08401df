/*
 * Shares bundle loaders between batches and limits how many load at once. A request for a path
 * joins the loader already listed for it or makes one, which starts at once or waits for a slot;
 * each finished loader lets the most urgent waiting ones start. Batches and loaders are both
 * counted by reference, and dropping a count frees nothing by itself. The late step does that,
 * handing batches and loaders back to their pools a little per frame, and then runs deferred batch
 * callbacks.
 */
#include "resources/batch_manager.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <typeinfo>

#include "core/common_const.h"
#include "core/common_proxy.h"
#include "core/scene_state.h"
#include "core/util.h"
#include "engine/cached_cast.h"
#include "engine/time.h"
#include "foundation/qlog.h"

// ---- the instance ----

BatchManager* BatchManager::Instance() {
    if (_Instance) return _Instance;
    engine::SceneObject* go = engine::SceneObject::Create("BatchManager");
    engine::DontDestroyOnLoad(go);
    BatchManager* manager = go->AddComponent<BatchManager>();
    // Set before the pools are filled, so a call to Instance() during that set-up gets this object
    // and does not make a second one.
    _Instance = manager;
    manager->InitPools();
    return manager;
}

void BatchManager::InitPools() {
    if (!mWWWLoaderPool) mWWWLoaderPool = std::make_unique<ComponentPool>();
    mWWWLoaderPool->Initialize(engine::ComponentType::Of<WWWLoader>("WWWLoader"), 20, 40, sceneObject(), "Asset");
    mWWWLoaderBatchPool.Initialize(typeid(WWWLoaderBatch), {}, 5, 10);
}

void BatchManager::OnDestroy() {
    // An instance that is no longer the current one must not clear the pointer to its successor.
    // After a real clear, the next Instance() call makes a new manager.
    if (_Instance == this) _Instance = nullptr;
}

bool BatchManager::IsSceneLoading() { return SceneState::IsLoadingScene(); }

// ---- pools ----

std::shared_ptr<WWWLoaderBatch> BatchManager::CreateLoaderBatch() { return mWWWLoaderBatchPool.RentObject(); }

// Key 0 means the pool does not know the batch. It is then only reset, since there is nowhere to
// give it back to.
void BatchManager::DestroyLoaderBatch(const std::shared_ptr<WWWLoaderBatch>& batch) {
    if (!batch) return;
    const int key = mWWWLoaderBatchPool.GetObjKey(batch.get());
    if (key != 0)
        mWWWLoaderBatchPool.GiveBackObject(key);
    else
        batch->Reset();
}

WWWLoader* BatchManager::CreateLoader() {
    // The pool is gone after Destroy, so callers must expect null here.
    if (!mWWWLoaderPool) return nullptr;
    return engine::CachedCast<WWWLoader>(mWWWLoaderPool->RentObject());
}

// The loader may be handed to another request after this, so a caller must have removed it from
// the path dictionary or do so before the dictionary is next read.
void BatchManager::DestoryLoader(WWWLoader* loader) {
    if (!loader) return;
    loader->sceneObject()->AssignName("WWWLoader_pool_obj");
    if (mWWWLoaderPool)
        mWWWLoaderPool->GiveBackObject(loader->GetInstanceID());
    else
        loader->Reset();
}

// ---- batches ----

WWWLoaderBatchHandle BatchManager::CreateBatchLoader(WWWLoaderBatch::BatchComplete batchCompleteEvent,
                                                     WWWLoaderBatch::BatchNotFoundCallBack batchNotFoundEvent,
                                                     bool immediateCallBack) {
    std::shared_ptr<WWWLoaderBatch> batch = CreateLoaderBatch();
    if (!batch) {
        QLog::LogError("BatchManager: no loader batch could be made");
        return {};
    }
    batch->mBatchID = mBatchTotalId;
    // Wraps from INT_MAX to 0, because overflowing a signed int is undefined. Queues compare
    // batches by this number.
    mBatchTotalId = mBatchTotalId == INT_MAX ? 0 : mBatchTotalId + 1;
    batch->SetBatchCompleteEvent(std::move(batchCompleteEvent));
    batch->SetBatchNotFoundEvent(std::move(batchNotFoundEvent));
    batch->SetImmediateCallBack(immediateCallBack);
    // The first reference belongs to whoever gets the completion call. Until it is dropped,
    // neither ReleaseOneBatch nor the immediate release touches the batch.
    batch->mBatchRefCount = 1;
    batch->mLive = true;
    mBatchLoaderQueue.push_back(batch);
    return batch->handle();
}

WWWLoaderBatchHandle BatchManager::CreateBatchLoader(const std::string& /*sMainUrl*/,
                                                     const std::vector<std::string>* /*depends*/,
                                                     WWWLoaderBatch::BatchComplete batchCompleteEvent,
                                                     WWWLoaderBatch::BatchNotFoundCallBack batchNotFoundEvent,
                                                     bool immediateCallBack) {
    // The URL and dependency list are ignored, so the caller still has to add its loaders to the
    // batch.
    return CreateBatchLoader(std::move(batchCompleteEvent), std::move(batchNotFoundEvent), immediateCallBack);
}

WWWLoaderBatchHandle BatchManager::AddWWWLoaderQueueToBatch(const std::string& assetUrl,
                                                            WWWLoaderBatch::BatchComplete callback, AssetPRI priority,
                                                            WWWLoaderBatch::BatchFailedCallBack failed) {
    WWWLoaderBatchHandle batch = CreateBatchLoader(std::move(callback), nullptr, false);
    if (batch.IsNull()) return batch;
    batch.SetBatchName(assetUrl);
    // Parameter 0 is the URL as the caller wrote it, for the completion function to read.
    batch.batchParams().emplace_back(assetUrl);
    if (failed) batch.SetBatchFailedEvent(std::move(failed));
    AddDependentLoaderToBatch(batch, assetUrl, nullptr, nullptr, priority, false);
    // Comes last, when the failure handler and the loader are already in place.
    batch.CmpInsertElementToBatch();
    return batch;
}

std::shared_ptr<DependentWWWAssetLoader> BatchManager::AddDependentLoaderToBatch(
    const WWWLoaderBatchHandle& batchHandle, std::string_view assetUrl, const std::vector<std::string>* dependes,
    WWWLoader::LoadCompleteCallBack_UpLayer WWWLoaderCmpCBFun, AssetPRI assetPRIType, bool loadAllAfterSelfComplete) {
    // A dependency list, even an empty one, makes the call do nothing and return null.
    if (batchHandle.IsNull() || assetUrl.empty() || dependes != nullptr) return nullptr;
    WWWLoaderBatch* batch = batchHandle.Get("AddDependentLoaderToBatch");
    if (!batch) return nullptr;
    // Loaders are shared by normalised path, so spellings that normalise alike meet in one
    // dictionary entry.
    std::string path = Util::NormalizePath(assetUrl);

    // The not-found handler reaches the batch through a handle, so a late call after the batch
    // went back to its pool reaches nobody.
    auto notFound = [batchHandle](const std::string& url) {
        if (WWWLoaderBatch* b = batchHandle.Peek()) b->BatchNotFoundHandle(url);
    };

    auto it = mWWWAssetLoaderQueue_TotalDict.find(path);
    if (it != mWWWAssetLoaderQueue_TotalDict.end()) {
        if (WWWLoader* shared = it->second.Get()) {
            // A loader that is already done has no completion still to come, so it joins by a
            // different route from one still under way, which also takes the not-found handler.
            if (shared->isDone()) return batch->AddExistCmpLoader(shared, std::move(WWWLoaderCmpCBFun));
            return batch->AddExistUncmpLoader(shared, std::move(WWWLoaderCmpCBFun), notFound);
        }
        // The entry outlived its loader, so it is dropped and the path is loaded anew.
        mWWWAssetLoaderQueue_TotalDict.erase(it);
    }
    // A path this batch already holds gets no second loader.
    if (batch->FindDependentLoaderInQueue(path)) return nullptr;

    WWWLoader* loader = LoadResources(batchHandle, path, std::move(WWWLoaderCmpCBFun), WWWLoader::AssetType::AssetType_AssetBundle,
                                      notFound, assetPRIType, loadAllAfterSelfComplete);
    if (!loader) return nullptr;
    // LoadResources may have run user callbacks that gave the batch back.
    batch = batchHandle.Peek();
    // Listed even when the batch is gone: the load goes on, later requests can join it, and the
    // sweep finds it here once nobody holds it.
    mWWWAssetLoaderQueue_TotalDict.insert_or_assign(std::move(path), engine::Ref<WWWLoader>(loader));
    if (!batch) {
        // Takes back the reference LoadResources added for the batch. No batch entry exists that
        // would give it back later.
        loader->SetWWWLoaderRefCount(loader->WWWLoaderRefCount() - 1);
        return nullptr;
    }
    return batch->AddLoaderToDependQueue(loader);
}

WWWLoader* BatchManager::LoadResources(const WWWLoaderBatchHandle& batchHandle, std::string_view path,
                                       WWWLoader::LoadCompleteCallBack_UpLayer fun, WWWLoader::AssetType assetType,
                                       WWWLoader::ResourceNotFoundCallBack_UpLayer fun2, AssetPRI assetPRIType,
                                       bool loadAllAfterSelfComplete) {
    WWWLoader* loader = CreateLoader();
    if (!loader) {
        QLog::LogError("BatchManager: no loader could be made for {0}", path);
        return nullptr;
    }
    loader->sceneObject()->AssignName(path);
    // A pooled loader is cleared before the setters below, which would otherwise be wiped.
    loader->Reset();

    AssetPRI priority = assetPRIType;
    // Levels 13, 14 and 15 become 11, while 12 and below stay as given. Without this a loader with
    // level 15 could wait for ever, as StartWaitingLoaders only picks values below 15.
    if (ToInt(priority) >= ToInt(AssetPRI::DownloadPRI_VeryLow)) priority = AssetPRI::DownloadPRI_Low;
    loader->SetAssetPRIType(priority);
    loader->SetAssetType(assetType);
    loader->SetUrl(path);
    loader->SetLoadAllAfterSelfComplete(loadAllAfterSelfComplete);
    loader->AddLoadCompleteCallBack_UpLayer(std::move(fun));
    loader->AddResourceNotFoundCallBack(std::move(fun2));
    if (WWWLoaderBatch* batch = batchHandle.Peek()) batch->RegisterCheckOn(loader);
    // Counted before the start, because a load can end inside StartLoadRes and its callbacks
    // should find the loader held.
    loader->SetWWWLoaderRefCount(loader->WWWLoaderRefCount() + 1);

    CheckUsedSlots();
    if (usedSlots() < mMaxParaLoadCount) {
        // Listed before it starts, so that a completion during StartLoadRes finds the entry to
        // remove and the slot is freed.
        mWWWAssetLoaderQueue_LoadingList.emplace_back(loader);
        loader->StartLoadRes();
    } else {
        mWWWAssetLoaderQueue_WaitList.emplace_back(loader);
    }
    return loader;
}

// Moves a batch from the active queue to the finished list, where ReleaseOneBatch looks for it.
// Calling it twice for one batch adds no second entry.
void BatchManager::RemoveToDownloadedBatchList(WWWLoaderBatch* batch) {
    if (!batch) return;
    const int id = batch->miBatchID();
    std::shared_ptr<WWWLoaderBatch> keep;
    // Runs from the back so that erasing does not shift the elements still to be checked.
    for (auto i = mBatchLoaderQueue.size(); i-- > 0;) {
        if (mBatchLoaderQueue[i]->miBatchID() == id) {
            keep = mBatchLoaderQueue[i];
            mBatchLoaderQueue.erase(mBatchLoaderQueue.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    const bool finished = std::any_of(mDownloadedBatchs.begin(), mDownloadedBatchs.end(),
                                      [id](const auto& b) { return b->miBatchID() == id; });
    // The queue's own pointer is preferred; a batch that was not queued supplies one itself.
    if (!finished) mDownloadedBatchs.push_back(keep ? keep : batch->shared_from_this());
}

void BatchManager::AddToCallbackQueue(WWWLoaderBatch* batch) {
    if (!batch) return;
    WWWLoaderBatchHandle h = batch->handle();
    // A batch waits for its callback at most once, however often it is reported.
    if (std::find(mWaitCallBackBatchQueue.begin(), mWaitCallBackBatchQueue.end(), h) != mWaitCallBackBatchQueue.end())
        return;
    mWaitCallBackBatchQueue.push_back(std::move(h));
}

// ---- scheduling ----

int BatchManager::usedSlots() const {
    // Loaders counted as downloading take no load slot. With 7 in the loading list and a download
    // count of 3, 4 slots are in use.
    return static_cast<int>(mWWWAssetLoaderQueue_LoadingList.size()) - _wwwDownloadingAssetCnt;
}

void BatchManager::CheckUsedSlots() const {
    if (usedSlots() < 0) QLog::LogError("wwwAssetLoadingCnt is less than zero !!!");
}

void BatchManager::SetWwwDownloadingAssetCnt(int count) {
    // A negative count would make usedSlots() larger than the loading list, so it is ignored.
    if (count < 0) return;
    _wwwDownloadingAssetCnt = count;
}

void BatchManager::SetMaxParaCount(int count) {
    // A limit of zero or less would keep every loader waiting. A new limit takes effect when slots
    // are next checked: lowering it stops no running load, and raising it starts none by itself.
    if (count <= 0) return;
    mMaxParaLoadCount = count;
    QLog::Log("BatchManager SetMaxParaCount count = {0}", count);
}

bool BatchManager::Contains(const LoaderList& list, const WWWLoader* loader) {
    return std::any_of(list.begin(), list.end(), [loader](const auto& r) { return r.Get() == loader; });
}

void BatchManager::RemoveFrom(LoaderList& list, const WWWLoader* loader) {
    // References to destroyed loaders go too; otherwise each would go on taking a slot.
    std::erase_if(list, [loader](const auto& r) { return r.Get() == loader || !r; });
}

bool BatchManager::IsWaiting(const WWWLoader* loader) const { return Contains(mWWWAssetLoaderQueue_WaitList, loader); }
bool BatchManager::IsLoading(const WWWLoader* loader) const { return Contains(mWWWAssetLoaderQueue_LoadingList, loader); }

WWWLoader* BatchManager::FindLoader(std::string_view path) const {
    auto it = mWWWAssetLoaderQueue_TotalDict.find(Util::NormalizePath(path));
    // Null means either an unknown path or a loader destroyed since it was listed.
    return it == mWWWAssetLoaderQueue_TotalDict.end() ? nullptr : it->second.Get();
}

void BatchManager::OnOneWWWLoaderComplete(WWWLoader* loader) {
    // The slot has to be freed first, or the next line could see a full list and start nothing.
    RemoveFrom(mWWWAssetLoaderQueue_LoadingList, loader);
    StartWaitingLoaders();
}

void BatchManager::StartWaitingLoaders() {
    while (usedSlots() < mMaxParaLoadCount && !mWWWAssetLoaderQueue_WaitList.empty()) {
        std::size_t pick = mWWWAssetLoaderQueue_WaitList.size();
        // Starting at 15 with a strict comparison leaves out loaders of level 15 and gives ties to
        // the one that has waited longest: for levels 9, 4, 4 the second is picked.
        int best = ToInt(AssetPRI::DownloadPRI_Max);
        for (std::size_t i = 0; i < mWWWAssetLoaderQueue_WaitList.size(); ++i) {
            WWWLoader* w = mWWWAssetLoaderQueue_WaitList[i].Get();
            if (w && ToInt(w->assetPRIType()) < best) {
                best = ToInt(w->assetPRIType());
                pick = i;
            }
        }
        CheckUsedSlots();
        // Only destroyed loaders or ones at the maximum level are left, so looping on would not
        // end.
        if (pick == mWWWAssetLoaderQueue_WaitList.size()) break;
        WWWLoader* next = mWWWAssetLoaderQueue_WaitList[pick].Get();
        if (IsLoading(next)) break;
        // Both lists are updated before the start, because a load that ends at once re-enters this
        // function through OnOneWWWLoaderComplete. The loop keeps no index or iterator across the
        // start and reads the lists again each turn.
        mWWWAssetLoaderQueue_WaitList.erase(mWWWAssetLoaderQueue_WaitList.begin() + static_cast<std::ptrdiff_t>(pick));
        mWWWAssetLoaderQueue_LoadingList.emplace_back(next);
        next->StartLoadRes();
    }
    // Loaders destroyed from outside have no business in the lists.
    std::erase_if(mWWWAssetLoaderQueue_WaitList, [](const auto& r) { return !r; });
}

// A finished download gives up its place in the loading list and queues again for the load itself,
// competing by priority with the others. If no slot is free, it waits for the next completion.
void BatchManager::OnOneWWWLoaderDownloadComplete(WWWLoader* loader) {
    RemoveFrom(mWWWAssetLoaderQueue_LoadingList, loader);
    mWWWAssetLoaderQueue_WaitList.emplace_back(loader);
    CheckUsedSlots();
    // This call need not start this very loader: the most urgent one in the waiting list goes
    // first.
    if (usedSlots() < mMaxParaLoadCount) OnOneWWWLoaderComplete(loader);
}

// ---- the late step ----

void BatchManager::OnLateUpdate() {
    // The order matters: releasing a batch lowers its loaders' counts, so the sweep in the same
    // step can already unload them. Callbacks run last, and what they let go of is handled in the
    // next late step.
    ReleaseOneBatch();
    ReleaseHeldLoaders();
    UnloadUnheldLoaders();
    RunDeferredCallbacks();
}

// Handles at most one finished batch per call, the oldest whose count has reached zero. Its
// loaders only lose a reference here; unloading them is left to the sweep.
void BatchManager::ReleaseOneBatch() {
    auto it = std::find_if(mDownloadedBatchs.begin(), mDownloadedBatchs.end(),
                           [](const auto& b) { return b->BatchRefCount() <= 0; });
    if (it == mDownloadedBatchs.end()) return;
    // Holds the batch alive, since the list may have had the last pointer to it.
    std::shared_ptr<WWWLoaderBatch> batch = *it;
    mDownloadedBatchs.erase(it);
    const auto& entries = batch->dependentLoaderQueue();
    for (auto e = entries.rbegin(); e != entries.rend(); ++e)
        if (WWWLoader* loader = (*e)->MainLoader.Get()) loader->SetWWWLoaderRefCount(loader->WWWLoaderRefCount() - 1);
    DestroyLoaderBatch(batch);
}

// Finishes what TryReleaseBatchImmediateNoUnload had to put off: loaders nobody held but whose
// load was still running. They go back to the pool without an UnLoad call.
void BatchManager::ReleaseHeldLoaders() {
    for (std::size_t i = 0; i < mReleasingLoaders.size();) {
        WWWLoader* loader = mReleasingLoaders[i].Get();
        // A loader that is still calling its listeners counts as busy too. The index moves on only
        // here, because erasing shifts the next element into place.
        if (loader && (!loader->isDone() || loader->isNotifying())) {
            ++i;
            continue;
        }
        mReleasingLoaders.erase(mReleasingLoaders.begin() + static_cast<std::ptrdiff_t>(i));
        // Shared again meanwhile: it stays like any other loader.
        if (!loader || loader->WWWLoaderRefCount() > 0) continue;
        // The path may belong to a newer loader by now, so the entry goes only if it still points
        // to this one.
        auto entry = mWWWAssetLoaderQueue_TotalDict.find(loader->url());
        if (entry != mWWWAssetLoaderQueue_TotalDict.end() && entry->second.Get() == loader)
            mWWWAssetLoaderQueue_TotalDict.erase(entry);
        DestoryLoader(loader);
    }
}

void BatchManager::UnloadUnheldLoaders() {
    if (mWWWAssetLoaderQueue_TotalDict.empty()) return;
    if (!mCanBatchCallBack) {
        // Unloading stays off for two frames after a resume. Resumed at frame 100, frames 100 and
        // 101 return here and 102 goes on.
        if (engine::Time::frameCount() - mResumeFrameCount < 2) return;
        mCanBatchCallBack = true;
    }
    // The marked paths reuse the strings of earlier sweeps: a sweep after every load allocates nothing.
    std::size_t marked = 0;
    // Paths are collected and erased after the loop, since erasing the current map element would
    // break the iteration.
    auto mark = [&](const std::string& path) {
        if (marked == mTmpList.size()) mTmpList.emplace_back();
        mTmpList[marked++].assign(path);
    };
    // Two unloads per call spread the cost over frames; during a scene load the whole dictionary
    // may go at once.
    int budget = IsSceneLoading() ? static_cast<int>(mWWWAssetLoaderQueue_TotalDict.size()) : 2;
    int unloaded = 0;
    for (auto& [path, ref] : mWWWAssetLoaderQueue_TotalDict) {
        if (budget <= 0) break;
        WWWLoader* loader = ref.Get();
        if (!loader) {
            // A destroyed loader only leaves a path to remove and does not use up the budget.
            mark(path);
            continue;
        }
        if (loader->WWWLoaderRefCount() > 0) continue;
        // Still loading (or on its way back without an unload): held until its load has ended.
        if (!loader->isDone() || loader->isNotifying() || Contains(mReleasingLoaders, loader)) continue;
        // Has to come before the loader goes back to the pool, after which it may serve another
        // path.
        loader->UnLoad(false);
        DestoryLoader(loader);
        mark(path);
        ++unloaded;
        --budget;
    }
    // Only the first `marked` strings belong to this sweep; those behind them are left from
    // earlier ones. The erase must happen before anyone looks up a path, or a pooled loader would
    // be found under its old one.
    for (std::size_t i = 0; i < marked; ++i) mWWWAssetLoaderQueue_TotalDict.erase(mTmpList[i]);
    // Skipped when only dead entries were removed, as no bundle was let go.
    if (unloaded > 0) CommonProxy::UnloadUnusedAssets(1);
}

void BatchManager::RunDeferredCallbacks() {
    // Limits the callbacks per frame; the rest keep their order for the next one. A batch queued
    // by a callback can still run in this frame if the limit allows.
    for (int n = 0; n < CommonConst::BatchCallBackCntEachFrame && !mWaitCallBackBatchQueue.empty(); ++n) {
        WWWLoaderBatchHandle h = std::move(mWaitCallBackBatchQueue.front());
        // Removed before the call, so the callback can queue the same batch again.
        mWaitCallBackBatchQueue.pop_front();
        WWWLoaderBatch* batch = h.Peek();
        // Given back to the pool before its turn: nothing of it is left to call.
        if (!batch) continue;
        // Copied up front, because the callback may give the batch back and the error messages
        // still need its name.
        const std::string name = batch->GetBatchName();
        // One failing callback must not take the rest of the late step with it.
        try {
            batch->HandleBatchCompleteCallBack();
        } catch (const std::exception& e) {
            QLog::LogError("{0}, batchName={1}", e.what(), name);
        } catch (...) {
            QLog::LogError("{0}, batchName={1}", "unknown exception", name);
        }
    }
}

// Frees a batch and its loaders at once instead of waiting for the late step, and without UnLoad
// calls. It does nothing while the batch is still referenced.
void BatchManager::TryReleaseBatchImmediateNoUnload(const WWWLoaderBatchHandle& batchHandle) {
    WWWLoaderBatch* batch = batchHandle.Get("TryReleaseBatchImmediateNoUnload");
    if (!batch || batch->BatchRefCount() > 0) return;
    // Keeps the batch alive after both queues below have dropped it, until it is back in its pool.
    std::shared_ptr<WWWLoaderBatch> keep = batch->shared_from_this();
    const auto entries = batch->dependentLoaderQueue();
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        WWWLoader* loader = (*e)->MainLoader.Get();
        if (!loader) continue;
        loader->SetWWWLoaderRefCount(loader->WWWLoaderRefCount() - 1);
        // Other batches still use this loader, so it stays listed and loaded.
        if (loader->WWWLoaderRefCount() > 0) continue;
        if (!loader->isDone() || loader->isNotifying()) {
            // A running load cannot be given back yet. It is parked once for ReleaseHeldLoaders
            // and stays in the dictionary, so a new request can still pick it up.
            if (!Contains(mReleasingLoaders, loader)) mReleasingLoaders.emplace_back(loader);
            continue;
        }
        auto entry = mWWWAssetLoaderQueue_TotalDict.find(loader->url());
        if (entry != mWWWAssetLoaderQueue_TotalDict.end() && entry->second.Get() == loader)
            mWWWAssetLoaderQueue_TotalDict.erase(entry);
        DestoryLoader(loader);
    }
    const int id = batch->miBatchID();
    std::erase_if(mBatchLoaderQueue, [id](const auto& b) { return b->miBatchID() == id; });
    // Leaving the batch in this list would let ReleaseOneBatch take it a second time after it had
    // gone back to the pool.
    std::erase_if(mDownloadedBatchs, [id](const auto& b) { return b->miBatchID() == id; });
    DestroyLoaderBatch(keep);
}

// ---- pause gate ----

void BatchManager::OnApplicationPause(bool paused) {
    QLog::Log("OnApplicationPause = {0}", paused ? "True" : "False");
    // Pausing closes the gate at once, but resuming only notes the frame. CanBatchCallBack or the
    // unload sweep opens it again later.
    if (paused)
        mCanBatchCallBack = false;
    else
        mResumeFrameCount = engine::Time::frameCount();
}

bool BatchManager::CanBatchCallBack() {
    if (mCanBatchCallBack) return true;
    // Uses the same two-frame wait as the sweep: resumed at frame 100, frame 101 still gives false
    // and 102 opens the gate for both.
    if (engine::Time::frameCount() - mResumeFrameCount <= 1) return false;
    mCanBatchCallBack = true;
    return true;
}

void BatchManager::Destroy() {
    if (mWWWLoaderPool) {
        // From here on CreateLoader gives null and loaders handed back are only reset.
        mWWWLoaderPool->Dispose();
        mWWWLoaderPool.reset();
    }
    mBatchLoaderQueue.clear();
    mDownloadedBatchs.clear();
}
