// The file download providers against a loopback HTTP server, driven through the resource
// service's queue: real transfers, real files in a temp writable folder, a real version database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include "engine/atomic_file.h"
#include "engine/web/web_settings.h"
#include "foundation/worker_thread.h"
#include "resources/download_committer.h"
#include "resources/sql_tools.h"
#include "resources/www_downloaders.h"
#include "tests/foundation/alert_recorder.h"
#include "tests/resources/res_test_support.h"
#include "tests/support/atomic_temps.h"
#include "tests/support/http_server.h"

using namespace res_test;
using Kind = ResService::DownloadProvider;
using testing_support::HttpRoute;
using testing_support::HttpServer;

namespace {

// What the callback of one request saw.
struct Outcome {
    int calls = 0;
    DownloadResult result = DownloadResult::UNHANDLE;
    int retry = -1;
    int size = 0;
    std::size_t buffer = 0;
    std::string md5;
    std::string error;  // threaded provider only
};

std::string Body(char seed, std::size_t n) {
    std::string s(n, '\0');
    unsigned x = static_cast<unsigned char>(seed) * 2654435761u;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

class DownloadProviderTest : public testing::Test {
protected:
    DownloadProviderTest() {
        savedRoot_ = ClientInfo::resRoot;
        savedBak_ = ClientInfo::resRootBak;
        savedRewrite_ = ClientInfo::bOpenUrlRewrite;
        ClientInfo::resRoot = server.Url("/main");
        ClientInfo::resRootBak = server.Url("/bak");
        ClientInfo::bOpenUrlRewrite = false;
        ResService::ResDownloadTimeoutSecond = 120;
    }
    ~DownloadProviderTest() override {
        ClientInfo::resRoot = savedRoot_;
        ClientInfo::resRootBak = savedBak_;
        ClientInfo::bOpenUrlRewrite = savedRewrite_;
        WWWDownloader::headerTimeoutMs = WWWDownloader::MAX_TIME_OUT;
        ResService::BCheckMd5 = true;
    }

    // The service with the real providers of `kind`.
    ResService* Start(Kind kind, int threads = 3) {
        ResService* s = env.Service();
        s->SetProviderFactory(&CreateFileDownloadProvider);
        s->Reset();
        s->StartWith(kind, threads);
        return s;
    }

    // The server path a resource is fetched from on a root.
    static std::string On(const std::string& root, const std::string& path) { return "/" + root + "/" + path; }

    std::shared_ptr<Outcome> Queue(ResService* s, const std::string& path, const std::string& md5, int version,
                                   int retry = 0, int listedSize = 0) {
        auto out = std::make_shared<Outcome>();
        auto r = std::make_shared<DownResInfo>();
        r->Path = path;
        r->size = listedSize;
        r->md5 = md5;
        r->version = version;
        r->priority = 5;
        r->RetryTime = retry;
        r->Callback = [out](const DownResInfo& info) {
            ++out->calls;
            out->result = info.Result;
            out->retry = info.RetryTime;
            out->size = info.Size;
            out->buffer = info.Buffer.size();
            out->md5 = info.md5;
            if (const auto* ex = dynamic_cast<const DownResInfoEx*>(&info)) out->error = ex->Error;
        };
        s->CreateNewLoadQuest(r);
        return out;
    }

    // Frames until the condition holds; false after a generous limit.
    template <class F>
    bool FramesUntil(F done, std::chrono::seconds within = std::chrono::seconds(20)) {
        const auto limit = std::chrono::steady_clock::now() + within;
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            env.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool Delivered(const std::shared_ptr<Outcome>& o) {
        return FramesUntil([&] { return o->calls > 0; });
    }

    std::vector<std::string> Paths() const {
        std::vector<std::string> out;
        for (const auto& r : server.Requests()) out.push_back(r.path);
        return out;
    }

    HttpServer server;
    ResEnv env;  // destroyed first: the providers end before the server goes

private:
    std::string savedRoot_, savedBak_;
    bool savedRewrite_ = false;
};

const Kind kFileKinds[] = {Kind::Download_ThreadPool, Kind::Download_TheadManual};

TEST_F(DownloadProviderTest, FetchesChecksTheDigestWritesAndRecords) {
    struct Case {
        const char* name;
        bool checkMd5;
        bool upperCaseMd5;
        bool wrongMd5;  // only allowed through with the check off
    };
    const Case cases[] = {
        {"lower", true, false, false},
        {"upper", true, true, false},
        {"check off", false, false, true},
    };
    for (Kind kind : kFileKinds) {
        ResService* s = Start(kind);
        int n = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ResService::DownloadProviderName(kind)) + " " + c.name);
            ResService::BCheckMd5 = c.checkMd5;
            const std::string path = "/res/f" + std::to_string(static_cast<int>(kind)) + "_" + std::to_string(n++) + ".bin";
            const std::string body = Body(static_cast<char>(n), 5000 + n);
            server.Route(On("main", path), HttpRoute::Body(body));
            std::string md5 = c.wrongMd5 ? Md5::OfText("something else") : Md5::OfText(body);
            if (c.upperCaseMd5)
                for (char& ch : md5) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            auto o = Queue(s, path, md5, 7);
            ASSERT_TRUE(Delivered(o));
            EXPECT_EQ(o->calls, 1);
            EXPECT_EQ(o->result, DownloadResult::SUCCESS);
            EXPECT_EQ(o->size, static_cast<int>(body.size()));
            EXPECT_EQ(o->buffer, body.size());
            EXPECT_EQ(env.Writable(path), body);
            EXPECT_EQ(s->GetLocalDBResVersion(path), 7);
            // With the check off the record carries the digest of what arrived.
            EXPECT_TRUE(Md5::Same(s->GetLocalDBResMd5(path), Md5::OfText(body)));
            EXPECT_EQ(s->GetLocalResourceStatus(path), LocalResourceStatus::READ_PERSISTENTDATA);
        }
        ResService::BCheckMd5 = true;
        ResService::DestroyInstance();
    }
}

