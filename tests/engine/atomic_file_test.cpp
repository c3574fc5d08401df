// The one atomic-write helper on real files: whole replacements, failures that keep the old file
// and leave no temporary, retried short writes, the durability each caller asks for, and
// concurrent writers of one target.
#include "engine/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/atomic_temps.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using engine::AtomicFile;
using engine::AtomicWriteResult;
using engine::Durability;
using Step = engine::AtomicWriteResult::Step;
using testing_support::AtomicTempOf;
using testing_support::AtomicTempsIn;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Fault injection shared by the hooks below (the hooks are plain function pointers).
std::atomic<int> g_writeCalls{0};
// These counts are kept apart so a test can tell a file sync from a folder sync. Both CountingSync
// and batch::RecordingSync add to them, and Reset zeroes them.
std::atomic<int> g_fileSyncs{0};
std::atomic<int> g_folderSyncs{0};
// The default 0 equals neither S_IFREG nor S_IFDIR, so no file or folder sync fails until a test
// sets it. Only CountingSync reads it.
int g_failSyncOf = 0;  // S_IFREG or S_IFDIR: fsync of that kind fails with EIO

// Needs g_writeCalls at 0 when the write begins, or not even the first bytes get through. A
// 10000-byte content puts 3 bytes into the temporary and fails on the next call, so there is a
// partial file to clean up.
ssize_t FullDisk(int fd, const void* buf, std::size_t count) {
    // The first call gets a few bytes through, as a disk that fills up during the write.
    if (g_writeCalls++ == 0) return ::write(fd, buf, count < 3 ? count : 3);
    // The errno set here becomes the text the test expects from Describe, "write: No space left on
    // device".
    errno = ENOSPC;
    return -1;
}

// Returns 0 and leaves errno alone. A loop that looks only for negative results would never end,
// so the helper has to turn no progress into an error itself; the test expects it to report an I/O
// error.
ssize_t TakesNothing(int, const void*, std::size_t) { return 0; }

