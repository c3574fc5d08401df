/*
 * Fetches resource files over HTTP on background threads and hands each outcome to the resource
 * service, with three interchangeable providers behind one factory. The first runs a single job
 * slot on its own thread and reports straight from that thread; the second feeds a set of workers
 * from a request queue and collects results in a response queue that OnUpdate drains; the third
 * only fails requests. The two that transfer keep their cross-thread state in a reference-counted
 * Shared, which their threads also own, so a thread that outlasts its join limit still has valid
 * memory. Shutdown depends on order: signal the workers, close the gate to the service, abort
 * transfers, then join.
 */
#include "resources/www_downloaders.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "core/client_info.h"
#include "core/util.h"
#include "engine/web/http_client.h"
#include "engine/web/web_settings.h"
#include "foundation/log_redact.h"
#include "foundation/format.h"
#include "foundation/md5.h"
#include "foundation/qlog.h"
#include "foundation/qlog_thread.h"
#include "foundation/worker_thread.h"
#include "resources/download_committer.h"
#include "resources/file_helper_ex.h"

namespace {

using engine::web::HttpClient;
using engine::web::HttpErrorKind;
using engine::web::HttpResult;

// Bodies are reserved up to the listed size, never more than this in advance.
constexpr std::size_t kMaxReserve = 64u << 20;

// Keeps workers off the resource service once the provider is destroyed. A worker enters before
// it writes, records or reports, and leaves afterwards; Close waits for those inside and turns
// later ones away. No lock is held while inside.
class CommitGate {
public:
    bool Enter() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return false;
        ++inside_;
        return true;
    }
    void Leave() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --inside_;
        }
        cv_.notify_all();
    }
    void Close() {
        std::unique_lock<std::mutex> lock(mutex_);
        // Setting the flag before waiting means inside_ can only fall from here on, so the wait
        // ends once the present holders leave. A thread that is itself inside must not call this,
        // as it would wait for its own Leave.
        closed_ = true;
        cv_.wait(lock, [this] { return inside_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int inside_ = 0;
    bool closed_ = false;
};

// Pairs Enter with Leave, exceptions included. The caller must test entered before touching the
// service, because a closed gate gives a scope that holds nothing.
struct GateScope {
    CommitGate& gate;
    bool entered;
    explicit GateScope(CommitGate& g) : gate(g), entered(g.Enter()) {}
    ~GateScope() {
        if (entered) gate.Leave();
    }
};

// Byte counts here are 32-bit, so a larger size is capped at 2147483647 instead of wrapping to a
// negative number.
std::int32_t ClampSize(std::size_t n) { return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX)); }

// The listed size is only a hint. A listing of 100 MiB reserves 64 MiB and the vector grows past
// that as data arrives; zero or a negative listing reserves nothing, which also keeps a negative
// value from turning into a huge size_t.
void ReserveFor(std::vector<std::uint8_t>& body, std::int32_t listed) {
    if (listed > 0) body.reserve(std::min<std::size_t>(static_cast<std::size_t>(listed), kMaxReserve));
}

}  // namespace

// ============================ provider 0 ============================

struct WWWDownloader::Shared {
    explicit Shared(ResService& s) : service(&s) {}

    ResService* service;
    WorkerThread thread;

    // The one job; guarded by mutex.
    std::mutex mutex;
    std::condition_variable wake;
    std::shared_ptr<DownResInfo> job;
    std::string url;
    int maxTimeoutSecond = 120;
    std::uint64_t bodyLimit = 0;
    bool quit = false;

    HttpClient client;
    // Both atomics are written by the worker and read by the owning object without the mutex.
    std::atomic<bool> downloading{false};
    std::atomic<std::int32_t> bytes{0};
    CommitGate gate;

    void Run();
    void Transfer(const std::shared_ptr<DownResInfo>& request, const std::string& url, int maxTimeoutSecond,
                  std::uint64_t bodyLimit);
};

