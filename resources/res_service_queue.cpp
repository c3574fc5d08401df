// The download side of the resource service: the request queue, dispatch to the providers,
// delivery on the main thread, the background download and the Lua batch ensure.
#include <algorithm>
#include <set>

#include "core/util.h"
#include "core/common_proxy.h"
#include "engine/time.h"
#include "foundation/binary_heap.h"
#include "foundation/qlog.h"
#include "platform/host/host_activity.h"
#include "platform/host/pakx_helper.h"
#include "resources/download_committer.h"
#include "resources/res_service.h"
#include "resources/zip_loader.h"

namespace {

double Now() { return engine::Time::realtimeSinceStartup(); }

// A callback that throws (a Lua error) must not stop the delivery of the others.
template <class F, class... A>
void Guarded(const F& f, std::string_view what, const A&... args) {
    // An empty callback is accepted here, so callers pass optional ones on without a test of their
    // own.
    if (!f) return;
    try {
        f(args...);
    } catch (const std::exception& e) {
        QLog::LogError("ResService {0} callback error: {1}", what, e.what());
    } catch (...) {
        QLog::LogError("ResService {0} callback error", what);
    }
}

// Returns the current value and then steps it, like a post-increment. The step is done unsigned
// because signed overflow is undefined: after 2147483647 the next id is -2147483648, so ids can
// turn negative after a wrap.
std::int32_t NextId(std::int32_t& id) {
    const std::int32_t v = id;
    id = static_cast<std::int32_t>(static_cast<std::uint32_t>(id) + 1u);
    return v;
}

}  // namespace

const char* ResService::DownloadProviderName(DownloadProvider p) {
    switch (p) {
        case DownloadProvider::Download_ThreadPool: return "Download_ThreadPool";
        case DownloadProvider::Download_TheadManual: return "Download_TheadManual";
        case DownloadProvider::Download_WebRequestPool: return "Download_WebRequestPool";
        case DownloadProvider::Download_WebRequestManual: return "Download_WebRequestManual";
    }
    return "Unknown";
}

// A file counts as handled whatever its result, so a failed one does not hold the batch open. A
// batch with no entries is complete too.
bool ResService::BatchEnsureInfo::IsComplete() const {
    return std::none_of(FileDownloadStatus.begin(), FileDownloadStatus.end(),
                        [](const auto& e) { return e.second == DownloadResult::UNHANDLE; });
}

ResService::ResService() : m_committer(std::make_unique<DownloadCommitter>(*this)) {
    // Default host for the background task. StartDownLoadResBack and StopDownLoadResBack go
    // through these two functions and test them for empty before the call.
    taskRunner_.start = [](engine::Task task) { return CommonProxy::StartCoroutineFunc(std::move(task)); };
    taskRunner_.stop = [](const engine::TaskHandle& h) { CommonProxy::StopCoroutineFunc(h); };
}

ResService::~ResService() {
    // The background task runs a member coroutine that uses this object after every pause, so it
    // is stopped before anything it touches goes away.
    StopDownLoadResBack();
    // Workers report into this object; they must be gone before it is, and so must the
    // committer that finishes their files.
    DestroyProviders();
    m_committer->Stop();
}

// ---- providers ----

std::unique_ptr<IDownloadProvider> ResService::MakeProvider(DownloadProvider kind) {
    std::unique_ptr<IDownloadProvider> p;
    // The factory comes first, but it may be unset or return null for a kind it does not handle;
    // the built-in provider then takes its place.
    if (providerFactory_) p = providerFactory_(*this, kind);
    if (!p) p = CreateBuiltInProvider(*this, kind);
    return p;
}

// Runs in two passes: every provider is told to end before the first one is freed. The pointers
// are empty afterwards, so a second call, as from the destructor after OnDestroy, finds nothing to
// do.
void ResService::DestroyProviders() {
    for (auto& d : m_thread_pool) d->OnDestroy();
    if (m_normal_downloader) m_normal_downloader->OnDestroy();
    if (m_back_downloader) m_back_downloader->OnDestroy();
    if (m_local_loader) m_local_loader->OnDestroy();
    m_thread_pool.clear();
    m_normal_downloader.reset();
    m_back_downloader.reset();
    m_local_loader.reset();
}

void ResService::Start() {
    std::int32_t threads = 3;
    ClientInfo::ReadConfigNumber("EngineModule.max_download_thread", threads);
    if (threads <= 0) threads = 3;
    QLog::Log("Use {0} thread to download file", threads);
    std::int32_t provider = 0;
    ClientInfo::ReadConfigNumber("download_provider", provider);
    // The range is tested before the cast because the switch in StartWith has no default: a value
    // matching no case would create no provider and still set bDownloadFile.
    if (provider < 0 || provider > 3) {
        QLog::LogWarning("[KeyPath]Download Provider {0} unknown, using {1}", provider,
                         DownloadProviderName(DownloadProvider::Download_ThreadPool));
        provider = 0;
    }
    StartWith(static_cast<DownloadProvider>(provider), threads);
}