// The workers never wait for the disk: while the committer holds a batch, a single worker goes
// on with the next transfers; nothing is delivered or recorded before its batch is through.
TEST_F(DownloadProviderTest, WorkersGoOnTransferringWhileTheirFilesWaitForTheDisk) {
    for (Kind kind : kFileKinds) {
        SCOPED_TRACE(ResService::DownloadProviderName(kind));
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        auto held = std::make_shared<std::atomic<int>>(0);
        DownloadCommitter::SetStageHook([held, released](DownloadCommitter::Stage stage, const std::vector<std::string>&) {
            if (stage == DownloadCommitter::Stage::kRenamed && held->fetch_add(1) == 0) released.wait();
        });
        ResService* s = Start(kind, 1);
        std::vector<std::string> paths;
        std::vector<std::shared_ptr<Outcome>> outcomes;
        for (int i = 0; i < 3; ++i) {
            const std::string path = "/held/k" + std::to_string(static_cast<int>(kind)) + "_" + std::to_string(i);
            const std::string body = Body(static_cast<char>('a' + i), 3000 + static_cast<std::size_t>(i));
            server.Route(On("main", path), HttpRoute::Body(body));
            paths.push_back(path);
            outcomes.push_back(Queue(s, path, Md5::OfText(body), 4));
        }
        auto fetched = [&] {
            std::size_t n = 0;
            for (const std::string& p : Paths()) n += p.find("held/k" + std::to_string(static_cast<int>(kind)) + "_") != std::string::npos;
            return n;
        };
        EXPECT_TRUE(FramesUntil([&] { return fetched() == 3 && held->load() >= 1; }));
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(outcomes[i]->calls, 0) << i;
            EXPECT_EQ(s->GetLocalDBResVersion(paths[i]), 0) << i;
        }
        release.set_value();
        for (std::size_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(Delivered(outcomes[i])) << i;
            EXPECT_EQ(outcomes[i]->result, DownloadResult::SUCCESS);
            EXPECT_EQ(s->GetLocalDBResVersion(paths[i]), 4);
        }
        DownloadCommitter::SetStageHook(nullptr);
        ResService::DestroyInstance();
    }
}