void WWWDownloader::Shared::Run() {
    while (true) {
        std::shared_ptr<DownResInfo> request;
        std::string u;
        int limit = 120;
        std::uint64_t maxBody = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate is tested before sleeping, so a job stored before this thread first
            // gets here is not missed, and a spurious wake-up goes back to sleep.
            wake.wait(lock, [this] { return quit || job != nullptr; });
            // Quit is tested before the job, so a thread woken by destruction never starts another
            // transfer.
            if (quit) return;
            request = std::move(job);
            job = nullptr;
            // The settings are copied out under the lock so that the transfer, which may take
            // minutes, runs without holding it.
            u = url;
            limit = maxTimeoutSecond;
            maxBody = bodyLimit;
        }
        Transfer(request, u, limit, maxBody);
    }
}

// Runs one request from start to report. The transfer part only collects a body or a failure code;
// all contact with the service comes afterwards, inside the gate, so that Close never has to wait
// for the network.
void WWWDownloader::Shared::Transfer(const std::shared_ptr<DownResInfo>& request, const std::string& u,
                                     int maxTimeoutSecond, std::uint64_t bodyLimit) {
    DownloadResult failure = DownloadResult::FAILED;
    std::vector<std::uint8_t> body;
    // Kept apart from the body itself, because a successful answer may be empty and must still be
    // submitted.
    bool haveBody = false;
    try {
        // Inside the try block, so running out of memory here becomes a failed request instead of
        // ending the thread.
        ReserveFor(body, request->size);
        const int headerMs = std::max(1, WWWDownloader::headerTimeoutMs.load());
        client.SetConnectTimeoutMs(headerMs);
        client.SetReadTimeoutMs(headerMs);
        // The setting is in seconds and the client takes milliseconds: 120 becomes 120000. Zero or
        // less is passed on as 0.
        client.SetTimeoutMs(maxTimeoutSecond > 0 ? static_cast<long>(maxTimeoutSecond) * 1000 : 0);
        client.SetMaxBodyBytes(bodyLimit);
        const HttpResult r = client.Get(u, [&](const char* p, std::size_t n) {
            body.insert(body.end(), reinterpret_cast<const std::uint8_t*>(p), reinterpret_cast<const std::uint8_t*>(p) + n);
            bytes.fetch_add(ClampSize(n));
            return true;
        });
        if (r.ok()) {
            haveBody = true;
        } else if (r.timedOut) {
            failure = DownloadResult::TIME_OUT;
        } else {
            QLog::LogError("[KeyPath]Http Response WebException: {0}, status code: {1}, file: {2}", r.message,
                           r.status, u);
        }
    } catch (const std::exception& e) {
        QLog::LogError("[KeyPath]HttpWebRequest Exception: {0}, file: {1}", e.what(), u);
    }

    {
        GateScope scope(gate);
        if (scope.entered) {
            try {
                // The object is free for its next transfer while the committer writes this one.
                ResService* s = service;
                // The callback captures the service pointer alone and nothing of this object, so
                // it does not matter what the object is doing by the time the committer calls
                // back. The service itself must still exist then.
                if (haveBody)
                    DownloadContract::SubmitBody(*s, request, std::move(body), std::nullopt,
                                                 [s](std::shared_ptr<DownResInfo> done) { s->HttpDownloadComplete(std::move(done)); });
                else
                    DownloadContract::CompleteWithError(*service, request, failure);
            } catch (const std::exception& e) {
                // Every request is reported once, also when finishing it failed.
                QLog::LogError("[KeyPath]HttpWebRequest Exception: {0}, file: {1}", e.what(), u);
                DownloadContract::CompleteWithError(*service, request, DownloadResult::FAILED);
            }
        }
    }
    // Cleared last and outside the gate, so the object counts as busy until its result is handed
    // over, and the flag also drops when the gate was closed.
    downloading.store(false);
}

