#pragma once
// The one way the client replaces a file: the bytes go to a new temporary file in the target's
// folder, which is renamed over the target only once it is complete. A reader, or the next run
// after a crash, finds the old file or the new one, never a part of either.
//
//   engine::AtomicWriteResult r = engine::WriteFileAtomic(path, bytes, {engine::Durability::kSyncFile});
//   if (!r) Log(path, r.Describe());
//
//   engine::AtomicFile file(path);                  // written over several calls (downloads)
//   file.Write(chunk);
//   engine::AtomicWriteResult r = file.Commit();    // dropped without Commit: nothing changes
//
// Temporary names. Every write has its own temporary, named
//
//     <target file name>.<pid>-<seq>.tmp
//
// in the target's folder, with <pid> the writing process and <seq> a counter of that process,
// both in decimal (for "/data/a.cfg": "/data/a.cfg.4711-0.tmp"). Two writers of one target, in
// one process or in two, never share a temporary. A name of this shape that outlives its write
// was left by a killed process; IsAtomicTempName recognises exactly this shape so that such
// leftovers can be found and removed. A very long target name is shortened in its temporary so
// that the temporary stays within the file system's name limit.
//
// Durability is the caller's choice (see Durability). The helper does not make missing folders:
// each caller knows whether a missing folder is an error of its own.
//
// Nothing here throws for a failed write; the result says which step failed and why, and the
// temporary is gone by the time a failure is reported.
//
// A commit is three steps kept apart on purpose: finish the temporary (fsync when asked, close),
// rename it over the target, fsync the folder when asked. A commit of several files at once can
// then run each step over all of them (one folder fsync for many files) while the writers of
// single files stay as they are. AtomicBatch is that commit:
//
//   engine::AtomicBatch batch;                      // kSyncFileAndFolder unless told otherwise
//   batch.Add(pathA, bytesA);                       // each to its own temporary, nothing synced yet
//   batch.Add(std::move(streamedFile));             // or a file written piece by piece
//   batch.Commit();                                 // data synced, renamed, folders synced
//   for (i...) if (!batch.result(i)) ...            // each file succeeds or fails on its own
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace engine {

enum class Durability {
    kRename,             // rename only: a crash of the process leaves the old or the new file;
                         // after a power cut the file may be empty or old on some file systems
    kSyncFile,           // the temporary reaches the disk before the rename: old or new after a power cut
    kSyncFileAndFolder,  // the folder too, after the rename: the new file survives a power cut once
                         // the commit has returned
};

struct AtomicWriteOptions {
    Durability durability = Durability::kSyncFile;
    mode_t mode = 0666;  // permissions of a new file, before the process umask
};

struct AtomicWriteResult {
    enum class Step {
        kNone,        // success
        kOpen,        // opening a source to copy from
        kCreate,      // creating the temporary
        kWrite,
        kRead,        // reading a source to copy from
        kSync,        // fsync of the temporary
        kClose,
        kRename,
        kSyncFolder,  // fsync of the folder after the rename: the target already holds the new bytes
        kAbandoned,   // the writer gave the write up (Abandon) before committing it
    };

    Step step = Step::kNone;
    std::error_code error;
    std::string tempPath;  // the temporary of this write (removed again on failure)

    bool ok() const { return step == Step::kNone; }
    explicit operator bool() const { return ok(); }
    // "open", "create", "write", "read", "fsync", "close", "rename", "fsync folder", "abandoned";
    // "" on success.
    const char* StepName() const;
    // The system's text for the error, e.g. "No space left on device"; "" on success.
    std::string Message() const;
    // "<step>: <message>", e.g. "write: No space left on device"; "" on success.
    std::string Describe() const;
    // The step failed for want of room: the disk is full or the user's quota used up.
    bool OutOfSpace() const;
};

// A replacement of one file in progress. Main use: writes that arrive in pieces over time.
class AtomicFile {
public:
    // Creates the temporary beside `target`; ok() tells whether that worked.
    explicit AtomicFile(std::string target, AtomicWriteOptions options = {});
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    // Without a successful Commit the temporary is removed and the target stays as it was.
    ~AtomicFile();

    // False once any step has failed; every later call then does nothing.
    bool ok() const { return result_.ok() && !done_; }
    const AtomicWriteResult& result() const { return result_; }
    const std::string& target() const { return target_; }
    const std::string& tempPath() const { return result_.tempPath; }

    // Appends the bytes (short writes and interruptions are retried).
    bool Write(std::span<const std::uint8_t> bytes);
    bool Write(std::string_view bytes);
    // Asks the system to start writing what was written so far to the disk, without waiting
    // for it: a later sync then finds most of the data there already. Nothing changes for
    // readers, and a failure here is not one of the write (the sync reports it).
    void StartWriteback();
    // Appends everything from the current position of an open file to its end.
    bool CopyFrom(int fd);
    // Appends the whole file at `source`.
    bool CopyFrom(const std::string& source);

    // Finishes the temporary, renames it over the target and syncs as the options ask. Once.
    AtomicWriteResult Commit();
    // Gives the write up: the temporary is removed now and the target stays as it was.
    void Abandon();

private:
    friend class AtomicBatch;
    bool Fail(AtomicWriteResult::Step step, int err);
    // The batch's steps: data sync of the open temporary, then close.
    bool SyncData();
    bool CloseTemp();
    bool FinishTemp();
    bool Publish();
    bool SyncFolder();
    void Discard();
    void LeftByMove();

    std::string target_;
    AtomicWriteOptions options_;
    AtomicWriteResult result_;
    int fd_ = -1;
    bool ownsTemp_ = false;  // the temporary exists and is this write's to remove
    bool done_ = false;      // committed, abandoned or failed
};

// Several replacements committed together. Every file still goes through its own temporary and
// its own rename, and a reader still finds each target old or new; what the batch shares is the
// waiting: the temporaries' data syncs are issued together (from a few threads, so the file
// system can fold them into one journal commit), and each folder is synced once after all the
// renames. A file's rename never comes before its own data is on disk.
//
// Files fail one by one: a failed step removes that file's temporary and leaves its target as it
// was, and the others go on. A batch holds at most a bounded number of temporaries open; past
// that it syncs and closes the open ones early (still before any rename). Not thread-safe: one
// thread builds and commits a batch.
class AtomicBatch {
public:
    explicit AtomicBatch(Durability durability = Durability::kSyncFileAndFolder, mode_t mode = 0666);
    // Temporaries of a batch that was not committed are removed; no target changes.
    ~AtomicBatch();
    AtomicBatch(const AtomicBatch&) = delete;
    AtomicBatch& operator=(const AtomicBatch&) = delete;

    // The bytes go to a new temporary beside target now. Answers the file's index in the batch.
    std::size_t Add(std::string target, std::span<const std::uint8_t> bytes);
    std::size_t Add(std::string target, std::string_view bytes);
    // A file the caller has written (not committed); the batch commits it with the others,
    // under the batch's durability.
    std::size_t Add(AtomicFile file);

    std::size_t size() const { return files_.size(); }
    Durability durability() const { return durability_; }
    const std::string& target(std::size_t i) const { return files_[i]->target(); }
    // Before Commit: whether the file's temporary was written; after: how its commit went.
    const AtomicWriteResult& result(std::size_t i) const { return files_[i]->result(); }
    // Files that were committed (all steps done).
    std::size_t committed() const { return committed_; }

    // Syncs, renames and syncs folders as described above. Once; later calls do nothing.
    void Commit();

    // Temporaries a batch keeps open before it syncs and closes them early.
    static constexpr std::size_t kMaxOpenTemporaries = 128;
    // Threads that issue the data syncs of a batch together (the committing thread included).
    static constexpr std::size_t kSyncThreads = 8;

private:
    std::size_t Take(std::unique_ptr<AtomicFile> file);
    // Data sync and close of every file still open; the syncs issued together.
    void FinishOpen();

    Durability durability_;
    mode_t mode_;
    std::vector<std::unique_ptr<AtomicFile>> files_;
    std::vector<std::size_t> open_;  // files whose temporary is still open
    std::size_t committed_ = 0;
    bool done_ = false;
};

// The whole of `bytes` as the new content of `target`.
AtomicWriteResult WriteFileAtomic(const std::string& target, std::span<const std::uint8_t> bytes,
                                  AtomicWriteOptions options = {});
AtomicWriteResult WriteFileAtomic(const std::string& target, std::string_view bytes, AtomicWriteOptions options = {});
// The content of the file `source` as the new content of `target`.
AtomicWriteResult CopyFileAtomic(const std::string& source, const std::string& target,
                                 AtomicWriteOptions options = {});

// True when `fileName` (a name, not a path) has the shape of a temporary of this helper:
// "<name>.<digits>-<digits>.tmp" with a name of at least one byte.
bool IsAtomicTempName(std::string_view fileName);

// Removes the temporaries left below `folder` (its whole tree, symbolic links not followed) by
// writes that will never finish: names IsAtomicTempName recognises, except those of this
// process and of any other process still running, which may be writes in progress. Answers the
// paths removed. Meant for the first use of a folder after a start.
std::vector<std::string> RemoveOrphanAtomicTemps(const std::string& folder);

namespace atomic_file_testing {
// The system calls the helper writes and syncs with. Tests put in calls that fail as a full disk
// or a failing device does, and that interrupt or shorten writes; null restores the real ones.
using WriteFn = ssize_t (*)(int fd, const void* buf, std::size_t count);
using SyncFn = int (*)(int fd);
void SetWrite(WriteFn fn);
void SetSync(SyncFn fn);
}  // namespace atomic_file_testing

}  // namespace engine