// May be called again. With the same provider kind the existing objects stay and are started with
// the new width; with another kind they are destroyed first. The thread pool only grows here:
// going from 3 to 5 adds two objects, while going from 5 to 2 keeps all five.
void ResService::StartWith(DownloadProvider provider, int threadNum) {
    if (threadNum <= 0) threadNum = 3;
    QLog::Log("[KeyPath]Download Provider: {0}", DownloadProviderName(provider));
    if (provider != downloadProvider) DestroyProviders();
    downloadProvider = provider;
    m_download_thread_num = threadNum;
    switch (provider) {
        case DownloadProvider::Download_ThreadPool:
            // One object per parallel transfer, up to the configured number in total.
            while (static_cast<int>(m_thread_pool.size()) < threadNum) {
                m_thread_pool.push_back(MakeProvider(provider));
                // Each pool object is started with a width of one, so the number of parallel
                // transfers comes from the number of objects.
                m_thread_pool.back()->Start(1);
            }
            break;
        case DownloadProvider::Download_TheadManual:
        case DownloadProvider::Download_WebRequestPool:
            if (!m_normal_downloader) m_normal_downloader = MakeProvider(provider);
            m_normal_downloader->Start(threadNum);
            break;
        case DownloadProvider::Download_WebRequestManual:
            // Two loaders of fixed widths, whatever the configured thread count: the remote one
            // takes every request, the local one is stepped and takes none.
            if (!m_normal_downloader) {
                m_normal_downloader = MakeProvider(provider);
                m_normal_downloader->SetName("remote_loader");
            }
            m_normal_downloader->Start(3);
            if (!m_local_loader) {
                m_local_loader = MakeProvider(provider);
                m_local_loader->SetName("local_loader");
            }
            m_local_loader->Start(6);
            break;
    }
    // Update returns at once until this is set, so requests made before the start wait in the
    // lists.
    bDownloadFile = true;
}

void ResService::StopDownloadThread() {
    QLog::Log("[KeyPath] stop download thread");
    // Only these two kinds react. The provider objects stay, and so do the queues of this service.
    if (downloadProvider == DownloadProvider::Download_TheadManual) {
        if (m_normal_downloader) m_normal_downloader->SetThreadStartFlag(false);
        if (m_back_downloader) m_back_downloader->SetThreadStartFlag(false);
    } else if (downloadProvider == DownloadProvider::Download_WebRequestPool) {
        if (m_normal_downloader) m_normal_downloader->Stop();
    }
}

void ResService::OnDestroy() {
    // The zip thread records versions through this service: it stops before the database closes.
    if (ZipLoader* zip = ZipLoader::GetInstance(0)) zip->OnDestroy();
    StopDownloadOrWriteFile();
    StopDownLoadResBack();
    DestroyProviders();
    // Files already received are put into place and recorded before the database closes.
    m_committer->Drain();
    // From here on Update returns at once, so results still in the finish queue no longer reach
    // their callbacks.
    bDownloadFile = false;
    Stop();
}

int ResService::GetDownloaderQueueNum() const {
    // The thread pool does not use m_normal_downloader and has no queue to report. For the other
    // kinds this counts what the provider itself holds, not the requests still waiting in the
    // lists here.
    if (downloadProvider == DownloadProvider::Download_ThreadPool || !m_normal_downloader) return 0;
    return m_normal_downloader->GetRequestQueueCount();
}

std::int64_t ResService::GetDownloadingSize() const {
    if (downloadProvider == DownloadProvider::Download_ThreadPool) {
        std::int64_t sum = 0;
        for (const auto& d : m_thread_pool)
            if (d->isDownloading()) sum += d->GetByteDownloaded();
        return sum;
    }
    return m_normal_downloader ? m_normal_downloader->GetByteDownloaded() : 0;
}

// ---- queue ----

ResService::QueueKey ResService::CombineLoadPriority(std::int32_t priority) {
    // The running count makes every key distinct, so requests of equal priority can sit side by
    // side in a list that is looked up by key. A lower priority number is the more urgent one.
    ++m_res_request_handle_count;
    return QueueKey{priority, m_res_request_handle_count};
}

