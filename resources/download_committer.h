#pragma once
// Puts checked downloads into place in batches, on a thread of its own, so that no transfer
// worker waits for the disk. For each batch, in this order:
//
//   1. every body to a temporary beside its OutputPath (written by Submit, on the submitting
//      thread, into the page cache only: the disk starts on it at once but nobody waits), the
//      temporaries' data syncs issued together, each renamed over its target, each parent folder
//      synced once (engine::AtomicBatch);
//      (the row of each file being replaced is removed before the renames, and put back when its
//      file could not be put into place);
//   2. the version rows of the NormalFiles that made it, in one transaction
//      (ResService::UpdateResBatch);
//   3. the requests handed to their deliver functions, in the order they were submitted.
//
// So a version row is never written before its file's bytes and name are on disk, and a crash
// loses at most rows (whose files are then fetched again), never a row pointing at a file that
// is not whole. A file that cannot be put into place is delivered FAILED and gets no row.
//
// Submit and Drain may be called from any thread; deliver functions run on the committer's
// thread and must only hand the request on (a locked queue), never block on the committer.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/atomic_file.h"
#include "foundation/worker_thread.h"
#include "resources/download_types.h"

class ResService;

class DownloadCommitter {
public:
    using Deliver = std::function<void(std::shared_ptr<DownResInfo>)>;

    // Requests taken into one batch at most.
    static constexpr std::size_t kMaxBatch = 128;
    // Requests waiting for the disk beyond which the service starts no further transfer: each
    // holds its body and an open temporary until its batch is through.
    static constexpr std::size_t kMaxPending = 2 * kMaxBatch;

    explicit DownloadCommitter(ResService& service);
    // Commits what was submitted, then ends the thread.
    ~DownloadCommitter();
    DownloadCommitter(const DownloadCommitter&) = delete;
    DownloadCommitter& operator=(const DownloadCommitter&) = delete;

    // A request whose body (Buffer) passed its digest check, Result SUCCESS. Once stopped, the
    // request is delivered FAILED at once, on the caller's thread.
    void Submit(std::shared_ptr<DownResInfo> request, Deliver deliver);
    // Returns once everything submitted before the call has been delivered.
    void Drain();
    // Submitted and not yet delivered.
    std::size_t Pending() const;
    // Commits and delivers what was submitted, then ends the thread. Later submissions fail.
    void Stop();

    // For tests: called on the committer's thread after a batch's renames (kRenamed) and after
    // its rows (kRecorded), with the batch's request paths. A test that ends the process there
    // leaves exactly what a crash at that point would.
    enum class Stage { kRenamed, kRecorded };
    using StageHook = std::function<void(Stage, const std::vector<std::string>& paths)>;
    static void SetStageHook(StageHook hook);

private:
    struct Item {
        std::shared_ptr<DownResInfo> request;
        Deliver deliver;
        std::optional<engine::AtomicFile> file;  // the body's temporary, when it could be made
    };

    void Run();
    void CommitBatch(std::vector<Item>& batch);
    static void Hand(Item& item);

    ResService& service_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Item> queue_;
    std::size_t submitted_ = 0;  // guarded by mutex_
    std::size_t delivered_ = 0;  // guarded by mutex_
    bool stopping_ = false;
    bool stopped_ = false;
    WorkerThread thread_;
};
