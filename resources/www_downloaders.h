#pragma once
// The file download providers the resource service chooses from ("download_provider"):
//
//   0 WWWDownloader   one object per parallel transfer; the transfer runs on a pool thread of
//                     the object and always uses the main resource root.
//   1 WWWDownloader2  one object per worker set ("normal", "back"): worker threads doing
//                     blocking GETs, fed through a locked request queue and drained through a
//                     locked response queue, one finished request per frame. A retried request
//                     goes to the backup root.
//   2 WWWDownloader3  has no transfer of its own: every request fails at once.
//
// Providers 0 and 1 check the body's MD5 (unless "check_md5" is off), write the file through a
// temporary file renamed into place, record the version only after the rename, and report each
// request exactly once. A status outside 2xx fails the request and writes nothing. No
// credentials are sent. Worker threads get ClientInfo::threadStackSize.
//
// Submission, OnUpdate, Start, Stop and OnDestroy are main-thread calls. After OnDestroy returns
// no worker touches the resource service again; a worker stuck past the join limit is left to
// end by itself and its result is dropped.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "resources/download_contract.h"
#include "resources/download_types.h"
#include "resources/res_service.h"

// A request on its way through the threaded provider: a copy of the submitted record.
class DownResInfoEx : public DownResInfo {
public:
    explicit DownResInfoEx(const DownResInfo& info) : DownResInfo(info) {}

    std::int32_t Id = 0;        // the provider's own request number
    std::string Url;            // fixed at submission
    std::int32_t ThreadId = -1; // worker that took it
    std::string Error;          // what ended it, when it failed

    // Settings as they were at submission (the main thread owns them).
    std::int32_t TimeoutSecond = 120;
    bool CheckMd5 = true;
    std::uint64_t BodyLimit = 0;  // 0: the web layer's ceiling
};

// Provider 0.
class WWWDownloader final : public IDownloadProvider {
public:
    static constexpr int MAX_TIME_OUT = 30000;  // ms to wait for the answer's headers
    static constexpr int BUFFER_SIZE = 1024;
    // The header wait actually used; tests shorten it.
    static inline std::atomic<int> headerTimeoutMs{MAX_TIME_OUT};

    explicit WWWDownloader(ResService& service);
    ~WWWDownloader() override;

    // Makes the object's pool thread; the count is not used (one transfer per object).
    void Start(int threadNum) override;
    // Same as CreateWWWDownloader; the answer is 0.
    int StartRequestGetEx(std::shared_ptr<DownResInfo> request) override;
    void CreateWWWDownloader(std::shared_ptr<DownResInfo> info);
    // Not downloading, no request, start time now, byte count 0, time limit from the settings.
    void Reset();

    int GetDownloadingNum() const override { return isDownloading() ? 1 : 0; }
    bool isDownloading() const override;
    std::int64_t GetByteDownloaded() const override { return bytesDownloaded(); }
    std::int32_t bytesDownloaded() const;
    int mMaxTimeoutSecond() const { return mMaxTimeoutSecond_; }
    const std::string& url() const { return url_; }

    void OnDestroy() override;

    struct Shared;

private:
    void EnsureThread();

    std::shared_ptr<Shared> shared_;
    std::string url_;
    int mMaxTimeoutSecond_ = 120;
    bool destroyed_ = false;
};

// Provider 1.
class WWWDownloader2 final : public IDownloadProvider {
public:
    static constexpr int downloadBufferSize = 8192;
    static constexpr int kStopWaitMs = 800;
    static constexpr int kEventWaitMs = 200;
    static constexpr int kDefaultConnectionLimit = 1024;
    // Longest silence between two pieces of a body.
    static constexpr int kReadTimeoutMs = 10000;

    explicit WWWDownloader2(ResService& service);
    ~WWWDownloader2() override;

    // Thread count from "EngineModule.max_download_thread" (1 when missing).
    void Start();
    // Workers 0 .. threadNum-1: missing or ended ones are (re)made, live ones are left alone.
    void Start(int threadNum) override;
    void SetName(std::string_view name) override;
    const std::string& name() const { return _downloaderName; }
    // Ends the workers, waiting up to 800 ms for each.
    void Stop() override;
    void ChangeDownloadThreadNum(int n);

    int StartRequestGetEx(std::shared_ptr<DownResInfo> request) override;
    int GetRequestId() { return _requestId++; }
    int GetRequestQueueCount() const override;
    std::int64_t GetByteDownloaded() const override;
    int GetDownloadingNum() const override { return _downloadingNum; }
    int GetFinishedNum() const override;
    void SetThreadStartFlag(bool run) override;
    bool threadStartFlag() const;
    // Hands at most one finished request to the resource service.
    void OnUpdate() override;
    // Aborts running transfers and ends the workers; nothing is reported afterwards.
    void OnDestroy() override;

    // Workers whose threads have not ended.
    int LiveWorkerCount() const;

    struct Shared;
    struct Worker;

private:
    std::string _downloaderName = "normal";
    std::shared_ptr<Shared> shared_;
    std::vector<std::unique_ptr<Worker>> _threads;  // slot i holds worker number i
    int _requestId = 0;
    int _downloadingNum = 0;
    bool destroyed_ = false;
};

// Provider 2.
class WWWDownloader3 final : public IDownloadProvider {
public:
    explicit WWWDownloader3(ResService& service) : service_(service) {}
    void Start(int /*threadNum*/) override {}
    // Fails the request at once (logged); the answer is 0.
    int StartRequestGetEx(std::shared_ptr<DownResInfo> request) override;
    int GetDownloadingNum() const override { return 0; }

private:
    ResService& service_;
};

// The providers of kinds 0, 1 and 2; null for any other kind.
std::unique_ptr<IDownloadProvider> CreateFileDownloadProvider(ResService& service, ResService::DownloadProvider kind);