// Each waiting request is held twice: path to key, and key to request. The two must change
// together, because UpdateExistRequestPriority goes from the path through the key to the request.
void ResService::Enqueue(RequestPtr request, bool normalList) {
    const QueueKey key = CombineLoadPriority(request->priority);
    // This refers into the request itself, so the path list is written before the pointer is
    // handed to the request list.
    const std::string& path = request->Path;
    if (normalList) {
        m_unhandle_res_key_list.insert_or_assign(path, key);
        m_unhandle_res_request_list.emplace(key, std::move(request));
    } else {
        m_unhandle_back_res_key_list.insert_or_assign(path, key);
        m_unhandle_back_res_request_list.emplace(key, std::move(request));
    }
}

void ResService::CreateNewLoadQuest(std::string_view path, std::int32_t priority, DownloadFileCompleteCallback callback) {
    auto request = std::make_shared<DownResInfo>();
    // The lookups below use the normalized path, the same form that later serves as the key of the
    // request maps.
    request->Path = Util::NormalizePath(path);
    request->md5 = GetRemoteResMd5(request->Path);
    request->version = GetRemoteResVersion(request->Path);
    request->priority = priority;
    request->Result = DownloadResult::UNHANDLE;
    request->Callback = std::move(callback);
    CreateNewLoadQuest(std::move(request));
}

// Both overloads end up here. The request gets its id and checksum, its path is checked, and then
// it goes to the provider's own queue, joins a request already open for the path, or enters one of
// the two waiting lists.
void ResService::CreateNewLoadQuest(RequestPtr request) {
    if (!request) return;
    request->Path = Util::NormalizePath(request->Path);
    request->ReqId = NextId(m_req_id);
    // A checksum of 0 means not set. If the listed one cannot be parsed either, it stays 0.
    if (request->crc == 0) request->crc = VersionList::ParseUInt32(GetRemoteResCRC(request->Path)).value_or(0);

    // Paths come from server lists and Lua: one that could leave the writable folder is never
    // fetched or written.
    std::optional<std::string> target = Util::CheckedWritablePath(request->Path);
    if (!target) {
        QLog::LogError("[KeyPath] ResService refused download of {0}", request->Path);
        request->Result = DownloadResult::FAILED;
        // The callback does not run inside this call. The refusal waits for DeliverFinished in the
        // next active Update, so a caller gets a refusal the same way as any other result.
        m_refused.push_back(std::move(request));
        return;
    }
    // An output path set by the caller is kept; the checked path fills in only when there is none.
    if (request->OutputPath.empty()) request->OutputPath = std::move(*target);

    if (downloadProvider == DownloadProvider::Download_WebRequestManual) {
        // This provider keeps its own queue and calls back itself.
        if (m_normal_downloader) m_normal_downloader->StartRequestGetEx(std::move(request));
        return;
    }

    // Path and callback are copied out first because the request may be moved into a list below,
    // while both are still needed for the callback map.
    const std::string path = request->Path;
    DownloadFileCompleteCallback callback = request->Callback;
    auto it = m_res_request_map.find(path);
    if (it != m_res_request_map.end()) {
        // A second request for an open path starts no second transfer. It can raise the urgency of
        // the first and adds its callback; its other fields are dropped, and its callback later
        // receives the first request's data.
        UpdateExistRequestPriority(path, request->priority);
    } else {
        const bool normal = request->priority < kBackPriority;
        Enqueue(std::move(request), normal);
        // This entry stays from here until the final delivery, through the transfer and any
        // retries. That is how a later request for a file already on its way is recognized and
        // joined.
        it = m_res_request_map.emplace(path, CallbackQueue{}).first;
    }
    it->second.push_back(std::move(callback));
}

// Changes a request that is still waiting. The background list is looked at first, then the normal
// one; a path found in neither is left alone.
void ResService::UpdateExistRequestPriority(std::string_view path, std::int32_t newPriority) {
    const std::string n = Util::NormalizePath(path);
    if (auto b = m_unhandle_back_res_key_list.find(n); b != m_unhandle_back_res_key_list.end()) {
        auto it = m_unhandle_back_res_request_list.find(b->second);
        if (it != m_unhandle_back_res_request_list.end()) {
            // The copied pointer keeps the request alive when its list entry is erased below.
            RequestPtr request = it->second;
            if (request->priority == newPriority) return;
            request->priority = newPriority;
            // A background request changes lists only when its new priority is below
            // kBackPriority. Otherwise just the field changes and the entry stays under its old
            // key.
            if (newPriority < kBackPriority) {
                m_unhandle_back_res_request_list.erase(it);
                // Enqueue writes to the normal lists only, so the background path entry has to be
                // removed by hand.
                m_unhandle_back_res_key_list.erase(b);
                Enqueue(std::move(request), true);
            }
            return;
        }
    }
    auto k = m_unhandle_res_key_list.find(n);
    if (k == m_unhandle_res_key_list.end()) return;  // in flight, or not asked for
    auto it = m_unhandle_res_request_list.find(k->second);
    if (it == m_unhandle_res_request_list.end()) return;
    RequestPtr request = it->second;
    if (request->priority == newPriority) return;
    request->priority = newPriority;
    // Only a more urgent request moves; one asked for less urgently keeps its place.
    if (newPriority < it->first.priority) {
        // Only the request list needs an erase: Enqueue overwrites the old key in the path list.
        // The new key has a new running count.
        m_unhandle_res_request_list.erase(it);
        Enqueue(std::move(request), true);
    }
}

