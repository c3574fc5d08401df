#pragma once
// The resource service: where the current bytes of every resource file live (the package, the
// writable folder, nowhere), the three kinds of version knowledge (packaged list, local version
// database, remote list), the client's resource version and level numbers, on-demand export of
// packaged bundles, and the one download queue with its providers and the background download.
//
// Main thread, except where a member says otherwise: providers and the zip worker call UpdateRes,
// the remote-list readers and HttpDownloadComplete from their own threads. The version lock
// guards the maps, the status cache, the remote list and the database writes; the finish queue
// has its own lock; neither is held while the other is taken, nor during file work.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/client_info.h"
#include "engine/task.h"
#include "foundation/singleton.h"
#include "resources/download_contract.h"
#include "resources/download_types.h"
#include "resources/local_version_db.h"
#include "resources/version_list.h"

enum class LocalResourceStatus : std::int32_t {
    READ_STREAMINGASSETS = 0,  // read from the package
    READ_PERSISTENTDATA = 1,   // read from the writable folder
    RESOURCE_NOT_FOUND = 2,    // neither the package nor the database knows the file
};

const char* LocalResourceStatusName(LocalResourceStatus s);

class DownloadCommitter;

class ResService : public Singleton<ResService> {
public:
    using Bytes = std::vector<std::uint8_t>;
    using RequestPtr = std::shared_ptr<DownResInfo>;

    enum class DownloadProvider : std::int32_t {
        Download_ThreadPool = 0,
        Download_TheadManual = 1,
        Download_WebRequestPool = 2,
        Download_WebRequestManual = 3,
    };
    static const char* DownloadProviderName(DownloadProvider p);
    // The providers of this build for a kind; never null.
    static std::unique_ptr<IDownloadProvider> CreateBuiltInProvider(ResService& service, DownloadProvider kind);

    // Makes the provider objects of a kind; the default makes the built-in ones.
    using ProviderFactory = std::function<std::unique_ptr<IDownloadProvider>(ResService&, DownloadProvider)>;
    // Runs the background download as a frame-spanning task; the default is the main-loop
    // component's (xClientProxy::StartCoroutineFunc / StopCoroutineFunc).
    struct TaskRunner {
        std::function<engine::TaskHandle(engine::Task)> start;
        std::function<void(const engine::TaskHandle&)> stop;
    };

    static constexpr std::int32_t DownloadPRI_Bottom = 14;
    // Requests at this priority or above wait in the background list.
    static constexpr std::int32_t kBackPriority = 13;
    static constexpr std::int32_t kMaxRetry = 3;

    // The answer of GetResLoadInfo; its reads go through the service that made it.
    class ResLoadInfo {
    public:
        ResLoadInfo(ResService* service, std::string name, LocalResourceStatus status)
            : m_name(std::move(name)), m_status(status), service_(service) {}

        bool Exist() const { return m_status != LocalResourceStatus::RESOURCE_NOT_FOUND; }
        bool IsStreamingAssets() const { return m_status == LocalResourceStatus::READ_STREAMINGASSETS; }
        // Package files are opened by path; writable-folder files are loaded from their bytes.
        bool CanLoadWithPath() const { return m_status == LocalResourceStatus::READ_STREAMINGASSETS; }
        // Computed once; nothing (logged) for a file that does not exist.
        const std::optional<std::string>& GetPathForRead();
        const std::optional<std::string>& GetPathForLoadfromfile();
        const Bytes* GetData();
        std::string ToString() const;

        std::string m_name;
        LocalResourceStatus m_status;
        std::optional<std::string> m_path_for_read;
        std::optional<Bytes> m_data;

    private:
        ResService* service_;
    };

    // One open Lua batch ensure: a result per path, UNHANDLE until it arrives.
    struct BatchEnsureInfo {
        using ErrorFn = std::function<void(const std::string& path, DownloadResult result)>;
        // With both lists when nothing had to be downloaded; with null lists once the downloads
        // of the batch are over.
        using CompleteFn = std::function<void(const std::vector<std::string>* all, const std::vector<std::string>* none)>;
        std::map<std::string, DownloadResult> FileDownloadStatus;
        ErrorFn OnError;
        CompleteFn OnComplete;
        bool IsComplete() const;
    };
    using BatchStartFn = std::function<void(std::int32_t totalSize, const std::vector<std::string>& toDownload)>;