TEST_F(DownloadProviderTest, RetriesGoToTheBackupRootOnlyOnTheThreadedProvider) {
    for (Kind kind : kFileKinds) {
        SCOPED_TRACE(ResService::DownloadProviderName(kind));
        const std::string path = "/res/retry" + std::to_string(static_cast<int>(kind)) + ".bin";
        const std::string body = Body('r', 3000);
        server.Route(On("main", path), HttpRoute::Body("main root is down").WithStatus(500));
        server.Route(On("bak", path), HttpRoute::Body(body));
        ResService* s = Start(kind);
        const std::size_t before = server.RequestCount();
        auto o = Queue(s, path, Md5::OfText(body), 2);
        ASSERT_TRUE(Delivered(o));
        std::vector<std::string> seen = Paths();
        seen.erase(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(before));
        if (kind == Kind::Download_TheadManual) {
            EXPECT_EQ(o->result, DownloadResult::SUCCESS);
            EXPECT_EQ(seen, (std::vector<std::string>{On("main", path), On("bak", path)}));
            EXPECT_EQ(env.Writable(path), body);
        } else {
            // Every try, the fourth included, goes to the main root.
            EXPECT_EQ(o->result, DownloadResult::FAILED);
            EXPECT_EQ(o->retry, ResService::kMaxRetry);
            EXPECT_EQ(seen, std::vector<std::string>(4, On("main", path)));
            EXPECT_FALSE(env.HasWritable(path));
        }
        ResService::DestroyInstance();
    }
}

TEST_F(DownloadProviderTest, AFailedDownloadWritesNothingAndKeepsTheGoodOldFile) {
    struct Case {
        const char* name;
        int status;
        bool checkMd5;
        DownloadResult expected;
        const char* error;  // threaded provider's Error
    };
    const Case cases[] = {
        {"not found", 404, false, DownloadResult::FAILED, "HTTP/1.1 404 Not Found"},
        {"server error", 500, false, DownloadResult::FAILED, "HTTP/1.1 500 Internal Server Error"},
        {"unavailable", 503, true, DownloadResult::FAILED, "HTTP/1.1 503 Service Unavailable"},
        {"wrong digest", 200, true, DownloadResult::MD5_NOT_MATCH, ""},
    };
    const std::string old = "the good old copy";
    for (Kind kind : kFileKinds) {
        ResService* s = Start(kind);
        int n = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ResService::DownloadProviderName(kind)) + " " + c.name);
            ResService::BCheckMd5 = c.checkMd5;
            const std::string folder = "keep" + std::to_string(static_cast<int>(kind));
            const std::string path = "/" + folder + "/f" + std::to_string(n++);
            env.WritableFile(path, old);
            ASSERT_TRUE(s->UpdateRes(path, 3, Md5::OfText(old)));
            // The answer's body is a page, not the resource.
            const HttpRoute route = HttpRoute::Body("<html>error page</html>").WithStatus(c.status);
            server.Route(On("main", path), route);
            server.Route(On("bak", path), route);
            // A last try: delivered at its first failure.
            auto o = Queue(s, path, Md5::OfText("the new copy"), 4, ResService::kMaxRetry);
            ASSERT_TRUE(Delivered(o));
            EXPECT_EQ(o->result, c.expected);
            EXPECT_EQ(o->buffer, 0u);
            if (kind == Kind::Download_TheadManual) {
                EXPECT_EQ(o->error, c.error);
            }
            EXPECT_EQ(env.Writable(path), old);
            EXPECT_EQ(s->GetLocalDBResVersion(path), 3);
            EXPECT_EQ(s->GetLocalDBResMd5(path), Md5::OfText(old));
            // No temporary file is left beside it.
            int files = 0;
            for ([[maybe_unused]] const auto& e : fs::directory_iterator(env.writable / folder)) ++files;
            EXPECT_EQ(files, n);
        }
        ResService::BCheckMd5 = true;
        ResService::DestroyInstance();
    }
}

