/*
 * Tracks a group of shared loaders and reports when all of them have ended. Loaders are added one
 * by one, CmpInsertElementToBatch closes the list, and each ending leads to
 * AfterEachLoaderCmpInvokeBatchCB, which goes on only when the whole queue is done. A failed entry
 * then leads to the failure callback; otherwise the completion callback runs at once or waits in
 * the manager's queue. Users hold a WWWLoaderBatchHandle, which answers with a warning and a
 * default value once its batch was reset or reused.
 */
#include "resources/www_loader_batch.h"

#include <climits>
#include <exception>
#include <utility>

#include "foundation/qlog.h"
#include "resources/batch_manager.h"

namespace {

void WarnStale(int id, const char* operation) {
    QLog::LogWarning("WWWLoaderBatch: stale batch handle (batch id {0}), {1} ignored", id, operation);
}

}  // namespace

// ---- WWWLoaderBatchHandle ----

WWWLoaderBatchHandle::WWWLoaderBatchHandle(std::shared_ptr<WWWLoaderBatch> batch) : batch_(std::move(batch)) {
    if (batch_) id_ = batch_->miBatchID();
}

// The id was copied when the handle was made. A handle with id 7 is stale once its batch is no
// longer live, and stays stale when the same object is live again as batch 8.
bool WWWLoaderBatchHandle::IsStale() const { return batch_ && (!batch_->isLive() || batch_->miBatchID() != id_); }

// Unlike Get, this logs nothing on a stale handle. It suits callers for whom a batch that is gone
// is normal, such as the check left on a loader.
WWWLoaderBatch* WWWLoaderBatchHandle::Peek() const { return batch_ && !IsStale() ? batch_.get() : nullptr; }

WWWLoaderBatch* WWWLoaderBatchHandle::Get(const char* operation) const {
    if (!batch_) return nullptr;
    if (IsStale()) {
        WarnStale(id_, operation);
        return nullptr;
    }
    return batch_.get();
}

void WWWLoaderBatchHandle::CmpInsertElementToBatch() const {
    if (WWWLoaderBatch* b = Get("CmpInsertElementToBatch")) b->CmpInsertElementToBatch();
}

void WWWLoaderBatchHandle::SetBatchName(std::string name) const {
    if (WWWLoaderBatch* b = Get("SetBatchName")) b->SetBatchName(std::move(name));
}

std::string WWWLoaderBatchHandle::GetBatchName() const {
    WWWLoaderBatch* b = Get("GetBatchName");
    return b ? b->GetBatchName() : std::string();
}

int WWWLoaderBatchHandle::BatchRefCount() const {
    WWWLoaderBatch* b = Get("BatchRefCount");
    return b ? b->BatchRefCount() : 0;
}

void WWWLoaderBatchHandle::SetBatchRefCount(int count) const {
    if (WWWLoaderBatch* b = Get("SetBatchRefCount")) b->SetBatchRefCount(count);
}

std::vector<std::any>& WWWLoaderBatchHandle::batchParams() const {
    if (WWWLoaderBatch* b = Get("batchParams")) return b->batchParams();
    static std::vector<std::any> scratch;
    // The caller needs some reference to write to. This vector is shared by all null and stale
    // handles and emptied on each such call, so nothing put into it lasts.
    scratch.clear();
    return scratch;
}

const WWWLoaderBatchHandle::Entries& WWWLoaderBatchHandle::dependentLoaderQueue() const {
    if (WWWLoaderBatch* b = Get("dependentLoaderQueue")) return b->dependentLoaderQueue();
    static const Entries none;
    return none;
}

int WWWLoaderBatchHandle::totalDependentAssetNumInQueue() const {
    WWWLoaderBatch* b = Get("totalDependentAssetNumInQueue");
    return b ? b->totalDependentAssetNumInQueue() : 0;
}

void WWWLoaderBatchHandle::SetBatchCompleteEvent(std::function<void(WWWLoaderBatchHandle)> func) const {
    if (WWWLoaderBatch* b = Get("SetBatchCompleteEvent")) b->SetBatchCompleteEvent(std::move(func));
}

void WWWLoaderBatchHandle::SetBatchFailedEvent(
    std::function<void(WWWLoaderBatchHandle, const std::string&, const std::string&)> func) const {
    if (WWWLoaderBatch* b = Get("SetBatchFailedEvent")) b->SetBatchFailedEvent(std::move(func));
}

void WWWLoaderBatchHandle::SetImmediateCallBack(bool flag) const {
    if (WWWLoaderBatch* b = Get("SetImmediateCallBack")) b->SetImmediateCallBack(flag);
}