WWWDownloader::WWWDownloader(ResService& service) : shared_(std::make_shared<Shared>(service)) {}

WWWDownloader::~WWWDownloader() { OnDestroy(); }

// Makes the thread on first need and does nothing when one exists, so both Start and a request can
// call it. The lambda holds its own reference to Shared, which keeps the mutex, client and gate
// alive after a detach.
void WWWDownloader::EnsureThread() {
    if (destroyed_ || shared_->thread.joinable()) return;
    std::shared_ptr<Shared> s = shared_;
    if (!s->thread.Start([s] { s->Run(); }, ClientInfo::threadStackSize))
        QLog::LogError("[KeyPath] WWWDownloader cannot start its pool thread");
}

void WWWDownloader::Start(int /*threadNum*/) { EnsureThread(); }

// Resets only the counters and settings; a transfer already running is not stopped by it.
void WWWDownloader::Reset() {
    shared_->downloading.store(false);
    shared_->bytes.store(0);
    url_.clear();
    mMaxTimeoutSecond_ = ResService::ResDownloadTimeoutSecond;
}

int WWWDownloader::StartRequestGetEx(std::shared_ptr<DownResInfo> request) {
    CreateWWWDownloader(std::move(request));
    return 0;
}

// Expects an idle object: there is a single job slot, so a second request stored before the worker
// takes the first would replace it. Callers check isDownloading() beforehand.
void WWWDownloader::CreateWWWDownloader(std::shared_ptr<DownResInfo> info) {
    if (!info) return;
    if (destroyed_) {
        QLog::LogError("[KeyPath]HttpWebRequest Exception: {0}, file: {1}", "downloader destroyed", info->Path);
        return;
    }
    // Must come before the flag is raised below, since it lowers that same flag and clears the
    // URL.
    Reset();
    QLog::Log("CreateWWWDownloader: {0}", info->Path);
    shared_->downloading.store(true);
    // Every try, retries included, goes to the main root.
    url_ = Util::GetHTTPDownloadPath(info->Path, info->version, false);
    EnsureThread();
    // Without a thread nobody would ever pick up the job, so the failure is reported from the
    // calling thread.
    if (!shared_->thread.joinable()) {
        QLog::LogError("[KeyPath]HttpWebRequest Exception: {0}, file: {1}", "no pool thread", RedactUrl(url_));
        DownloadContract::CompleteWithError(*shared_->service, info, DownloadResult::FAILED);
        shared_->downloading.store(false);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->job = std::move(info);
        shared_->url = url_;
        shared_->maxTimeoutSecond = mMaxTimeoutSecond_;
        // info was moved into the slot above and is null now, so the size is read through the job.
        shared_->bodyLimit = ResService::BodyLimitFor(shared_->job->size);
    }
    shared_->wake.notify_one();
}

bool WWWDownloader::isDownloading() const { return shared_->downloading.load(); }

std::int32_t WWWDownloader::bytesDownloaded() const { return shared_->bytes.load(); }

// The gate is closed before the abort because an aborted transfer ends as a failure, which the
// worker would otherwise report to a service that is going away. A job not yet taken is dropped
// without a report.
void WWWDownloader::OnDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    Shared& s = *shared_;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.quit = true;
        s.job = nullptr;
    }
    s.wake.notify_all();
    s.gate.Close();
    s.client.Abort();
    if (!s.thread.JoinFor(std::chrono::milliseconds(WWWDownloader2::kStopWaitMs))) s.thread.Detach();
}

// ============================ provider 1 ============================

struct WWWDownloader2::Worker {
    // Held by shared pointer apart from Worker, because Stop and OnDestroy discard the Worker even
    // when its detached thread is still using the client and these flags.
    struct State {
        HttpClient client;
        // The shared run flag is not enough to end a worker for good: Stop followed by Start turns
        // it back on, and a detached worker finishing its transfer would then carry on beside its
        // replacement. This flag is never cleared.
        std::atomic<bool> retired{false};
        bool leaving = false;  // guarded by the request lock
    };
    int number = 0;
    WorkerThread thread;
    std::shared_ptr<State> state = std::make_shared<State>();
};

