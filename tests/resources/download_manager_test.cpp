// Batch downloads over the real resource service queue, paced by the manual clock.
#include <gtest/gtest.h>

#include <limits>

#include "tests/resources/res_test_support.h"

using namespace res_test;
using Kind = ResService::DownloadProvider;

namespace {

// The desk in env stands for the server side: transfers stay open until a test makes them succeed
// or fail. The tests therefore decide in which frame each answer arrives.
class DownloadManagerTest : public testing::Test {
protected:
    // Files of the server, the remote list and the diff list, all at version 3.
    DiffFileList Serve(const std::vector<std::pair<std::string, int>>& files, const std::string& bodyPrefix = "body of ") {
        // The diff is new on each call but `remote` keeps growing, so a second call still lists
        // the files of the first. Paths within one call must differ. Call this before Started(),
        // which loads the remote list written here.
        DiffFileList diff;
        for (const auto& [path, priority] : files) {
            const std::string body = bodyPrefix + path;
            env.desk->server[path] = ToBytes(body);
            remote[path] = ResEnv::Entry(body, 3, priority);
            DataInfo info;
            info.priority = priority;
            // Hash, size and body come from the same text, so a completed transfer matches what
            // the lists promise.
            info.md5 = Md5::OfText(body);
            info.version = 3;
            info.size = static_cast<std::int32_t>(body.size());
            diff.list.emplace(path, info);
            diff.size += info.size;
        }
        env.WritableRemoteList(remote);
        return diff;
    }

    // The remote list is reloaded before the service starts. Twenty threads are more than any
    // batch here has files, so the number of transfers is a limit only where a test passes a
    // smaller value.
    ResService* Started(int threads = 20) {
        ResService* s = env.Service();
        s->Reset();
        s->ReloadRemoteVersionJson();
        s->StartWith(Kind::Download_TheadManual, threads);
        return s;
    }

    // Appends one entry such as "first:FAILED" per call, so `outcomes` shows how often and in
    // which order callbacks ran, not just their results.
    DownloadAllComplete Record(std::string tag) {
        return [this, tag](DownloadResult r) { outcomes.push_back(tag + ":" + DownloadResultName(r)); };
    }

    // The condition runs before each frame and once more after the last. Many callers pass one
    // that acts, such as Succeed or Fail. It is repeated until it returns true and not run again
    // after that.
    bool FrameUntil(const std::function<bool()>& cond, int max = 40) {
        for (int i = 0; i < max; ++i) {
            if (cond()) return true;
            env.Frame();
        }
        return cond();
    }
    bool Open(const std::string& path) {
        for (int i = 0; i < 40; ++i) {
            for (const auto& t : env.desk->taken())
                if (t.request->Path == path && env.desk->openCount() > 0) return true;
            env.Frame();
        }
        return false;
    }
    // Fails every attempt at path until the queue gives up on it.
    void FailFourTimes(const std::string& path) {
        // Each round waits until the path has an open transfer to fail, since a retry needs frames
        // to come up again. The fourth failure is the one that makes the queue give up.
        for (int attempt = 0; attempt < 4; ++attempt) {
            ASSERT_TRUE(FrameUntil([&] { return env.desk->Fail(path); })) << path << " attempt " << attempt;
        }
        // Gives the final failure a frame to reach the manager.
        env.Frame();
    }

