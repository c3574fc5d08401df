/*
 * Feeds a batch of files to the resource service one request at a time and turns the single
 * reports into one batch result. AddBatchDownload merges a list into _downloadList (not yet handed
 * over) and _unfinishList (not yet reported as successful), and sorts the waiting paths by
 * priority. Update moves the front path into a request when the limits allow, and the request's
 * callback leads back to EachFileDownloadComplete. The last success or the first failure goes to
 * FinishBatch, which resets the state before it calls the batch callbacks.
 */
#include "resources/download_manager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/util.h"
#include "engine/time.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"
#include "resources/res_service.h"

namespace {

double SecondsSinceStart() { return engine::Time::realtimeSinceStartup(); }
// The speed is measured in game time (it stands still while the game is paused by a time scale
// of 0), the per-second hand-over window in real time.
double Millis() { return engine::Time::time() * 1000.0; }
// The shift drops the remainder below 8192 bytes, which is 1/128 MB: 3,000,000 bytes give 366
// steps, or 2.859375.
float Megabytes(std::int64_t bytes) { return static_cast<float>(bytes >> 13) * (1.0f / 128.0f); }

// A caller's callback that fails does not keep the others from theirs.
constexpr const char* kBatchCallbackError = "DownloadManager batch callback error: {0}";

}  // namespace

DownloadManager::DownloadManager() = default;

// A path already in difflist1 keeps its entry, even if the other list has a different version or
// priority, and adds neither to the count nor to the sizes. Sizes of 2,000,000,000 and 500,000,000
// leave the list at 2,147,483,647, while addedBytes receives the true sum. The caller sets
// addedBytes to its starting value.
std::int32_t DownloadManager::MergeDiffList(DiffFileList& difflist1, const DiffFileList& difflist2,
                                           std::int64_t* addedBytes) {
    std::int32_t added = 0;
    for (const auto& [path, info] : difflist2.list) {
        if (difflist1.list.emplace(path, info).second) {
            // The 32-bit size of a list over 2 GiB stays at its largest value instead of wrapping.
            difflist1.size = static_cast<std::int32_t>(std::clamp<std::int64_t>(
                static_cast<std::int64_t>(difflist1.size) + info.size, 0, std::numeric_limits<std::int32_t>::max()));
            if (addedBytes) *addedBytes += std::max<std::int32_t>(0, info.size);
            ++added;
        }
    }
    return added;
}

// eachFile hears of the files of the whole running batch, not just those of this list. It may be
// empty.
void DownloadManager::AddBatchDownload(const DiffFileList& downloadList, DownloadAllComplete allCallback, EachFileComplete eachFile) {
    if (!_isDownloading) Reset();
    // So that the call below does not reset the batch again and drop the callback.
    _isDownloading = true;
    if (eachFile) _eachFileCallback.push_back(std::move(eachFile));
    AddBatchDownload(downloadList, std::move(allCallback));
}

void DownloadManager::AddBatchDownload(const DiffFileList& downloadList, DownloadAllComplete allCallback, int /*fileType*/) {
    if (!_isDownloading) Reset();
    _downloadList.file_type = FileType::NormalFile;
    const std::int32_t added = MergeDiffList(_downloadList, downloadList, &_totalDownBytes);
    _needDownloadCount += added;
    _downloadAllCallback.push_back(std::move(allCallback));

    // Rebuilt from everything still waiting, so urgent files of a new list overtake older ones.
    // The map yields paths in order and the sort is stable, so equal priorities stay in path
    // order: a(2), b(1), c(1) become b, c, a.
    std::vector<PriorityInfo> order;
    order.reserve(_downloadList.list.size());
    for (const auto& [path, info] : _downloadList.list) order.push_back(PriorityInfo{path, info.priority, 0});
    std::stable_sort(order.begin(), order.end(), [](const PriorityInfo& a, const PriorityInfo& b) { return a.priority < b.priority; });
    _downloadListByPriority.assign(order.begin(), order.end());

    _totalDownSize = Megabytes(_totalDownBytes);
    _isDownloading = true;
    QLog::Log("AddBatchDownload1: need to download size:{0}M count:{1}", _totalDownSize, _needDownloadCount);
    // Reached with an empty list while no batch runs: success is reported at once, before this
    // call returns. An empty list added to a running batch only adds its callback, which then
    // waits for that batch.
    if (_needDownloadCount == 0) {
        _isDownloading = false;
        DoCallBack(DownloadResult::SUCCESS);
        return;
    }
    // Kept apart from _downloadList because that one shrinks at hand-over, this one only when a
    // file is reported as successful.
    const std::int32_t merged = MergeDiffList(_unfinishList, downloadList);
    QLog::Log("AddBatchDownload1: unfinished download size:{0}M merge_count:{1} total_count:{2}",
              Megabytes(_unfinishList.size), merged, _unfinishList.list.size());
}

