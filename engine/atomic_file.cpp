/*
 * Writes new file content into a uniquely named temporary beside the target, then syncs, closes
 * and renames it into place as the chosen durability asks. A single file goes through those steps
 * in its own commit; a batch runs each step over all its files, so the waits for the disk overlap.
 * Every failure goes through one routine that keeps the first error and discards the temporary,
 * which lets callers skip checks between steps and read the stored result at the end. A name check
 * and a folder sweep at the bottom remove temporaries whose writer is gone.
 */
#include "engine/atomic_file.h"

#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // sync_file_range
#endif
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace engine {

namespace {

// Longest file name the file systems we run on take (ext4, f2fs, tmpfs).
constexpr std::size_t kMaxNameBytes = 255;
// Creation only fails with "exists" when a killed process left a temporary of the same pid and
// counter; a few more numbers always get past such leftovers.
constexpr int kCreateAttempts = 64;

std::atomic<atomic_file_testing::WriteFn> g_write{nullptr};
std::atomic<atomic_file_testing::SyncFn> g_sync{nullptr};
// Shared by all writes of the process, so two threads writing the same target still draw different
// numbers and get different temporaries.
std::atomic<std::uint64_t> g_sequence{0};

// The pointer is loaded once into a local: a SetWrite(nullptr) on another thread between the test
// and the call then cannot lead to a call through null.
ssize_t DoWrite(int fd, const void* buf, std::size_t count) {
    atomic_file_testing::WriteFn fn = g_write.load();
    return fn ? fn(fd, buf, count) : ::write(fd, buf, count);
}

int DoSync(int fd) {
    atomic_file_testing::SyncFn fn = g_sync.load();
    return fn ? fn(fd) : ::fsync(fd);
}

// Shares the test hook with DoSync, so a replaced sync covers both. fdatasync may leave out
// metadata such as timestamps, but it still flushes the file size, which is needed to read the
// data back.
int DoDataSync(int fd) {
    atomic_file_testing::SyncFn fn = g_sync.load();
    return fn ? fn(fd) : ::fdatasync(fd);
}

// fn(0) .. fn(n-1), spread over up to `threads` threads (the caller is one of them). Waiting
// calls such as fsync overlap this way; a helper thread that cannot be made is done without.
template <class Fn>
void RunTogether(std::size_t n, std::size_t threads, Fn fn) {
    // Threads draw indexes from this counter, so each index runs exactly once but in no fixed
    // order; fn must cope with running at the same time for different indexes.
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t i = next.fetch_add(1); i < n; i = next.fetch_add(1)) fn(i);
    };
    std::vector<std::thread> helpers;
    // Starts at 1 because the caller counts as a thread. With n = 3 and threads = 8 two helpers
    // start; with n of 0 or 1 none do.
    for (std::size_t t = 1; t < std::min(n, threads); ++t) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            break;
        }
    }
    run();
    // The helpers use next, n and fn by reference, so all must be joined before this frame ends.
    for (std::thread& h : helpers) h.join();
}

// "/data/a.cfg" gives "/data", "/a.cfg" gives "/", and a bare "a.cfg" gives ".", so the result can
// be opened as a directory in each case.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// "<folder>/<name>.<pid>-<seq>.tmp", the name shortened when the whole would be too long.
std::string TempPathFor(const std::string& target, std::uint64_t seq) {
    const std::size_t slash = target.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string suffix = "." + std::to_string(::getpid()) + "-" + std::to_string(seq) + ".tmp";
    std::size_t nameBytes = target.size() - nameStart;
    // Only the name part is cut, never the folder or the suffix. With the 11-byte suffix
    // ".4711-0.tmp" a name keeps at most 244 bytes. Long names that become equal by the cut still
    // differ in their sequence number.
    if (nameBytes + suffix.size() > kMaxNameBytes) nameBytes = kMaxNameBytes - suffix.size();
    return target.substr(0, nameStart + nameBytes) + suffix;
}

// Empty input is refused, so a name with nothing between its dot and dash, or after the dash, does
// not pass as a temporary.
bool IsDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

