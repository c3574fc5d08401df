#pragma once
// Download provider 3: fetches asset bundles with the engine's asset-bundle web request and puts
// each loaded bundle straight into the bundle cache, instead of writing files. It keeps one FIFO
// queue per download priority (0..14) and shares a few parallel transfers between them by fixed
// weights and per-priority caps. Each try of a transfer is a frame-spanning task; tries alternate
// between the main and the backup resource root with growing time-outs. Main thread only.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/task.h"
#include "resources/download_contract.h"
#include "resources/download_types.h"

class AssetBundleDownloader : public IDownloadProvider {
public:
    static constexpr int DOWNLOAD_PRI_TYPE = 15;
    static constexpr std::array<float, 16> DOWNLOAD_PRI_WEIGHT_ARR = {
        1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.1f};
    static constexpr std::array<std::int32_t, 16> MAX_DOWNLOAD_PRI_COUNT_ARR = {13, 13, 13, 13, 12, 11, 10, 10,
                                                                               10, 8,  3,  3,  3,  3,  3,  1};
    // Seconds of the first try; try k waits kTimeoutStep * (k + 1).
    static constexpr int kTimeoutStep = 25;

    using RequestPtr = std::shared_ptr<DownResInfo>;
    using TaskStarter = std::function<engine::TaskHandle(engine::Task)>;

    // Completions are reported to `service` (the resource service singleton when null).
    explicit AssetBundleDownloader(ResService* service = nullptr);
    ~AssetBundleDownloader() override;

    // Makes the queues once per instance. A later call only sets the transfer count and name, so
    // a repeated start of the resource service keeps what is queued and in flight.
    void Init(int max_download_count, std::string loaderName);
    bool initialized() const { return initialized_; }

    // A request from the resource service. A priority outside 0..14 is clamped (logged).
    void CreateNewLoadQuest(RequestPtr data);

    // The per-frame scheduling step.
    void OnUpdate() override;

    // In flight plus every queued record (superseded ones included).
    int GetRequestQueueCount() const override;
    std::int64_t GetByteDownloaded() const override { return _downloadedSize; }

    // The provider interface of the resource service.
    void Start(int threadNum) override;
    void SetName(std::string_view name) override { _loaderName = std::string(name); }
    int StartRequestGetEx(RequestPtr request) override;
    int GetDownloadingNum() const override { return _downloadingCount; }
    void OnDestroy() override;

    // Where the transfer tasks run; the default is the client's root component.
    void SetTaskStarter(TaskStarter starter) { starter_ = std::move(starter); }

    const std::string& loaderName() const { return _loaderName; }
    int maxDownloadCount() const { return MAX_DOWNLOAD_COUNT; }
    int downloadingCount(int priority) const;
    const std::vector<std::string>& downloadingList() const { return _downloadingList; }
    std::size_t queuedCount(int priority) const;

private:
    struct Shared;

    void _InsertDownload(RequestPtr data);
    int _UpdateDownloadInPriority(int pri, int maxCount);
    static engine::Task _StartDownload(std::shared_ptr<Shared> self, RequestPtr data);
    void _DownloadCompelete(const RequestPtr& data, bool started);

    std::int32_t MAX_DOWNLOAD_COUNT = 3;
    std::string _loaderName;
    std::array<std::int32_t, 16> _downloadingPriCountArr{};
    std::int32_t _downloadingCount = 0;
    std::int64_t _downloadedSize = 0;
    std::array<std::deque<RequestPtr>, DOWNLOAD_PRI_TYPE> _downloadPriTypeArr;
    std::vector<std::string> _downloadingList;
    std::map<std::string, std::deque<DownloadFileCompleteCallback>> _downloadCallbackMap;
    std::map<std::string, std::int32_t> _downloadResPriorityMap;

    ResService* service_;
    TaskStarter starter_;
    // Lets running transfers find out that the provider is gone.
    std::shared_ptr<Shared> shared_;
    bool initialized_ = false;
    int nextRequestId_ = 0;
};