void DownloadManager::Update() {
    if (!_isPaused && !_downloadListByPriority.empty()) {
        ResService* service = ResService::Instance();
        // A limit of 0 or less switches this test off. Otherwise hand-over stops while the
        // service's unhandled and queued requests together reach the limit.
        const bool over = _resServiceMaxUnHandleResNum > 0 &&
                          service->GetUnHandleResRequestNum() + service->GetDownloaderQueueNum() >= _resServiceMaxUnHandleResNum;
        bool handOver = !over;
        if (_resServiceMaxReqNumPerSecond > 0) {
            const double now = SecondsSinceStart();
            // A window opens with the first check more than a second after the last one opened.
            // With a limit of 5 and a window opened at 10.0, five files may go out, then none
            // until a frame after 11.0.
            if (now > _resServiceThisSecond + 1.0) {
                _resServiceThisSecond = now;
                _resServiceReqNumThisSecond = 0;
            }
            handOver = handOver && _resServiceReqNumThisSecond < _resServiceMaxReqNumPerSecond;
        }
        if (handOver) {
            // A copy, since pop_front below destroys the element while its path is still needed.
            const PriorityInfo next = _downloadListByPriority.front();
            auto it = _downloadList.list.find(next.path);
            if (it == _downloadList.list.end()) {
                _downloadListByPriority.pop_front();
                return;
            }
            // A priority of 20 leaves here as 11, while 12 stays 12.
            auto request = std::make_shared<DownResInfo>(it->second);
            request->Path = next.path;
            // Refused paths get no output; the resource service fails them without a transfer.
            request->OutputPath = Util::CheckedWritablePath(next.path).value_or("");
            request->FileType = _downloadList.file_type;
            // Late files still go ahead of the background download.
            if (request->priority > 12) request->priority = 11;
            request->Result = DownloadResult::UNHANDLE;
            request->Callback = [](const DownResInfo& r) {
                // The manager may have been replaced since the request was handed over.
                if (DownloadManager* m = DownloadManager::GetInstance(0)) m->EachFileDownloadComplete(r);
            };
            service->CreateNewLoadQuest(std::move(request));
            ++_resServiceReqNumThisSecond;
            _downloadList.list.erase(it);
            _downloadListByPriority.pop_front();
        }
    }
    SampleSpeed();
}

void DownloadManager::SampleSpeed() {
    if (!_isInFileDownloadStage || !_isDownloading) return;
    const double now = Millis();
    // At most one sample per 1000 ms of game time; calls in between leave the speeds as they are.
    if (now < _lastCalcTime + 1000.0) return;
    ResService* service = ResService::GetInstance(0);
    const double total = static_cast<double>(_actualDownSize) + (service ? static_cast<double>(service->GetDownloadingSize()) : 0.0);
    double delta = 0;
    // The total includes bytes of running transfers, so it can fall when one ends without success.
    // The sample is then 0 and the mark stays: totals of 900, 700 and 950 count 50 new bytes at
    // the last step, not 250.
    if (total > _lastCalcDownSize) {
        delta = total - _lastCalcDownSize;
        _lastCalcDownSize = total;
    }
    const double interval = now - _lastCalcTime;
    _lastCalcTime = now;
    if (interval != 0) {
        // The oldest sample moves to the end and is overwritten. The sum is divided by all five
        // places, so one sample of 500 after four zeros shows as 100.
        std::rotate(_historySpeedPerSec.begin(), _historySpeedPerSec.begin() + 1, _historySpeedPerSec.end());
        _historySpeedPerSec.back() = static_cast<float>(delta / interval);
        float sum = 0;
        for (float v : _historySpeedPerSec) sum += v;
        _currentDownSpeed = sum / MaxHistorySize;
    }
    // The average since the last Reset counts completed files only. The test avoids dividing by
    // zero when no game time has passed.
    if (now != _calBeginTime) _globalDownSpeed = static_cast<float>(_actualDownSize / (now - _calBeginTime));
}