// What a start would find in the version database if the process died inside the fsync of a new
// file's temporary, just before the rename that puts it in place.
std::string g_dbPath;
std::string g_watchedPath;
std::atomic<int> g_rowsDuringWrite{-1};

int RowCheckingSync(int fd) {
    if (!g_dbPath.empty()) {
        SQLTools::DbHandle h = nullptr;
        if (SQLTools::OpenDB(h, g_dbPath)) {
            auto t = SQLTools::ExecuteQuery(h, "SELECT md5 FROM update_file_info WHERE path = ?1;", {g_watchedPath});
            g_rowsDuringWrite = t ? static_cast<int>(t->rows.size()) : -2;
            SQLTools::CloseDB(h);
        }
    }
    return ::fsync(fd);
}

ssize_t FullDiskWrite(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}

// A file that replaces one with a record loses that record before it goes into place, so no
// moment leaves a record naming bytes it does not describe; the new record follows the rename.
// A write that fails leaves the old file, and its record comes back.
TEST_F(DownloadProviderTest, TheOldRecordGoesBeforeTheNewFileIsPutInPlace) {
    const std::string old = "the copy of version 3";
    const std::string body = Body('n', 4000);
    for (Kind kind : kFileKinds) {
        for (bool diskFull : {false, true}) {
            SCOPED_TRACE(std::string(ResService::DownloadProviderName(kind)) + (diskFull ? " disk full" : ""));
            ResService* s = Start(kind);
            const std::string path = "/replace/f" + std::to_string(static_cast<int>(kind)) + (diskFull ? "full" : "");
            env.WritableFile(path, old);
            ASSERT_TRUE(s->UpdateRes(path, 3, Md5::OfText(old)));
            server.Route(On("main", path), HttpRoute::Body(body));
            server.Route(On("bak", path), HttpRoute::Body(body));  // a last try goes there on the threaded provider
            g_dbPath = (env.writable / "pack/rawpack/update_res.data").string();
            g_watchedPath = path;
            g_rowsDuringWrite = -1;
            engine::atomic_file_testing::SetSync(&RowCheckingSync);
            if (diskFull) engine::atomic_file_testing::SetWrite(&FullDiskWrite);
            auto o = Queue(s, path, Md5::OfText(body), 4, ResService::kMaxRetry);
            ASSERT_TRUE(Delivered(o));
            engine::atomic_file_testing::SetSync(nullptr);
            engine::atomic_file_testing::SetWrite(nullptr);
            g_dbPath.clear();
            if (diskFull) {
                // Not tried again: the disk would be as full.
                EXPECT_EQ(o->result, DownloadResult::NO_SPACE);
                EXPECT_EQ(s->GetLocalDbInfo(path), PathInfo(3, Md5::OfText(old)));
                EXPECT_EQ(env.Writable(path), old);
            } else {
                EXPECT_EQ(o->result, DownloadResult::SUCCESS);
                EXPECT_EQ(g_rowsDuringWrite.load(), 0);
                EXPECT_EQ(s->GetLocalDBResVersion(path), 4);
                EXPECT_EQ(env.Writable(path), body);
            }
            ResService::DestroyInstance();
            // What the next start reads.
            s = Start(kind);
            EXPECT_EQ(s->GetLocalDBResVersion(path), diskFull ? 3 : 4);
            ResService::DestroyInstance();
        }
    }
}

