/*
 * Unpacks downloaded zip archives on worker threads and puts their entries into the writable
 * resource folder, together with the resource records that describe them. UnzipFile queues a
 * request and wakes a worker; HandleZipRequest takes it, runs Unzip on it and puts it on a
 * finished list, from which Update delivers one callback per call. Within a request each archive
 * is one atomic batch: entries are checked and extracted to temporaries, committed together, and
 * their records are written after that. The two lists have a mutex each, while progress counts and
 * the stop and quit flags are atomics shared by the workers. A second Unzip overload works
 * synchronously on one archive and consults no resource records.
 */
#include "resources/zip_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/client_info.h"
#include "core/util.h"
#include "engine/atomic_file.h"
#include "engine/safe_path.h"
#include "foundation/format.h"
#include "foundation/md5.h"
#include "foundation/qlog.h"
#include "resources/file_helper_ex.h"
#include "resources/res_service.h"

namespace {

using Archive = std::unique_ptr<zip_t, void (*)(zip_t*)>;
using EntryFile = std::unique_ptr<zip_file_t, void (*)(zip_file_t*)>;

// Which file a path named when it was opened: a new copy renamed into its place is another.
struct FileId {
    // Device and inode identify a file together, since inode numbers repeat across devices.
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};

// Looks at what the path names now, unlike the id OpenArchive takes from its descriptor. Comparing
// the two tells whether the path was given a new file since the archive was opened.
std::optional<FileId> IdOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// The archive at path, read-only; id, when given, is the file that was opened.
Archive OpenArchive(const std::string& path, std::string& error, FileId* id = nullptr) {
    // The text is copied into the caller's string before zip_error_fini, because the pointer from
    // zip_error_strerror belongs to the error object.
    auto fail = [&error](int code) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        error = zip_error_strerror(&ze);
        zip_error_fini(&ze);
    };
    // zip_discard closes the archive without writing anything back, which is right for one that is
    // only read.
    auto keep = [](zip_t* z) {
        if (z) zip_discard(z);
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(errno == ENOENT ? ZIP_ER_NOENT : ZIP_ER_OPEN);
        return Archive(nullptr, keep);
    }
    struct stat st {};
    // Asking the descriptor rather than the path ties the id to the very file being read, even if
    // another is renamed over the path in between. If fstat fails, the caller's id keeps its
    // default zeros.
    if (id != nullptr && ::fstat(fd, &st) == 0) *id = FileId{st.st_dev, st.st_ino};
    int code = 0;
    // The descriptor belongs to the archive from here on, also when opening it fails.
    zip_t* raw = zip_fdopen(fd, 0, &code);
    if (!raw) fail(code);
    return Archive(raw, keep);
}

EntryFile OpenEntry(zip_t* archive, zip_uint64_t index) {
    return EntryFile(zip_fopen_index(archive, index, 0), [](zip_file_t* f) {
        if (f) zip_fclose(f);
    });
}

// Why an entry name may not become a file; nullptr when it may.
const char* RefuseEntryName(std::string_view name) {
    // The leading slash is tested first so that it gets a reason of its own in the log; every
    // other rule is left to SafePath.
    if (!name.empty() && name.front() == '/') return "absolute entry name";
    const engine::SafePath::Problem p = engine::SafePath::Check(name);
    return p == engine::SafePath::Problem::None ? nullptr : engine::SafePath::Describe(p);
}

// Zip archives list a folder as an entry whose name ends in a slash. Such entries carry no data,
// and parent folders are created when a file needs them.
bool IsDirectoryEntry(std::string_view name) { return !name.empty() && name.back() == '/'; }

// Changes ASCII letters only and ignores the locale, which is enough for hexadecimal digests.
std::string ToLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Kept apart from ReadError because quitting is no failure to report. Both derive from
// std::runtime_error, so a handler for Abandoned has to stand before one for std::exception.
struct Abandoned : std::runtime_error {
    Abandoned() : std::runtime_error("extraction abandoned") {}
};