// Every other call is interrupted; the rest write at most 3 bytes.
ssize_t ShortAndInterrupted(int fd, const void* buf, std::size_t count) {
    // Calls 0, 2, 4 and so on fail and calls 1, 3, 5 write, so every productive call follows an
    // interrupted one.
    if (g_writeCalls++ % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    // The returned count may be lower than asked, so the caller has to go on from that offset
    // rather than from the start or the end.
    return ::write(fd, buf, count < 3 ? count : 3);
}

// Counts the sync before deciding whether it fails, so a failing sync is in the counts too.
int CountingSync(int fd) {
    // The hook is handed only a descriptor, so fstat is what tells a file from a folder.
    struct stat st {};
    ::fstat(fd, &st);
    // The mask strips the permission bits; without it the value would never equal plain S_IFREG or
    // S_IFDIR.
    const int kind = static_cast<int>(st.st_mode & S_IFMT);
    (kind == S_IFDIR ? g_folderSyncs : g_fileSyncs)++;
    if (kind == g_failSyncOf) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

// Lists one folder without going into subfolders, and shows every entry whatever its name, so a
// stray file of unexpected shape fails the comparison as well. Sorting is needed because
// directory_iterator gives no fixed order.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The hooks and counters are global to the process, so they are reset on both sides of each test:
// before, so nothing is inherited, and after, so no failing hook stays installed for tests that do
// not use this fixture.
class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Also called between the rows of the failure table, where each row installs its own hook.
    static void Reset() {
        // A null hook puts the real system call back.
        engine::atomic_file_testing::SetWrite(nullptr);
        engine::atomic_file_testing::SetSync(nullptr);
        g_writeCalls = 0;
        g_fileSyncs = 0;
        g_folderSyncs = 0;
        g_failSyncOf = 0;
    }
    std::string Path(const std::string& rel) const { return (dir / rel).string(); }
    TempDir dir;
};

TEST_F(AtomicFileTest, EachFormReplacesTheWholeFileAndLeavesOnlyTheTarget) {
    WriteFile(dir / "source.bin", std::string(200000, 's'));
    // Each row wraps one way of writing as a function of the target path, so a single loop applies
    // the same checks to all of them.
    struct Case {
        const char* name;
        std::function<AtomicWriteResult(const std::string&)> write;
        std::string want;
    };
    // The zero byte in the middle shows that the length comes from the container and not from a
    // terminator. The expected string is built with an explicit length of 3 for the same reason;
    // otherwise it would end after "b".
    const std::vector<std::uint8_t> bytes = {'b', 0, 'y'};
    const Case cases[] = {
        {"bytes", [&](const std::string& t) { return engine::WriteFileAtomic(t, bytes); }, std::string("b\0y", 3)},
        {"text", [](const std::string& t) { return engine::WriteFileAtomic(t, std::string_view("text")); }, "text"},
        {"empty", [](const std::string& t) { return engine::WriteFileAtomic(t, std::string_view()); }, ""},
        {"copy", [&](const std::string& t) { return engine::CopyFileAtomic(Path("source.bin"), t); },
         std::string(200000, 's')},
        {"pieces",
         [](const std::string& t) {
             // Built piece by piece: the results of the single writes are not looked at, and what
             // Commit returns stands for the whole file.
             AtomicFile f(t, {Durability::kRename});
             f.Write(std::string_view("one,"));
             f.Write(std::string_view("two"));
             return f.Commit();
         },
         "one,two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old content is longer than the short new ones, so writing over it in place would
        // leave a tail behind. The "empty" row has to end with a file of zero bytes.
        WriteFile(dir / "out/target", "a much longer old content than any new one");
        const AtomicWriteResult r = c.write(Path("out/target"));
        EXPECT_TRUE(r.ok()) << r.Describe();
        EXPECT_EQ(r.Describe(), "");
        EXPECT_EQ(ReadFile(dir / "out/target"), c.want);
        EXPECT_EQ(Names(dir / "out"), std::vector<std::string>{"target"});
        // The result still names the temporary after a success, but the rename has taken that name
        // away.
        EXPECT_FALSE(fs::exists(r.tempPath)) << r.tempPath;
    }
}

TEST_F(AtomicFileTest, NewFilesGetTheModeAskedFor) {
    // Fixes the umask so the expected modes do not depend on the environment the test runs in. It
    // is process-wide and therefore put back before the checks on the files; the EXPECT macros in
    // between do not return early, so the restore is reached.
    const mode_t old = ::umask(022);
    // 0600 holds none of the bits that a umask of 022 clears, so it arrives unchanged.
    EXPECT_TRUE(engine::WriteFileAtomic(Path("private"), std::string_view("x"), {Durability::kRename, 0600}));
    // With no mode given, the file has to end as 0644 under this umask: read and write for the
    // owner, read for group and others.
    EXPECT_TRUE(engine::WriteFileAtomic(Path("shared"), std::string_view("x"), {Durability::kRename}));
    ::umask(old);
    EXPECT_EQ(fs::status(dir / "private").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(dir / "shared").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(AtomicFileTest, AFailedStepKeepsTheOldFileAndRemovesTheTemporary) {
    // A row says what to break, which write to try and the step that must be reported for it.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<AtomicWriteResult()> write;
        Step step;
        // Null where only the step is checked, as for the rename onto a folder.
        const char* describe;
    };
    const Case cases[] = {
        {"full disk", [] { engine::atomic_file_testing::SetWrite(&FullDisk); },
         [&] { return engine::WriteFileAtomic(Path("f/target"), std::string(10000, 'n')); }, Step::kWrite,
         "write: No space left on device"},
        {"write takes nothing", [] { engine::atomic_file_testing::SetWrite(&TakesNothing); },
         [&] { return engine::WriteFileAtomic(Path("f/target"), std::string_view("new")); }, Step::kWrite,
         "write: Input/output error"},
        {"fsync fails",
         [] {
             // The write in this row names no durability, so the row also relies on the default
             // including a file sync.
             g_failSyncOf = S_IFREG;
             engine::atomic_file_testing::SetSync(&CountingSync);
         },
         [&] { return engine::WriteFileAtomic(Path("f/target"), std::string_view("new")); }, Step::kSync,
         "fsync: Input/output error"},
        {"folder in the target's place", [&] { WriteFile(dir / "f/dir/inside", "x"); },
         [&] { return engine::WriteFileAtomic(Path("f/dir"), std::string_view("new")); }, Step::kRename, nullptr},
        {"no folder", [] {}, [&] { return engine::WriteFileAtomic(Path("f/missing/target"), std::string_view("new")); },
         Step::kCreate, "create: No such file or directory"},
        {"no source", [] {}, [&] { return engine::CopyFileAtomic(Path("nothing"), Path("f/target")); }, Step::kOpen,
         "open: No such file or directory"},
        {"source is a folder", [] {}, [&] { return engine::CopyFileAtomic(Path("f"), Path("f/target")); }, Step::kRead,
         "read: Is a directory"},
        {"abandoned",
         [] {},
         [&] {
             // After Abandon the object stays usable but refuses everything: Write returns false,
             // and Commit reports the abandoning instead of putting a partial file in place.
             AtomicFile f(Path("f/target"));
             f.Write(std::string_view("new"));
             f.Abandon();
             EXPECT_FALSE(f.Write(std::string_view("more")));
             return f.Commit();
         },
         Step::kAbandoned, "abandoned: Operation canceled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A hook or count left by the row before would change this one; FullDisk, for example,
        // would no longer let its first 3 bytes through.
        Reset();
        // Clears what a row added, such as f/dir. In the first round there is nothing to remove,
        // which remove_all accepts without an error.
        fs::remove_all(dir / "f");
        WriteFile(dir / "f/target", "old");
        // Runs after the folder is rebuilt, because one row adds f/dir/inside to it and remove_all
        // would delete that again.
        c.arrange();
        const AtomicWriteResult r = c.write();
        EXPECT_EQ(r.step, c.step) << r.Describe();
        if (c.describe) {
            EXPECT_EQ(r.Describe(), c.describe);
        }
        EXPECT_FALSE(r.ok());
        // Checked in every row, also in those that aim at another path, since no failure may touch
        // the neighbouring file.
        EXPECT_EQ(ReadFile(dir / "f/target"), "old");
        EXPECT_EQ(AtomicTempsIn(dir.path()), std::vector<std::string>{});
    }
}

TEST_F(AtomicFileTest, ShortAndInterruptedWritesAreCarriedOn) {
    engine::atomic_file_testing::SetWrite(&ShortAndInterrupted);
    // 34 bytes at no more than 3 per call need 12 productive calls, and each of them comes after
    // an interrupted one, which makes 24 calls.
    const std::string content = "a text longer than one short write";
    EXPECT_TRUE(engine::WriteFileAtomic(Path("t"), content));
    EXPECT_EQ(ReadFile(dir / "t"), content);
    // The bound is 34 / 3 = 11. A helper that gave up early, or got past the hook with one big
    // write, would not exceed it.
    EXPECT_GT(g_writeCalls.load(), static_cast<int>(content.size() / 3));
}

TEST_F(AtomicFileTest, DurabilitySyncsWhatTheCallerAskedFor) {
    engine::atomic_file_testing::SetSync(&CountingSync);
    struct Case {
        Durability durability;
        int fileSyncs;
        int folderSyncs;
    };
    // The levels build on each other: no sync, then the file, then the file and its folder.
    for (const Case c : {Case{Durability::kRename, 0, 0}, Case{Durability::kSyncFile, 1, 0},
                         Case{Durability::kSyncFileAndFolder, 1, 1}}) {
        // Zeroed for each level, because the counts would otherwise add up and the last one would
        // show 2 file syncs instead of 1.
        g_fileSyncs = 0;
        g_folderSyncs = 0;
        EXPECT_TRUE(engine::WriteFileAtomic(Path("d"), std::string_view("x"), {c.durability}));
        EXPECT_EQ(g_fileSyncs.load(), c.fileSyncs) << static_cast<int>(c.durability);
        EXPECT_EQ(g_folderSyncs.load(), c.folderSyncs) << static_cast<int>(c.durability);
    }

    // The folder sync comes after the rename: when it fails, the new file is in place already.
    g_failSyncOf = S_IFDIR;
    const AtomicWriteResult r =
        engine::WriteFileAtomic(Path("d"), std::string_view("new"), {Durability::kSyncFileAndFolder});
    // A reported failure therefore does not always mean the old content is still there. A caller
    // that retries or rolls back has to treat this step differently from the earlier ones.
    EXPECT_EQ(r.step, Step::kSyncFolder);
    EXPECT_EQ(r.Describe(), "fsync folder: Input/output error");
    EXPECT_EQ(ReadFile(dir / "d"), "new");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"d"});
}

TEST_F(AtomicFileTest, TemporariesAreBesideTheTargetOnePerWriteAndOfTheDocumentedShape) {
    const std::string target = Path("settings.cfg");
    AtomicFile first(target);
    AtomicFile second(target);
    // Both temporaries are open for the same target at once; the checks below need two valid
    // paths, so the test stops here if either is missing.
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_NE(first.tempPath(), second.tempPath());
    for (const AtomicFile* f : {&first, &second}) {
        const fs::path temp = f->tempPath();
        // A rename replaces a file atomically only within one file system, so the temporary has to
        // be in the target's own folder.
        EXPECT_EQ(temp.parent_path(), dir.path());
        // rfind with position 0 tests only the start of the name, so this is a prefix check. With
        // pid 4711 the name begins "settings.cfg.4711-".
        EXPECT_EQ(temp.filename().string().rfind("settings.cfg." + std::to_string(::getpid()) + "-", 0), 0u) << temp;
        EXPECT_TRUE(engine::IsAtomicTempName(temp.filename().string())) << temp;
        EXPECT_TRUE(fs::exists(temp));
    }
    first.Write(std::string_view("first"));
    second.Write(std::string_view("second"));
    // Committed in the opposite order to the opening. The last commit wins, not the last file
    // opened, so the target ends as "first".
    EXPECT_TRUE(second.Commit());
    EXPECT_TRUE(first.Commit());
    EXPECT_EQ(ReadFile(target), "first");

    // A moved write has one owner: the moved-from object neither removes nor commits anything.
    AtomicFile moving(target);
    moving.Write(std::string_view("moved"));
    AtomicFile moved(std::move(moving));
    // The moved-from object is used on purpose: its commit must fail and must not take the
    // temporary away from the new owner, which the next line checks.
    EXPECT_FALSE(moving.Commit());
    EXPECT_TRUE(fs::exists(moved.tempPath()));
    EXPECT_TRUE(moved.Commit());
    EXPECT_EQ(ReadFile(target), "moved");

    // A target name at the file system's limit still has a temporary of the same shape.
    const std::string longName(255, 'n');
    // 255 bytes is the usual limit for one name on Linux file systems. Appending the pid, the
    // counter and ".tmp" to the whole name would pass it, so the temporary has to carry a
    // shortened form.
    AtomicFile longOne(Path(longName));
    ASSERT_TRUE(longOne.ok()) << longOne.result().Describe();
    const std::string tempName = fs::path(longOne.tempPath()).filename().string();
    EXPECT_LE(tempName.size(), 255u);
    EXPECT_TRUE(engine::IsAtomicTempName(tempName)) << tempName;
    longOne.Write(std::string_view("long"));
    EXPECT_TRUE(longOne.Commit());
    // Only the temporary is shortened; the target gets its full name.
    EXPECT_EQ(ReadFile(dir / longName), "long");
    EXPECT_EQ(AtomicTempsIn(dir.path()), std::vector<std::string>{});
}

TEST_F(AtomicFileTest, ConcurrentWritersOfOneTargetEachReplaceItWhole) {
    constexpr int kThreads = 8;
    constexpr int kWrites = 40;
    std::vector<std::string> contents;
    // Each thread has its own letter and length, from 50000 times "a" to 50007 times "h". A
    // mixture of two writers or a cut-off file therefore equals none of the contents.
    for (int t = 0; t < kThreads; ++t) contents.push_back(std::string(50000 + t, static_cast<char>('a' + t)));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop goes on changing it. The rest is
    // captured by reference and outlives the threads, which are joined below.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kWrites; ++i)
                if (!engine::WriteFileAtomic(Path("shared"), contents[t], {Durability::kRename})) ++failures;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    // Which writer comes last is not fixed, so any one of the eight contents is accepted, as long
    // as it is whole.
    const std::string final = ReadFile(dir / "shared");
    EXPECT_NE(std::find(contents.begin(), contents.end(), final), contents.end()) << final.size() << " bytes";
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"shared"});
}