// Only stores the result under the lock, so workers can call it from their own threads. The
// callbacks run later, when Update reaches DeliverFinished.
void ResService::HttpDownloadComplete(RequestPtr request) {
    if (!request) return;
    std::lock_guard<std::mutex> lock(m_finish_queue_locker);
    m_finish_queue.push_back(std::move(request));
}

void ResService::StopDownloadOrWriteFile() {
    QLog::Log("[KeyPath]StopDownloadOrWriteFile");
    // The callbacks dropped here are not called. Running transfers are not halted; when one
    // reports later, Deliver finds no entry for its path, unless it was asked for again meanwhile,
    // and just logs it.
    m_res_request_map.clear();
    m_unhandle_res_request_list.clear();
    m_unhandle_res_key_list.clear();
    m_unhandle_back_res_request_list.clear();
    m_unhandle_back_res_key_list.clear();
    m_refused.clear();
    // Results already reported are dropped with the rest; their transfers are over, so they
    // stop counting as in flight (a transfer still running is counted out when it reports).
    std::lock_guard<std::mutex> lock(m_finish_queue_locker);
    for (const RequestPtr& request : m_finish_queue) m_downloading_list2.erase(request->Path);
    m_finish_queue.clear();
}

void ResService::UnHanlderResDownLoad() {
    // The list must not be empty. The first entry has the smallest key and is therefore the most
    // urgent one; the pointer is copied before the erase, and both lists are updated together.
    auto takeNormal = [this] {
        auto it = m_unhandle_res_request_list.begin();
        RequestPtr request = it->second;
        m_unhandle_res_request_list.erase(it);
        m_unhandle_res_key_list.erase(request->Path);
        return request;
    };
    // Has to run before the request is moved to a provider, since it reads the path and id from
    // it. DeliverFinished removes the entry again when the result arrives.
    auto inFlight = [this](const RequestPtr& request) {
        m_downloading_list2.emplace(request->Path, request->ReqId);
    };

    switch (downloadProvider) {
        case DownloadProvider::Download_TheadManual: {
            if (!m_normal_downloader) return;
            // Requests whose transfer has ended (their files on the way to the disk, or waiting
            // for their delivery) no longer hold a transfer: the workers go on with the next
            // ones, up to a bound on the bodies held in memory.
            std::size_t finished = static_cast<std::size_t>(m_normal_downloader->GetFinishedNum());
            if (m_back_downloader) finished += static_cast<std::size_t>(m_back_downloader->GetFinishedNum());
            // The provider counts are kept apart from the in-flight list and could be the larger.
            // Without this bound the unsigned subtraction below would wrap to a huge number.
            finished = std::min(finished, m_downloading_list2.size());
            // Example with three threads: 5 in flight and 2 finished leaves 3 active, so nothing
            // starts. Once 3 are finished only 2 are active, and one more may start.
            if (static_cast<int>(m_downloading_list2.size() - finished) >= m_download_thread_num ||
                finished >= DownloadCommitter::kMaxPending)
                return;
            // At most one request starts per call, and a waiting normal one goes before any
            // background one. A burst of requests is thus spread over several updates.
            if (!m_unhandle_res_request_list.empty()) {
                RequestPtr request = takeNormal();
                inFlight(request);
                m_normal_downloader->StartRequestGetEx(std::move(request));
                return;
            }
            // Background files only use a link the normal ones leave idle.
            if (m_unhandle_back_res_request_list.empty() || m_normal_downloader->GetDownloadingNum() != 0 ||
                !m_back_downloader || m_back_downloader->GetDownloadingNum() >= m_download_back_thread_num ||
                !m_back_download_flag)
                return;
            auto it = m_unhandle_back_res_request_list.begin();
            RequestPtr request = it->second;
            m_unhandle_back_res_request_list.erase(it);
            m_unhandle_back_res_key_list.erase(request->Path);
            inFlight(request);
            m_back_downloader->StartRequestGetEx(std::move(request));
            return;
        }
        case DownloadProvider::Download_ThreadPool:
            // Received files that still wait to be committed hold back all new transfers. Below
            // the bound, every idle pool object can get a request in the same call.
            if (m_committer->Pending() >= DownloadCommitter::kMaxPending) return;
            for (auto& downloader : m_thread_pool) {
                if (m_unhandle_res_request_list.empty()) break;
                if (downloader->isDownloading()) continue;
                RequestPtr request = takeNormal();
                QLog::Log("CreateWWWDownloader {0}", request->Path);
                inFlight(request);
                downloader->StartRequestGetEx(std::move(request));
            }
            return;
        case DownloadProvider::Download_WebRequestPool:
            if (m_unhandle_res_request_list.empty() || !m_normal_downloader) return;
            {
                RequestPtr request = takeNormal();
                inFlight(request);
                m_normal_downloader->StartRequestGetEx(std::move(request));
            }
            return;
        // Nothing to dispatch: with this provider CreateNewLoadQuest hands requests over directly
        // and they do not enter the lists.
        case DownloadProvider::Download_WebRequestManual: return;
    }
}