// Reads an entry's data piece by piece, never more than `limit` bytes, and gives up as soon as
// the quit flag is raised.
class EntryReader {
public:
    // Throws ReadError if the entry cannot be opened, so a constructed reader has an open stream.
    // The quit flag is held by reference and must outlive the reader.
    EntryReader(zip_t* archive, zip_uint64_t index, std::uint64_t limit, const std::atomic<bool>& quit)
        : file_(OpenEntry(archive, index)), limit_(limit), quit_(quit) {
        if (!file_) throw ReadError(zip_strerror(archive));
    }

    // Bytes read into buffer; 0 at the end of the data.
    std::size_t Read(std::span<std::uint8_t> buffer) {
        // The flag is tested before each piece, so a quit waits for one buffer of data at most and
        // not for the whole entry.
        if (quit_.load()) throw Abandoned();
        const zip_int64_t n = zip_fread(file_.get(), buffer.data(), buffer.size());
        // A negative count is an error and has to be caught before the cast below, which would
        // turn it into a huge unsigned number.
        if (n < 0) throw ReadError(zip_file_strerror(file_.get()));
        total_ += static_cast<std::uint64_t>(n);
        // Counts what was really inflated, whatever size the archive declares. With a limit of
        // 100, reads of 64 and 36 bytes pass, and one byte more throws. The bytes over the limit
        // are already in the caller's buffer by then, so the caller must drop what it has on a
        // throw.
        if (total_ > limit_) throw ReadError("entry larger than its listed size");
        return static_cast<std::size_t>(n);
    }

private:
    EntryFile file_;
    std::uint64_t limit_;
    const std::atomic<bool>& quit_;
    std::uint64_t total_ = 0;
};

enum class EntryOutcome { Written, Md5Error, WriteError, NoSpace };

// Running out of space is kept apart from other write errors because Unzip then stops opening
// archives, while after another write error it goes on to the next.
EntryOutcome WriteFailure(const engine::AtomicWriteResult& r) {
    return r.OutOfSpace() ? EntryOutcome::NoSpace : EntryOutcome::WriteError;
}

struct EntryJob {
    zip_t* archive;
    zip_uint64_t index;
    std::uint64_t declaredSize;  // 0 when the archive does not say
    bool sizeKnown;
    std::uint64_t limit;
    std::string target;
    bool checkMd5;
    std::string remoteMd5;
    // Scratch space lent by the caller and reused for one entry after another; its contents mean
    // nothing between entries.
    std::span<std::uint8_t> buffer;
    const std::atomic<bool>* quit;
    // Runs once the entry is known good, right before its file is replaced.
    std::function<void()> beforeWrite;
};