const char* AtomicWriteResult::StepName() const {
    switch (step) {
        case Step::kNone: return "";
        case Step::kOpen: return "open";
        case Step::kCreate: return "create";
        case Step::kWrite: return "write";
        case Step::kRead: return "read";
        case Step::kSync: return "fsync";
        case Step::kClose: return "close";
        case Step::kRename: return "rename";
        case Step::kSyncFolder: return "fsync folder";
        case Step::kAbandoned: return "abandoned";
    }
    return "";
}

std::string AtomicWriteResult::Message() const { return ok() ? std::string() : error.message(); }

std::string AtomicWriteResult::Describe() const {
    if (ok()) return {};
    return std::string(StepName()) + ": " + Message();
}

// The quota error is compared by its raw number because std::errc has no name for it.
bool AtomicWriteResult::OutOfSpace() const {
    return !ok() && (error == std::errc::no_space_on_device || error.value() == EDQUOT);
}

AtomicFile::AtomicFile(std::string target, AtomicWriteOptions options)
    : target_(std::move(target)), options_(options) {
    const std::size_t slash = target_.rfind('/');
    // Refuses an empty target and one ending in a slash, since neither names a file. For a bare
    // "a.cfg" rfind gives npos, and npos + 1 wraps to 0, which differs from the size 5, so the
    // name is accepted.
    if (target_.empty() || slash + 1 == target_.size()) {
        Fail(AtomicWriteResult::Step::kCreate, EISDIR);
        return;
    }
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        // Each attempt takes a new number, so a name that already exists is not tried again.
        result_.tempPath = TempPathFor(target_, g_sequence.fetch_add(1));
        // O_EXCL makes creation fail on an existing file instead of opening and overwriting it.
        // The mode given here, less the umask, is also what the target has after the rename,
        // whatever permissions the replaced file had.
        fd_ = ::open(result_.tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, options_.mode);
        if (fd_ >= 0) {
            ownsTemp_ = true;
            return;
        }
        // Other errors, such as a missing folder, would come back under any name, so the loop
        // stops and errno still holds the cause.
        if (errno != EEXIST && errno != EINTR) break;
    }
    // A file under the last name is not ours (a leftover of another process): Fail leaves it.
    Fail(AtomicWriteResult::Step::kCreate, errno);
}

// Takes over the descriptor and the duty to remove the temporary. The source is left with fd_ -1,
// ownsTemp_ false and done_ true, so its destructor touches nothing.
AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      options_(other.options_),
      result_(std::move(other.result_)),
      fd_(std::exchange(other.fd_, -1)),
      ownsTemp_(std::exchange(other.ownsTemp_, false)),
      done_(std::exchange(other.done_, true)) {
    other.LeftByMove();
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        // The write in progress here has to go first: Discard needs the old descriptor and
        // temporary path, which the next assignments overwrite.
        if (!done_) Discard();
        target_ = std::move(other.target_);
        options_ = other.options_;
        result_ = std::move(other.result_);
        fd_ = std::exchange(other.fd_, -1);
        ownsTemp_ = std::exchange(other.ownsTemp_, false);
        done_ = std::exchange(other.done_, true);
        other.LeftByMove();
    }
    return *this;
}

// A moved-from write owns nothing; committing it must not read as success.
void AtomicFile::LeftByMove() {
    result_.step = AtomicWriteResult::Step::kAbandoned;
    result_.error = std::make_error_code(std::errc::operation_canceled);
}

AtomicFile::~AtomicFile() {
    if (!done_) Discard();
}

// Records the first failure and keeps it if another follows, then discards the temporary. The
// caller's errno arrives as a value, so the close and unlink in Discard cannot change it. The
// constant false lets a step end with "return Fail(...)".
bool AtomicFile::Fail(AtomicWriteResult::Step step, int err) {
    if (result_.ok()) {
        result_.step = step;
        result_.error = std::error_code(err, std::generic_category());
    }
    Discard();
    return false;
}

