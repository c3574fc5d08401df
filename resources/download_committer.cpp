/*
 * Writes each good body to a temporary on the submitting thread, then lets one worker turn queued
 * items into finished files, version rows and reports. Run takes items off the queue in order,
 * CommitBatch carries a batch through, and an accepted request leaves through Hand. mutex_ guards
 * the queue, the stop flags and the running totals submitted_ and delivered_, from which Drain and
 * Pending tell what is outstanding. Stop refuses new work first, then waits while the worker
 * empties the queue.
 */
#include "resources/download_committer.h"

#include <utility>

#include "core/client_info.h"
#include "engine/atomic_file.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"
#include "resources/file_helper_ex.h"
#include "resources/res_service.h"

namespace {

std::mutex g_hookMutex;
DownloadCommitter::StageHook g_hook;

void AtStage(DownloadCommitter::Stage stage, const std::vector<std::string>& paths) {
    // The hook is copied under the lock and called after its release, so a hook may itself call
    // SetStageHook without deadlocking on g_hookMutex.
    DownloadCommitter::StageHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_hook;
    }
    if (hook) hook(stage, paths);
}

}  // namespace

void DownloadCommitter::SetStageHook(StageHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(hook);
}

DownloadCommitter::DownloadCommitter(ResService& service) : service_(service) {}

DownloadCommitter::~DownloadCommitter() { Stop(); }

// Moving the request out leaves item.request null, which Run reads as already reported. So a
// request is handed on once, even when its deliver function throws.
void DownloadCommitter::Hand(Item& item) {
    GuardCall([&] { item.deliver(std::move(item.request)); }, "[KeyPath] download delivery {0} failed: {1}", "");
}

void DownloadCommitter::Submit(std::shared_ptr<DownResInfo> request, Deliver deliver) {
    if (!request || !deliver) return;
    Item item{std::move(request), std::move(deliver), std::nullopt};
    DownResInfo& r = *item.request;
    // Into the page cache now; the sync waits for the batch.
    if (r.Result == DownloadResult::SUCCESS && !r.OutputPath.empty() && FileHelperEx::CreateParentDirectory(r.OutputPath)) {
        item.file.emplace(r.OutputPath, engine::AtomicWriteOptions{engine::Durability::kSyncFileAndFolder, 0666});
        item.file->Write(r.Buffer);
        item.file->StartWriteback();
    }
    {
        // Taken only after the body is written, so submitters do not wait for each other's writes.
        std::unique_lock<std::mutex> lock(mutex_);
        if (!stopping_) {
            // The thread starts with the first submission, under the lock so that two first
            // callers cannot both start it.
            if (!thread_.joinable() && !thread_.Start([this] { Run(); }, ClientInfo::threadStackSize)) {
                QLog::LogError("[KeyPath] the download committer cannot start its thread");
                // With no worker to deliver anything, this request and later ones are refused, and
                // no Drain is left waiting.
                stopping_ = stopped_ = true;
            }
        }
        if (!stopping_) {
            queue_.push_back(std::move(item));
            ++submitted_;
            lock.unlock();
            wake_.notify_one();
            return;
        }
    }
    QLog::LogError("[KeyPath] download of {0} finished after its service stopped", item.request->Path);
    item.request->Result = DownloadResult::FAILED;
    Hand(item);
}

void DownloadCommitter::Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The target is fixed at the call: with 10 submitted and 7 delivered this waits for 10, even
    // if 5 more arrive meanwhile. The queue is first in, first out, so a count is enough.
    const std::size_t target = submitted_;
    idle_.wait(lock, [&] { return delivered_ >= target || stopped_; });
}

std::size_t DownloadCommitter::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return submitted_ - delivered_;
}

void DownloadCommitter::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so Run cannot miss it between testing its condition and going to
        // sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.Join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
    }
    idle_.notify_all();
}

void DownloadCommitter::Run() {
    while (true) {
        std::vector<Item> batch;
        {
            // Held only while items are taken, so Submit can queue during the disk work. With 300
            // waiting, the batches are 128, 128 and 44.
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and everything is delivered
            // Whatever came in while the last batch was on its way to the disk goes together.
            while (!queue_.empty() && batch.size() < kMaxBatch) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        GuardCall([&] { CommitBatch(batch); }, "[KeyPath] download commit {0} failed: {1}", batch.size());
        // Requests a failure above left undelivered still get their one report.
        for (Item& item : batch) {
            if (!item.request) continue;
            item.request->Result = DownloadResult::FAILED;
            Hand(item);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Counted only once the whole batch is reported, so when Drain returns the deliver
            // functions have returned too.
            delivered_ += batch.size();
        }
        idle_.notify_all();
    }
}

void DownloadCommitter::CommitBatch(std::vector<Item>& batch) {
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    engine::AtomicBatch files(engine::Durability::kSyncFileAndFolder);
    // Maps a batch index to its index in files, as items without a temporary are not added. For a
    // good item, one without a file and another good one it holds 0, kNone, 1.
    std::vector<std::size_t> slot(batch.size(), kNone);
    std::vector<std::optional<PathInfo>> replaced(batch.size());
    std::vector<std::string> paths;
    paths.reserve(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        DownResInfo& r = *batch[i].request;
        paths.push_back(r.Path);
        if (r.Result != DownloadResult::SUCCESS || !batch[i].file) continue;
        slot[i] = files.Add(std::move(*batch[i].file));
        batch[i].file.reset();
        // The record of the bytes being replaced goes before the rename: a process killed between
        // the rename and the new row must not leave the old row naming the new bytes.
        if (r.FileType == FileType::NormalFile) replaced[i] = service_.ForgetRes(r.Path);
    }
    files.Commit();

    std::vector<ResService::ResRow> rows;
    std::vector<DownResInfo*> recorded;  // the requests of the rows
    for (std::size_t i = 0; i < batch.size(); ++i) {
        DownResInfo& r = *batch[i].request;
        if (r.Result != DownloadResult::SUCCESS) continue;
        // kNone is tested first because it is no valid index for files.result.
        if (slot[i] == kNone || !files.result(slot[i])) {
            QLog::LogError("WriteFile error   file[{0}]   error[{1}]", r.OutputPath,
                           slot[i] == kNone ? std::string("no place for the file") : files.result(slot[i]).Describe());
            r.Result = slot[i] != kNone && files.result(slot[i]).OutOfSpace() ? DownloadResult::NO_SPACE : DownloadResult::FAILED;
            // The old file is still whole: so is its record.
            if (replaced[i]) service_.UpdateRes(r.Path, replaced[i]->version, replaced[i]->md5);
            continue;
        }
        if (r.FileType == FileType::NormalFile) {
            rows.push_back({r.Path, r.version, r.md5});
            recorded.push_back(&r);
        }
    }
    AtStage(Stage::kRenamed, paths);
    DbWrite failure;
    service_.UpdateResBatch(rows, &failure);
    // A file without its record is not there for the next start: its download failed.
    if (!failure) {
        QLog::LogError("[KeyPath] download commit: {0} records not written, the downloads failed", recorded.size());
        // Only requests that had a row fail here; a ZipFile of the same batch keeps its SUCCESS.
        for (DownResInfo* r : recorded) r->Result = failure.OutOfSpace() ? DownloadResult::NO_SPACE : DownloadResult::FAILED;
    }
    AtStage(Stage::kRecorded, paths);
    for (Item& item : batch) Hand(item);
}