TEST(AtomicTempName, MatchesExactlyTheHelpersShape) {
    // Accepted names are a non-empty name, a dot, digits, a dash, digits and a lower-case ".tmp".
    // The long counter is the largest unsigned 64-bit value, so a counter of that size still has
    // to match.
    const std::pair<const char*, bool> cases[] = {
        {"a.cfg.12-0.tmp", true},
        {"client.log.4711-18446744073709551615.tmp", true},
        {"x.1-2.tmp", true},
        {"file_0.tmp", false},        // a file whose own extension is "tmp"
        {"a.cfg.tmp", false},         // the fixed name some writers used before
        {".12-0.tmp", false},         // no name in front
        {"a.12-.tmp", false},
        {"a.-3.tmp", false},
        {"a12-3.tmp", false},         // no dot before the pid
        {"a.1x-3.tmp", false},
        {"a.12-3.tmpx", false},
        {"a.12-3.TMP", false},
        {"a.12-3", false},
        {"dir/a.12-3.tmp", false},    // a path, not a name
        {"", false},
    };
    for (auto [name, want] : cases) EXPECT_EQ(engine::IsAtomicTempName(name), want) << name;
}

// What a killed writer leaves is removed; what a running one may still be writing, and anything
// that only resembles a temporary, stays.
TEST(AtomicTemps, OrphansOfFinishedProcessesAreRemovedOthersStay) {
    TempDir dir;
    // The child exists only to give a process number that certainly belonged to a process which
    // has ended.
    const pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    // _exit skips the exit handlers and stdio flushing that the child inherited from the test
    // program; a plain exit would run them a second time.
    if (dead == 0) ::_exit(0);
    int status = 0;
    // An ended child keeps its number as a zombie until it is waited for, and would still look
    // like an existing process.
    ASSERT_EQ(::waitpid(dead, &status, 0), dead);
    const std::string deadPid = std::to_string(dead);
    const std::string self = std::to_string(::getpid());
    const std::string parent = std::to_string(::getppid());

    // The second name lies two folders down, so the search has to go into subfolders. The third
    // holds 999999999999, more than a 32-bit pid_t can take, so it also covers a number that
    // overflows.
    const std::vector<std::string> orphans = {
        "a.cfg." + deadPid + "-0.tmp",
        "deep/er/bundle." + deadPid + "-17.tmp",
        "x." + std::string(12, '9') + "-1.tmp",  // no process has such a number
    };
    const std::vector<std::string> kept = {
        "b.cfg." + self + "-3.tmp",       // this process: maybe a write in progress
        "c.cfg." + parent + "-0.tmp",     // a running process
        "a.cfg",                           // targets and look-alikes
        "file_0.tmp",
        "a.cfg.tmp",
        "deep/a." + deadPid + "-3.tmp.bak",
    };
    for (const auto& f : orphans) WriteFile(dir / f, "partial");
    for (const auto& f : kept) WriteFile(dir / f, "keep");
    // A folder with the name of an orphan: only files are cleared away.
    fs::create_directories(dir / ("folder." + deadPid + "-1.tmp"));
    // Lies beside the test folder, with the pid in its name so that test processes running at once
    // do not share it. The link made next has an orphan's name and points here; neither the link
    // nor this file may be removed.
    WriteFile(dir.path().parent_path() / ("outside-" + self), "not ours");
    fs::create_symlink(dir.path().parent_path() / ("outside-" + self), dir / ("link." + deadPid + "-2.tmp"));

    std::vector<std::string> removed = engine::RemoveOrphanAtomicTemps(dir.str());
    std::vector<std::string> want;
    for (const auto& f : orphans) want.push_back((dir / f).string());
    // Both lists are sorted because the order in which the orphans are found is not part of the
    // check.
    std::sort(removed.begin(), removed.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(removed, want);
    for (const auto& f : orphans) EXPECT_FALSE(fs::exists(dir / f)) << f;
    for (const auto& f : kept) EXPECT_EQ(ReadFile(dir / f), "keep") << f;
    EXPECT_TRUE(fs::is_directory(dir / ("folder." + deadPid + "-1.tmp")));
    EXPECT_TRUE(fs::is_symlink(dir / ("link." + deadPid + "-2.tmp")));
    EXPECT_EQ(ReadFile(dir.path().parent_path() / ("outside-" + self)), "not ours");
    // This file is outside dir, so the test removes it itself.
    fs::remove(dir.path().parent_path() / ("outside-" + self));
    // A folder that does not exist gives an empty list instead of an exception.
    EXPECT_TRUE(engine::RemoveOrphanAtomicTemps((dir / "missing").string()).empty());
}

}  // namespace