// Digest first, write only a matching entry: to a temporary of the archive's batch, which puts
// it into place with the others. Throws ReadError or Abandoned.
EntryOutcome ExtractEntry(const EntryJob& job, engine::AtomicBatch& batch, std::size_t& slot, std::string& digest) {
    // An unknown size is passed as 0, which would look like a tiny entry, so sizeKnown has to be
    // tested as well. Entries of unknown size take the streaming path below.
    const bool inMemory = job.sizeKnown && job.declaredSize <= ZipLoader::kInMemoryEntryBytes;
    if (inMemory) {
        // One inflate: the data is held, digested and then written.
        std::vector<std::uint8_t> data(static_cast<std::size_t>(job.declaredSize));
        EntryReader reader(job.archive, job.index, job.limit, *job.quit);
        std::size_t got = 0;
        // One Read may return less than was asked for, so the loop goes on until the declared size
        // is filled or the data ends.
        while (got < data.size()) {
            const std::size_t n = reader.Read(std::span<std::uint8_t>(data).subspan(got));
            if (n == 0) break;
            got += n;
        }
        // Cuts off the unfilled tail if the data ended early: with 10 bytes declared and 7 read,
        // the digest and the file cover 7 bytes, not 7 and three zeros.
        data.resize(got);
        // Data past the declared size still counts against the limit.
        while (std::size_t n = reader.Read(job.buffer)) data.insert(data.end(), job.buffer.begin(), job.buffer.begin() + n);
        // The digest is handed back before the comparison, so the caller can log it when it does
        // not match.
        digest = Md5::OfBuffer(data);
        if (job.checkMd5 && !Md5::Same(digest, job.remoteMd5)) return EntryOutcome::Md5Error;
        if (!FileHelperEx::CreateParentDirectory(job.target)) return EntryOutcome::WriteError;
        slot = batch.Add(job.target, data);
        if (!batch.result(slot)) {
            QLog::LogError("WriteFile error   file[{0}]   error[{1}]", job.target, batch.result(slot).Describe());
            return WriteFailure(batch.result(slot));
        }
        return EntryOutcome::Written;
    }

    // The first pass only digests, so a mismatch is found before a folder or temporary is created.
    // The price is that a large checked entry is inflated twice.
    if (job.checkMd5) {
        Md5::Stream md5;
        EntryReader reader(job.archive, job.index, job.limit, *job.quit);
        while (std::size_t n = reader.Read(job.buffer)) md5.Update(job.buffer.first(n));
        digest = md5.Finish();
        if (!Md5::Same(digest, job.remoteMd5)) return EntryOutcome::Md5Error;
    }
    // The entries of a zip cannot seek once compressed: the data is opened again to be written.
    if (!FileHelperEx::CreateParentDirectory(job.target)) return EntryOutcome::WriteError;
    Md5::Stream md5;
    EntryReader reader(job.archive, job.index, job.limit, *job.quit);
    engine::AtomicFile file(job.target, {batch.durability(), 0666});
    // Ends at the end of the data or at the first failed write. If Read throws, the function is
    // left before the file is added to the batch, so the entry takes no part in the commit.
    while (file.ok()) {
        const std::size_t n = reader.Read(job.buffer);
        if (n == 0) break;
        md5.Update(job.buffer.first(n));
        file.Write(job.buffer.first(n));
    }
    if (!file.ok()) {
        QLog::LogError("WriteFile error   file[{0}]   error[{1}]", job.target, file.result().Describe());
        return WriteFailure(file.result());
    }
    // With the check on, the digest was already set by the first pass. Without it, this pass
    // supplies the digest that goes into the resource record.
    if (!job.checkMd5) digest = md5.Finish();
    // The finished temporary moves into the batch; its rename happens at Commit, so Written does
    // not yet mean that the target has changed.
    slot = batch.Add(std::move(file));
    return EntryOutcome::Written;
}

}  // namespace

// Adds up the files and unpacked bytes from the archives' directories without inflating anything.
// One archive that is refused or cannot be read voids the whole answer, so a caller never gets a
// partial sum.
std::optional<ZipLoader::Contents> ZipLoader::ContentsOf(const std::vector<std::string>& archiveKeys) {
    Contents c;
    for (const std::string& key : archiveKeys) {
        const std::optional<std::string> path = Util::CheckedWritablePath(key);
        if (!path) return std::nullopt;
        std::string error;
        Archive archive = OpenArchive(*path, error);
        if (!archive) return std::nullopt;
        const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0) return std::nullopt;
            if ((st.valid & ZIP_STAT_NAME) && st.name && IsDirectoryEntry(st.name)) continue;
            ++c.files;
            // An entry without a declared size counts as a file but adds no bytes. A declared size
            // is capped, so one absurd value cannot swamp the sum.
            if (st.valid & ZIP_STAT_SIZE)
                c.bytes += static_cast<std::int64_t>(std::min<zip_uint64_t>(st.size, kMaxUnlistedEntryBytes));
        }
    }
    return c;
}