// A server whose body never ends: the transfer stops at the read that crosses the listed size
// (the web layer's ceiling when the list gives none) and fails; the old file, its record and
// the folder stay as they were.
// A listed size may be off by a margin (twice the size and 1 MiB by default): the digest decides.
TEST_F(DownloadProviderTest, ABodyPastItsListedSizeIsJudgedByItsDigest) {
    struct Case {
        const char* name;
        int listed;
        bool rightMd5;
        DownloadResult result;
    };
    const Case cases[] = {
        {"listed at 1 byte, right digest", 1, true, DownloadResult::SUCCESS},
        {"listed at 1 KiB, wrong digest", 1024, false, DownloadResult::MD5_NOT_MATCH},
    };
    const std::string body = Body('m', 64 * 1024);
    for (Kind kind : kFileKinds) {
        ResService* s = Start(kind);
        int n = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ResService::DownloadProviderName(kind)) + " " + c.name);
            const std::string path = "/listed" + std::to_string(static_cast<int>(kind)) + "/f" + std::to_string(n++);
            server.Route(On("main", path), HttpRoute::Body(body));
            server.Route(On("bak", path), HttpRoute::Body(body));
            auto o = Queue(s, path, c.rightMd5 ? Md5::OfText(body) : Md5::OfText("another file"), 6, ResService::kMaxRetry,
                           c.listed);
            ASSERT_TRUE(Delivered(o));
            EXPECT_EQ(o->result, c.result);
            if (c.result == DownloadResult::SUCCESS) {
                EXPECT_EQ(o->size, static_cast<int>(body.size()));
                EXPECT_TRUE(env.Writable(path) == body);
                EXPECT_EQ(s->GetLocalDBResVersion(path), 6);
                EXPECT_TRUE(Md5::Same(s->GetLocalDBResMd5(path), Md5::OfText(body)));
            } else {
                EXPECT_FALSE(env.HasWritable(path));
                EXPECT_EQ(s->GetLocalDBResMd5(path), "");
            }
        }
        ResService::DestroyInstance();
    }
}

TEST_F(DownloadProviderTest, AnEndlessBodyFailsAtTheMarginOfItsListedSize) {
    const std::uint64_t savedCeiling = engine::web::Settings::maxBodyBytes();
    engine::web::Settings::SetMaxBodyBytes(64 * 1024);
    struct Case {
        const char* name;
        std::optional<std::uint64_t> announced;
        int listed;
    };
    const Case cases[] = {
        {"chunked, listed", std::nullopt, 10},
        {"8 GiB announced, listed", 8ull << 30, 10},
        {"chunked, no size listed", std::nullopt, 0},
    };
    const std::string old = "the good old copy";
    for (Kind kind : kFileKinds) {
        ResService* s = Start(kind);
        int n = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ResService::DownloadProviderName(kind)) + " " + c.name);
            const std::string folder = "endless" + std::to_string(static_cast<int>(kind));
            const std::string path = "/" + folder + "/f" + std::to_string(n++);
            env.WritableFile(path, old);
            ASSERT_TRUE(s->UpdateRes(path, 3, Md5::OfText(old)));
            const HttpRoute route = HttpRoute::Body("").WithEndlessBody(c.announced);
            server.Route(On("main", path), route);
            server.Route(On("bak", path), route);
            const std::int64_t bytesBefore = s->GetDownloadingSize();
            const std::uint64_t sentBefore = server.EndlessBytesSent();

            auto o = Queue(s, path, Md5::OfText("the new copy"), 4, ResService::kMaxRetry, c.listed);
            ASSERT_TRUE(Delivered(o));
            const std::uint64_t limit = c.listed > 0 ? 2 * static_cast<std::uint64_t>(c.listed) + (1u << 20) : 64 * 1024;
            EXPECT_EQ(o->result, DownloadResult::FAILED);
            EXPECT_EQ(o->buffer, 0u);
            if (kind == Kind::Download_TheadManual) {
                EXPECT_EQ(o->error, "the answer is larger than " + std::to_string(limit) + " bytes");
                EXPECT_LE(static_cast<std::uint64_t>(s->GetDownloadingSize() - bytesBefore), limit);
            }
            // The server was stopped early: what it got out is bounded by the socket buffers.
            EXPECT_LT(server.EndlessBytesSent() - sentBefore, 32ull << 20);
            EXPECT_EQ(env.Writable(path), old);
            EXPECT_EQ(s->GetLocalDBResVersion(path), 3);
            EXPECT_EQ(s->GetLocalDBResMd5(path), Md5::OfText(old));
            EXPECT_EQ(testing_support::AtomicTempsIn(env.writable), std::vector<std::string>{});
        }
        ResService::DestroyInstance();
    }
    engine::web::Settings::SetMaxBodyBytes(savedCeiling);
}