// ---- several files committed together ----

namespace batch {

// Guards g_syncedNames only, so that RecordingSync may be called from several threads at once.
std::mutex g_mutex;
std::vector<std::string> g_syncedNames;  // file name of every fd synced, as seen at the sync
// Read by RecordingSync without the lock, so it may change only while no commit is running.
std::string g_failName;                  // a target whose data sync fails

// Linux shows each open descriptor as a link under /proc/self/fd whose target is the current path
// of the file. A file already renamed would show its new name, which is what makes the order of
// sync and rename visible.
std::string NameOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // With the error code a link that cannot be read gives an empty name instead of throwing
    // inside the hook.
    std::error_code ec;
    return fs::read_symlink(link, ec).filename().string();
}

int RecordingSync(int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    // Folders are counted but not recorded, so g_syncedNames holds data syncs alone.
    if ((st.st_mode & S_IFMT) == S_IFDIR) {
        ++g_folderSyncs;
        return ::fsync(fd);
    }
    ++g_fileSyncs;
    const std::string name = NameOf(fd);
    {
        // Held just for the append, so the slow sync below does not make other threads wait.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_syncedNames.push_back(name);
    }
    // The added dot makes the match exact: "2" finds "2.4711-0.tmp" but not "20.4711-0.tmp".
    if (!g_failName.empty() && name.rfind(g_failName + ".", 0) == 0) {
        errno = EIO;
        return -1;
    }
    return ::fdatasync(fd);
}