const char* ZipLoader::UnzipResultName(UnzipResult r) {
    switch (r) {
        case UnzipResult::Waiting: return "Waiting";
        case UnzipResult::Success: return "Success";
        case UnzipResult::UnzipError: return "UnzipError";
        case UnzipResult::ResMd5Error: return "ResMd5Error";
        case UnzipResult::ResWriteError: return "ResWriteError";
        case UnzipResult::UserCancel: return "UserCancel";
        case UnzipResult::NoSpace: return "NoSpace";
    }
    // Reached only by a value outside the enumerators, for instance one made by a cast.
    return "Unknown";
}

// The workers run on this object's members, so they must be joined before those are destroyed.
ZipLoader::~ZipLoader() { OnDestroy(); }

// Returns the request's id at once; the result comes later through Update, also when no worker
// could be started, so the callback never runs inside this call.
std::int32_t ZipLoader::UnzipFile(std::vector<std::string> fileList, UnzipCallback callback) {
    auto request = std::make_shared<UnzipRequest>();
    request->Id = GetTaskId();
    request->FileList = std::move(fileList);
    request->UnzipCallbackList = std::move(callback);
    request->Result = UnzipResult::Waiting;
    request->CheckMd5 = ResService::BCheckMd5;

    bool anyRunning = false;
    for (WorkerThread& t : _zipThreads) {
        // A worker that has ended is still joinable and would pass for a running one. Joining it
        // frees the slot, and the next test starts it afresh.
        if (t.joinable() && t.finished()) t.Join();
        if (!t.joinable()) {
            // Must be raised before the thread starts: HandleZipRequest tests it on entry and
            // would return at once.
            _threadStartFlag.store(true);
            if (!t.Start([this] { HandleZipRequest(); }, ClientInfo::threadStackSize)) continue;
        }
        anyRunning = true;
    }
    // One running worker is enough to serve the queue. With none the request would wait forever,
    // so it goes straight to the finished list as UnzipError.
    if (!anyRunning) {
        QLog::LogError("[keypath]\tZipLoader unzip_error\tzip_file[{0}]\terror[{1}]", "", "no extraction thread");
        request->Result = UnzipResult::UnzipError;
        const std::int32_t failedId = request->Id;
        std::lock_guard<std::mutex> lock(_unzipfinishLocker);
        _unzipFinishList.push_back(std::move(request));
        return failedId;
    }
    // The stop flag belongs to the loader and not to a request, so a stop asked for earlier has to
    // be cleared or it would cancel this request at its first archive.
    _stopUnzipFlag.store(false);
    // Counts archives, not entries. It is raised before the request is queued, so a fast worker
    // cannot push the finished count past the total.
    _totalFileCount.fetch_add(static_cast<std::int32_t>(request->FileList.size()));
    // The id is read before the request is moved into the list, after which the pointer is null.
    const std::int32_t id = request->Id;
    {
        std::lock_guard<std::mutex> lock(_unzipLocker);
        _unzipList.push_back(std::move(request));
    }
    UnzipEvent.notify_one();
    return id;
}

void ZipLoader::Update() {
    std::shared_ptr<UnzipRequest> done;
    {
        std::lock_guard<std::mutex> lock(_unzipfinishLocker);
        if (_unzipFinishList.empty()) return;
        // The request is taken out under the lock, but its callback runs after the lock is
        // released. A callback may therefore call UnzipFile, which can take this same mutex when
        // no thread starts.
        done = std::move(_unzipFinishList.front());
        _unzipFinishList.pop_front();
    }
    if (!done->UnzipCallbackList) return;
    // The request has already left the list, so a callback that throws is logged and not called
    // again.
    try {
        done->UnzipCallbackList(done->Result);
    } catch (const std::exception& e) {
        QLog::LogError("ZipLoader callback error: {0}", e.what());
    } catch (...) {
        QLog::LogError("ZipLoader callback error");
    }
}

std::string ZipLoader::GetZipProgressStr() const {
    return Format("({0}/{1})", _finishFileCount.load(), _totalFileCount.load());
}