// Shared by the provider, its workers and, weakly, the committer callbacks. No method here holds
// the request lock and the response lock together, so there is no order between them to keep.
struct WWWDownloader2::Shared : std::enable_shared_from_this<WWWDownloader2::Shared> {
    explicit Shared(ResService& s) : service(&s) {}

    ResService* service;

    // The request lock guards the queue, the run flag's changes and every worker's `leaving`.
    mutable std::mutex _httpThreadRequestLocker;
    std::condition_variable DownloadEvent;
    std::deque<std::shared_ptr<DownResInfoEx>> RequestQueue;
    std::atomic<bool> _threadStartFlag{false};

    mutable std::mutex _httpThreadResponseLocker;
    std::deque<std::shared_ptr<DownResInfoEx>> ResponseQueue;

    // A running total that nothing resets; it includes the bytes of transfers that failed later. A
    // speed has to be taken from the difference between two readings.
    std::atomic<std::int64_t> _downloadSizeForSpeed{0};
    std::atomic<int> transfersRunning{0};
    CommitGate gate;

    void HandleHttpRequest(int number, const std::string& setName, const std::shared_ptr<Worker::State>& state);
    void StartRequestInThread(const std::shared_ptr<DownResInfoEx>& request, Md5::Stream& digest, QLogThread& log,
                              HttpClient& client);
    void GetStreamComplete(std::vector<std::uint8_t> body, const std::shared_ptr<DownResInfoEx>& request,
                           QLogThread& log);
    void AddToFinishQueue(QLogThread& log, const std::shared_ptr<DownResInfoEx>& request);
};

// The loop of one worker thread. The digest, the log and the HTTP client are reused from request
// to request, and no other worker uses them.
void WWWDownloader2::Shared::HandleHttpRequest(int number, const std::string& setName,
                                               const std::shared_ptr<Worker::State>& state) {
    Md5::Stream digest;
    QLogThread log;
    // The set name and the worker number keep the logs apart: worker 2 of "normal" writes
    // client_download_normal_2.log.
    log.OpenLog(5, Format("client_download_{0}_{1}.log", setName, number));
    log.Log("WWWDownloader2:HandleHttpRequest Thread {0} Start", number);
    while (true) {
        std::shared_ptr<DownResInfoEx> request;
        {
            std::unique_lock<std::mutex> lock(_httpThreadRequestLocker);
            auto running = [&] { return _threadStartFlag.load() && !state->retired.load(); };
            // The wait is bounded, so even without a notification the worker looks at the flags
            // again after 200 ms.
            if (RequestQueue.empty() && running())
                DownloadEvent.wait_for(lock, std::chrono::milliseconds(kEventWaitMs),
                                       [&] { return !running() || !RequestQueue.empty(); });
            // Stopping wins over waiting work. Requests still queued stay there, and workers made
            // by a later Start take them up.
            if (!running()) {
                // Set in the same locked section that saw the stop. Otherwise Start could turn the
                // run flag on again just after this decision, take this worker for a live one and
                // leave its slot without a thread.
                state->leaving = true;
                break;
            }
            if (RequestQueue.empty()) continue;
            request = std::move(RequestQueue.front());
            RequestQueue.pop_front();
        }
        request->ThreadId = number;
        StartRequestInThread(request, digest, log, state->client);
    }
    log.Log("[KeyPath] Download thread {0} stop", number);
    log.CloseLog();
}