void DownloadManager::EachFileDownloadComplete(const DownResInfo& dataInfo) {
    // A request handed over before a reset belongs to no running batch.
    auto it = _unfinishList.list.find(dataInfo.Path);
    if (it == _unfinishList.list.end()) {
        QLog::Log("EachFileDownloadComplete: {0} is not part of the running batch", dataInfo.Path);
        return;
    }
    // One failed file ends the whole batch. Files still on their way are not called back; their
    // later reports find no entry in the emptied _unfinishList and are ignored above.
    if (dataInfo.Result != DownloadResult::SUCCESS) {
        QLog::Log("EachFileDownloadComplete: {0} {1} Fail", dataInfo.Path, DownloadResultName(dataInfo.Result));
        FinishBatch(dataInfo.Result);
        return;
    }
    _currentDownSize += dataInfo.Size;
    _actualDownSize += dataInfo.Size;
    ++_actualDownloadCount;
    _unfinishList.size -= dataInfo.Size;
    // Removed before the callbacks run, so they see UnfinishList without this file, and a second
    // report of the same path is ignored.
    _unfinishList.list.erase(it);
    _downloadSuccList.push_back(dataInfo.Path);
    // A copy: a callback may end the batch or start another.
    const std::vector<EachFileComplete> each = _eachFileCallback;
    for (const auto& callback : each) GuardCall([&] { callback(dataInfo.Path); }, kBatchCallbackError);
    if (_actualDownloadCount == _needDownloadCount) FinishBatch(DownloadResult::SUCCESS);
}

void DownloadManager::FinishBatch(DownloadResult result) {
    std::vector<DownloadAllComplete> callbacks = std::move(_downloadAllCallback);
    _downloadAllCallback.clear();
    // Callbacks run with IsDownloading already false. If the first one starts a batch, a list
    // added by the second joins it.
    Reset();
    for (const auto& callback : callbacks)
        if (callback) GuardCall([&] { callback(result); }, kBatchCallbackError);
}

void DownloadManager::DoCallBack(DownloadResult result) {
    // Works on a copy because a callback that adds a batch triggers Reset, which clears the member
    // during the loop.
    const std::vector<DownloadAllComplete> callbacks = _downloadAllCallback;
    for (const auto& callback : callbacks)
        if (callback) GuardCall([&] { callback(result); }, kBatchCallbackError);
}

// Drops the callbacks without calling them and restarts the clock of the average speed. The pause
// flag, both hand-over limits and the download stage flag survive, and requests already with the
// service are not withdrawn.
void DownloadManager::Reset() {
    _totalDownSize = 0;
    _totalDownBytes = 0;
    _currentDownSpeed = 0;
    _globalDownSpeed = 0;
    _currentDownSize = 0;
    _actualDownSize = 0;
    _needDownloadCount = 0;
    _actualDownloadCount = 0;
    _calBeginTime = Millis();
    _isDownloading = false;
    _downloadAllCallback.clear();
    _eachFileCallback.clear();
    _downloadList = DiffFileList{};
    _downloadListByPriority.clear();
    _unfinishList = DiffFileList{};
}

// Stops only the hand-over in Update: requests already with the service still report, and the
// speed is still sampled.
void DownloadManager::Pause() {
    _isPaused = true;
    ResService* s = ResService::Instance();
    QLog::Log("DownloadManager Pause, {0} files waiting for download, res service unhandle request num {1}, downloader queue num {2}",
              _downloadList.list.size(), s->GetUnHandleResRequestNum(), s->GetDownloaderQueueNum());
}

void DownloadManager::Resume() {
    _isPaused = false;
    ResService* s = ResService::Instance();
    QLog::Log("DownloadManager Resume, {0} files waiting for download, res service unhandle request num {1}, downloader queue num {2}",
              _downloadList.list.size(), s->GetUnHandleResRequestNum(), s->GetDownloaderQueueNum());
}

void DownloadManager::SetMaxUnHandleResNum(int num) {
    _resServiceMaxUnHandleResNum = num;
    QLog::Log("DownloadManager SetMaxUnHandleResNum to {0}", num);
}

// 0 or less means no limit per second.
void DownloadManager::SetMaxReqNumPerSecond(int num) {
    _resServiceMaxReqNumPerSecond = num;
    QLog::Log("DownloadManager SetMaxReqNumPerSecond to {0}", num);
}

// Only logs the number; no state changes.
void DownloadManager::SetSaveTmpDownloadPerReqNum(int num) { QLog::Log("DownloadManager SetSaveTmpDownloadPerReqNum to {0}", num); }

void DownloadManager::OnQuitFileDownloadState() {
    // SampleSpeed does nothing from here on, and Reset does not set the flag back. The last speeds
    // stay visible until a Reset clears them.
    _isInFileDownloadStage = false;
    QLog::Log("DownloadManager OnQuitFileDownloadState");
}