std::int32_t ZipLoader::GetUnzipBytes(std::int32_t /*id*/) const {
    // Clamps the 64-bit count to what the return type can hold: 3,000,000,000 bytes are reported
    // as 2,147,483,647. The count is of compressed bytes, is shared by the workers and goes back
    // to 0 when a request starts.
    return static_cast<std::int32_t>(std::min<std::int64_t>(_currentUnzippedByte.load(), INT32_MAX));
}

void ZipLoader::SetEntryObserver(std::function<void(const std::string& key)> observer) {
    std::lock_guard<std::mutex> lock(_observerLocker);
    _entryObserver = std::move(observer);
}

// Drops waiting and finished requests without calling their callbacks, and blocks until the
// workers have ended. The flags are put back afterwards, so UnzipFile can start new workers later.
void ZipLoader::OnDestroy() {
    // Raised first, so that a worker in the middle of an entry gives up at its next read and the
    // joins below are short.
    _quitFlag.store(true);
    _threadStartFlag.store(false);
    {
        std::lock_guard<std::mutex> lock(_unzipLocker);
        // Set under the mutex of the wait in HandleZipRequest. Otherwise a worker could test the
        // condition, miss the change and fall asleep just after the notification.
        _quit = true;
        _unzipList.clear();
    }
    UnzipEvent.notify_all();
    // The threads leave within one read of the copy loop.
    for (WorkerThread& t : _zipThreads) t.Join();
    {
        std::lock_guard<std::mutex> lock(_unzipfinishLocker);
        _unzipFinishList.clear();
    }
    {
        std::lock_guard<std::mutex> lock(_unzipLocker);
        _quit = false;
    }
    // Lowered only after the joins; a worker still running would otherwise miss the quit and carry
    // on.
    _quitFlag.store(false);
}

void ZipLoader::HandleZipRequest() {
    while (_threadStartFlag.load()) {
        std::shared_ptr<UnzipRequest> request;
        {
            std::unique_lock<std::mutex> lock(_unzipLocker);
            // The condition covers spurious wakeups and requests queued before the worker began to
            // wait. A quit is tested first and wins over requests still in the list.
            UnzipEvent.wait(lock, [this] { return _quit || !_unzipList.empty(); });
            if (_quit) return;
            request = std::move(_unzipList.front());
            _unzipList.pop_front();
        }
        Unzip(*request);
        if (_quitFlag.load()) return;  // abandoned at quit: not reported
        std::lock_guard<std::mutex> lock(_unzipfinishLocker);
        _unzipFinishList.push_back(std::move(request));
    }
}