// Downloads and checks one request, then sends it one of two ways: a good body goes to the
// committer, everything else straight to the response queue. Exceptions from the transfer are
// turned into a failed result, so one bad request does not end the worker.
void WWWDownloader2::Shared::StartRequestInThread(const std::shared_ptr<DownResInfoEx>& request, Md5::Stream& digest,
                                                  QLogThread& log, HttpClient& client) {
    DownResInfoEx& r = *request;
    std::vector<std::uint8_t> body;
    bool received = false;
    transfersRunning.fetch_add(1);
    try {
        // No time-out of its own is the transfers' ceiling, never none.
        const long seconds = r.TimeoutSecond > 0 ? r.TimeoutSecond : engine::web::Settings::defaultTimeoutSeconds();
        client.SetTimeoutMs(seconds * 1000);
        // The 10 s read limit is for a body that stops coming; a server slow to start its answer
        // is bounded by the whole-request limit alone, as the thread-pool provider's is.
        client.SetReadTimeoutMs(kReadTimeoutMs);
        client.SetHeaderTimeoutMs(0);
        client.SetMaxBodyBytes(r.BodyLimit);
        log.Log("WWWDownloader2 StartRequestInThread url: {0}, reqId: {1}, id: {2}, retryTime: {3}, {4} {5} {6}", RedactUrl(r.Url),
                r.ReqId, r.Id, r.RetryTime, transfersRunning.load(), kDefaultConnectionLimit, false);
        digest.Finish();  // starts over, whatever an earlier failed transfer left in it
        ReserveFor(body, r.size);
        const HttpResult result = client.Get(r.Url, [&](const char* p, std::size_t n) {
            const auto* b = reinterpret_cast<const std::uint8_t*>(p);
            body.insert(body.end(), b, b + n);
            // Hashing each piece as it arrives saves a second pass over the whole body.
            digest.Update(std::span<const std::uint8_t>(b, n));
            _downloadSizeForSpeed.fetch_add(static_cast<std::int64_t>(n));
            return true;
        });
        // Unlike provider 0, a time-out gets no result code of its own here; it is FAILED, with
        // the cause in Error.
        if (!result.ok()) {
            // Status errors and transport failures (time-outs included) alike.
            log.LogError("http request WebException {0} error {1}", RedactUrl(r.Url), result.message);
            r.Error = result.message;
            r.Result = DownloadResult::FAILED;
        } else {
            received = true;
            const std::string md5 = digest.Finish();
            // With checking off, the computed digest replaces the listed one, so the record
            // describes the bytes that really arrived.
            if (!r.CheckMd5) {
                r.md5 = md5;
                r.Result = DownloadResult::SUCCESS;
            } else if (Md5::Same(md5, r.md5)) {
                r.Result = DownloadResult::SUCCESS;
            } else {
                log.Log("[KeyPath]md5 error: {0}", r.Path);
                log.Log("[KeyPath]md5 download: {0}", md5);
                log.Log("[KeyPath]md5 remote: {0}", r.md5);
                // The body did arrive, but this result keeps it from the committer, so a
                // mismatching file is not written.
                r.Result = DownloadResult::MD5_NOT_MATCH;
            }
        }
    } catch (const std::exception& e) {
        log.LogError("http request Exception {0} error {1}", RedactUrl(r.Url), e.what());
        r.Error = e.what();
        r.Result = DownloadResult::FAILED;
        received = false;
    }
    // Lowered before the result is queued, so GetFinishedNum already counts this request as
    // finished while it waits for the committer or for OnUpdate.
    transfersRunning.fetch_sub(1);

    GateScope scope(gate);
    if (!scope.entered) return;  // the provider is gone: nothing more is reported
    if (received && r.Result == DownloadResult::SUCCESS) {
        GetStreamComplete(std::move(body), request, log);
        return;
    }
    AddToFinishQueue(log, request);
}

