#pragma once
// A loader batch: the bundle paths one user needs, as entries over shared loaders, with the
// user's completion callback. Batches are pooled by the batch manager and handed out as handles
// that carry the batch's id; once the batch has gone back to its pool (and maybe out again to
// somebody else) the handle is stale, and everything done through it is ignored with a warning.
// Main thread only.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/object_pool.h"
#include "resources/www_loader.h"

class BatchManager;
class WWWLoaderBatch;

class WWWLoaderBatchHandle {
public:
    using Entries = std::vector<std::shared_ptr<DependentWWWAssetLoader>>;

    WWWLoaderBatchHandle() = default;
    WWWLoaderBatchHandle(std::nullptr_t) {}
    // Refers to the batch as it is now (its current id).
    explicit WWWLoaderBatchHandle(std::shared_ptr<WWWLoaderBatch> batch);

    // An empty handle stands for "no batch".
    bool IsNull() const { return !batch_; }
    explicit operator bool() const { return !IsNull(); }
    // The batch went back to its pool since this handle was made.
    bool IsStale() const;
    int miBatchID() const { return id_; }

    // The batch, or null; a stale handle logs a warning naming `operation`.
    WWWLoaderBatch* Get(const char* operation = "access") const;
    // The same without the warning, for callbacks that outlive their batch.
    WWWLoaderBatch* Peek() const;

    // ---- what users do with a batch ----

    void CmpInsertElementToBatch() const;
    void SetBatchName(std::string name) const;
    std::string GetBatchName() const;
    int BatchRefCount() const;
    void SetBatchRefCount(int count) const;
    // Values of the user, read back in the completion callback. A stale handle gives a scratch
    // list whose contents go nowhere.
    std::vector<std::any>& batchParams() const;
    const Entries& dependentLoaderQueue() const;
    int totalDependentAssetNumInQueue() const;
    void SetBatchCompleteEvent(std::function<void(WWWLoaderBatchHandle)> func) const;
    void SetBatchFailedEvent(std::function<void(WWWLoaderBatchHandle, const std::string&, const std::string&)> func) const;
    void SetImmediateCallBack(bool flag) const;
    bool IsBatchQueueCompleted() const;
    bool DetectIsBatchLoadCompleted() const;
    bool Flag_BatchHasCompleted() const { return DetectIsBatchLoadCompleted(); }
    bool _isErrorLoaderExist() const;

    friend bool operator==(const WWWLoaderBatchHandle& a, const WWWLoaderBatchHandle& b) {
        return a.batch_ == b.batch_ && a.id_ == b.id_;
    }

private:
    std::shared_ptr<WWWLoaderBatch> batch_;
    int id_ = 0;
};

class WWWLoaderBatch : public Systool::IPooledObjSupporter, public std::enable_shared_from_this<WWWLoaderBatch> {
public:
    using BatchComplete = std::function<void(WWWLoaderBatchHandle batch)>;
    using BatchNotFoundCallBack = std::function<void(WWWLoaderBatchHandle batch, const std::string& url)>;
    // A batch with a failed entry never completes; a user that must know is told once, with the
    // failed bundle and why, after the batch has been abandoned.
    using BatchFailedCallBack =
        std::function<void(WWWLoaderBatchHandle batch, const std::string& url, const std::string& reason)>;
    using Entries = WWWLoaderBatchHandle::Entries;

    WWWLoaderBatch() = default;

    // Ends insertion and checks for completion at once. Without it the batch never completes.
    void CmpInsertElementToBatch();
    // The completion check; also run by each loader of the batch when it ends.
    void AfterEachLoaderCmpInvokeBatchCB();
    std::shared_ptr<DependentWWWAssetLoader> AddExistCmpLoader(WWWLoader* Loader,
                                                               WWWLoader::LoadCompleteCallBack_UpLayer WWWLoaderCmpCBFun);
    std::shared_ptr<DependentWWWAssetLoader> AddExistUncmpLoader(WWWLoader* Loader,
                                                                 WWWLoader::LoadCompleteCallBack_UpLayer WWWLoaderCmpCBFun,
                                                                 WWWLoader::ResourceNotFoundCallBack_UpLayer NotFoundCallBack);
    std::shared_ptr<DependentWWWAssetLoader> AddLoaderToDependQueue(WWWLoader* CurrLoader);
    std::shared_ptr<DependentWWWAssetLoader> FindDependentLoaderInQueue(const std::string& assetUrl) const;
    bool IsBatchQueueCompleted() const;
    bool _isErrorLoaderExist() const;
    bool DetectIsBatchLoadCompleted() const { return IsBatchQueueCompleted() && !_isErrorLoaderExist(); }
    bool Flag_BatchHasCompleted() const { return DetectIsBatchLoadCompleted(); }
    // Moves the batch to the finished list, then runs the completion callback once.
    void HandleBatchCompleteCallBack();
    // Calls the not-found callback (once per batch).
    void BatchNotFoundHandle(const std::string& url);

    // Abandons a batch: count 0, no completion callback, straight to the finished list.
    static void ClearBatch(const WWWLoaderBatchHandle& batch);
    // For completion callbacks: true for a batch that completed without a failed entry; otherwise
    // takes the user's hold and answers false.
    static bool CheckBatchValid(const WWWLoaderBatchHandle& batch);

    void SetBatchCompleteEvent(BatchComplete func) {
        mBatchCompleteEvent = std::move(func);
        mFlagBatchEventHasCalled = false;
    }
    void SetBatchNotFoundEvent(BatchNotFoundCallBack func) { mBatchNotFoundEvent = std::move(func); }
    void SetBatchFailedEvent(BatchFailedCallBack func) { mBatchFailedEvent = std::move(func); }
    void SetImmediateCallBack(bool flag) { mImmediateCallBack = flag; }
    void SetBatchName(std::string BatchName) { mBatchName = std::move(BatchName); }
    const std::string& GetBatchName() const { return mBatchName; }
    int BatchRefCount() const { return mBatchRefCount; }
    void SetBatchRefCount(int count) { mBatchRefCount = count; }
    std::vector<std::any>& batchParams() { return mBatchParams; }
    const Entries& dependentLoaderQueue() const { return mDependentLoaderQueue; }
    int totalDependentAssetNumInQueue() const { return static_cast<int>(mDependentLoaderQueue.size()); }
    int miBatchID() const { return mBatchID; }
    bool isLive() const { return mLive; }
    bool insertionEnded() const { return mFlag_InsertElementToBatchEnd; }

    int GetHashCode();
    void Reset() override;

    // A handle to the batch as it is now.
    WWWLoaderBatchHandle handle() { return WWWLoaderBatchHandle(shared_from_this()); }

private:
    friend class BatchManager;

    // Holds the batch's check on a loader; a stale batch ignores it.
    void RegisterCheckOn(WWWLoader* loader);
    static BatchManager* Manager();

    int mBatchID = 0;
    std::string mBatchName = "NoName";
    int mBatchRefCount = 0;
    bool mFlag_InsertElementToBatchEnd = false;
    bool mFlagBatchEventHasCalled = false;
    std::vector<std::any> mBatchParams;
    Entries mDependentLoaderQueue;
    BatchComplete mBatchCompleteEvent;
    BatchNotFoundCallBack mBatchNotFoundEvent;
    BatchFailedCallBack mBatchFailedEvent;
    bool mImmediateCallBack = false;
    int myHashIndex = -1;
    // Between being handed out and going back to the pool.
    bool mLive = false;

    static inline int hashIndex = 0;
};