void ZipLoader::Unzip(UnzipRequest& request) {
    QLog::Log("[keypath] ZipLoader unzip_begin");
    // Starts as Success and is only ever replaced by a failure, so one bad entry keeps the whole
    // request from succeeding. A later failure overwrites an earlier one. An empty file list
    // succeeds with nothing done.
    request.Result = UnzipResult::Success;
    _currentUnzippedByte.store(0);
    std::vector<std::uint8_t> buffer(kCopyBufferBytes);

    ResService* service = ResService::GetInstance(0);
    bool cancelled = false;
    bool broken = false;  // an archive could not be read: nothing further is opened
    std::string archivePath;
    std::vector<FileId> openedIds;  // of request.FileList, in order, as far as they were opened
    auto unzipError = [&](const std::string& message) {
        QLog::LogError("[keypath]\tZipLoader unzip_error\tzip_file[{0}]\terror[{1}]", archivePath, message);
        request.Result = UnzipResult::UnzipError;
        broken = true;
    };

    for (const std::string& archiveKey : request.FileList) {
        archivePath = archiveKey;
        std::optional<std::string> path = Util::CheckedWritablePath(archiveKey);
        if (!path) {
            unzipError("archive path refused");
            break;
        }
        archivePath = *path;
        if (!service) {
            unzipError("no resource service");
            break;
        }
        std::string openError;
        FileId opened;
        Archive archive = OpenArchive(*path, openError, &opened);
        // Pushed before the open is checked, so that position k here matches position k in
        // FileList for the clean-up at the end.
        openedIds.push_back(opened);
        if (!archive) {
            unzipError(openError);
            break;
        }
        // A stop seen here ends the request before any entry of this archive is read; the archive
        // still counts as finished in the progress text.
        if (_stopUnzipFlag.load()) {
            _finishFileCount.fetch_add(1);
            cancelled = true;
            break;
        }

        bool archiveDone = false;  // counted as finished before its entries ran out
        // One archive is one batch: its entries wait for the disk together, and their rows are
        // written once every file is in place.
        engine::AtomicBatch batch(engine::Durability::kSyncFileAndFolder);
        // What has to be remembered per extracted entry until Commit, since only then is it known
        // whether the file reached its place and its record may be written.
        struct Pending {
            std::size_t slot;
            std::string key;
            std::string digest;
            std::int64_t compressed;
            std::optional<PathInfo> replaced;  // the row removed before the rename
        };
        std::vector<Pending> written;
        const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
        for (zip_int64_t i = 0; i < count && !broken && !archiveDone; ++i) {
            // Quitting returns without committing this archive's batch. A stop by the user
            // differs: it ends the archive after the current entry and commits what was extracted.
            if (_quitFlag.load()) return;
            const auto index = static_cast<zip_uint64_t>(i);
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(archive.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !st.name) {
                unzipError(zip_strerror(archive.get()));
                break;
            }
            const std::string name = st.name;
            if (IsDirectoryEntry(name)) continue;
            if (const char* why = RefuseEntryName(name)) {
                unzipError(Format("entry name refused ({0}): {1}", why, name));
                break;
            }
            const std::string key = Util::NormalizePath(name);

            if (!service->CheckIsNeedUpdate(key)) {
                QLog::Log("[keypath] ZipLoader res_not_need_update\t[{0}]", key);
            } else {
                const std::string remoteMd5 = service->GetRemoteResMd5(key);
                const std::int32_t listed = service->GetRemoteResSize(key);
                // A listed size of 500 gives a limit of 500; a size of 0 or less means none is
                // known, and the general cap applies.
                const std::uint64_t limit = listed > 0 ? static_cast<std::uint64_t>(listed) : kMaxUnlistedEntryBytes;
                const bool sizeKnown = (st.valid & ZIP_STAT_SIZE) != 0;
                // Refuses by the declared size before anything is inflated. The reader enforces
                // the same limit on the real data, since the declared size may be absent or wrong.
                if (sizeKnown && st.size > limit) {
                    unzipError(Format("entry {0} larger than its listed size: {1} > {2}", key, st.size, limit));
                    break;
                }
                std::optional<std::string> target = Util::CheckedWritablePath(key);
                if (!target) {
                    unzipError(Format("entry name refused: {0}", name));
                    break;
                }
                std::optional<PathInfo> replaced;
                EntryJob job{archive.get(), index,  sizeKnown ? st.size : 0, sizeKnown, limit, *target, request.CheckMd5,
                             remoteMd5,     buffer, &_quitFlag,
                             // The record of the bytes being replaced goes first (ResService::ForgetRes).
                             [&] { replaced = service->ForgetRes(key); }};
                std::string digest;
                std::size_t slot = 0;
                EntryOutcome outcome = EntryOutcome::WriteError;
                // A write cut short keeps the old file whole, and so its record.
                auto keepRecord = [&] {
                    if (replaced) service->UpdateRes(key, replaced->version, replaced->md5);
                };
                try {
                    outcome = ExtractEntry(job, batch, slot, digest);
                } catch (const Abandoned&) {
                    keepRecord();
                    return;
                } catch (const std::exception& e) {
                    keepRecord();
                    unzipError(Format("{0}: {1}", key, e.what()));
                    break;
                }
                switch (outcome) {
                    case EntryOutcome::Md5Error:
                        QLog::LogError("[keypath] ZipLoader res_md5_error\tres[{0}]\tres_md5[{1}]\tremote_md5[{2}]", key,
                                       ToLower(digest), ToLower(remoteMd5));
                        // Costs only this entry: the loop goes on with the rest of the archive,
                        // but the request can no longer succeed, so its archives are kept.
                        request.Result = UnzipResult::ResMd5Error;
                        break;
                    case EntryOutcome::WriteError:
                    case EntryOutcome::NoSpace:
                        keepRecord();
                        QLog::LogError("[keypath]\tZipLoader res_write_error\tres[{0}]", key);
                        request.Result =
                            outcome == EntryOutcome::NoSpace ? UnzipResult::NoSpace : UnzipResult::ResWriteError;
                        // The archive is counted here because archiveDone keeps the later places
                        // from counting it again.
                        _finishFileCount.fetch_add(1);
                        archiveDone = true;
                        // The next archive would find the disk as full.
                        if (outcome == EntryOutcome::NoSpace) broken = true;
                        break;
                    case EntryOutcome::Written:
                        // The record of the bytes being replaced goes before the batch's renames.
                        written.push_back({slot, key, digest,
                                           (st.valid & ZIP_STAT_COMP_SIZE) ? static_cast<std::int64_t>(st.comp_size) : 0,
                                           service->ForgetRes(key)});
                        break;
                }
            }
            {
                // Called for entries that were up to date or failed as well as for extracted ones,
                // and before Commit, so the file may not be in place yet. The copy lets the
                // observer run without the lock, so it may itself call SetEntryObserver; a
                // replaced observer can still get one last call.
                std::function<void(const std::string&)> observer;
                {
                    std::lock_guard<std::mutex> lock(_observerLocker);
                    observer = _entryObserver;
                }
                if (observer) observer(key);
            }
            if (_stopUnzipFlag.load() && !archiveDone) {
                _finishFileCount.fetch_add(1);
                archiveDone = true;
                cancelled = true;
            }
        }
        // What was extracted goes into place, also when the archive ended early.
        batch.Commit();
        std::vector<ResService::ResRow> rows;
        for (const Pending& p : written) {
            if (!batch.result(p.slot)) {
                QLog::LogError("WriteFile error   file[{0}]   error[{1}]", batch.target(p.slot),
                               batch.result(p.slot).Describe());
                QLog::LogError("[keypath]\tZipLoader res_write_error\tres[{0}]", p.key);
                request.Result = batch.result(p.slot).OutOfSpace() ? UnzipResult::NoSpace : UnzipResult::ResWriteError;
                // The old file is still whole: so is its record.
                if (p.replaced) service->UpdateRes(p.key, p.replaced->version, p.replaced->md5);
                continue;
            }
            // The record pairs the listed version with the digest of the data actually extracted.
            // Entries whose rename failed are skipped above and get no new row.
            rows.push_back({p.key, service->GetRemoteResVersion(p.key), p.digest});
            _currentUnzippedByte.fetch_add(p.compressed);
        }
        DbWrite recordFailure;
        service->UpdateResBatch(rows, &recordFailure);
        if (!recordFailure) {
            // Files without their records are not there for the next start.
            QLog::LogError("[keypath]\tZipLoader res_write_error\t{0} records not written", rows.size());
            request.Result = recordFailure.OutOfSpace() ? UnzipResult::NoSpace : UnzipResult::ResWriteError;
        }
        // A cancelled archive was counted where the stop was noticed, so it must leave before the
        // line below counts it a second time.
        if (broken || cancelled) break;
        if (!archiveDone) _finishFileCount.fetch_add(1);
    }

    if (cancelled && !broken) {
        QLog::Log("[keypath]\tZipLoader user_cancel");
        // Replaces an entry failure noted earlier in the request too: a stop after an MD5 error is
        // reported as UserCancel.
        request.Result = UnzipResult::UserCancel;
    }
    if (request.Result == UnzipResult::Success) {
        // Kept after any failure, so the same archives can be tried again.
        for (std::size_t k = 0; k < request.FileList.size(); ++k) {
            const std::string& archiveKey = request.FileList[k];
            std::optional<std::string> path = Util::CheckedWritablePath(archiveKey);
            std::error_code ec;
            // The error_code overloads keep a file system error from throwing out of the worker
            // thread. An archive that is already gone is passed over.
            if (!path || !std::filesystem::is_regular_file(*path, ec)) continue;
            // A new download of the package (a later update's, renamed into place meanwhile) is
            // not what was unzipped: it stays, with its record, for its own unzip.
            if (k >= openedIds.size() || IdOf(*path) != openedIds[k]) {
                QLog::Log("[keypath] Keep zipFile {0}: a new copy came while the old one was unzipped", *path);
                continue;
            }
            QLog::Log("[keypath] Delete zipFile {0}", *path);
            // Its record goes first: a record left behind would tell a restarted update that the
            // archive is still here to unzip.
            if (service) service->ForgetRes(Util::NormalizePath(archiveKey));
            std::filesystem::remove(*path, ec);
        }
    }
    QLog::Log("[keypath] ZipLoader unzip_finish\tresult[{0}]", UnzipResultName(request.Result));
}

