#pragma once
// Batch downloads: turns the update's list of changed files into single requests of the resource
// service, paced per frame and per second, with progress and speed for the update panel, and one
// batch outcome: success once every file is in, or the first failure. Main thread only.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "foundation/singleton.h"
#include "resources/download_types.h"
#include "resources/diff_file_list.h"

class DownloadManager : public Singleton<DownloadManager> {
public:
    using DownloadAllComplete = ::DownloadAllComplete;
    using DownloadFileCompleteCallback = ::DownloadFileCompleteCallback;
    static constexpr int MaxHistorySize = 5;

    DownloadManager();

    // Adds the files of downloadList the running batch lacks, and the batch callback. The
    // fileType argument has no effect: files are handed over as NormalFile.
    void AddBatchDownload(const DiffFileList& downloadList, DownloadAllComplete allCallback, int fileType = 0);
    // The same, with a callback for each file of the batch that comes in whole and verified (its
    // path), called before the batch outcome: a caller can start on a file while the rest load.
    using EachFileComplete = std::function<void(const std::string& path)>;
    void AddBatchDownload(const DiffFileList& downloadList, DownloadAllComplete allCallback, EachFileComplete eachFile);
    // Hands over at most one file, then samples the speed.
    void Update();
    void Pause();
    void Resume();
    void SetMaxUnHandleResNum(int num);
    void SetMaxReqNumPerSecond(int num);
    void SetSaveTmpDownloadPerReqNum(int num);
    void OnQuitFileDownloadState();
    void Reset();
    // Adds to difflist1 the entries of difflist2 whose path it lacks; the number added. Their
    // sizes are also added to *addedBytes when given: the list's own size is 32 bits.
    static std::int32_t MergeDiffList(DiffFileList& difflist1, const DiffFileList& difflist2,
                                      std::int64_t* addedBytes = nullptr);
    // The completion of one file of a batch.
    void EachFileDownloadComplete(const DownResInfo& dataInfo);

    float TotalDownSize() const { return _totalDownSize; }
    void SetTotalDownSize(float mb) { _totalDownSize = mb; }
    // Megabytes of completed files, truncated to 1/128 MB.
    float ShowDownSize() const { return static_cast<float>(_currentDownSize >> 13) * (1.0f / 128.0f); }
    // Bytes per millisecond.
    float ShowDownSpeed() const { return _globalDownSpeed * 0.8f + _currentDownSpeed * 0.2f; }

    bool IsDownloading() const { return _isDownloading; }
    bool IsPaused() const { return _isPaused; }
    std::int32_t NeedDownloadCount() const { return _needDownloadCount; }
    std::int32_t ActualDownloadCount() const { return _actualDownloadCount; }
    int PendingCount() const { return static_cast<int>(_downloadList.list.size()); }
    const DiffFileList& UnfinishList() const { return _unfinishList; }
    const std::vector<std::string>& DownloadSuccList() const { return _downloadSuccList; }
    float CurrentDownSpeed() const { return _currentDownSpeed; }
    float GlobalDownSpeed() const { return _globalDownSpeed; }

private:
    void DoCallBack(DownloadResult result);
    // Takes the batch callbacks and resets, so that a callback may start the next batch.
    void FinishBatch(DownloadResult result);
    void SampleSpeed();

    std::vector<DownloadAllComplete> _downloadAllCallback;
    std::vector<EachFileComplete> _eachFileCallback;
    bool _isDownloading = false;
    bool _isPaused = false;
    std::int32_t _resServiceMaxUnHandleResNum = 0;
    std::int32_t _resServiceMaxReqNumPerSecond = 5;
    std::int32_t _resServiceReqNumThisSecond = 0;
    double _resServiceThisSecond = 0;
    bool _isInFileDownloadStage = true;
    float _totalDownSize = 0;
    // The batch's size in bytes, in 64 bits: a list over 2 GiB shows its whole size.
    std::int64_t _totalDownBytes = 0;
    float _currentDownSpeed = 0;
    float _globalDownSpeed = 0;
    double _lastCalcTime = 0;
    double _lastCalcDownSize = 0;
    std::int64_t _currentDownSize = 0;
    std::int64_t _actualDownSize = 0;
    double _calBeginTime = 0;
    std::array<float, MaxHistorySize> _historySpeedPerSec{};
    std::int32_t _needDownloadCount = 0;
    std::int32_t _actualDownloadCount = 0;
    DiffFileList _downloadList;
    std::deque<PriorityInfo> _downloadListByPriority;
    DiffFileList _unfinishList;
    std::vector<std::string> _downloadSuccList;
};