void WWWDownloader2::Shared::GetStreamComplete(std::vector<std::uint8_t> body,
                                               const std::shared_ptr<DownResInfoEx>& request, QLogThread& log) {
    DownResInfoEx& r = *request;
    // Size is the length received; the lower-case size is the listed one used for the reserve and
    // the body limit.
    r.Size = ClampSize(body.size());
    r.Buffer = std::move(body);
    // With no path to write to, the request skips the committer and is queued as a failure.
    if (r.OutputPath.empty()) {
        log.LogError("WWWDownloader2 write failed: {0}", r.Path);
        r.Error = "write failed";
        r.Result = DownloadResult::FAILED;
        AddToFinishQueue(log, request);
        return;
    }
    // The committer writes the file, waits for the disk with the others of its batch and
    // records the version after the file is in place; this worker goes on meanwhile.
    log.Log("WWWDownloader2 AddToFinishQueue: {0}", r.Path);
    // A weak reference, so a pending write does not keep Shared alive. If it is gone when the
    // write ends, the result is dropped.
    std::weak_ptr<Shared> self = weak_from_this();
    // The callback only fills the response queue and never calls the service, which leaves the
    // report to OnUpdate on the main thread. It reads the outcome from the captured request, the
    // same object that was submitted.
    service->Committer().Submit(request, [self, request](std::shared_ptr<DownResInfo>) {
        std::shared_ptr<Shared> s = self.lock();
        if (!s) return;
        if (request->Result != DownloadResult::SUCCESS) request->Error = "write failed";
        std::lock_guard<std::mutex> lock(s->_httpThreadResponseLocker);
        s->ResponseQueue.push_back(request);
    });
}

void WWWDownloader2::Shared::AddToFinishQueue(QLogThread& log, const std::shared_ptr<DownResInfoEx>& request) {
    if (request->Result == DownloadResult::SUCCESS) log.Log("WWWDownloader2 AddToFinishQueue: {0}", request->Path);
    std::lock_guard<std::mutex> lock(_httpThreadResponseLocker);
    ResponseQueue.push_back(request);
}

WWWDownloader2::WWWDownloader2(ResService& service) : shared_(std::make_shared<Shared>(service)) {}

WWWDownloader2::~WWWDownloader2() { OnDestroy(); }

// Workers copy the name when they are made, so call this before Start; a later change reaches only
// workers created after it.
void WWWDownloader2::SetName(std::string_view name) { _downloaderName = std::string(name); }

void WWWDownloader2::Start() {
    std::int32_t n = 1;
    ClientInfo::ReadConfigNumber("EngineModule.max_download_thread", n);
    Start(n);
}

void WWWDownloader2::Start(int threadNum) {
    if (destroyed_) return;
    Shared& s = *shared_;
    std::vector<std::unique_ptr<Worker>> ended;
    {
        std::lock_guard<std::mutex> lock(s._httpThreadRequestLocker);
        s._threadStartFlag.store(true);
        // The set only grows here. With four live workers Start(2) still leaves four;
        // ChangeDownloadThreadNum(2) gets down to two because it stops them all first.
        if (static_cast<int>(_threads.size()) < threadNum) _threads.resize(static_cast<std::size_t>(threadNum));
        for (int i = 0; i < threadNum; ++i) {
            std::unique_ptr<Worker>& slot = _threads[static_cast<std::size_t>(i)];
            // A worker that has decided to leave is replaced; one still looping stays.
            if (slot && (slot->state->leaving || slot->state->retired.load() || slot->thread.finished()))
                ended.push_back(std::move(slot));
        }
    }
    // Joined after the lock is released, since a retired worker may still need that lock to notice
    // that it has to go.
    for (auto& w : ended)
        if (!w->thread.JoinFor(std::chrono::milliseconds(kStopWaitMs))) w->thread.Detach();
    for (int i = 0; i < threadNum; ++i) {
        std::unique_ptr<Worker>& slot = _threads[static_cast<std::size_t>(i)];
        if (slot) continue;
        auto w = std::make_unique<Worker>();
        w->number = i;
        // The thread gets its own references and plain copies, never this or the Worker, both of
        // which may be gone before it ends.
        std::shared_ptr<Shared> sp = shared_;
        std::shared_ptr<Worker::State> st = w->state;
        const std::string setName = _downloaderName;
        if (!w->thread.Start([sp, st, i, setName] { sp->HandleHttpRequest(i, setName, st); }, ClientInfo::threadStackSize)) {
            QLog::LogError("key-path >>> WWWDownloader2 cannot start thread {0}", i);
            // The slot stays empty, so the next Start tries again for this number.
            continue;
        }
        slot = std::move(w);
    }
    QLog::Log("key-path >>> WWWDownloader2 Start With {0} Thread", threadNum);
}