    // Downloads check their digest; a transfer ends after this many seconds. Read from the
    // configuration ("check_md5", "res_download_timeout_second") by ReadConfig. Whether files are
    // read from the writable folder first ("read_out_res_first") is ClientInfo::BResReadOutSide,
    // which the configuration reader itself needs.
    static inline bool BCheckMd5 = true;
    static inline std::int32_t ResDownloadTimeoutSecond = 120;
    // A version list's size may be off (hand-edited, or written by another tool) for a file
    // whose digest is right, so a body may run past its listed size up to listed x factor +
    // margin before the transfer is stopped ("res_download_size_factor",
    // "res_download_size_margin_kb"); the digest decides whether the file is the listed one.
    static inline std::int32_t ListedSizeFactor = 2;
    static inline std::int32_t ListedSizeMarginKb = 1024;
    static void ReadConfig();
    // The longest body a download of a file listed at `listed` bytes may have; 0 (the web
    // layer's own ceiling) when the list gives no size. Main thread (it reads the settings).
    static std::uint64_t BodyLimitFor(std::int32_t listed);

    // The script packs of the other processor width, dropped from every remote list loaded. Unset,
    // no pack is dropped.
    static inline std::function<std::vector<std::string>()> OtherBitPaks;

    ResService();
    ~ResService();
    ResService(const ResService&) = delete;
    ResService& operator=(const ResService&) = delete;

    // ---- start-up and shutdown ----

    // Opens the local version database, then rebuilds the packaged map and the database map.
    void Reset();
    // Thread count ("EngineModule.max_download_thread", 3 when missing or 0) and provider
    // ("download_provider", 0) from the configuration, then StartWith.
    void Start();
    // Prepares the provider; repeated calls keep the number of transfers (they never add more).
    void StartWith(DownloadProvider provider, int threadNum);
    void StopDownloadThread();
    // Drops pending requests, ends the workers and the background download, closes the database.
    void OnDestroy();
    void Stop();

    void SetProviderFactory(ProviderFactory factory) { providerFactory_ = std::move(factory); }
    void SetTaskRunner(TaskRunner runner) { taskRunner_ = std::move(runner); }

    // ---- status, paths and reads ----

    LocalResourceStatus GetLocalResourceStatus(std::string_view path);
    ResLoadInfo GetResLoadInfo(std::string_view path);
    void ClearResourceStatusCache();
    std::optional<Bytes> ReadFileWithVersion(std::string_view path);
    std::optional<Bytes> ReadFileWithVersion(std::string_view path, LocalResourceStatus status);
    std::optional<std::string> GetFilePathWithVersion(std::string_view path);
    std::optional<std::string> GetFilePathWithVersion(std::string_view path, LocalResourceStatus status);

    // ---- version knowledge per file (any thread) ----

    std::int32_t GetLocalDBResVersion(std::string_view path);
    std::string GetLocalDBResMd5(std::string_view path);
    std::optional<PathInfo> GetLocalDbInfo(std::string_view path);
    std::int32_t GetLocalJsonResVersion(std::string_view path);
    std::string GetLocalJsonResMd5(std::string_view path);
    std::string GetLocalResMd5(std::string_view path);
    std::vector<std::string> GetLocalFileList();

    // The remote list, by the path as given: see the table of missing-value answers.
    std::string GetRemoteResMd5(std::string_view path);      // "" without a list or entry
    std::int32_t GetRemoteResVersion(std::string_view path);  // -1 without a list, 0 without entry
    std::string GetRemoteResCRC(std::string_view path);      // "" without a list or entry
    std::int32_t GetRemoteResSize(std::string_view path);     // 0 without a list or entry
    // (Re)loads the remote list: the downloaded zip first, then the writable JSON, else the
    // packaged copy. False, keeping the list held before, when nothing could be loaded.
    bool ReloadRemoteVersionJson();
    bool remoteJsonLoaded() const { return remoteJsonLoaded_.load(); }

    bool CheckIsNeedUpdate(std::string_view path, std::string_view md5);
    bool CheckIsNeedUpdate(std::string_view path);
    // Records a file that is now whole in the writable folder; refused (false, logged) while the
    // file is missing, and without a database.
    bool UpdateRes(std::string_view path, std::int32_t version, std::string_view md5);
    // The file of path is about to be replaced: its record (when it has one) goes first, so that
    // a process killed between the replacement and the new record leaves no record naming bytes
    // it does not describe. Called by the writers that record with UpdateRes, before they write;
    // answers the record removed, which a writer whose write failed (the old file still whole)
    // records again.
    std::optional<PathInfo> ForgetRes(std::string_view path);
    // Several files recorded as UpdateRes does, in one database transaction; any thread.
    // Answers how many rows were written: all of the accepted ones, or none when the database
    // refused the batch or is not open (*failure then says why; it stays ok otherwise).
    struct ResRow {
        std::string path;
        std::int32_t version = 0;
        std::string md5;
    };
    std::size_t UpdateResBatch(std::span<const ResRow> rows, DbWrite* failure = nullptr);
    // Where the file providers put checked downloads into place and record them, in batches.
    DownloadCommitter& Committer() { return *m_committer; }
    static std::string GetRealPath(std::string_view path, std::string_view crc);