void ResService::Update() {
    if (!bDownloadFile) return;

    // CheckDownloadResBack sets this callback only after its last file is queued, so empty lists
    // then mean the round is over. Normal requests count as well and delay it. A failed file that
    // will be retried is back in a list by now and keeps the round open.
    if (m_download_back_callback && m_downloading_list2.empty() && m_unhandle_res_request_list.empty() &&
        m_unhandle_back_res_request_list.empty()) {
        // The callback is taken out and the state reset before the call, so it runs once per round
        // and may start another round itself.
        DownloadAllComplete callback = std::move(m_download_back_callback);
        m_download_back_callback = nullptr;
        const bool allSucc = m_download_back_all_succ;
        m_download_back_all_succ = true;
        Guarded(callback, "background download", allSucc ? DownloadResult::SUCCESS : DownloadResult::FAILED);
    }

    // Dispatch comes before the provider updates, so a request handed over now is stepped in this
    // same call. Delivery comes last and picks up whatever was reported up to then.
    if (!m_unhandle_res_request_list.empty() || !m_unhandle_back_res_request_list.empty()) UnHanlderResDownLoad();

    for (auto& d : m_thread_pool) d->OnUpdate();
    if (m_normal_downloader) m_normal_downloader->OnUpdate();
    if (m_back_downloader) m_back_downloader->OnUpdate();
    if (m_local_loader) m_local_loader->OnUpdate();

    DeliverFinished();
}

void ResService::DeliverFinished() {
    while (!m_refused.empty()) {
        // Taken off the queue before its callback runs, because the callback may request more
        // files or clear this queue through StopDownloadOrWriteFile.
        RequestPtr request = std::move(m_refused.front());
        m_refused.pop_front();
        Guarded(request->Callback, request->Path, *request);
    }
    while (true) {
        RequestPtr request;
        {
            // The lock covers only the removal of one entry. A callback may call
            // StopDownloadOrWriteFile, which takes the same non-recursive mutex and would deadlock
            // if it were still held.
            std::lock_guard<std::mutex> lock(m_finish_queue_locker);
            if (m_finish_queue.empty()) break;
            request = std::move(m_finish_queue.front());
            m_finish_queue.pop_front();
        }
        // Comes before Deliver, so the path is free when a retry or a callback queues it again.
        m_downloading_list2.erase(request->Path);
        Deliver(request);
    }
}

void ResService::Deliver(const RequestPtr& request) {
    auto it = m_res_request_map.find(request->Path);
    if (it == m_res_request_map.end()) {
        // Dropped by StopDownloadOrWriteFile while it was in flight.
        QLog::Log("[key-path] ResService callback error, not in callback queue  {0}", request->Path);
        return;
    }
    // Another try would find the disk as full as this one did.
    if (request->Result == DownloadResult::SUCCESS || request->Result == DownloadResult::NO_SPACE ||
        request->RetryTime >= kMaxRetry) {
        // The list is moved out and the entry erased before any callback runs. A callback that
        // asks for the same path then opens a new entry instead of appending to the list being
        // walked.
        CallbackQueue callbacks = std::move(it->second);
        m_res_request_map.erase(it);
        for (const auto& callback : callbacks) Guarded(callback, request->Path, *request);
        return;
    }
    // The test above comes before this step, so kMaxRetry counts the extra tries. If it were 3, a
    // request starting at 0 would be transferred four times before its failure is delivered.
    ++request->RetryTime;
    QLog::Log("[key-path]Retry_Download_Resource: {0}", request->Path);
    // The outcome of the failed try is wiped so that the next one starts clean. The request keeps
    // its id, and its callbacks stay in the map, unaware of the retry.
    request->Result = DownloadResult::UNHANDLE;
    request->Size = 0;
    request->Buffer.clear();
    // A failed background file is retried from the normal list.
    Enqueue(request, true);
}

