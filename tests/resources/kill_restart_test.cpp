// A real client process killed with SIGKILL in the middle of its work, then started again on the
// same storage: a batch download from a loopback server through the threaded provider, and cookie
// saves. Each run is a child process of the test; the kill falls after a number of finished
// files or saves, or inside the n-th write or sync of the atomic-write helper (the child kills
// itself there, half-way through a write). After every kill the next start must find every
// version row pointing at a whole file with that md5, no temporary file, and the cookie whole:
// the old contents or the new, never neither.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "core/client_info.h"
#include "core/cookie_manager.h"
#include "core/core_lua.h"
#include "core/lua_script_mgr.h"
#include "engine/atomic_file.h"
#include "engine/engine_lua.h"
#include "resources/file_helper_ex.h"
#include "resources/www_downloaders.h"
#include "tests/resources/res_test_support.h"
#include "tests/support/atomic_temps.h"
#include "tests/support/http_server.h"

using namespace res_test;
using Kind = ResService::DownloadProvider;
using testing_support::HttpRoute;
using testing_support::HttpServer;

namespace {

// ---- the child's side ----

// Kills the process inside the n-th write or sync of the atomic-write helper (0: never); each
// call is counted, so a run without a kill tells how many there are.
std::atomic<int> g_killAt{0};
std::atomic<int> g_calls{0};

void CountOrDie(int fd, const void* buf, std::size_t count) {
    if (++g_calls != g_killAt.load()) return;
    // Half of this write reaches the file, as when the process dies inside it.
    if (buf != nullptr && count > 1) (void)::write(fd, buf, count / 2);
    ::kill(::getpid(), SIGKILL);
}

ssize_t KillingWrite(int fd, const void* buf, std::size_t count) {
    CountOrDie(fd, buf, count);
    return ::write(fd, buf, count);
}

int KillingSync(int fd) {
    CountOrDie(fd, nullptr, 0);
    return ::fsync(fd);
}

void Report(int fd, std::int32_t value) { (void)!::write(fd, &value, sizeof value); }

// Runs body in a child process, which reports through the pipe it is given and never returns
// into the test. The parent gets the pid and the reading end.
struct Child {
    pid_t pid = -1;
    int fd = -1;
};

Child Spawn(const std::function<int(int fd)>& body, int killAt) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        g_calls = 0;
        g_killAt = killAt;
        engine::atomic_file_testing::SetWrite(&KillingWrite);
        engine::atomic_file_testing::SetSync(&KillingSync);
        int rc = 90;
        try {
            rc = body(fds[1]);
        } catch (...) {
            rc = 91;
        }
        Report(fds[1], -1 - g_calls.load());  // the number of helper calls, as a negative end mark
        ::_exit(rc);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// The next value from the child; nothing once it is gone or after the time limit.
std::optional<std::int32_t> Read(const Child& c, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    pollfd p{c.fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return std::nullopt;
    std::int32_t v = 0;
    if (::read(c.fd, &v, sizeof v) != static_cast<ssize_t>(sizeof v)) return std::nullopt;
    return v;
}

// Waits for the child to end; its exit code, or -signal when a signal ended it.
int Reap(Child& c, bool kill) {
    if (kill) ::kill(c.pid, SIGKILL);
    int status = 0;
    // A child that never ends (it should end in seconds) is ended here and reported as stuck,
    // rather than holding the test until its time-out.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(c.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limit) {
            ADD_FAILURE() << "child " << c.pid << " did not end within 60 s";
            ::kill(c.pid, SIGKILL);
            ::waitpid(c.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::close(c.fd);
    c = {};
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Helper calls of a whole run that nothing kills.
int CallsOfAWholeRun(const std::function<int(int)>& body) {
    Child c = Spawn(body, 0);
    int calls = 0;
    while (const auto v = Read(c))
        if (*v < 0) calls = -1 - *v;
    EXPECT_EQ(Reap(c, false), 0);
    return calls;
}

// ---- downloads ----

class KillRestartTest : public testing::Test {
protected:
    KillRestartTest() {
        savedRoot_ = ClientInfo::resRoot;
        savedRewrite_ = ClientInfo::bOpenUrlRewrite;
        ClientInfo::resRoot = server.Url("/main");
        ClientInfo::resRootBak = server.Url("/main");
        ClientInfo::bOpenUrlRewrite = false;
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = Path(i);
            std::string body = "file " + std::to_string(i) + " ";
            body.resize(static_cast<std::size_t>(2000 + i * 3000), static_cast<char>('a' + i % 26));
            server.Route("/main/" + path, HttpRoute::Body(body));  // resource URLs keep the root's "/"
            remote[path] = ResEnv::Entry(body, 4, 5);
            bodies[path] = body;
        }
    }
    ~KillRestartTest() override {
        ClientInfo::resRoot = savedRoot_;
        ClientInfo::resRootBak.clear();
        ClientInfo::bOpenUrlRewrite = savedRewrite_;
    }

    static constexpr int kFiles = 12;
    static std::string Path(int i) { return "/assetbundle/android/k/" + std::to_string(i); }

    // A fresh writable folder holding the server's list and one file from an older update.
    void FreshStorage() {
        fs::remove_all(env.writable);
        fs::create_directories(env.writable);
        env.WritableRemoteList(remote);
        env.WritableFile(Path(3), "file 3 as an older update left it");
        env.DbRows({{Path(3), Md5::OfText("file 3 as an older update left it"), 2}});
    }

    // One start of the client's download side: the start-up sweep, the service, the files the
    // list says are missing or old, fetched as one batch. Reports the count of finished files.
    // A run the test kills once enough files are reported waits for that kill before it quits,
    // so that the kill lands in the run however late it comes on a busy machine.
    int DownloadRun(int fd, bool awaitsKill = false) {
        FileHelperEx::RemoveOrphanTempFiles();
        ResService* s = env.Service();
        s->SetProviderFactory(&CreateFileDownloadProvider);
        s->Reset();
        if (!s->ReloadRemoteVersionJson()) return 2;
        s->StartWith(Kind::Download_TheadManual, 3);
        DiffFileList diff;
        for (const auto& [path, e] : remote) {
            if (!s->CheckIsNeedUpdate(path)) continue;
            DataInfo info;
            info.priority = e.priority;
            info.md5 = e.md5;
            info.version = e.version;
            info.size = e.size;
            diff.list.emplace(path, info);
            diff.size += e.size;
        }
        DownloadManager* m = DownloadManager::Instance();
        m->SetMaxReqNumPerSecond(0);
        std::optional<DownloadResult> result;
        m->AddBatchDownload(diff, [&](DownloadResult r) { result = r; });
        int reported = 0;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!result && std::chrono::steady_clock::now() < limit) {
            env.Frame();
            for (; reported < m->ActualDownloadCount(); ++reported) Report(fd, reported + 1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        if (awaitsKill) {
            std::this_thread::sleep_for(std::chrono::minutes(2));
            return 4;  // the kill never came
        }
        // The client's quit: workers joined, the committer drained, before the process ends.
        s->OnDestroy();
        return result == DownloadResult::SUCCESS ? 0 : 3;
    }

    // Every version row names a whole file with that very md5.
    void ExpectRowsPointAtWholeFiles(const char* when) {
        SCOPED_TRACE(when);
        LocalVersionDB db;
        ASSERT_TRUE(db.Open());
        auto rows = db.InitLocalVersionDB();
        ASSERT_TRUE(rows);
        for (const UpdateFileRow& row : *rows) {
            SCOPED_TRACE(row.path);
            EXPECT_EQ(Md5::OfFile((env.writable / row.path.substr(1)).string()), row.md5);
        }
    }

    // One pass: a run killed at a point, then a start that must find everything sound and finish.
    // A kill inside the n-th helper call may find the run over before it: downloads are committed
    // in batches whose size follows the timing, so one run makes fewer calls than another. The
    // kills that happened are counted in `killed`.
    void Pass(const std::string& what, int afterFiles, int killAt) {
        SCOPED_TRACE(what);
        FreshStorage();
        Child c = Spawn([this, afterFiles](int fd) { return DownloadRun(fd, afterFiles >= 0); }, killAt);
        ASSERT_GT(c.pid, 0);
        if (afterFiles >= 0) {
            for (int seen = 0; seen < afterFiles;) {
                const auto v = Read(c);
                ASSERT_TRUE(v && *v > 0) << "the run ended before " << afterFiles << " files";
                seen = *v;
            }
        }
        const int died = Reap(c, afterFiles >= 0);
        if (afterFiles >= 0 || died != 0) {
            EXPECT_EQ(died, -SIGKILL);
        }
        killed += died == -SIGKILL;
        ExpectRowsPointAtWholeFiles("after the kill");

        Child again = Spawn([this](int fd) { return DownloadRun(fd); }, 0);
        ASSERT_GT(again.pid, 0);
        EXPECT_EQ(Reap(again, false), 0);
        EXPECT_EQ(testing_support::AtomicTempsIn(env.writable), std::vector<std::string>{});
        ExpectRowsPointAtWholeFiles("after the restart");
        for (const auto& [path, body] : bodies) EXPECT_EQ(env.Writable(path), body) << path;
    }
    int killed = 0;

    HttpServer server;
    ResEnv env;
    std::map<std::string, VersionList::RemoteEntry> remote;
    std::map<std::string, std::string> bodies;

private:
    std::string savedRoot_;
    bool savedRewrite_ = false;
};

TEST_F(KillRestartTest, ABatchDownloadKilledAnywhereResumesWhole) {
    FreshStorage();
    const int calls = CallsOfAWholeRun([this](int fd) { return DownloadRun(fd); });
    ASSERT_GT(calls, kFiles);
    for (int files : {0, 1, 4, 8, 11}) Pass("killed after " + std::to_string(files) + " files", files, 0);
    int passes = 0;
    killed = 0;
    for (int i = 1; i <= calls; i += std::max(1, calls / 12), ++passes)
        Pass("killed in helper call " + std::to_string(i) + " of " + std::to_string(calls), -1, i);
    // The early and middle calls of a run are there in every run.
    EXPECT_GE(killed, passes * 2 / 3);
}

// ---- cookies ----

// The cookie of generation g: its number and a body that only that generation has.
std::string BlobOf(int g) {
    std::string s = "generation " + std::to_string(g) + " ";
    s.resize(30000, static_cast<char>('a' + g % 26));
    return s;
}

void StartLua(std::unique_ptr<LuaScriptMgr>& mgr) {
    LuaScriptMgr::mBindClasses = [](lua_State* L) {
        BindEngineLua(L);
        BindCoreLua(L);
    };
    mgr = std::make_unique<LuaScriptMgr>();
    mgr->Start();
    CookieManager::Instance();
}

// Saves `count` generations from `first` on, reporting each one that returned. With `holdAfter`,
// the run stops after that many saves and waits for the test's kill, so that a kill sent after
// the save before lands in the last save or after it, however late it comes.
int SaveRun(int fd, int first, int count, int holdAfter = 0) {
    FileHelperEx::RemoveOrphanTempFiles();
    std::unique_ptr<LuaScriptMgr> mgr;
    StartLua(mgr);
    CookieManager::Instance()->CreateCookie("c");
    for (int g = first; g < first + count; ++g) {
        mgr->DoString("Cookies.c.gen = " + std::to_string(g) + " Cookies.c.blob = '" + BlobOf(g) + "'");
        if (!CookieManager::Instance()->WriteSingleCookie("c", "c")) return 4;
        Report(fd, g);
        if (holdAfter > 0 && g - first + 1 == holdAfter) {
            std::this_thread::sleep_for(std::chrono::minutes(2));
            (void)mgr.release();
            return 5;  // the kill never came
        }
    }
    // The child ends as a killed one would, without tearing the host down: a forked child has
    // only this thread, and a teardown that waits on a thread forked away would never end.
    (void)mgr.release();
    return 0;
}

// A start that reads the cookie back: reports its generation (0 for none) and whether its body
// is that generation's.
int ReadRun(int fd) {
    FileHelperEx::RemoveOrphanTempFiles();
    std::unique_ptr<LuaScriptMgr> mgr;
    StartLua(mgr);
    CookieManager::Instance()->CreateCookie("c");
    lua_State* L = mgr->lua->L();
    mgr->DoString("gen = Cookies.c.gen or 0 blob = Cookies.c.blob or ''");
    lua_getglobal(L, "gen");
    const int g = static_cast<int>(lua_tonumber(L, -1));
    lua_getglobal(L, "blob");
    const bool whole = lua_tostring(L, -1) == BlobOf(g);
    lua_pop(L, 2);
    Report(fd, g);
    Report(fd, whole ? 1 : 0);
    (void)mgr.release();  // as in SaveRun
    return 0;
}

// Without the download test's loopback server: a child forked while another thread of the parent
// holds a lock (the server's) could wait on that lock for good.
class KillRestartCookieTest : public testing::Test {
protected:
    ResEnv env;
};

TEST_F(KillRestartCookieTest, ACookieSaveKilledAnywhereLeavesTheOldOrTheNewCookie) {
    const fs::path cookies = env.writable / "cookies";
    auto fresh = [&] {
        fs::remove_all(env.writable);
        fs::create_directories(env.writable);
        // Generation 1 is on disk before any pass starts.
        Child first = Spawn([](int fd) { return SaveRun(fd, 1, 1); }, 0);
        ASSERT_EQ(Read(first), 1);
        ASSERT_EQ(Reap(first, false), 0);
    };
    fresh();
    constexpr int kSaves = 40;
    const int calls = CallsOfAWholeRun([](int fd) { return SaveRun(fd, 2, kSaves); }) / kSaves;
    ASSERT_GT(calls, 1);

    auto pass = [&](const std::string& what, int afterSaves, int killAt) {
        SCOPED_TRACE(what);
        fresh();
        Child c = Spawn([afterSaves](int fd) { return SaveRun(fd, 2, kSaves, afterSaves >= 0 ? afterSaves + 1 : 0); }, killAt);
        ASSERT_GT(c.pid, 0);
        int acked = 1;
        while (afterSaves < 0 || acked < 1 + afterSaves) {
            const auto v = Read(c);
            if (!v || *v < 0) break;
            acked = *v;
        }
        EXPECT_EQ(Reap(c, afterSaves >= 0), -SIGKILL);

        Child read = Spawn(&ReadRun, 0);
        const auto g = Read(read);
        const auto whole = Read(read);
        EXPECT_EQ(Reap(read, false), 0);
        ASSERT_TRUE(g && whole);
        EXPECT_TRUE(*g == acked || *g == acked + 1) << "read generation " << *g << " after " << acked;
        EXPECT_EQ(*whole, 1);
        EXPECT_EQ(testing_support::AtomicTempsIn(env.writable), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(cookies / "c.cfg.broken"));
    };
    for (int saves : {0, 1, 3}) pass("killed after " + std::to_string(saves) + " saves", saves, 0);
    // Inside the helper calls of the third save from the start.
    for (int i = 0; i < calls; ++i)
        pass("killed in helper call " + std::to_string(i + 1) + " of a save", -1, 2 * calls + i + 1);
}

}  // namespace
