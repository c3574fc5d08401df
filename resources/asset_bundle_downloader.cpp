/*
 * Downloads asset bundles through one queue per priority, with a limit on how many run at once. A
 * request registers its callback and joins a queue, OnUpdate hands free slots to the queues from
 * priority 0 upwards, and a coroutine per download fetches the file, retries it and puts the
 * bundle in the cache. Finished, failed and already cached requests all end in _DownloadCompelete,
 * which clears the bookkeeping, informs the ResService and runs the callbacks. The path is the key
 * throughout, so requests for the same path share one download. OnUpdate has to be called
 * repeatedly, since queueing alone starts nothing.
 */
#include "resources/asset_bundle_downloader.h"

#include <algorithm>
#include <cmath>

#include "foundation/log_redact.h"
#include "core/client_info.h"
#include "core/util.h"
#include "engine/assets/asset_bundle.h"
#include "engine/web/web_request.h"
#include "foundation/qlog.h"
#include "resources/bundle_cache_manager.h"
#include "resources/res_service.h"

// The link between the downloader and its running coroutines. Each coroutine holds a share, so
// this record outlives the downloader, and a null owner tells them to stop.
struct AssetBundleDownloader::Shared {
    AssetBundleDownloader* owner = nullptr;
};

AssetBundleDownloader::AssetBundleDownloader(ResService* service)
    : service_(service), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
}

AssetBundleDownloader::~AssetBundleDownloader() { OnDestroy(); }

// Running coroutines are not cancelled here; each one sees the null owner at its next check and
// returns without running callbacks. A second call, as from the destructor, does no harm.
void AssetBundleDownloader::OnDestroy() {
    if (shared_) shared_->owner = nullptr;
}

// Later calls change only the limit and, when one is given, the name; queues and running downloads
// stay as they are. A lowered limit stops no download, it only holds back new ones until enough
// have finished.
void AssetBundleDownloader::Init(int max_download_count, std::string loaderName) {
    MAX_DOWNLOAD_COUNT = max_download_count;
    if (!loaderName.empty()) _loaderName = std::move(loaderName);
    if (initialized_) return;
    initialized_ = true;
    for (auto& queue : _downloadPriTypeArr) queue.clear();
    _downloadingList.clear();
    _downloadCallbackMap.clear();
    _downloadResPriorityMap.clear();
    _downloadingCount = 0;
}

void AssetBundleDownloader::Start(int threadNum) { Init(threadNum, _loaderName); }

// The id is a plain counter that is not stored with the request; a null request or one merged into
// an earlier download uses up a number too.
int AssetBundleDownloader::StartRequestGetEx(RequestPtr request) {
    CreateNewLoadQuest(std::move(request));
    return nextRequestId_++;
}

void AssetBundleDownloader::CreateNewLoadQuest(RequestPtr data) {
    if (!data) return;
    if (!initialized_) Init(MAX_DOWNLOAD_COUNT, _loaderName);
    // The priority indexes the queue array later, so it must be in range: -1 becomes 0, and
    // DOWNLOAD_PRI_TYPE becomes the last queue.
    if (data->priority < 0 || data->priority >= DOWNLOAD_PRI_TYPE) {
        // Dropping it would leave its callers waiting for ever.
        const std::int32_t clamped = std::clamp<std::int32_t>(data->priority, 0, DOWNLOAD_PRI_TYPE - 1);
        QLog::LogWarning("AssetBundeDownloader.CreateNewLoadQuest priority {0} out of range, using {1}, path: {2}",
                         data->priority, clamped, data->Path);
        data->priority = clamped;
    }
    // Registered before queueing, because _InsertDownload may drop the request as a duplicate; its
    // callback then still runs when the earlier download of that path completes.
    if (data->Callback) _downloadCallbackMap[data->Path].push_back(data->Callback);
    if (data->size <= 0) {
        ResService* s = service_ ? service_ : ResService::Instance();
        data->size = s->GetRemoteResSize(data->Path);
    }
    _InsertDownload(std::move(data));
}