    ResEnv env;
    std::map<std::string, VersionList::RemoteEntry> remote;
    std::vector<std::string> outcomes;
};

TEST_F(DownloadManagerTest, TwelveFilesAreHandedOverInWindowsOfFiveFiveAndTwo) {
    std::vector<std::pair<std::string, int>> files;
    // Starting at 100 gives all names the same length, so their text order is also their numeric
    // order.
    for (int i = 0; i < 12; ++i) files.push_back({"/w/" + std::to_string(100 + i), 5});
    const DiffFileList diff = Serve(files);
    Started();
    DownloadManager* m = DownloadManager::Instance();
    m->AddBatchDownload(diff, Record("batch"));
    EXPECT_TRUE(m->IsDownloading());
    EXPECT_EQ(m->NeedDownloadCount(), 12);

    // Frames that handed something over, grouped into runs of consecutive frames.
    std::vector<int> runs;
    bool inRun = false;
    for (int frame = 0; frame < 60 && m->PendingCount() > 0; ++frame) {
        // Nothing is answered during this loop, so a drop in the pending count can only mean a
        // file was handed to the service.
        const int before = m->PendingCount();
        env.Frame();
        const int handed = before - m->PendingCount();
        ASSERT_LE(handed, 1);  // at most one file per frame
        if (handed == 1) {
            // A frame without a hand-over ends the run, and the next hand-over opens a new
            // counter. Five busy frames, a gap, five more, a gap and two more give {5, 5, 2}.
            if (!inRun) runs.push_back(0);
            ++runs.back();
        }
        inRun = handed == 1;
    }
    EXPECT_EQ(runs, (std::vector<int>{5, 5, 2}));

    // SucceedAll is repeated each frame because it can answer only the transfers open at that
    // moment.
    ASSERT_TRUE(FrameUntil([&] {
        env.desk->SucceedAll();
        return !outcomes.empty();
    }));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"batch:SUCCESS"}));
    EXPECT_EQ(m->DownloadSuccList().size(), 12u);
    EXPECT_FALSE(m->IsDownloading());
    for (const auto& [path, priority] : files) EXPECT_EQ(env.Writable(path), "body of " + path);
    // Extra frames would reveal a completion callback that fires a second time.
    env.Frame(5);
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(DownloadManagerTest, LateFilesAreHandedOverAsLowButAheadOfTheBackground) {
    const DiffFileList diff = Serve({{"/p/bottom", 14}, {"/p/verylow", 13}, {"/p/twelve", 12}, {"/p/urgent", 0}});
    Started();
    // Zero lifts the per-second limit; it does not stop the hand-over.
    DownloadManager::Instance()->SetMaxReqNumPerSecond(0);
    DownloadManager::Instance()->AddBatchDownload(diff, Record("batch"));
    env.Frame(12);
    std::map<std::string, int> priorities;
    for (const auto& t : env.desk->taken()) priorities[t.request->Path] = t.request->priority;
    // Smaller numbers go first. 13 and 14 are raised to 11, which puts them ahead of 12, while 12
    // itself and 0 pass through unchanged.
    EXPECT_EQ(priorities, (std::map<std::string, int>{{"/p/bottom", 11}, {"/p/verylow", 11}, {"/p/twelve", 12}, {"/p/urgent", 0}}));
    EXPECT_EQ(env.desk->takenPaths().front(), "/p/urgent");
}

TEST_F(DownloadManagerTest, TheFirstFailureCallsBackOnceAndLeftoversDoNotCountForTheNextBatch) {
    const DiffFileList first = Serve({{"/a/fail", 1}, {"/a/late_ok", 2}, {"/a/late_fail", 3}});
    const DiffFileList second = Serve({{"/b/next", 1}});
    Started();
    DownloadManager* m = DownloadManager::Instance();
    m->SetMaxReqNumPerSecond(0);
    m->AddBatchDownload(first, Record("first"));
    ASSERT_TRUE(FrameUntil([&] { return m->PendingCount() == 0; }));
    // An empty pending list only means that the service has the files. These frames let it open
    // all three transfers, so two are still running when the batch fails.
    env.Frame(3);
    ASSERT_EQ(env.desk->openCount(), 3);

    FailFourTimes("/a/fail");
    EXPECT_EQ(outcomes, (std::vector<std::string>{"first:FAILED"}));
    EXPECT_FALSE(m->IsDownloading());

    // The second batch starts while two transfers of the failed one are open. Their results arrive
    // next and must neither count as progress nor fail the new batch.
    m->AddBatchDownload(second, Record("second"));
    ASSERT_TRUE(env.desk->Succeed("/a/late_ok"));
    FailFourTimes("/a/late_fail");
    env.Frame(2);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"first:FAILED"}));
    // Still 0 although "/a/late_ok" has succeeded, because that file belongs to the batch that
    // already ended.
    EXPECT_EQ(m->ActualDownloadCount(), 0);
    EXPECT_TRUE(m->IsDownloading());

    ASSERT_TRUE(FrameUntil([&] { return env.desk->Succeed("/b/next"); }));
    ASSERT_TRUE(FrameUntil([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"first:FAILED", "second:SUCCESS"}));
    EXPECT_EQ(m->DownloadSuccList(), (std::vector<std::string>{"/b/next"}));
    // The leftover file itself was still written and recorded.
    EXPECT_EQ(env.Writable("/a/late_ok"), "body of /a/late_ok");
}