bool WWWLoaderBatchHandle::IsBatchQueueCompleted() const {
    WWWLoaderBatch* b = Get("IsBatchQueueCompleted");
    return b && b->IsBatchQueueCompleted();
}

bool WWWLoaderBatchHandle::DetectIsBatchLoadCompleted() const {
    WWWLoaderBatch* b = Get("DetectIsBatchLoadCompleted");
    return b && b->DetectIsBatchLoadCompleted();
}

bool WWWLoaderBatchHandle::_isErrorLoaderExist() const {
    WWWLoaderBatch* b = Get("_isErrorLoaderExist");
    return b && b->_isErrorLoaderExist();
}

// ---- WWWLoaderBatch ----

BatchManager* WWWLoaderBatch::Manager() { return BatchManager::Existing(); }

// Checks at once, because every loader may have ended before the list was closed and no later
// ending would bring the check. An empty batch completes here too.
void WWWLoaderBatch::CmpInsertElementToBatch() {
    mFlag_InsertElementToBatchEnd = true;
    AfterEachLoaderCmpInvokeBatchCB();
}

void WWWLoaderBatch::AfterEachLoaderCmpInvokeBatchCB() {
    if (!IsBatchQueueCompleted()) return;
    if (_isErrorLoaderExist()) {
        std::string url, reason;
        for (const auto& entry : mDependentLoaderQueue) {
            if (!entry->_ContainLoadFail()) continue;
            WWWLoader* loader = entry->MainLoader.Get();
            url = loader ? loader->url() : std::string();
            reason = loader ? loader->error() : std::string("its loader is gone");
            break;
        }
        // Taken out of the batch before the call, so a later ending that leads here again finds no
        // callback and the failure is not reported twice.
        BatchFailedCallBack failed = std::exchange(mBatchFailedEvent, nullptr);
        const WWWLoaderBatchHandle self = handle();
        const std::string name = mBatchName;  // the callback may give the batch back
        ClearBatch(self);
        if (failed) {
            try {
                failed(self, url, reason);
            } catch (const std::exception& e) {
                QLog::LogError("{0}, batchName={1}", e.what(), name);
            }
        }
        return;
    }
    BatchManager* manager = Manager();
    // Both the batch and the manager must agree to a call at once; otherwise the batch goes to the
    // manager's queue.
    if (mImmediateCallBack && manager && manager->CanBatchCallBack()) {
        const std::string name = mBatchName;
        try {
            HandleBatchCompleteCallBack();
        } catch (const std::exception& e) {
            QLog::LogError("{0}, batchName={1}", e.what(), name);
        } catch (...) {
            QLog::LogError("{0}, batchName={1}", "unknown exception", name);
        }
        return;
    }
    if (manager) manager->AddToCallbackQueue(this);
}

// The check stays on the loader after the batch is finished, since its id is not kept for removal.
// It therefore captures a handle and not this: a reset or reused batch makes Peek return null and
// the late call does nothing.
void WWWLoaderBatch::RegisterCheckOn(WWWLoader* loader) {
    const WWWLoaderBatchHandle self = handle();
    loader->AddBatchCompleteCheck([self] {
        if (WWWLoaderBatch* b = self.Peek()) b->AfterEachLoaderCmpInvokeBatchCB();
    });
}

// For a loader that has already ended. Its own callback round is over, so the callback is called
// here directly instead of being added to the loader.
std::shared_ptr<DependentWWWAssetLoader> WWWLoaderBatch::AddExistCmpLoader(
    WWWLoader* Loader, WWWLoader::LoadCompleteCallBack_UpLayer WWWLoaderCmpCBFun) {
    Loader->SetWWWLoaderRefCount(Loader->WWWLoaderRefCount() + 1);
    auto entry = AddLoaderToDependQueue(Loader);
    if (WWWLoaderCmpCBFun) WWWLoaderCmpCBFun(*entry);
    AfterEachLoaderCmpInvokeBatchCB();
    return entry;
}

std::shared_ptr<DependentWWWAssetLoader> WWWLoaderBatch::AddExistUncmpLoader(
    WWWLoader* Loader, WWWLoader::LoadCompleteCallBack_UpLayer WWWLoaderCmpCBFun,
    WWWLoader::ResourceNotFoundCallBack_UpLayer NotFoundCallBack) {
    Loader->SetWWWLoaderRefCount(Loader->WWWLoaderRefCount() + 1);
    Loader->AddLoadCompleteCallBack_UpLayer(std::move(WWWLoaderCmpCBFun));
    Loader->AddResourceNotFoundCallBack(std::move(NotFoundCallBack));
    RegisterCheckOn(Loader);
    return AddLoaderToDependQueue(Loader);
}