void ResService::SetNormalThreadNum(int threads) {
    // Read at the next dispatch of the manual thread provider. Providers already running are not
    // restarted with the new width.
    m_download_thread_num = threads;
    QLog::Log("ResService SetNormalThreadNum, threadNum:{0}", threads);
}

void ResService::SetBackThreadNum(int threads, int everyFrameNum, int checkNumPerFrame) {
    // The first value limits parallel background transfers. The second is the number of frames to
    // wait after each round of queueing, and the third bounds how many outdated candidates one
    // round may discard.
    m_download_back_thread_num = threads;
    m_download_back_every_frame_num = everyFrameNum;
    m_download_back_check_num_per_frame = checkNumPerFrame;
    QLog::Log("ResService SetBackThreadNum, threadNum:{0} downloadEveryFrameNum:{1} downloadCheckNumPerFrame:{2}", threads,
              everyFrameNum, checkNumPerFrame);
}

void ResService::SetBackDownloadDiffNumPerFrame(int num) {
    // Number of list entries compared before CheckDownloadResBack pauses for a frame; values below
    // 1 act as 1.
    m_download_back_diff_num_per_frame = num;
    QLog::Log("ResService SetBackDownloadDiffNumPerFrame, Num:{0}", num);
}

void ResService::UpdateBackDownloadFlag(bool wifiAllowed, bool mobileAllowed) {
    const bool wifi = PakxHelper::isWifiConnected();
    const bool mobile = PakxHelper::isMobileConnected();
    // Worked out once per call, so it has to be called again when the connection or the settings
    // change. The flag stops new background files from being dispatched and leaves running
    // transfers alone. Example: on wifi with only mobile allowed, and no mobile link, it is false.
    m_back_download_flag = (wifi && wifiAllowed) || (mobile && mobileAllowed);
    QLog::Log("UpdateBackDownloadFlag back_download_flag:{0} wifi_flag:{1} wifi_connect:{2}, mobile_flag:{3} mobile_connect:{4}",
              m_back_download_flag, wifiAllowed, wifi, mobileAllowed, mobile);
}

// ---- background download ----

void ResService::StartDownLoadResBack(std::int32_t downloadingLevel, std::int32_t level,
                                      const std::map<std::string, std::int32_t>& priorityByPath,
                                      DownloadAllComplete allCallback) {
    QLog::Log("[KeyPath] ResService StartDownLoadResBack begin, DownloadingLevel:{0} level:{1} thread num:{2} "
              "ResPriorityDict.Count:{3}",
              downloadingLevel, level, m_download_back_thread_num, priorityByPath.size());
    // An empty map leaves a round already running untouched, and the callback is not called.
    if (priorityByPath.empty()) return;
    if (downloadProvider == DownloadProvider::Download_TheadManual && !m_back_downloader) {
        m_back_downloader = MakeProvider(downloadProvider);
        m_back_downloader->SetName("back");
        m_back_downloader->Start(m_download_back_thread_num);
    }
    // Only one round runs at a time: the task of the previous one is stopped before the new one
    // starts. Files it already queued stay queued.
    StopDownLoadResBack();
    if (!taskRunner_.start) return;
    // The coroutine takes the map by value because it outlives this call by many frames; a
    // reference to the caller's map could dangle after the first pause.
    m_back_task = taskRunner_.start(CheckDownloadResBack(downloadingLevel, level, priorityByPath, std::move(allCallback)));
    if (!m_back_task) QLog::LogWarning("[KeyPath] ResService StartDownLoadResBack: no task host");
}

void ResService::StopDownLoadResBack() {
    if (!m_back_task) return;
    const engine::TaskHandle task = m_back_task;
    // The handle is cleared before the stop call, so a repeated call returns at once.
    m_back_task = {};
    if (taskRunner_.stop) taskRunner_.stop(task);
}