TEST_F(DownloadManagerTest, EmptyAndAlreadyPendingListsOnlyAddCallbacks) {
    const DiffFileList diff = Serve({{"/c/one", 3}});
    Started();
    DownloadManager* m = DownloadManager::Instance();
    // With nothing to download, the callback runs inside the call itself, before any frame.
    m->AddBatchDownload(DiffFileList{}, Record("empty"));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"empty:SUCCESS"}));
    EXPECT_FALSE(m->IsDownloading());

    outcomes.clear();
    m->AddBatchDownload(diff, Record("one"));
    // The path is already pending, so no file is added, but the callback must wait for the running
    // batch instead of reporting at once. Both then fire in the order they were added.
    m->AddBatchDownload(diff, Record("again"));
    EXPECT_EQ(m->NeedDownloadCount(), 1);
    EXPECT_TRUE(outcomes.empty());
    ASSERT_TRUE(FrameUntil([&] { return env.desk->Succeed("/c/one"); }));
    ASSERT_TRUE(FrameUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"one:SUCCESS", "again:SUCCESS"}));
}

TEST_F(DownloadManagerTest, ABatchStartedFromTheCompletionCallbackIsKept) {
    const DiffFileList first = Serve({{"/d/1", 3}});
    const DiffFileList second = Serve({{"/d/2", 3}});
    Started();
    DownloadManager* m = DownloadManager::Instance();
    m->AddBatchDownload(first, [&](DownloadResult r) {
        outcomes.push_back(std::string("first:") + DownloadResultName(r));
        // This runs while the first batch is being finished. Clearing the manager's state after
        // the callbacks would lose the new files, which the count of 1 below rules out.
        m->AddBatchDownload(second, Record("second"));
    });
    ASSERT_TRUE(FrameUntil([&] { return env.desk->Succeed("/d/1"); }));
    ASSERT_TRUE(FrameUntil([&] { return !outcomes.empty(); }));
    EXPECT_TRUE(m->IsDownloading());
    EXPECT_EQ(m->NeedDownloadCount(), 1);
    ASSERT_TRUE(FrameUntil([&] { return env.desk->Succeed("/d/2"); }));
    ASSERT_TRUE(FrameUntil([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"first:SUCCESS", "second:SUCCESS"}));
}

TEST_F(DownloadManagerTest, PauseAndTheBacklogCapHoldTheHandOver) {
    const DiffFileList diff = Serve({{"/e/1", 3}, {"/e/2", 3}, {"/e/3", 3}, {"/e/4", 3}});
    Started(1);
    DownloadManager* m = DownloadManager::Instance();
    m->SetMaxReqNumPerSecond(0);
    m->AddBatchDownload(diff, Record("batch"));
    // Paused before any frame has run, so all four files must still be pending afterwards.
    m->Pause();
    env.Frame(5);
    EXPECT_EQ(m->PendingCount(), 4);
    m->Resume();
    // With one transfer running, the service's waiting requests reach the cap of 2.
    m->SetMaxUnHandleResNum(2);
    env.Frame(8);
    // The first file occupies the only transfer and the next two wait in the service. That reaches
    // the cap, so the fourth stays with the manager.
    EXPECT_EQ(m->PendingCount(), 1);
    EXPECT_EQ(ResService::Instance()->GetUnHandleResRequestNum(), 2);
    // Zero removes the cap, and the next frame hands over the last file although two are still
    // waiting.
    m->SetMaxUnHandleResNum(0);
    env.Frame();
    EXPECT_EQ(m->PendingCount(), 0);
}