// The iterator's own descriptor is counted too. It is there in every call, so it cancels out when
// two counts are compared.
int OpenFds() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

}  // namespace batch

TEST_F(AtomicFileTest, ABatchSyncsEveryTemporaryBeforeAnyRenameAndEachFolderOnce) {
    engine::atomic_file_testing::SetSync(&batch::RecordingSync);
    // The fixture's Reset does not cover the globals of this namespace, so the test clears them
    // itself.
    batch::g_syncedNames.clear();
    batch::g_failName.clear();
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    WriteFile(dir / "a" / "0", "old 0");

    engine::AtomicBatch b;
    // Even numbers go to a and odd ones to b. With the streamed file this makes four files in a
    // and three in b.
    for (int i = 0; i < 6; ++i) b.Add(Path((i % 2 ? "b/" : "a/") + std::to_string(i)), "new " + std::to_string(i));
    AtomicFile streamed(Path("a/s"));
    streamed.Write(std::string_view("piece 1, "));
    streamed.Write(std::string_view("piece 2"));
    // A file already written in pieces can join the batch; the move hands its temporary over, and
    // from here the batch commits it.
    b.Add(std::move(streamed));
    // Nothing is in place before the commit.
    EXPECT_EQ(ReadFile(dir / "a" / "0"), "old 0");
    EXPECT_FALSE(fs::exists(dir / "b" / "1"));
    b.Commit();

    EXPECT_EQ(b.committed(), 7u);
    for (std::size_t i = 0; i < b.size(); ++i) EXPECT_TRUE(b.result(i)) << b.target(i) << b.result(i).Describe();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ReadFile(dir / (i % 2 ? "b" : "a") / std::to_string(i)), "new " + std::to_string(i));
    EXPECT_EQ(ReadFile(dir / "a" / "s"), "piece 1, piece 2");
    // Every data sync saw its temporary, not the target: no file was renamed before its bytes
    // were on disk. One sync per file, one per folder.
    EXPECT_EQ(batch::g_syncedNames.size(), 7u);
    for (const std::string& name : batch::g_syncedNames) EXPECT_TRUE(engine::IsAtomicTempName(name)) << name;
    // Seven files but two folders: the folder syncs are gathered, not made once per file.
    EXPECT_EQ(g_folderSyncs.load(), 2);
    EXPECT_TRUE(AtomicTempsIn(dir / "a").empty());
    EXPECT_TRUE(AtomicTempsIn(dir / "b").empty());
}