engine::Task ResService::CheckDownloadResBack(std::int32_t downloadingLevel, std::int32_t level,
                                              std::map<std::string, std::int32_t> priorityByPath,
                                              DownloadAllComplete allCallback) {
    // A callback left from an earlier round is dropped without being called, and the new round
    // starts out as successful.
    m_download_back_callback = nullptr;
    m_download_back_all_succ = true;
    co_await engine::NextFrame{};

    QLog::Log("[KeyPath] ResService CheckDownloadResBack begin, DownloadingLevel:{0} level:{1} time:{2}", downloadingLevel,
              level, Now());
    if (!remoteJsonLoaded()) {
        ReloadRemoteVersionJson();
        QLog::Log("[KeyPath] ResService CheckDownloadResBack reload, time:{0}", Now());
    }
    co_await engine::NextFrame{};

    std::shared_ptr<const nlohmann::json> list;
    {
        // Only the pointer is copied under the lock. The walk below spans many frames, and this
        // copy keeps the list alive and its iterators valid even if remote_res_list is set to
        // another one meanwhile.
        std::lock_guard<std::mutex> lock(m_version_lock);
        list = remote_res_list;
    }
    QLog::Log("[KeyPath] ResService CheckDownloadResBack, remote_res_list count:{0} time:{1}", list ? list->size() : 0,
              Now());
    Systool::BinaryHeap<PriorityInfo> heap;
    heap.SetCapacity(10240);
    std::int64_t total = 0;
    if (list) {
        int compared = 0;
        for (auto it = list->begin(); it != list->end(); ++it) {
            // Spreads the comparison over frames. With a limit of 100 and 250 entries it pauses
            // after the 100th and the 200th. Skipped entries count too.
            if (compared >= std::max(1, m_download_back_diff_num_per_frame)) {
                co_await engine::NextFrame{};
                compared = 0;
            }
            ++compared;
            const std::string& path = it.key();
            const std::optional<std::int32_t> priority = VersionList::FieldInt32(it.value(), "priority");
            const std::optional<std::int32_t> size = VersionList::FieldInt32(it.value(), "size");
            if (!priority || !size) {
                QLog::LogWarning("[KeyPath] ResService CheckDownloadResBack skip {0}: no readable priority or size", path);
                continue;
            }
            std::int32_t p = *priority;
            // The caller's map can only make a file more urgent. With 5 in the list, a 2 from the
            // caller gives 2, while an 8 leaves 5. At level 3 the first file qualifies and the
            // second does not.
            if (auto f = priorityByPath.find(path); f != priorityByPath.end() && f->second < p) p = f->second;
            if (level >= p && CheckIsNeedUpdate(path)) {
                heap.Add(PriorityInfo{path, p, *size});
                total += *size;
            }
        }
    }
    m_back_todownload_size = static_cast<double>(total);
    QLog::Log("[KeyPath] ResService CheckDownloadResBack diff, outResList count:{0} size:{1} time:{2}", heap.Count(), total,
              Now());

    int queued = 0;
    std::int64_t queuedSize = 0;
    // Each round queues at most one file and then waits, which keeps the checks of a long list
    // from piling up in one frame.
    while (true) {
        if (heap.Count() == 0) {
            // Handed over only now. Set earlier, Update could find all lists empty before the
            // first file was queued and report the round as finished.
            if (allCallback) m_download_back_callback = std::move(allCallback);
            QLog::Log("[KeyPath] ResService CheckDownloadResBack done, num:{0} size:{1} time:{2}", queued, queuedSize, Now());
            // The task clears its own handle, so a later StopDownLoadResBack does not try to stop
            // one that has ended.
            m_back_task = {};
            co_return;
        }
        int discarded = 0;
        while (heap.Count() > 0) {
            const PriorityInfo next = heap.Remove();
            // Checked again because a normal request may have brought the file since the scan.
            // Files dropped here stay counted in m_back_todownload_size.
            if (!next.path.empty() && CheckIsNeedUpdate(next.path)) {
                CreateNewLoadQuest(next.path, DownloadPRI_Bottom, [this](const DownResInfo& r) { EachResDownload(r); });
                ++queued;
                queuedSize += next.size;
                break;
            }
            // The round ends at one more than the configured number: with 10, after the 11th
            // discarded candidate. With 0 it ends after the first.
            if (++discarded >= m_download_back_check_num_per_frame + 1) break;
        }
        // Waits at least one frame, also when the round queued nothing.
        for (int i = 0; i < std::max(1, m_download_back_every_frame_num); ++i) co_await engine::NextFrame{};
    }
}

void ResService::EachResDownload(const DownResInfo& info) {
    if (info.Result == DownloadResult::SUCCESS) {
        m_back_downloaded_size += info.Size;
        return;
    }
    QLog::Log("[KeyPath] EachResDownload res download error, path:{0} error:{1}", info.Path,
              DownloadResultName(info.Result));
    // If the callback is not set yet because files are still being queued, this flag carries the
    // failure to Update, which then reports FAILED at the end of the round.
    m_download_back_all_succ = false;
    if (m_download_back_callback) {
        // The first failure after the callback is set reports at once. It is cleared before the
        // call, so neither later failures nor Update report the round again; files still queued go
        // on downloading.
        DownloadAllComplete callback = std::move(m_download_back_callback);
        m_download_back_callback = nullptr;
        Guarded(callback, "background download", DownloadResult::FAILED);
    }
}

// ---- Lua batch ensure ----