// Extracts in the calling thread, one file at a time and without a batch, so files written before
// a failure stay. zipFile is a real path and not a key. A non-empty exPath is the whole target key
// and not a folder, which suits an archive holding a single file.
ZipLoader::UnzipResult ZipLoader::Unzip(const std::string& zipFile, const std::string& exPath) {
    QLog::Log("[keypath] ZipLoader unzip_begin {0}", zipFile);
    auto unzipError = [&](const std::string& message) {
        QLog::LogError("[keypath]\tZipLoader unzip_error\tzip_file[{0}]\terror[{1}]", zipFile, message);
        return UnzipResult::UnzipError;
    };
    std::string openError;
    Archive archive = OpenArchive(zipFile, openError);
    if (!archive) return unzipError(openError);
    std::vector<std::uint8_t> buffer(kCopyBufferBytes);
    // The reader needs a quit flag; this one stays false, so the extraction cannot be interrupted.
    const std::atomic<bool> never{false};
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !st.name)
            return unzipError(zip_strerror(archive.get()));
        const std::string name = st.name;
        if (IsDirectoryEntry(name)) continue;
        if (const char* why = RefuseEntryName(name)) return unzipError(Format("entry name refused ({0}): {1}", why, name));
        if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxUnlistedEntryBytes)
            return unzipError(Format("entry {0} too large: {1}", name, st.size));
        const std::string key = exPath.empty() ? Util::NormalizePath(name) : exPath;
        std::optional<std::string> target = Util::CheckedWritablePath(key);
        if (!target) return unzipError(Format("target refused: {0}", key));
        try {
            EntryReader reader(archive.get(), index, kMaxUnlistedEntryBytes, never);
            std::exception_ptr readFailure;
            const bool written = FileHelperEx::WriteFile(
                [&](std::span<std::uint8_t> b) -> std::size_t {
                    try {
                        return reader.Read(b);
                    } catch (...) {
                        // Kept aside so that a read failure is reported as UnzipError whatever
                        // WriteFile makes of the exception; a plain false from it then means that
                        // writing failed.
                        readFailure = std::current_exception();
                        throw;
                    }
                },
                *target, buffer);
            if (readFailure) std::rethrow_exception(readFailure);
            if (!written) {
                QLog::LogError("[keypath]\tZipLoader res_write_error\tres[{0}]", key);
                return UnzipResult::ResWriteError;
            }
        } catch (const std::exception& e) {
            return unzipError(Format("{0}: {1}", name, e.what()));
        }
    }
    return UnzipResult::Success;
}
