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
// single files stay as they are.
#include <sys/types.h>

#include <cstdint>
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
    // Appends everything from the current position of an open file to its end.
    bool CopyFrom(int fd);
    // Appends the whole file at `source`.
    bool CopyFrom(const std::string& source);

    // Finishes the temporary, renames it over the target and syncs as the options ask. Once.
    AtomicWriteResult Commit();
    // Gives the write up: the temporary is removed now and the target stays as it was.
    void Abandon();

private:
    bool Fail(AtomicWriteResult::Step step, int err);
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