std::shared_ptr<DependentWWWAssetLoader> WWWLoaderBatch::AddLoaderToDependQueue(WWWLoader* CurrLoader) {
    auto entry = std::make_shared<DependentWWWAssetLoader>(CurrLoader);
    mDependentLoaderQueue.push_back(entry);
    return entry;
}

// The match is exact, so assetUrl has to be in the normalised form that SetUrl stores.
std::shared_ptr<DependentWWWAssetLoader> WWWLoaderBatch::FindDependentLoaderInQueue(const std::string& assetUrl) const {
    for (const auto& entry : mDependentLoaderQueue) {
        WWWLoader* loader = entry->MainLoader.Get();
        if (loader && loader->url() == assetUrl) return entry;
    }
    return nullptr;
}

bool WWWLoaderBatch::IsBatchQueueCompleted() const {
    // Without this flag a batch meant to hold three loaders would count as complete when the first
    // had ended and the others were not yet added.
    if (!mFlag_InsertElementToBatchEnd) return false;
    for (const auto& entry : mDependentLoaderQueue)
        if (!entry->IsCompleted()) return false;
    return true;
}

bool WWWLoaderBatch::_isErrorLoaderExist() const {
    for (const auto& entry : mDependentLoaderQueue)
        if (entry->_ContainLoadFail()) return true;
    return false;
}

void WWWLoaderBatch::HandleBatchCompleteCallBack() {
    if (BatchManager* manager = Manager()) manager->RemoveToDownloadedBatchList(this);
    if (mBatchCompleteEvent && !mFlagBatchEventHasCalled) {
        // Set before the call, so a callback that leads back here does not run a second time.
        mFlagBatchEventHasCalled = true;
        // The callback may release the batch; keep the function alive while it runs.
        BatchComplete callback = mBatchCompleteEvent;
        callback(handle());
    }
}

void WWWLoaderBatch::BatchNotFoundHandle(const std::string& url) {
    if (!mBatchNotFoundEvent) return;
    BatchNotFoundCallBack callback = std::move(mBatchNotFoundEvent);
    // A moved-from std::function has no specified content; this assignment is what empties it.
    // With three missing files only the first is reported.
    mBatchNotFoundEvent = nullptr;
    try {
        callback(handle(), url);
    } catch (const std::exception& e) {
        QLog::LogError("{0}, batchName={1}", e.what(), mBatchName);
    }
}

// Leaves the entries, the batch id and the live flag alone, so the handle still works afterwards
// and the failure callback can read the batch through it.
void WWWLoaderBatch::ClearBatch(const WWWLoaderBatchHandle& batch) {
    WWWLoaderBatch* b = batch.Get("ClearBatch");
    if (!b) return;
    b->mBatchRefCount = 0;
    b->mBatchCompleteEvent = nullptr;
    if (BatchManager* manager = Manager()) manager->RemoveToDownloadedBatchList(b);
}

bool WWWLoaderBatch::CheckBatchValid(const WWWLoaderBatchHandle& batch) {
    if (batch.IsNull()) {
        QLog::LogWarning("Batch Invalid:Batch is Null");
        return false;
    }
    WWWLoaderBatch* b = batch.Get("CheckBatchValid");
    if (!b) return false;
    if (!b->mDependentLoaderQueue.empty() && b->DetectIsBatchLoadCompleted()) return true;
    // A live batch that is empty or unfinished loses one reference by being asked, so this is not
    // a plain query. Null and stale handles return earlier and change no count.
    --b->mBatchRefCount;
    QLog::LogWarning("Batch Invalid:Batch name = {0}", b->mBatchName);
    return false;
}

int WWWLoaderBatch::GetHashCode() {
    if (myHashIndex >= 0) return myHashIndex;
    // Wraps before the int can overflow: after INT_MAX - 1 the next number is 0. The number is
    // given on the first call and kept, and Reset leaves it alone, so it belongs to the object and
    // not to one use.
    hashIndex = hashIndex + 1 == INT_MAX ? 0 : hashIndex + 1;
    myHashIndex = hashIndex;
    return myHashIndex;
}

// Clearing the live flag makes existing handles stale. The loaders' reference counts raised by the
// AddExist methods are not lowered here; only the entries are dropped.
void WWWLoaderBatch::Reset() {
    mBatchID = 0;
    mBatchRefCount = 0;
    mBatchName = "NoName";
    mBatchParams.clear();
    mDependentLoaderQueue.clear();
    mFlag_InsertElementToBatchEnd = false;
    mFlagBatchEventHasCalled = false;
    mBatchCompleteEvent = nullptr;
    mBatchNotFoundEvent = nullptr;
    mBatchFailedEvent = nullptr;
    mImmediateCallBack = false;
    mLive = false;
}
