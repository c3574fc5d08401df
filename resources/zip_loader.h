#pragma once
// Unpacks downloaded zip archives of resource files into the writable folder on background
// threads, checks each file against the remote list's MD5, records its version and reports each
// request once, on the main thread, from Update. Requests run side by side on up to kWorkers
// threads, each request's archives one after another; requests are reported as they finish.
//
//   int id = ZipLoader::Instance()->UnzipFile({"/pack/level_3.zip"}, [](ZipLoader::UnzipResult r) { ... });
//   ZipLoader::Instance()->Update();              // every frame, main thread
//
// Only entries the remote list knows and the local copy lacks are written. An entry whose name
// could leave the writable folder, or that is larger than its listed size, fails the archive
// (UnzipError) without being read. Archives are deleted only after a fully successful request.
// Files go through a temporary file renamed into place; the version is recorded afterwards.
//
// OnDestroy (at quit) ends the threads and joins them; the extractions in progress stop at once,
// leaving no partial file. The threads use the resource service: OnDestroy must run before the
// service closes its database or goes.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/singleton.h"
#include "foundation/worker_thread.h"

class ZipLoader : public Singleton<ZipLoader> {
public:
    enum class UnzipResult : std::int32_t {
        Waiting = 0,
        Success = 1,
        UnzipError = 2,
        ResMd5Error = 3,
        ResWriteError = 4,
        UserCancel = 5,
        NoSpace = 6,  // a file or its record found no room on the disk
    };
    static const char* UnzipResultName(UnzipResult r);

    using UnzipCallback = std::function<void(UnzipResult)>;

    struct UnzipRequest {
        std::int32_t Id = 0;
        std::vector<std::string> FileList;  // resource keys of the archives in the writable folder
        UnzipCallback UnzipCallbackList;
        UnzipResult Result = UnzipResult::Waiting;
        bool CheckMd5 = true;  // the digest setting when it was queued
    };

    static constexpr std::size_t kCopyBufferBytes = 1048576;
    // Threads that unzip at once: inflating is bound by the processor, and an update brings a
    // few packages.
    static constexpr std::size_t kWorkers = 4;
    // An entry up to this size is inflated once into memory, digested and written; a larger
    // one is digested in a first pass and inflated again to be written.
    static constexpr std::size_t kInMemoryEntryBytes = 8u << 20;
    // Limit of an entry whose size no list gives (the synchronous form).
    static constexpr std::uint64_t kMaxUnlistedEntryBytes = 256ull << 20;

    ZipLoader() = default;
    ~ZipLoader();
    ZipLoader(const ZipLoader&) = delete;
    ZipLoader& operator=(const ZipLoader&) = delete;

    // Queues the archives; the answer is the request's task number. Clears the stop flag and
    // starts the threads that are not running.
    std::int32_t UnzipFile(std::vector<std::string> fileList, UnzipCallback callback);
    // Calls back one finished request.
    void Update();
    // "(finished/total)" archives since the process started.
    std::string GetZipProgressStr() const;

    // The files the archives of the writable folder hold (resource keys, as UnzipFile takes
    // them): their count and their bytes once unzipped, as the archives declare them; nothing
    // when one cannot be read.
    struct Contents {
        std::size_t files = 0;
        std::int64_t bytes = 0;
    };
    static std::optional<Contents> ContentsOf(const std::vector<std::string>& archiveKeys);
    std::int32_t GetUnzipBytes(std::int32_t id) const;
    void StopZipFile(bool stopFlag) { _stopUnzipFlag.store(stopFlag); }
    std::int32_t GetTaskId() { return _taskId.fetch_add(1); }

    // Synchronous, on the caller's thread: every file entry of the archive at zipFile goes to
    // the writable path of its name, or of exPath when that is not empty. No digest, no record.
    UnzipResult Unzip(const std::string& zipFile, const std::string& exPath);

    // Ends the threads at quit: the extractions in progress are abandoned, queued requests are
    // not run and nothing more is reported. A later UnzipFile starts new threads.
    void OnDestroy();

    bool threadRunning() const {
        for (const WorkerThread& t : _zipThreads)
            if (t.joinable() && !t.finished()) return true;
        return false;
    }
    std::int32_t totalFileCount() const { return _totalFileCount.load(); }
    std::int32_t finishFileCount() const { return _finishFileCount.load(); }

    // Called on an extraction thread after each entry it has handled (written or not), with
    // the entry's key; two threads may call it at once. For progress displays; must not block.
    void SetEntryObserver(std::function<void(const std::string& key)> observer);

private:
    void HandleZipRequest();
    void Unzip(UnzipRequest& request);

    std::mutex _unzipLocker;  // _unzipList, the quit flag
    std::condition_variable UnzipEvent;
    std::deque<std::shared_ptr<UnzipRequest>> _unzipList;
    bool _quit = false;

    std::mutex _unzipfinishLocker;
    std::deque<std::shared_ptr<UnzipRequest>> _unzipFinishList;

    std::array<WorkerThread, kWorkers> _zipThreads;
    std::atomic<bool> _threadStartFlag{false};
    std::atomic<bool> _quitFlag{false};  // read inside the copy loop
    std::atomic<std::int32_t> _taskId{0};
    std::atomic<std::int64_t> _currentUnzippedByte{0};
    std::atomic<bool> _stopUnzipFlag{false};
    std::atomic<std::int32_t> _totalFileCount{0};
    std::atomic<std::int32_t> _finishFileCount{0};

    std::mutex _observerLocker;
    std::function<void(const std::string&)> _entryObserver;
};