std::int32_t ResService::BatchEnsureFileList(const std::vector<std::string>& paths, std::vector<std::string>& outList) {
    std::int64_t total = 0;
    for (const std::string& path : paths) {
        if (!CheckIsNeedUpdate(path)) continue;
        std::string n = Util::NormalizePath(path);
        total += GetRemoteResSize(n);
        // Results are appended to what outList already holds, in normalized form and in the order
        // of the input.
        outList.push_back(std::move(n));
    }
    // Summed in 64 bits and then limited to the return type. Three files of 1073741824 bytes give
    // 3221225472, which comes back as 2147483647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX));
}

// Turns names into asset paths, keeps those that need an update and requests them as one batch.
// The start callback runs before any request is made, and the completion callback once every file
// has a result, good or bad.
void ResService::BatchEnsureFileList(const std::vector<std::string>& names, std::int32_t priority,
                                     BatchStartFn onDownloadStart, BatchEnsureInfo::ErrorFn onDownloadError,
                                     BatchEnsureInfo::CompleteFn onDownloadComplete) {
    std::vector<std::string> paths;
    std::set<std::string> seen;
    for (const std::string& name : names) {
        std::string path = Util::GetAssetPath(name);
        // The set only detects repeats; the vector keeps the order in which the paths first
        // appeared.
        if (seen.insert(path).second) paths.push_back(std::move(path));
    }
    std::vector<std::string> toDownload;
    const std::int32_t total = BatchEnsureFileList(paths, toDownload);
    if (toDownload.empty()) {
        QLog::Log("BatchEnsureFileList call onDownloadComplete toDownLoadFiles.Count == 0");
        const std::vector<std::string> none;
        // With nothing to download, completion is called right here, before this function returns,
        // and the start callback is skipped. Both pointers refer to locals and are valid only
        // during the call.
        Guarded(onDownloadComplete, "BatchEnsureFileList", &paths, &none);
        return;
    }
    Guarded(onDownloadStart, "BatchEnsureFileList", total, toDownload);
    auto info = std::make_shared<BatchEnsureInfo>();
    // The keys are the normalized paths from above, which is the form a finished request carries
    // in its Path and the form the lookup in OnBatchEnsureFileDownloadComplete relies on.
    for (const std::string& path : toDownload) info->FileDownloadStatus.emplace(path, DownloadResult::UNHANDLE);
    info->OnError = std::move(onDownloadError);
    info->OnComplete = std::move(onDownloadComplete);
    // Registered before the requests are created, so that a result finds its batch however early
    // it is reported.
    BatchEnsureInfoList.push_back(std::move(info));
    for (const std::string& path : toDownload) {
        QLog::Log("BatchEnsureFileList CreateNewLoadQuest file: {0}", path);
        CreateNewLoadQuest(path, priority, [this](const DownResInfo& r) { OnBatchEnsureFileDownloadComplete(r); });
    }
}

void ResService::OnBatchEnsureFileDownloadComplete(const DownResInfo& info) {
    QLog::Log("OnBatchEnsureFileDownloadComplete file: {0}", info.Path);
    // Walks a copy because an error callback may start another batch, which would change the list
    // during the loop. The shared pointers keep each batch alive meanwhile.
    const auto open = BatchEnsureInfoList;
    for (const auto& batch : open) {
        auto it = batch->FileDownloadStatus.find(info.Path);
        if (it == batch->FileDownloadStatus.end()) continue;
        // The result is noted in every open batch that lists the file, not only in the one whose
        // request is being answered. A failure calls the error callback but does not end the
        // batch.
        it->second = info.Result;
        if (info.Result != DownloadResult::SUCCESS) Guarded(batch->OnError, "BatchEnsureFileList", info.Path, info.Result);
    }
    // Goes backwards, so erasing an entry does not shift those still to be looked at. A completion
    // callback can itself change the list, hence the second range test inside the loop.
    for (std::size_t i = BatchEnsureInfoList.size(); i-- > 0;) {
        if (i >= BatchEnsureInfoList.size()) continue;
        std::shared_ptr<BatchEnsureInfo> batch = BatchEnsureInfoList[i];
        if (!batch->IsComplete()) continue;
        // The batch is emptied and removed before its callback runs. A nested call from there
        // cannot complete it twice, and a walk that still holds it in its copy finds no files in
        // it.
        BatchEnsureInfo::CompleteFn done = std::move(batch->OnComplete);
        batch->OnComplete = nullptr;
        batch->OnError = nullptr;
        batch->FileDownloadStatus.clear();
        BatchEnsureInfoList.erase(BatchEnsureInfoList.begin() + static_cast<std::ptrdiff_t>(i));
        // Completion after downloads passes null for both lists, unlike the immediate case in
        // BatchEnsureFileList, so a completion callback has to accept both forms.
        const std::vector<std::string>* none = nullptr;
        Guarded(done, "BatchEnsureFileList", none, none);
    }
}