    // ---- packaged-file export ----

    bool NeedPackageExport();
    bool TryExportPackageResOnDemand(std::string_view path);
    bool TryGetPackagedResInfo(std::string_view path, std::int32_t& version, std::string& md5);
    bool MarkResExportedFromPackage(std::string_view path);
    bool CheckExportFlag();
    void MarkExportFlag();

    // ---- resource versions and levels (client_info; -1 without a database) ----

    // Opens the version database when it is not open yet: the client configuration reads the
    // level before the start-up resets this service. False without a writable folder.
    bool EnsureDatabase();

    std::int32_t GetLocalVersion();
    std::int32_t GetLocalLevel();
    std::int32_t GetRemoteLevel();
    std::int32_t GetOriginVersion();
    std::int32_t GetOriginLevel();
    std::int32_t GetTempVersion();
    void SetLocalVersion(std::int32_t v);
    void SetLocalLevel(std::int32_t v);
    void SetRemoteVersion(std::int32_t v);
    void SetRemoteLevel(std::int32_t v);
    void SetOriginVersion(std::int32_t v);
    void SetOriginLevel(std::int32_t v);
    void SetTempVersion(std::int32_t v);
    bool CheckFirstEnterGame();
    void SetFirstEnterGameFlag(bool isFirst);
    bool HasWebLogInitLoading();
    void SetHasWebLogInitLoading(bool flag);
    std::int32_t GetClientInfo(std::string_view key);
    void SetClientInfo(std::string_view key, std::int32_t value);

    // ---- web provider cache (stored settings "crc_{0}") ----

    void OnAssetBundleLoaded(std::string_view loaderName, const DownResInfo& info);
    bool CheckWebIsNeedUpdate(std::string_view path, std::string_view crc);

    // ---- download queue ----

    // A request for path with md5 and version from the remote list.
    void CreateNewLoadQuest(std::string_view path, std::int32_t priority, DownloadFileCompleteCallback callback);
    // A prepared request. A path that could leave the writable folder fails at the next Update
    // without a transfer.
    void CreateNewLoadQuest(RequestPtr request);
    void UpdateExistRequestPriority(std::string_view path, std::int32_t newPriority);
    // A provider reports; any thread.
    void HttpDownloadComplete(RequestPtr request);
    void Update();
    void StopDownloadOrWriteFile();

    int GetUnHandleResRequestNum() const { return static_cast<int>(m_unhandle_res_request_list.size()); }
    int GetUnHandleBackResRequestNum() const { return static_cast<int>(m_unhandle_back_res_request_list.size()); }
    int GetDownloaderQueueNum() const;
    std::int64_t GetDownloadingSize() const;
    // Requests handed to a provider whose transfer has not yet reported back.
    int GetDownloadingNum() const { return static_cast<int>(m_downloading_list2.size()); }
    // Paths with a request queued, in flight or waiting for delivery.
    int GetPendingPathNum() const { return static_cast<int>(m_res_request_map.size()); }

    // Position of a request in the queues: by priority, then by the order of queueing.
    struct QueueKey {
        std::int32_t priority = 0;
        std::uint64_t seq = 0;
        friend auto operator<=>(const QueueKey&, const QueueKey&) = default;
    };
    QueueKey CombineLoadPriority(std::int32_t priority);

    void SetNormalThreadNum(int threads);
    void SetBackThreadNum(int threads, int everyFrameNum, int checkNumPerFrame);
    void SetBackDownloadDiffNumPerFrame(int num);
    void UpdateBackDownloadFlag(bool wifiAllowed, bool mobileAllowed);
    void SetBackDownloadFlag(bool flag) { m_back_download_flag = flag; }

    // ---- background download ----

    void StartDownLoadResBack(std::int32_t downloadingLevel, std::int32_t level,
                              const std::map<std::string, std::int32_t>& priorityByPath, DownloadAllComplete allCallback);
    void StopDownLoadResBack();
    bool IsBackDownloadRunning() const { return static_cast<bool>(m_back_task); }
    double GetBackToDownloadSize() const { return m_back_todownload_size; }
    double GetBackDownloadedSize() const { return m_back_downloaded_size; }