TEST_F(AtomicFileTest, AFileThatFailsInABatchKeepsItsOldContentAndTheOthersGoOn) {
    engine::atomic_file_testing::SetSync(&batch::RecordingSync);
    batch::g_failName = "2";
    for (int i = 0; i < 4; ++i) WriteFile(dir / std::to_string(i), "old");

    engine::AtomicBatch b;
    for (int i = 0; i < 4; ++i) b.Add(Path(std::to_string(i)), std::string_view("new"));
    // A target in a missing folder fails at once, before the commit.
    const std::size_t missing = b.Add(Path("no/such/file"), std::string_view("x"));
    EXPECT_EQ(b.result(missing).step, Step::kCreate);
    b.Commit();
    // Cleared at once, as Reset would leave it set for the tests that follow.
    batch::g_failName.clear();

    // Files 0, 1 and 3 count; file 2 failed at its sync and the fifth entry at its creation.
    EXPECT_EQ(b.committed(), 3u);
    EXPECT_EQ(b.result(2).step, Step::kSync);
    EXPECT_EQ(ReadFile(dir / "2"), "old");
    for (int i : {0, 1, 3}) EXPECT_EQ(ReadFile(dir / std::to_string(i)), "new");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"0", "1", "2", "3"}));

    // A folder sync that fails comes after the renames: those files hold the new bytes but are
    // not reported as committed.
    g_failSyncOf = S_IFDIR;
    // The hook has to change as well, because RecordingSync does not look at g_failSyncOf.
    engine::atomic_file_testing::SetSync(&CountingSync);
    engine::AtomicBatch c;
    c.Add(Path("0"), std::string_view("newer"));
    c.Commit();
    EXPECT_EQ(c.committed(), 0u);
    EXPECT_EQ(c.result(0).step, Step::kSyncFolder);
    EXPECT_EQ(ReadFile(dir / "0"), "newer");
}