// Can run more than once, because each resource is marked as given up after its release. After
// Publish ownsTemp_ is false, so a later failure does not unlink anything.
void AtomicFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (ownsTemp_) ::unlink(result_.tempPath.c_str());
    ownsTemp_ = false;
    done_ = true;
}

bool AtomicFile::Write(std::span<const std::uint8_t> bytes) {
    if (!ok()) return false;
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    // Carries on after short writes: if 6 of 10 bytes are taken, the next call starts at byte 6
    // with 4 left. Empty input makes no system call and succeeds.
    while (left > 0) {
        const ssize_t n = DoWrite(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(AtomicWriteResult::Step::kWrite, errno);
        }
        // A regular file that takes nothing without an error will not take the rest either.
        if (n == 0) return Fail(AtomicWriteResult::Step::kWrite, EIO);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFile::Write(std::string_view bytes) {
    return Write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The descriptor stays the caller's and is not closed. A source already at its end counts as
// success and adds nothing.
bool AtomicFile::CopyFrom(int fd) {
    std::uint8_t buf[64 * 1024];
    while (ok()) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(AtomicWriteResult::Step::kRead, errno);
        }
        if (n == 0) return true;
        // The result needs no check here: a failed Write makes ok() false, which ends the loop and
        // returns false.
        Write(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)));
    }
    return false;
}

bool AtomicFile::CopyFrom(const std::string& source) {
    if (!ok()) return false;
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    // A source that cannot be opened fails the whole write, so the temporary is removed and a
    // later Commit reports the "open" step.
    if (in < 0) return Fail(AtomicWriteResult::Step::kOpen, errno);
    const bool copied = CopyFrom(in);
    ::close(in);
    return copied;
}