// Keeps at most one live record per path. A smaller number is more urgent: with the path queued at
// 3, a request at 1 replaces it, while one at 3 or 4 is dropped.
void AssetBundleDownloader::_InsertDownload(RequestPtr data) {
    const std::string& path = data->Path;
    if (std::find(_downloadingList.begin(), _downloadingList.end(), path) != _downloadingList.end()) return;
    if (data->RetryTime <= 0) data->RetryTime = ClientInfo::requestRetryTimes;

    auto queued = _downloadResPriorityMap.find(path);
    if (queued != _downloadResPriorityMap.end()) {
        const std::int32_t p = queued->second;
        if (p == 0 || data->priority >= p) return;
        // The old record stays in its queue, marked with -1, and is thrown away when it reaches
        // the front. The check above turns a caller's zero or negative RetryTime into the
        // configured count, so a caller's -1 is not taken for this mark.
        for (RequestPtr& old : _downloadPriTypeArr[static_cast<std::size_t>(p)])
            if (old->Path == path) old->RetryTime = -1;
        QLog::Log("AssetBundeDownloader._InsertDownload Remove Priority, loader: {0}, path: {1}, Priority: {2}=>{3}",
                  _loaderName, path, p, data->priority);
    }
    // A copy, so marking the old record never touches the one queued now.
    auto record = std::make_shared<DownResInfo>(*data);
    _downloadResPriorityMap[path] = record->priority;
    _downloadPriTypeArr[static_cast<std::size_t>(record->priority)].push_back(std::move(record));
}

void AssetBundleDownloader::OnUpdate() {
    if (!initialized_) return;
    int free = MAX_DOWNLOAD_COUNT - _downloadingCount;
    for (int k = 0; k < DOWNLOAD_PRI_TYPE && free > 0; ++k) {
        // Rounding up lets a small weight still get a slot: with 5 free, a weight of 0.5 gives 3.
        // If all 3 start, the next priority shares out the remaining 2.
        const int n = static_cast<int>(std::ceil(DOWNLOAD_PRI_WEIGHT_ARR[static_cast<std::size_t>(k)] * static_cast<float>(free)));
        if (n < 1) continue;
        // May be zero or below when this priority is at its own limit; the update loop then does
        // nothing and answers 0.
        const int cap = MAX_DOWNLOAD_PRI_COUNT_ARR[static_cast<std::size_t>(k)] - _downloadingPriCountArr[static_cast<std::size_t>(k)];
        free -= _UpdateDownloadInPriority(k, std::min(n, cap));
    }
}

// Answers how many downloads took a slot. Superseded and cached records use up one of the maxCount
// turns but no slot.
int AssetBundleDownloader::_UpdateDownloadInPriority(int pri, int maxCount) {
    auto& queue = _downloadPriTypeArr[static_cast<std::size_t>(pri)];
    int started = 0;
    for (int i = 0; i < maxCount && !queue.empty() && started < maxCount; ++i) {
        RequestPtr data = std::move(queue.front());
        queue.pop_front();
        if (data->RetryTime < 0) {
            QLog::Log("AssetBundeDownloader._UpdateDownloadInPriority Skip Download, loader: {0}, path: {1}", _loaderName,
                      data->Path);
            continue;
        }
        BundleCacheManager::ABCacheManager* cache = BundleCacheManager::Instance()->ABCache();
        if (cache && cache->IsCached(data->Path)) {
            data->Result = DownloadResult::SUCCESS;
            // Completed as not started, since the counters have not been raised for this record.
            _DownloadCompelete(data, false);
            continue;
        }
        if (std::find(_downloadingList.begin(), _downloadingList.end(), data->Path) != _downloadingList.end()) continue;

        // The list and counters are updated before the task starts, so a completion inside the
        // start call finds them in place to undo.
        _downloadingList.push_back(data->Path);
        ++_downloadingPriCountArr[static_cast<std::size_t>(pri)];
        ++_downloadingCount;
        ++started;
        TaskStarter start = starter_ ? starter_ : TaskStarter([](engine::Task t) { return Util::StartCoroutine(std::move(t)); });
        if (!start(_StartDownload(shared_, data))) {
            QLog::LogError("AssetBundeDownloader: no task host for {0}, loader: {1}", data->Path, _loaderName);
            data->Result = DownloadResult::FAILED;
            _DownloadCompelete(data, true);
        }
    }
    return started;
}

