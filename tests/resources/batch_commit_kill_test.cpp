// Downloads put into place in batches, with the process killed in the middle of a batch: after
// its renames and before its rows, and after its rows and before its completions. The next
// start finds every row pointing at a whole file with that row's md5; files without rows are
// fetched again, and the update then ends with every file current.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <set>
#include <sstream>

#include "resources/download_committer.h"
#include "tests/resources/res_test_support.h"
#include "tests/support/atomic_temps.h"

using namespace res_test;
using Kind = ResService::DownloadProvider;
using Stage = DownloadCommitter::Stage;

namespace {

constexpr int kFiles = 8;

class BatchCommitKillTest : public testing::TestWithParam<Stage> {
protected:
    void SetUp() override {
        for (int i = 0; i < kFiles; ++i) {
            const std::string body = "batched file " + std::to_string(i) + std::string(static_cast<std::size_t>(i) * 331, 'b');
            server[Path(i)] = body;
            remote[Path(i)] = ResEnv::Entry(body, 4, 5);
        }
        env.WritableRemoteList(remote);
    }
    void TearDown() override { DownloadCommitter::SetStageHook(nullptr); }

    static std::string Path(int i) { return "/assetbundle/android/batch/" + std::to_string(i); }
    fs::path Marker() const { return env.dir / "killed_batch.txt"; }

    ResService* FreshService() {
        for (const auto& [path, body] : server) env.desk->server[path] = ToBytes(body);
        ResService* s = env.Service();
        s->Reset();
        EXPECT_TRUE(s->ReloadRemoteVersionJson());
        return s;
    }

    // The first run, in a child process: the committer's first batch (file 0) is held until every
    // other file has been received, so the second batch holds all the rest; the process is
    // killed at the chosen point of that second batch. Never returns.
    [[noreturn]] void FirstRunKilledAt(Stage stage) {
        // The desk's thread stayed in the parent; nothing here needs it. The committer's thread
        // starts in this process with the first submission.
        ResService* s = FreshService();
        std::promise<void> allSubmitted;
        std::shared_future<void> submitted = allSubmitted.get_future().share();
        auto firstHeld = std::make_shared<std::promise<void>>();
        auto batches = std::make_shared<std::atomic<int>>(0);
        const fs::path marker = Marker();
        DownloadCommitter::SetStageHook([=](Stage at, const std::vector<std::string>& paths) {
            if (at == Stage::kRenamed && batches->fetch_add(1) == 0) {
                firstHeld->set_value();
                submitted.wait();
                return;
            }
            if (at != stage || batches->load() < 2) return;
            std::ofstream out(marker);
            for (const std::string& p : paths) out << p << "\n";
            out.close();
            ::raise(SIGKILL);
        });
        for (int i = 0; i < kFiles; ++i) {
            if (i == 1) firstHeld->get_future().wait();  // file 0 alone in the first batch
            auto r = std::make_shared<DownResInfo>();
            r->Path = Path(i);
            r->md5 = remote.at(Path(i)).md5;
            r->version = remote.at(Path(i)).version;
            r->OutputPath = (env.writable / Path(i).substr(1)).string();
            DownloadContract::SubmitBody(*s, r, ToBytes(server.at(Path(i))), std::nullopt,
                                         [s](std::shared_ptr<DownResInfo> done) { s->HttpDownloadComplete(std::move(done)); });
        }
        allSubmitted.set_value();
        std::this_thread::sleep_for(std::chrono::seconds(20));
        ::_exit(3);  // the kill never came
    }

    std::set<std::string> KilledBatch() const {
        std::ifstream in(Marker());
        std::set<std::string> out;
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out.insert(line);
        return out;
    }

    ResEnv env;
    std::map<std::string, std::string> server;
    std::map<std::string, VersionList::RemoteEntry> remote;
};

TEST_P(BatchCommitKillTest, EveryRowPointsAtAWholeFileAndWhatLostItsRowIsFetchedAgain) {
    const Stage stage = GetParam();
    std::unique_ptr<TransferDesk::Parked> parked = env.desk->Park();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) FirstRunKilledAt(stage);
    parked.reset();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    const std::set<std::string> killed = KilledBatch();
    ASSERT_GE(killed.size(), 2u) << "the killed batch should hold several files";

    // ---- the next start ----
    env.Restart();
    ResService* s = FreshService();
    // Each killed file is whole in place (renamed only after its data reached the disk); it has
    // a row only when the kill came after the rows.
    EXPECT_TRUE(testing_support::AtomicTempsIn(env.writable).empty());
    std::set<std::string> needed;
    for (const auto& [path, e] : remote) {
        SCOPED_TRACE(path);
        if (killed.count(path)) {
            EXPECT_EQ(Md5::OfFile((env.writable / path.substr(1)).string()), e.md5);
        }
        if (s->CheckIsNeedUpdate(path)) needed.insert(path);
    }
    EXPECT_EQ(needed, stage == Stage::kRenamed ? killed : std::set<std::string>{});
    {
        LocalVersionDB db;
        ASSERT_TRUE(db.Open());
        std::optional<std::vector<UpdateFileRow>> rows = db.InitLocalVersionDB();
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->size(), remote.size() - needed.size());
        for (const UpdateFileRow& row : *rows) {
            SCOPED_TRACE(row.path);
            EXPECT_EQ(Md5::OfFile((env.writable / row.path.substr(1)).string()), row.md5);
        }
    }

    // ---- what lost its row is fetched again, through the queue and the committer ----
    s->StartWith(Kind::Download_TheadManual, 3);
    DiffFileList diff;
    for (const std::string& path : needed) {
        DataInfo info;
        info.md5 = remote.at(path).md5;
        info.version = remote.at(path).version;
        info.size = remote.at(path).size;
        info.priority = remote.at(path).priority;
        diff.list.emplace(path, info);
        diff.size += info.size;
    }
    std::vector<DownloadResult> outcomes;
    DownloadManager* m = DownloadManager::Instance();
    m->SetMaxReqNumPerSecond(0);
    m->AddBatchDownload(diff, [&](DownloadResult r) { outcomes.push_back(r); });
    env.StillUntil([&] { return !outcomes.empty(); }, [&] { env.desk->SucceedAll(); });
    EXPECT_EQ(outcomes, (std::vector<DownloadResult>{DownloadResult::SUCCESS}));
    const std::vector<std::string> fetched = env.desk->takenPaths();
    EXPECT_EQ(std::set<std::string>(fetched.begin(), fetched.end()), needed);
    for (const auto& [path, e] : remote) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(s->CheckIsNeedUpdate(path));
        EXPECT_EQ(Md5::OfFile((env.writable / path.substr(1)).string()), e.md5);
    }
}

INSTANTIATE_TEST_SUITE_P(Kill, BatchCommitKillTest, testing::Values(Stage::kRenamed, Stage::kRecorded),
                         [](const testing::TestParamInfo<Stage>& p) {
                             return p.param == Stage::kRenamed ? std::string("AfterRenamesBeforeRows")
                                                               : std::string("AfterRowsBeforeCompletions");
                         });

}  // namespace