    // ---- Lua batch ensure ----

    void BatchEnsureFileList(const std::vector<std::string>& names, std::int32_t priority, BatchStartFn onDownloadStart,
                             BatchEnsureInfo::ErrorFn onDownloadError, BatchEnsureInfo::CompleteFn onDownloadComplete);
    std::int32_t BatchEnsureFileList(const std::vector<std::string>& paths, std::vector<std::string>& outList);

    DownloadProvider downloadProvider = DownloadProvider::Download_ThreadPool;
    bool bDownloadFile = false;

private:
    // Callers in the order they asked.
    using CallbackQueue = std::vector<DownloadFileCompleteCallback>;

    void InitLocalVersionJson();
    void InitLocalVersionDB();
    // A write the database file refused of its own making (DbWrite::FileFault) sets the file
    // aside for a fresh one holding every row known here; then the write runs once more. Version
    // lock held.
    DbWrite WriteOrRebuildLocked(const std::function<DbWrite()>& write);
    LocalResourceStatus StatusLocked(std::string_view normalized);
    // The local MD5 by the resource status; the view lives while the lock is held. It reads a
    // cached status but does not cache one: checking a whole update list must not fill the cache
    // of the files the game reads.
    std::string_view LocalResMd5Locked(std::string_view normalized);

    void UnHanlderResDownLoad();
    void DeliverFinished();
    void Deliver(const RequestPtr& request);
    void EachResDownload(const DownResInfo& info);
    void OnBatchEnsureFileDownloadComplete(const DownResInfo& info);
    void DestroyProviders();
    std::unique_ptr<IDownloadProvider> MakeProvider(DownloadProvider kind);
    void Enqueue(RequestPtr request, bool normalList);
    engine::Task CheckDownloadResBack(std::int32_t downloadingLevel, std::int32_t level,
                                      std::map<std::string, std::int32_t> priorityByPath, DownloadAllComplete allCallback);

    // Version lock: the maps below, the status cache, the remote list, database writes.
    mutable std::mutex m_version_lock;
    LocalVersionDB m_db;
    VersionList::PackagedMap m_packaged;
    std::int32_t m_packaged_top_version = 0;  // the newest version in m_packaged, 0 at least
    PathMap<PathInfo> m_db_map;
    PathMap<LocalResourceStatus> ResourceStatusCacheDict;  // by normalised path
    PathMap<bool> webglResNeedUpdate;
    std::shared_ptr<const nlohmann::json> remote_res_list;
    std::atomic<bool> remoteJsonLoaded_{false};

    // Download queue (main thread).
    std::uint64_t m_res_request_handle_count = 0;
    std::int32_t m_req_id = 0;
    std::map<QueueKey, RequestPtr> m_unhandle_res_request_list;
    std::map<QueueKey, RequestPtr> m_unhandle_back_res_request_list;
    std::unordered_map<std::string, QueueKey> m_unhandle_res_key_list;  // the normal list by path
    std::unordered_map<std::string, QueueKey> m_unhandle_back_res_key_list;
    std::unordered_map<std::string, CallbackQueue> m_res_request_map;
    std::unordered_map<std::string, std::int32_t> m_downloading_list2;
    std::deque<RequestPtr> m_refused;  // failed before any transfer, delivered by Update

    std::mutex m_finish_queue_locker;
    std::deque<RequestPtr> m_finish_queue;

    int m_download_thread_num = 3;
    int m_download_back_thread_num = 1;
    int m_download_back_every_frame_num = 6;
    int m_download_back_diff_num_per_frame = 60;
    int m_download_back_check_num_per_frame = 20;
    bool m_back_download_flag = true;
    DownloadAllComplete m_download_back_callback;
    bool m_download_back_all_succ = true;
    double m_back_todownload_size = 0;
    double m_back_downloaded_size = 0;
    engine::TaskHandle m_back_task;
    std::vector<std::shared_ptr<BatchEnsureInfo>> BatchEnsureInfoList;

    ProviderFactory providerFactory_;
    TaskRunner taskRunner_;
    std::vector<std::unique_ptr<IDownloadProvider>> m_thread_pool;  // one object per transfer
    std::unique_ptr<IDownloadProvider> m_normal_downloader;
    std::unique_ptr<IDownloadProvider> m_back_downloader;
    // The web-request kind's second loader ("local_loader"): stepped, handed no requests.
    std::unique_ptr<IDownloadProvider> m_local_loader;
    // After the providers in the declaration order: it is stopped after they are destroyed.
    std::unique_ptr<DownloadCommitter> m_committer;
};