// Makes up to RetryTime attempts, each with a longer timeout: with 3, they last 1, 2 and 3 times
// kTimeoutStep, and the round k = 3 only reports completion. The last argument of GetDownloadUrl
// is true on every second attempt.
engine::Task AssetBundleDownloader::_StartDownload(std::shared_ptr<Shared> self, RequestPtr data) {
    for (int k = 0;; ++k) {
        AssetBundleDownloader* owner = self->owner;
        if (owner == nullptr) co_return;
        if (k >= data->RetryTime) {
            owner->_DownloadCompelete(data, true);
            co_return;
        }
        const std::string url = ClientInfo::GetDownloadUrl(data->Path, data->crc, data->version, k % 2 == 1);
        const bool useCrc = data->crc != 0 && ClientInfo::openCRC;
        const int timeout = kTimeoutStep * (k + 1);
        engine::WebRequest request = engine::WebRequest::GetAssetBundle(url, useCrc ? data->crc : 0);
        request.SetTimeout(timeout);
        // A listed size may be off; past its margin the answer is not the listed bundle.
        if (data->size > 0) request.SetMaxBodyBytes(ResService::BodyLimitFor(data->size));
        QLog::Log("AssetBundeDownloader.StartDownload loader:{0}, url:{1}, priority: {2}, size: {3}, timeout: {4}",
                  owner->_loaderName, RedactUrl(url), data->priority, data->size, timeout);
        co_await request.SendWebRequest();
        // The downloader may have gone during the wait, so the owner is read again before any
        // member is touched.
        owner = self->owner;
        if (owner == nullptr) co_return;

        std::shared_ptr<engine::AssetBundle> bundle;
        std::string error = request.error();
        if (request.result() == engine::WebResult::Success && error.empty()) {
            const std::uint64_t received = request.downloadedBytes();
            std::string body = request.TakeData();
            bundle = engine::AssetBundle::LoadFromMemory(engine::Bytes(body.begin(), body.end()));
            if (bundle) {
                data->Result = DownloadResult::SUCCESS;
                data->Size = received != 0 ? static_cast<std::int32_t>(std::min<std::uint64_t>(received, INT32_MAX))
                                           : data->size;
                owner->_downloadedSize += data->Size;
                // Cached before completion, so that the bundle has been handed to the cache when
                // the callbacks run.
                if (BundleCacheManager::ABCacheManager* cache = BundleCacheManager::Instance()->ABCache())
                    cache->AddCache(data->Path, bundle);
                QLog::Log("AssetBundeDownloader.StartDownload loader: {0}, path:{1} done ", owner->_loaderName, data->Path);
                request.Dispose();
                owner->_DownloadCompelete(data, true);
                co_return;
            }
            error = "the answer is no asset bundle";
        }
        QLog::LogError(
            "AssetBundeDownloader.StartRequest loader:{0}, path:{1} failed, code:{2}, tryCount:{3}, error:{4}, result:{5} ",
            owner->_loaderName, data->Path, request.responseCode(), k + 1, error, engine::WebResultName(request.result()));
        request.Dispose();
    }
}

// Pass started as true only when the counters were raised for this record, otherwise they would
// drop too low. The record handed on is the queued copy, so results do not appear in the caller's
// own request object.
void AssetBundleDownloader::_DownloadCompelete(const RequestPtr& data, bool started) {
    const std::string path = data->Path;
    auto it = std::find(_downloadingList.begin(), _downloadingList.end(), path);
    if (it != _downloadingList.end()) _downloadingList.erase(it);
    _downloadResPriorityMap.erase(path);
    if (started) {
        --_downloadingPriCountArr[static_cast<std::size_t>(data->priority)];
        --_downloadingCount;
    }
    ResService* s = service_ ? service_ : ResService::Instance();
    s->OnAssetBundleLoaded(_loaderName, *data);
    auto callbacks = _downloadCallbackMap.find(path);
    if (callbacks == _downloadCallbackMap.end()) return;
    // Taken out of the map before any callback runs, so a callback may request the same path
    // again: its new entry is kept for the next download and this loop is not disturbed.
    std::deque<DownloadFileCompleteCallback> queue = std::move(callbacks->second);
    _downloadCallbackMap.erase(callbacks);
    for (DownloadFileCompleteCallback& cb : queue)
        if (cb) cb(*data);
}

// Running plus queued records; superseded ones count until they are taken from their queue.
int AssetBundleDownloader::GetRequestQueueCount() const {
    int n = _downloadingCount;
    for (const auto& queue : _downloadPriTypeArr) n += static_cast<int>(queue.size());
    return n;
}

int AssetBundleDownloader::downloadingCount(int priority) const {
    return priority >= 0 && priority < 16 ? _downloadingPriCountArr[static_cast<std::size_t>(priority)] : 0;
}

std::size_t AssetBundleDownloader::queuedCount(int priority) const {
    return priority >= 0 && priority < DOWNLOAD_PRI_TYPE ? _downloadPriTypeArr[static_cast<std::size_t>(priority)].size() : 0;
}