void AtomicFile::StartWriteback() {
#ifdef SYNC_FILE_RANGE_WRITE
    // A length of 0 means up to the end of the file. Skipped while a test sync is installed, so
    // the real call does not run beside the replaced one.
    if (ok() && fd_ >= 0 && g_sync.load() == nullptr) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool AtomicFile::SyncData() {
    if (!ok() || fd_ < 0) return ok();
    if (DoDataSync(fd_) != 0) return Fail(AtomicWriteResult::Step::kSync, errno);
    return true;
}

bool AtomicFile::CloseTemp() {
    if (!ok() || fd_ < 0) return ok();
    // fd_ becomes -1 before the result is looked at. Otherwise Discard would close the same number
    // again after a failure, and another thread may have been given that number by then.
    if (::close(std::exchange(fd_, -1)) != 0) return Fail(AtomicWriteResult::Step::kClose, errno);
    return true;
}

bool AtomicFile::FinishTemp() {
    // The sync has to come before the rename in Commit; otherwise a power cut could leave the
    // target's name on a file whose data never reached the disk.
    if (options_.durability != Durability::kRename && DoSync(fd_) != 0)
        return Fail(AtomicWriteResult::Step::kSync, errno);
    const int rc = ::close(std::exchange(fd_, -1));
    if (rc != 0) return Fail(AtomicWriteResult::Step::kClose, errno);
    return true;
}

// Expects a finished, closed temporary. The rename swaps the name in one step because both paths
// are in the same folder; a target that is a symbolic link is itself replaced, not the file it
// points to.
bool AtomicFile::Publish() {
    if (::rename(result_.tempPath.c_str(), target_.c_str()) != 0) return Fail(AtomicWriteResult::Step::kRename, errno);
    // The temporary is the target now; nothing may remove it any more.
    ownsTemp_ = false;
    return true;
}

// Runs after the rename, so a failure here is reported although the target already holds the new
// content.
bool AtomicFile::SyncFolder() {
    if (options_.durability != Durability::kSyncFileAndFolder) return true;
    const std::string folder = FolderOf(target_);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = 0;
    if (dir < 0) {
        err = errno;
    } else {
        // errno is saved before the close below, which could overwrite it.
        if (DoSync(dir) != 0) err = errno;
        ::close(dir);
    }
    if (err != 0) return Fail(AtomicWriteResult::Step::kSyncFolder, err);
    return true;
}

AtomicWriteResult AtomicFile::Commit() {
    // The chain stops at the first failed step. After an earlier failure or a finished commit ok()
    // is false, so no step is repeated and the stored result is returned.
    if (ok() && FinishTemp() && Publish() && SyncFolder()) done_ = true;
    if (!done_) Discard();
    return result_;
}

void AtomicFile::Abandon() {
    // A later Commit must not read as success.
    if (!done_) Fail(AtomicWriteResult::Step::kAbandoned, ECANCELED);
}

AtomicWriteResult WriteFileAtomic(const std::string& target, std::span<const std::uint8_t> bytes,
                                  AtomicWriteOptions options) {
    AtomicFile file(target, options);
    // The return value can be ignored: after a failure Commit does no work and returns the
    // recorded error.
    file.Write(bytes);
    return file.Commit();
}

AtomicWriteResult WriteFileAtomic(const std::string& target, std::string_view bytes, AtomicWriteOptions options) {
    AtomicFile file(target, options);
    file.Write(bytes);
    return file.Commit();
}

AtomicWriteResult CopyFileAtomic(const std::string& source, const std::string& target, AtomicWriteOptions options) {
    AtomicFile file(target, options);
    file.CopyFrom(source);
    return file.Commit();
}

AtomicBatch::AtomicBatch(Durability durability, mode_t mode) : durability_(durability), mode_(mode) {}

AtomicBatch::~AtomicBatch() = default;  // each uncommitted AtomicFile removes its temporary

std::size_t AtomicBatch::Add(std::string target, std::span<const std::uint8_t> bytes) {
    auto file = std::make_unique<AtomicFile>(std::move(target), AtomicWriteOptions{durability_, mode_});
    file->Write(bytes);
    return Take(std::move(file));
}

std::size_t AtomicBatch::Add(std::string target, std::string_view bytes) {
    return Add(std::move(target), std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::size_t AtomicBatch::Add(AtomicFile file) { return Take(std::make_unique<AtomicFile>(std::move(file))); }

// Adds the file even if its write failed, so indexes match the order of the Add calls and the
// error can be read through result(index).
std::size_t AtomicBatch::Take(std::unique_ptr<AtomicFile> file) {
    const std::size_t index = files_.size();
    if (done_ && file->ok()) file->Abandon();  // too late for this batch: nothing may change
    const bool open = file->ok() && file->fd_ >= 0;
    // The disk can start on this file while the batch fills.
    if (open && durability_ != Durability::kRename) file->StartWriteback();
    files_.push_back(std::move(file));
    if (open) open_.push_back(index);
    // The file that brings the number of open temporaries to 128 triggers the sync and close of
    // all of them, which bounds the descriptors in use. Renames still wait for Commit.
    if (open_.size() >= kMaxOpenTemporaries) FinishOpen();
    return index;
}

void AtomicBatch::FinishOpen() {
    if (durability_ != Durability::kRename)
        RunTogether(open_.size(), kSyncThreads, [this](std::size_t k) { files_[open_[k]]->SyncData(); });
    // Files whose sync failed are already closed, and CloseTemp passes over them.
    for (std::size_t i : open_) files_[i]->CloseTemp();
    open_.clear();
}

void AtomicBatch::Commit() {
    if (done_) return;
    // Set before the work starts, so a second Commit returns at once and Take abandons files added
    // later.
    done_ = true;
    FinishOpen();
    // Renames in the order the files were added: of two files for one target the later wins.
    std::vector<std::size_t> published;
    for (std::size_t i = 0; i < files_.size(); ++i)
        if (files_[i]->ok() && files_[i]->Publish()) published.push_back(i);
    if (durability_ == Durability::kSyncFileAndFolder) {
        // Holds each folder once: targets /a/x, /a/y and /b/z lead to two folder syncs, not three.
        std::set<std::string> folders;
        for (std::size_t i : published) folders.insert(FolderOf(files_[i]->target()));
        const std::vector<std::string> list(folders.begin(), folders.end());
        // One slot per folder, sized beforehand, so the threads write to separate elements without
        // a lock.
        std::vector<int> errors(list.size(), 0);
        RunTogether(list.size(), kSyncThreads, [&](std::size_t k) {
            const int dir = ::open(list[k].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir < 0) {
                errors[k] = errno;
                return;
            }
            if (DoSync(dir) != 0) errors[k] = errno;
            ::close(dir);
        });
        for (std::size_t i : published) {
            // The list comes from a sorted set built from these same targets, so the binary search
            // finds the exact folder.
            const auto at = std::lower_bound(list.begin(), list.end(), FolderOf(files_[i]->target()));
            const int err = errors[static_cast<std::size_t>(at - list.begin())];
            // One failed folder sync marks every file renamed in that folder as failed. Their
            // targets keep the new content, as the temporaries no longer exist under their old
            // names.
            if (err != 0) files_[i]->Fail(AtomicWriteResult::Step::kSyncFolder, err);
        }
    }
    for (std::size_t i : published) {
        if (!files_[i]->ok()) continue;
        files_[i]->done_ = true;
        ++committed_;
    }
    // Whatever did not make it is removed now rather than when the batch goes.
    for (auto& f : files_)
        if (!f->done_) f->Discard();
}

// Checks from the end, because the target's own name may contain dots and dashes.
// "a.cfg.4711-0.tmp" loses ".tmp", then the last dash splits off "0" and the dot before it splits
// off "4711". ".1-2.tmp" is refused, since nothing precedes its dot.
bool IsAtomicTempName(std::string_view name) {
    constexpr std::string_view kExt = ".tmp";
    if (name.size() <= kExt.size() || name.substr(name.size() - kExt.size()) != kExt) return false;
    name.remove_suffix(kExt.size());
    const std::size_t dash = name.rfind('-');
    if (dash == std::string_view::npos || !IsDigits(name.substr(dash + 1))) return false;
    const std::size_t dot = name.rfind('.', dash);
    if (dot == std::string_view::npos || dot == 0 || !IsDigits(name.substr(dot + 1, dash - dot - 1))) return false;
    return name.find('/') == std::string_view::npos;
}

namespace {

// The writer's process id in a temporary's name; nothing when it does not fit a pid.
std::optional<pid_t> WriterOf(std::string_view name) {
    name.remove_suffix(4);  // ".tmp"
    const std::size_t dash = name.rfind('-');
    const std::size_t dot = name.rfind('.', dash);
    const std::string_view digits = name.substr(dot + 1, dash - dot - 1);
    // Nine digits are at most 999999999, which fits a 32-bit pid_t, so the sum below cannot
    // overflow.
    if (digits.size() > 9) return std::nullopt;
    pid_t pid = 0;
    for (char c : digits) pid = pid * 10 + (c - '0');
    // Zero must not reach kill, where it stands for the caller's own process group and would look
    // like a running writer.
    if (pid <= 0) return std::nullopt;
    return pid;
}

// Signal 0 delivers nothing and just tests whether the process exists. EPERM means it exists but
// belongs to someone we may not signal.
bool IsRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::vector<std::string> RemoveOrphanAtomicTemps(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> removed;
    const pid_t self = ::getpid();
    std::error_code ec;
    // A folder that cannot be opened sets ec and gives an empty answer; an error on the way ends
    // the walk, and the paths removed so far are still returned.
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsAtomicTempName(name)) continue;
        std::error_code type_ec;
        // is_regular_file follows links, so the second test is needed to leave symbolic links
        // alone.
        if (!it->is_regular_file(type_ec) || it->is_symlink(type_ec)) continue;
        const std::optional<pid_t> writer = WriterOf(name);
        // Ours may be a write in progress; another live process's too.
        if (writer && (*writer == self || IsRunning(*writer))) continue;
        std::error_code rm_ec;
        // A file that cannot be removed is left out of the answer and the walk goes on.
        if (fs::remove(it->path(), rm_ec)) removed.push_back(it->path().string());
    }
    return removed;
}

namespace atomic_file_testing {
void SetWrite(WriteFn fn) { g_write.store(fn); }
void SetSync(SyncFn fn) { g_sync.store(fn); }
}  // namespace atomic_file_testing

}  // namespace engine