// Queued requests and the outstanding count are left as they are, so work resumes after another
// Start.
void WWWDownloader2::Stop() {
    Shared& s = *shared_;
    {
        std::lock_guard<std::mutex> lock(s._httpThreadRequestLocker);
        // Changed under the request lock so that a worker cannot test the flags, miss the change
        // and then go to sleep past the notification.
        s._threadStartFlag.store(false);
        for (auto& w : _threads)
            if (w) w->state->retired.store(true);
    }
    s.DownloadEvent.notify_all();
    // The waits follow one another, so four workers stuck in transfers can hold the caller for 4 x
    // 800 = 3200 ms.
    for (std::size_t i = 0; i < _threads.size(); ++i) {
        std::unique_ptr<Worker>& w = _threads[i];
        if (!w) continue;
        // One still busy with a transfer is left to finish it; its result is still delivered.
        if (!w->thread.JoinFor(std::chrono::milliseconds(kStopWaitMs))) w->thread.Detach();
        w.reset();
        QLog::Log("key-path >>> WWWDownloader2 Stop Thread {0}", i);
    }
    _threads.clear();
}

void WWWDownloader2::ChangeDownloadThreadNum(int n) {
    Stop();
    Start(n);
}

// Works on a copy, so the result is found in the record passed to HttpDownloadComplete, not in the
// one the caller submitted. The answer is the request number, or -1 for null.
int WWWDownloader2::StartRequestGetEx(std::shared_ptr<DownResInfo> request) {
    if (!request) return -1;
    auto ex = std::make_shared<DownResInfoEx>(*request);
    ex->Id = _requestId++;
    ex->Url = Util::GetHTTPDownloadPath(ex->Path, ex->version, ex->RetryTime > 0);
    ex->ThreadId = -1;
    ex->Error.clear();
    ex->TimeoutSecond = ResService::ResDownloadTimeoutSecond;
    ex->CheckMd5 = ResService::BCheckMd5;
    ex->BodyLimit = ResService::BodyLimitFor(ex->size);
    if (destroyed_) {
        QLog::LogError("http request Exception {0} error {1}", RedactUrl(ex->Url), "downloader destroyed");
        return ex->Id;
    }
    {
        std::lock_guard<std::mutex> lock(shared_->_httpThreadRequestLocker);
        shared_->RequestQueue.push_back(ex);
    }
    // A plain int is enough: only main-thread calls change it, here and in OnUpdate, so a worker
    // that finishes before this line runs cannot upset the count.
    ++_downloadingNum;
    shared_->DownloadEvent.notify_one();
    return ex->Id;
}

int WWWDownloader2::GetRequestQueueCount() const {
    std::lock_guard<std::mutex> lock(shared_->_httpThreadRequestLocker);
    return static_cast<int>(shared_->RequestQueue.size());
}

// Counts requests no longer waiting or transferring but not yet delivered, including those still
// with the committer. With 10 outstanding, 6 queued and 2 running the answer is 2. The numbers are
// read at different moments, so a request may be counted both as waiting and as running: 1 - 1 - 1
// gives -1, which the max turns into 0.
int WWWDownloader2::GetFinishedNum() const {
    int waiting = 0;
    {
        std::lock_guard<std::mutex> lock(shared_->_httpThreadRequestLocker);
        waiting = static_cast<int>(shared_->RequestQueue.size());
    }
    // A request between the queue and its worker counts as finished for a moment: at worst one
    // more request waits in the queue.
    return std::max(0, _downloadingNum - waiting - shared_->transfersRunning.load());
}