TEST_F(DownloadManagerTest, SizesAndSpeedFollowCompletedBytes) {
    DiffFileList diff;
    for (const char* p : {"/s/big", "/s/small"}) {
        DataInfo info;
        info.size = 5000000;
        diff.list.emplace(p, info);
        diff.size += info.size;
    }
    // The service is not started here. Completions are passed straight to the manager, so byte
    // counts and times are exact.
    DownloadManager* m = DownloadManager::Instance();
    m->AddBatchDownload(diff, Record("batch"));
    // Sizes are cut to whole 8 KiB units, and 128 of those make one MB: 10,000,000 / 8192 gives
    // 1220. One file of 5,000,000 gives 610, or 4.765625 MB.
    EXPECT_FLOAT_EQ(m->TotalDownSize(), 1220.0f / 128.0f);

    DownResInfo done;
    done.Path = "/s/big";
    done.Result = DownloadResult::SUCCESS;
    done.Size = 5000000;
    m->EachFileDownloadComplete(done);
    EXPECT_FLOAT_EQ(m->ShowDownSize(), 4.765625f);
    EXPECT_EQ(m->UnfinishList().size, 5000000);

    // The speed counts game time, which one frame advances by at most a third of a second.
    for (int i = 0; i < 4; ++i) env.player->Tick(0.25);
    m->Update();
    // 5,000,000 bytes over the first 1000 ms: 5000 bytes/ms newest of five samples.
    EXPECT_FLOAT_EQ(m->CurrentDownSpeed(), 1000.0f);
    // The overall rate is 5,000,000 bytes / 1000 ms = 5000. The current rate averages five
    // samples, four of them still zero, which gives 1000. The mix shown is 4000 + 200 = 4200.
    EXPECT_FLOAT_EQ(m->GlobalDownSpeed(), 5000.0f);
    EXPECT_FLOAT_EQ(m->ShowDownSpeed(), 5000.0f * 0.8f + 1000.0f * 0.2f);

    // Once the file-download stage is left, the speed shown stays.
    m->OnQuitFileDownloadState();
    for (int i = 0; i < 4; ++i) env.player->Tick(0.25);
    m->Update();
    EXPECT_FLOAT_EQ(m->ShowDownSpeed(), 5000.0f * 0.8f + 1000.0f * 0.2f);
    done.Path = "/s/small";
    m->EachFileDownloadComplete(done);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"batch:SUCCESS"}));
}

// The sizes the update panel shows are summed in 64 bits: a batch over 2 GiB is named whole.
TEST_F(DownloadManagerTest, ABatchOverTwoGibibytesShowsItsWholeSize) {
    // diff.size is left at 0, since its 32 bits cannot hold 4,500,000,000. The total must
    // therefore come from the entries, each of which fits on its own.
    DiffFileList diff;
    for (const char* p : {"/g/a", "/g/b", "/g/c"}) {
        DataInfo info;
        info.size = 1500000000;
        diff.list.emplace(p, info);
    }
    DownloadManager* m = DownloadManager::Instance();
    m->AddBatchDownload(diff, Record("batch"));
    // The sum is taken before cutting to 8 KiB units: 4,500,000,000 / 8192 gives 549316, whereas
    // cutting each file first would give 3 * 183105 = 549315.
    EXPECT_FLOAT_EQ(m->TotalDownSize(), 549316.0f / 128.0f);  // 4,291.53 MB
    DownResInfo done;
    done.Result = DownloadResult::SUCCESS;
    done.Size = 1500000000;
    for (const char* p : {"/g/a", "/g/b"}) {
        done.Path = p;
        m->EachFileDownloadComplete(done);
    }
    // Two finished files make 3,000,000,000 bytes, which is also past the 32-bit limit, so the
    // finished size needs the wide sum as well.
    EXPECT_FLOAT_EQ(m->ShowDownSize(), 366210.0f / 128.0f);  // 2,861.02 MB
    EXPECT_TRUE(outcomes.empty());
}

}  // namespace

namespace {

TEST(DownloadManagerMerge, AListOverTwoGibibytesKeepsTheLargestSizeInsteadOfWrapping) {
    DiffFileList into, from;
    for (const char* path : {"/a", "/b", "/c"}) {
        DataInfo info;
        info.size = 1500000000;
        from.list.emplace(path, info);
    }
    // The result is the number of paths that were new to `into`. Their sizes pass 2,147,483,647 at
    // the second file, and the third must leave the total at that limit.
    EXPECT_EQ(DownloadManager::MergeDiffList(into, from), 3);
    EXPECT_EQ(into.size, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(DownloadManager::MergeDiffList(into, from), 0);  // nothing new: nothing added
    EXPECT_EQ(into.size, std::numeric_limits<std::int32_t>::max());
}

}  // namespace