// The threaded provider's 10 s read limit is for a body that stops coming: a server that takes
// 12 s to start its answer is waited for (only the whole-transfer limit bounds that wait), while
// half a body followed by silence fails the try at the read limit.
TEST_F(DownloadProviderTest, TheThreadedProvidersReadLimitRunsBetweenBodyReadsOnly) {
    const std::string body = Body('h', 40000);
    server.Route(On("main", "/slow/head"), HttpRoute::Body(body).WithHeaderDelay(std::chrono::seconds(12)));
    server.Route(On("bak", "/slow/body"), HttpRoute::Body(body).WithStallAfter(body.size() / 2));
    ResService* s = Start(Kind::Download_TheadManual, 2);
    auto late = Queue(s, "/slow/head", Md5::OfText(body), 2);
    auto stalled = Queue(s, "/slow/body", Md5::OfText(body), 2, ResService::kMaxRetry);
    ASSERT_TRUE(FramesUntil([&] { return late->calls > 0 && stalled->calls > 0; }, std::chrono::seconds(90)));

    EXPECT_EQ(late->result, DownloadResult::SUCCESS);
    EXPECT_EQ(late->retry, 0);  // the first try
    EXPECT_TRUE(env.Writable("/slow/head") == body);
    EXPECT_EQ(s->GetLocalDBResVersion("/slow/head"), 2);

    EXPECT_EQ(stalled->result, DownloadResult::FAILED);
    EXPECT_EQ(stalled->error, "no data received for 10000 ms");
    EXPECT_FALSE(env.HasWritable("/slow/body"));
    const std::vector<std::string> paths = Paths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), On("main", "/slow/head")), 1);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), On("bak", "/slow/body")), 1);  // its one, last try
    server.ReleaseStalls();
}

TEST_F(DownloadProviderTest, AHeaderStallIsOneTimeOutAndNothingAfterIt) {
    WWWDownloader::headerTimeoutMs = 200;
    server.Route(On("main", "/res/slow"), HttpRoute::Body("late").WithHeaderDelay(testing_support::kUntilReleased));
    server.Route(On("main", "/res/next"), HttpRoute::Body("next"));
    ResService* s = Start(Kind::Download_ThreadPool, 1);
    auto slow = Queue(s, "/res/slow", Md5::OfText("late"), 1, ResService::kMaxRetry);
    ASSERT_TRUE(Delivered(slow));
    EXPECT_EQ(slow->result, DownloadResult::TIME_OUT);

    // The stalled answer now arrives, and the one downloader takes the next file, with the
    // ordinary wait for headers (a busy machine may take longer than the short one).
    server.ReleaseStalls();
    WWWDownloader::headerTimeoutMs = WWWDownloader::MAX_TIME_OUT;
    auto next = Queue(s, "/res/next", Md5::OfText("next"), 1);
    ASSERT_TRUE(Delivered(next));
    EXPECT_EQ(next->result, DownloadResult::SUCCESS);
    env.Frame(5);
    EXPECT_EQ(slow->calls, 1);
    EXPECT_EQ(slow->result, DownloadResult::TIME_OUT);
    EXPECT_FALSE(env.HasWritable("/res/slow"));
}