std::int64_t WWWDownloader2::GetByteDownloaded() const { return shared_->_downloadSizeForSpeed.load(); }

// Clearing the flag makes workers end, not pause. Setting it again creates no threads, so Start is
// needed to replace those that have left.
void WWWDownloader2::SetThreadStartFlag(bool run) {
    {
        std::lock_guard<std::mutex> lock(shared_->_httpThreadRequestLocker);
        shared_->_threadStartFlag.store(run);
    }
    if (!run) shared_->DownloadEvent.notify_all();
}

bool WWWDownloader2::threadStartFlag() const { return shared_->_threadStartFlag.load(); }

void WWWDownloader2::OnUpdate() {
    if (destroyed_) return;
    std::shared_ptr<DownResInfoEx> done;
    {
        std::lock_guard<std::mutex> lock(shared_->_httpThreadResponseLocker);
        if (shared_->ResponseQueue.empty()) return;
        done = std::move(shared_->ResponseQueue.front());
        shared_->ResponseQueue.pop_front();
    }
    // The lock is already released and the count lowered before the service is called, so the
    // service may submit or query from inside its completion handler without a deadlock on the
    // response lock.
    --_downloadingNum;
    shared_->service->HttpDownloadComplete(std::move(done));
}

// Differs from Stop in that running transfers are cut off and their results discarded. Results
// already in the response queue are not delivered either, because OnUpdate returns early once
// destroyed_ is set.
void WWWDownloader2::OnDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    QLog::Log("WWWDownloader2 OnDestroy");
    Shared& s = *shared_;
    {
        std::lock_guard<std::mutex> lock(s._httpThreadRequestLocker);
        s._threadStartFlag.store(false);
        for (auto& w : _threads)
            if (w) w->state->retired.store(true);
    }
    s.DownloadEvent.notify_all();
    // First keep everyone off the service, then cut the transfers short.
    s.gate.Close();
    // All clients are aborted before the first join, so the transfers wind down side by side while
    // the joins go through them in turn.
    for (auto& w : _threads)
        if (w) w->state->client.Abort();
    for (auto& w : _threads) {
        if (!w) continue;
        if (!w->thread.JoinFor(std::chrono::milliseconds(kStopWaitMs))) w->thread.Detach();
    }
    _threads.clear();
}

int WWWDownloader2::LiveWorkerCount() const {
    int n = 0;
    for (const auto& w : _threads)
        if (w && !w->thread.finished()) ++n;
    return n;
}

// ============================ provider 2 ============================

int WWWDownloader3::StartRequestGetEx(std::shared_ptr<DownResInfo> request) {
    // Null is answered with 0 here, where provider 1 answers -1.
    if (!request) return 0;
    // Nothing here can fetch a file; failing at once keeps callers from waiting for ever.
    QLog::LogError("[KeyPath] WWWDownloader3 cannot download {0}", request->Path);
    DownloadContract::CompleteWithError(service_, request, DownloadResult::FAILED);
    return 0;
}

// ============================ selection ============================

std::unique_ptr<IDownloadProvider> CreateFileDownloadProvider(ResService& service, ResService::DownloadProvider kind) {
    // There is no default branch, so a compiler that checks enum switches can point out a newly
    // added kind. A kind without a provider leaves the switch and yields null, which the caller
    // has to test for.
    switch (kind) {
        case ResService::DownloadProvider::Download_ThreadPool: return std::make_unique<WWWDownloader>(service);
        case ResService::DownloadProvider::Download_TheadManual: return std::make_unique<WWWDownloader2>(service);
        case ResService::DownloadProvider::Download_WebRequestPool: return std::make_unique<WWWDownloader3>(service);
        case ResService::DownloadProvider::Download_WebRequestManual: break;
    }
    return nullptr;
}
