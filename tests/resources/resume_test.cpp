// A batch download killed half-way resumes on the next start: only what is missing or wrong is
// fetched again, and afterwards every file matches its md5 and every version row its file.
#include <gtest/gtest.h>

#include <set>

#include "tests/resources/res_test_support.h"

using namespace res_test;
using Kind = ResService::DownloadProvider;

namespace {

class ResumeTest : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 10; ++i) {
            const std::string path = Path(i);
            const std::string body = "content of file " + std::to_string(i) + std::string(static_cast<std::size_t>(i) * 97, 'x');
            server[path] = body;
            remote[path] = ResEnv::Entry(body, 3, 5);
        }
        // What the update downloaded and unpacked as the server's current list.
        env.WritableRemoteList(remote);
        // An older copy from an earlier update, and a stray file without a row.
        env.WritableFile(Path(6), "file 6 as it was at version 2");
        env.DbRows({{Path(6), Md5::OfText("file 6 as it was at version 2"), 2}});
        env.WritableFile(Path(8), "garbage left by something else");
    }

    static std::string Path(int i) { return "/assetbundle/android/r/" + std::to_string(i); }

    // One start: the service, the list, and the files the update decides to fetch.
    DiffFileList StartAndDiff() {
        for (const auto& [path, body] : server) env.desk->server[path] = ToBytes(body);
        ResService* s = env.Service();
        s->Reset();
        EXPECT_TRUE(s->ReloadRemoteVersionJson());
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
        return diff;
    }

    bool FrameUntilTaken(const std::string& path) {
        for (int i = 0; i < 40; ++i) {
            for (const auto& t : env.desk->taken())
                if (t.request->Path == path) return true;
            env.Frame();
        }
        return false;
    }

    std::set<std::string> Keys(const DiffFileList& d) const {
        std::set<std::string> out;
        for (const auto& [path, info] : d.list) out.insert(path);
        return out;
    }

    ResEnv env;
    std::map<std::string, std::string> server;
    std::map<std::string, VersionList::RemoteEntry> remote;
    std::vector<DownloadResult> outcomes;
};

TEST_F(ResumeTest, AnInterruptedBatchResumesWithOnlyWhatIsMissingOrWrong) {
    // ---- first run, killed half-way ----
    DiffFileList diff = StartAndDiff();
    EXPECT_EQ(diff.list.size(), 10u);
    DownloadManager* m = DownloadManager::Instance();
    m->SetMaxReqNumPerSecond(0);
    m->AddBatchDownload(diff, [&](DownloadResult r) { outcomes.push_back(r); });
    std::set<std::string> done;
    for (int frame = 0; frame < 40 && done.size() < 4; ++frame) {
        env.Frame();
        for (int i = 0; i < 4; ++i)
            if (!done.count(Path(i)) && env.desk->Succeed(Path(i))) done.insert(Path(i));
    }
    ASSERT_EQ(done.size(), 4u);
    EXPECT_TRUE(env.StillUntil([&] { return m->ActualDownloadCount() == 4; }));
    // File 4 lands on disk and in the database on the worker; the process dies before the main
    // thread hears of it. File 5 dies in the middle of its write.
    ASSERT_TRUE(FrameUntilTaken(Path(4)));
    ASSERT_TRUE(env.desk->Succeed(Path(4)));
    ASSERT_TRUE(FrameUntilTaken(Path(5)));
    ASSERT_TRUE(env.desk->Interrupt(Path(5)));
    EXPECT_TRUE(outcomes.empty());

    env.Restart();

    // ---- second run ----
    diff = StartAndDiff();
    EXPECT_EQ(Keys(diff), (std::set<std::string>{Path(5), Path(6), Path(7), Path(8), Path(9)}));
    m = DownloadManager::Instance();
    m->AddBatchDownload(diff, [&](DownloadResult r) { outcomes.push_back(r); });
    env.StillUntil([&] { return !outcomes.empty(); }, [&] { env.desk->SucceedAll(); });
    EXPECT_EQ(outcomes, (std::vector<DownloadResult>{DownloadResult::SUCCESS}));
    const std::vector<std::string> fetched = env.desk->takenPaths();
    EXPECT_EQ(std::set<std::string>(fetched.begin(), fetched.end()), Keys(diff));
    EXPECT_EQ(fetched.size(), Keys(diff).size());

    // Every file of the list is whole and current.
    ResService* s = ResService::Instance();
    for (const auto& [path, e] : remote) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Md5::OfFile((env.writable / path.substr(1)).string()), e.md5);
        EXPECT_FALSE(s->CheckIsNeedUpdate(path));
        EXPECT_EQ(s->GetLocalResourceStatus(path), LocalResourceStatus::READ_PERSISTENTDATA);
    }

    // Every row in the database names a whole file with that very md5.
    env.Restart();
    LocalVersionDB db;
    ASSERT_TRUE(db.Open());
    std::optional<std::vector<UpdateFileRow>> rows = db.InitLocalVersionDB();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), remote.size());
    for (const UpdateFileRow& row : *rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(Md5::OfFile((env.writable / row.path.substr(1)).string()), row.md5);
        EXPECT_EQ(row.version, remote.at(row.path).version);
    }
}

}  // namespace