TEST_F(DownloadProviderTest, TwoStartsLeaveExactlyThreeWorkersEachWithItsOwnLog) {
    ResService* s = Start(Kind::Download_ThreadPool, 1);  // only for its roots and database
    WWWDownloader2 set(*s);
    set.Start(3);
    set.Start(3);
    EXPECT_EQ(set.LiveWorkerCount(), 3);
    auto log = [&](int i) { return env.writable / ("client_download_normal_" + std::to_string(i) + ".log"); };
    auto started = [&](int i) {
        const std::string text = fs::exists(log(i)) ? testing_support::ReadFile(log(i)) : "";
        return text.find("HandleHttpRequest Thread " + std::to_string(i) + " Start") != std::string::npos;
    };
    ASSERT_TRUE(FramesUntil([&] { return started(0) && started(1) && started(2); }));
    EXPECT_FALSE(fs::exists(log(3)));
    // A worker opened its log once: a second open would have kept the first as "last_".
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(fs::exists(env.writable / ("last_client_download_normal_" + std::to_string(i) + ".log")));

    // Cleared run flag: the workers leave; the next Start makes the set whole again.
    set.SetThreadStartFlag(false);
    ASSERT_TRUE(FramesUntil([&] { return set.LiveWorkerCount() == 0; }));
    set.Start(3);
    EXPECT_EQ(set.LiveWorkerCount(), 3);

    // Stop joins them: each has written its last line before Stop returns.
    set.Stop();
    EXPECT_EQ(set.LiveWorkerCount(), 0);
    for (int i = 0; i < 3; ++i) {
        const std::string text = testing_support::ReadFile(log(i));
        EXPECT_NE(text.find("Download thread " + std::to_string(i) + " stop"), std::string::npos) << i;
    }
}

TEST_F(DownloadProviderTest, DestroyEndsTransfersInFlightAndReportsNothingAfterwards) {
    for (Kind kind : kFileKinds) {
        SCOPED_TRACE(ResService::DownloadProviderName(kind));
        HttpServer stalling;  // released stalls stay released: one server per round
        ClientInfo::resRoot = stalling.Url("/main");
        const std::string path = "/res/stalled";
        stalling.Route(On("main", path), HttpRoute::Body("x").WithHeaderDelay(testing_support::kUntilReleased));
        ResService* s = Start(kind, 1);
        auto o = Queue(s, path, Md5::OfText("x"), 1);
        ASSERT_TRUE(FramesUntil([&] { return stalling.RequestCount() > 0; }));
        s->OnDestroy();
        if (kind == Kind::Download_TheadManual) {
            // The worker was joined, not left behind: its last line is written.
            const std::string text = testing_support::ReadFile(env.writable / "client_download_normal_0.log");
            EXPECT_NE(text.find("Download thread 0 stop"), std::string::npos);
        }
        stalling.ReleaseStalls();
        s->StartWith(kind, 1);
        env.Frame(20);
        EXPECT_EQ(o->calls, 0);
        EXPECT_FALSE(env.HasWritable(path));
        ResService::DestroyInstance();
    }
}

TEST_F(DownloadProviderTest, StopLeavesASlowTransferToFinishAndStillDeliversIt) {
    server.Route(On("main", "/res/slowbody"), HttpRoute::Body("slow body").WithHeaderDelay(testing_support::kUntilReleased));
    ResService* s = Start(Kind::Download_ThreadPool, 1);  // only for its roots and database
    WWWDownloader2 set(*s);
    set.Start(1);
    auto request = std::make_shared<DownResInfo>();
    request->Path = "/res/slowbody";
    request->md5 = Md5::OfText("slow body");
    request->version = 1;
    request->OutputPath = env.writable.string() + "/res/slowbody";
    const std::size_t before = server.RequestCount();
    set.StartRequestGetEx(request);
    ASSERT_TRUE(FramesUntil([&] { return server.RequestCount() > before; }));
    set.Stop();  // gives up waiting for the busy worker after its limit
    EXPECT_EQ(set.LiveWorkerCount(), 0);
    server.ReleaseStalls();
    // The worker finishes the transfer on its own; the set still hands the result over.
    ASSERT_TRUE(FramesUntil([&] {
        set.OnUpdate();
        return set.GetDownloadingNum() == 0;
    }));
    EXPECT_EQ(env.Writable("/res/slowbody"), "slow body");
    EXPECT_EQ(s->GetLocalDBResVersion("/res/slowbody"), 1);
}