TEST_F(AtomicFileTest, ABatchLargerThanItsOpenLimitCommitsEveryFileAndKeepsNoDescriptor) {
    // Taken before any batch exists, as the level the count has to return to.
    const int before = batch::OpenFds();
    // Passes the limit more than twice and ends on a partial group of 7, so both full and
    // incomplete groups are covered.
    const std::size_t n = engine::AtomicBatch::kMaxOpenTemporaries * 2 + 7;
    {
        engine::AtomicBatch b(Durability::kSyncFile);
        for (std::size_t i = 0; i < n; ++i) b.Add(Path("f" + std::to_string(i)), "bytes " + std::to_string(i));
        // Far more files than this have been added by now, so the batch must already have closed
        // some of its temporaries without losing them.
        EXPECT_LE(batch::OpenFds() - before, static_cast<int>(engine::AtomicBatch::kMaxOpenTemporaries));
        b.Commit();
        EXPECT_EQ(b.committed(), n);
    }
    // Counted after the batch is gone, so a descriptor it had kept would show here.
    EXPECT_EQ(batch::OpenFds(), before);
    // A sample spread over the whole range is enough here; committed() has already accounted for
    // every file.
    for (std::size_t i = 0; i < n; i += 37) EXPECT_EQ(ReadFile(dir / ("f" + std::to_string(i))), "bytes " + std::to_string(i));
    EXPECT_TRUE(AtomicTempsIn(dir.path()).empty());

    // A batch dropped without Commit changes nothing and leaves no temporary.
    {
        engine::AtomicBatch dropped;
        dropped.Add(Path("f0"), std::string_view("never"));
    }
    // Still the content from the first batch.
    EXPECT_EQ(ReadFile(dir / "f0"), "bytes 0");
    EXPECT_TRUE(AtomicTempsIn(dir.path()).empty());
}