TEST_F(DownloadProviderTest, TheEmptyProviderFailsRequestsAtOnce) {
    ResService* s = Start(Kind::Download_WebRequestPool);
    auto last = Queue(s, "/res/none", "00", 1, ResService::kMaxRetry);
    env.Frame();
    EXPECT_EQ(last->calls, 1);
    EXPECT_EQ(last->result, DownloadResult::FAILED);
    // A first try fails on each of its four frames and then reaches its caller.
    auto first = Queue(s, "/res/none2", "00", 1);
    env.Frame(ResService::kMaxRetry + 1);
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(first->result, DownloadResult::FAILED);
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(DownloadProviderTest, NoCredentialsAreSent) {
    const std::string body = Body('c', 100);
    server.Route(On("main", "/res/c.bin"), HttpRoute::Body(body));
    for (Kind kind : kFileKinds) {
        SCOPED_TRACE(ResService::DownloadProviderName(kind));
        ClientInfo::resRoot = server.Url("/main");
        ResService* s = Start(kind);
        auto plain = Queue(s, "/res/c.bin", Md5::OfText(body), 1);
        ASSERT_TRUE(Delivered(plain));
        EXPECT_EQ(plain->result, DownloadResult::SUCCESS);
        const auto req = server.Requests().back();
        EXPECT_FALSE(req.Header("Authorization"));
        EXPECT_FALSE(req.Header("Proxy-Authorization"));
        EXPECT_FALSE(req.Header("Cookie"));
        EXPECT_FALSE(req.Header("Expect"));

        // Credentials written into a root are refused, not sent.
        const std::size_t before = server.RequestCount();
        ClientInfo::resRoot = "http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/main";
        ClientInfo::resRootBak = ClientInfo::resRoot;
        auto withUser = Queue(s, "/res/c.bin", Md5::OfText(body), 2, ResService::kMaxRetry);
        ASSERT_TRUE(Delivered(withUser));
        EXPECT_EQ(withUser->result, DownloadResult::FAILED);
        EXPECT_EQ(server.RequestCount(), before);
        ClientInfo::resRootBak = server.Url("/bak");
        ResService::DestroyInstance();
    }
}

TEST_F(DownloadProviderTest, WorkerErrorsQueueTheirUploadForTheMainThread) {
    AlertRecorder::Install();
    server.Route(On("bak", "/res/missing"), HttpRoute::Body("gone").WithStatus(404));
    ResService* s = Start(Kind::Download_TheadManual, 1);
    auto o = Queue(s, "/res/missing", "00", 1, ResService::kMaxRetry);
    ASSERT_TRUE(Delivered(o));
    const auto pending = AlertRecorder::Take();
    AlertRecorder::Uninstall();
    bool found = false;
    for (const auto& p : pending) {
        if (!p.isUpload || p.content.find("http request WebException") == std::string::npos) continue;
        found = true;
        // The address goes out with its query names only.
        EXPECT_NE(p.content.find("/res/missing?v=*"), std::string::npos) << p.content;
        EXPECT_EQ(p.content.find("?v=1"), std::string::npos) << p.content;
    }
    EXPECT_TRUE(found);
    // Nothing was sent from the worker: the only request is the download itself.
    for (const auto& r : server.Requests()) EXPECT_EQ(r.method, "GET");
}

TEST(WorkerThreadTest, RunsWithTheGivenStackAndJoinsWithinALimit) {
    // Above the system default, so a size that was not applied shows; the system may hand out
    // a cached stack that is somewhat larger.
    const long long wanted = 20000000;
    std::atomic<std::size_t> stack{0};
    std::atomic<bool> release{false};
    WorkerThread t;
    ASSERT_TRUE(t.Start(
        [&] {
            pthread_attr_t attr;
            if (pthread_getattr_np(pthread_self(), &attr) == 0) {
                std::size_t size = 0;
                pthread_attr_getstacksize(&attr, &size);
                stack = size;
                pthread_attr_destroy(&attr);
            }
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        wanted));
    // Still running: the limit passes and the thread stays joinable.
    EXPECT_FALSE(t.JoinFor(std::chrono::milliseconds(20)));
    EXPECT_TRUE(t.joinable());
    release = true;
    EXPECT_TRUE(t.JoinFor(std::chrono::seconds(20)));
    EXPECT_FALSE(t.joinable());
    EXPECT_GE(stack.load(), static_cast<std::size_t>(wanted));
}

}  // namespace
