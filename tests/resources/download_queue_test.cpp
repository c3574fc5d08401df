// The download queue of the resource service, driven through the provider interface by a desk
// that completes transfers on its own thread and writes real files.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

#include "tests/resources/res_test_support.h"

using namespace res_test;
using Kind = ResService::DownloadProvider;

namespace {

// One callback run as Record saw it. tag tells which request the callback belonged to, retry is a
// copy of RetryTime, and thread is the thread the callback ran on, so that a test can compare it
// with its own.
struct Call {
    std::string tag;
    std::string path;
    DownloadResult result;
    int retry;
    std::thread::id thread;
};

class DownloadQueueTest : public testing::Test {
protected:
    // Files on the server and in the remote list.
    void Serve(const std::map<std::string, std::pair<std::string, int>>& files) {
        std::map<std::string, VersionList::RemoteEntry> list;
        for (const auto& [path, body] : files) {
            // The served bytes and the list entry come from the same text, so a plain
            // Succeed(path) delivers a body that matches the listed md5. A test that wants a
            // mismatch hands its own bytes to Succeed.
            env.desk->server[path] = ToBytes(body.first);
            list.emplace(path, ResEnv::Entry(body.first, 3, body.second));
        }
        env.WritableRemoteList(list);
    }

    // A test that needs listed files calls Serve before this, because the reload here is what
    // takes the list in.
    ResService* Started(Kind kind, int threads) {
        ResService* s = env.Service();
        s->Reset();
        s->ReloadRemoteVersionJson();
        s->StartWith(kind, threads);
        return s;
    }

    DownloadFileCompleteCallback Record(std::string tag) {
        // The tag is captured by value because the callback runs frames after Record has returned.
        // calls is appended to without a lock, which holds only as long as callbacks are delivered
        // on the main thread.
        return [this, tag](const DownResInfo& r) { calls.push_back({tag, r.Path, r.Result, r.RetryTime, std::this_thread::get_id()}); };
    }

    // Steps frames until cond holds; false when it never did.
    bool FrameUntil(const std::function<bool()>& cond, int max = 20) {
        // The condition is tested before each frame, so one that already holds costs no frame.
        // With max 20 there are at most 20 frames and 21 tests, the last one seeing the effect of
        // the final frame.
        for (int i = 0; i < max; ++i) {
            if (cond()) return true;
            env.Frame();
        }
        return cond();
    }
    bool FrameUntilOpen() {
        // The retry loops need this wait: a failed attempt is opened again by a later frame, and
        // the desk can only complete a transfer that is open.
        return FrameUntil([this] { return env.desk->openCount() > 0; });
    }
    // Frames, completing every transfer as it starts, until nothing is pending.
    void RunToEnd(ResService* s) {
        // The limit of 50 rounds turns a request that never finishes into a failed expectation
        // instead of a hang. A path has to count as pending until its callbacks have run, or the
        // loop would stop a frame early and the Tags checks would miss the last ones.
        for (int i = 0; i < 50 && s->GetPendingPathNum() > 0; ++i) {
            env.Frame();
            env.desk->SucceedAll();
        }
    }

    std::vector<std::string> Tags() const {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(c.tag);
        return out;
    }

    ResEnv env;
    std::vector<Call> calls;
};

TEST_F(DownloadQueueTest, TwoRequestsForOnePathMakeOneTransferAndBothCallbacksRunInOrder) {
    Serve({{"/a", {"alpha", 5}}, {"/b", {"beta", 5}}});
    ResService* s = Started(Kind::Download_TheadManual, 1);
    // A lower number is more urgent, so at this point /b with 5 is ahead of /a with 9.
    s->CreateNewLoadQuest("/a", 9, Record("first"));
    s->CreateNewLoadQuest("/b", 5, Record("b"));
    // The missing leading slash makes no difference: the request joins the one for /a, whose
    // priority goes from 9 to 3 and so beats the 5 of /b.
    s->CreateNewLoadQuest("a", 3, Record("second"));  // more urgent now: goes ahead of /b
    // Three requests over two paths count as two.
    EXPECT_EQ(s->GetUnHandleResRequestNum(), 2);

    env.Frame();
    ASSERT_EQ(env.desk->takenPaths(), (std::vector<std::string>{"/a"}));
    // Joining a transfer that is already in flight adds a callback but starts nothing new.
    s->CreateNewLoadQuest("/a", 1, Record("while in flight"));
    env.Frame();
    EXPECT_EQ(env.desk->takenPaths().size(), 1u);  // one in flight at a time with one thread

    ASSERT_TRUE(env.desk->Succeed("/a"));
    env.Frame();
    // Callbacks run in the order they were asked for, not by urgency: the priorities here were 9,
    // 3 and 1.
    EXPECT_EQ(Tags(), (std::vector<std::string>{"first", "second", "while in flight"}));
    for (const Call& c : calls) EXPECT_EQ(c.result, DownloadResult::SUCCESS);
    EXPECT_EQ(env.Writable("/a"), "alpha");
    // The row takes its version, 3, from the remote list entry that Serve wrote.
    EXPECT_EQ(s->GetLocalDbInfo("/a"), PathInfo(3, Md5::OfText("alpha")));

    env.Frame();
    EXPECT_EQ(env.desk->takenPaths(), (std::vector<std::string>{"/a", "/b"}));
}

TEST_F(DownloadQueueTest, ReprioritisingMovesOnlyMoreUrgentRequests) {
    Serve({{"/bg", {"b", 14}}, {"/x", {"x", 3}}, {"/y", {"y", 3}}});
    ResService* s = Started(Kind::Download_TheadManual, 1);

    s->CreateNewLoadQuest("/bg", ResService::DownloadPRI_Bottom, Record("bg"));
    // A request is counted in one of the two queues, never in both, so a move between them shows
    // as one number falling and the other rising.
    EXPECT_EQ(s->GetUnHandleBackResRequestNum(), 1);
    EXPECT_EQ(s->GetUnHandleResRequestNum(), 0);
    s->CreateNewLoadQuest("/bg", 13, Record("bg13"));  // still a background request
    EXPECT_EQ(s->GetUnHandleBackResRequestNum(), 1);
    // Priority 5 belongs to the normal queue, so the request moves over and takes its earlier
    // callbacks along.
    s->CreateNewLoadQuest("/bg", 5, Record("bg5"));
    EXPECT_EQ(s->GetUnHandleBackResRequestNum(), 0);
    EXPECT_EQ(s->GetUnHandleResRequestNum(), 1);

    // Asked again less urgently, /x keeps its place ahead of /y.
    s->CreateNewLoadQuest("/x", 3, Record("x"));
    s->CreateNewLoadQuest("/y", 4, Record("y"));
    // The lower urgency is ignored, but the callback is still attached; x8 appears in the tags
    // below.
    s->CreateNewLoadQuest("/x", 8, Record("x8"));

    RunToEnd(s);
    // The priorities in force are /x 3, /y 4 and /bg 5, and with one thread the transfers start
    // strictly in that order.
    EXPECT_EQ(env.desk->takenPaths(), (std::vector<std::string>{"/x", "/y", "/bg"}));
    // /bg was first asked for as a background request, yet the queue it ended up in decides which
    // provider gets it.
    for (const auto& t : env.desk->taken()) EXPECT_EQ(t.provider, "normal");
    // Callbacks are grouped by path in the order of the transfers, and within a path they follow
    // the order of the requests.
    EXPECT_EQ(Tags(), (std::vector<std::string>{"x", "x8", "y", "bg", "bg13", "bg5"}));
}

TEST_F(DownloadQueueTest, FourFailuresReachTheCallbacksWithRetryCountThree) {
    Serve({{"/f", {"file", 5}}});
    ResService* s = Started(Kind::Download_TheadManual, 3);
    s->CreateNewLoadQuest("/f", 5, Record("f"));
    // Four attempts are the first try plus three retries. The last one fails with a different
    // result, so the check below can tell whether the callback gets the final result or the first.
    for (int attempt = 0; attempt < 4; ++attempt) {
        ASSERT_TRUE(FrameUntilOpen());
        ASSERT_TRUE(env.desk->Fail("/f", attempt == 3 ? DownloadResult::MD5_NOT_MATCH : DownloadResult::FAILED)) << attempt;
        // After the first three failures the request is tried again. After the fourth, the desk
        // has only reported, and the callback waits for the next frame.
        EXPECT_TRUE(calls.empty());
    }
    env.Frame();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].result, DownloadResult::MD5_NOT_MATCH);
    EXPECT_EQ(calls[0].retry, 3);
    std::vector<int> retries;
    // The desk noted the retry count each transfer was started with, so the 3 the callback sees is
    // that of the last attempt.
    for (const auto& t : env.desk->taken()) retries.push_back(t.retry);
    EXPECT_EQ(retries, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(s->GetPendingPathNum(), 0);
    // Extra frames would bring out a fifth attempt if the request were still alive.
    env.Frame(3);
    EXPECT_EQ(env.desk->taken().size(), 4u);

    // A body that does not match its md5 is neither written nor recorded.
    s->CreateNewLoadQuest("/f", 5, Record("again"));
    env.Frame();
    ASSERT_TRUE(env.desk->Succeed("/f", ToBytes("tampered")));
    env.Frame();
    EXPECT_FALSE(env.HasWritable("/f"));
    EXPECT_FALSE(s->GetLocalDbInfo("/f"));
}

TEST_F(DownloadQueueTest, TheProviderContractChecksTheDigestWritesThenRecords) {
    Serve({{"/m", {"listed body", 5}}, {"/blocked/f", {"x", 5}}});
    // A plain file named "blocked" makes it impossible to create a folder there, so writing
    // /blocked/f fails although its body arrives intact and matches the list.
    testing_support::WriteFile(env.writable / "blocked", "a file where the folder should be");
    ResService* s = Started(Kind::Download_TheadManual, 3);

    // With the check off, whatever arrives is written and recorded under its own digest.
    ResService::BCheckMd5 = false;
    s->CreateNewLoadQuest("/m", 5, Record("m"));
    ASSERT_TRUE(FrameUntilOpen());
    ASSERT_TRUE(env.desk->Succeed("/m", ToBytes("served body")));
    env.Frame();
    // The switch is a static member and would carry over into later tests, so it goes back on as
    // soon as the frame has delivered the result.
    ResService::BCheckMd5 = true;
    ASSERT_EQ(Tags(), (std::vector<std::string>{"m"}));
    EXPECT_EQ(calls[0].result, DownloadResult::SUCCESS);
    EXPECT_EQ(env.Writable("/m"), "served body");
    // The digest comes from the bytes that arrived; the listed one would be that of "listed body".
    EXPECT_EQ(s->GetLocalDBResMd5("/m"), Md5::OfText("served body"));

    // A file that cannot be written fails its request and leaves no row.
    s->CreateNewLoadQuest("/blocked/f", 5, Record("blocked"));
    // A failed write counts as a failed attempt even though the transfer itself succeeded, so it
    // takes four rounds before the callback hears of it.
    for (int attempt = 0; attempt < 4; ++attempt) {
        ASSERT_TRUE(FrameUntilOpen());
        ASSERT_TRUE(env.desk->Succeed("/blocked/f"));
    }
    env.Frame();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].result, DownloadResult::FAILED);
    EXPECT_FALSE(s->GetLocalDbInfo("/blocked/f"));
}

TEST_F(DownloadQueueTest, CompletionsFromAWorkerThreadAreDeliveredOnTheMainThread) {
    Serve({{"/w", {"worker", 5}}});
    ResService* s = Started(Kind::Download_TheadManual, 3);
    s->CreateNewLoadQuest("/w", 5, Record("w"));
    env.Frame();
    // The checks below read the file and the row with no frame in between, so Succeed may return
    // only after the worker has finished both.
    ASSERT_TRUE(env.desk->Succeed("/w"));
    // Reported and recorded on the worker; the file was in place before its row.
    EXPECT_NE(env.desk->reporter(), std::this_thread::get_id());
    EXPECT_EQ(env.Writable("/w"), "worker");
    EXPECT_EQ(s->GetLocalDBResVersion("/w"), 3);
    // Only the callback waits for the main thread; the file and the row are already there.
    EXPECT_TRUE(calls.empty());
    env.Frame();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
}

TEST_F(DownloadQueueTest, OrderHoldsPastTheOldTwentyFourBitSequence) {
    Serve({{"/p1", {"1", 5}}, {"/p2", {"2", 5}}, {"/p2b", {"2b", 5}}});
    ResService* s = Started(Kind::Download_TheadManual, 1);
    // Runs the order counter through 1 << 24 = 16,777,216 steps before the first request, so the
    // numbers given out next no longer fit in 24 bits. An order number that spilled into the
    // priority, or wrapped round, would upset the order checked below.
    for (std::uint32_t i = 0; i < (1u << 24); ++i) s->CombineLoadPriority(0);
    s->CreateNewLoadQuest("/p2", 2, Record("p2"));
    s->CreateNewLoadQuest("/p2b", 2, Record("p2b"));
    // Asked for last, but priority 1 goes ahead of 2. /p2 and /p2b share a priority and keep the
    // order they were asked in.
    s->CreateNewLoadQuest("/p1", 1, Record("p1"));
    RunToEnd(s);
    EXPECT_EQ(env.desk->takenPaths(), (std::vector<std::string>{"/p1", "/p2", "/p2b"}));
    // The priority is compared first: {1, 1} sorts before {2, 0} although its second number is
    // larger.
    EXPECT_LT((ResService::QueueKey{1, 1}), (ResService::QueueKey{2, 0}));
}

TEST_F(DownloadQueueTest, APathThatCouldLeaveTheWritableFolderFailsWithoutATransfer) {
    ResService* s = Started(Kind::Download_TheadManual, 3);
    // The first ".." cancels assetbundle and the second steps out of the writable folder, so the
    // file would land next to that folder.
    s->CreateNewLoadQuest("/assetbundle/../../outside", 5, Record("bad"));
    auto prepared = std::make_shared<DownResInfo>();
    // A "." segment does not leave the folder, but it is refused as well. Handing in a prepared
    // request does not get round the check.
    prepared->Path = "/a/./b";
    prepared->Callback = Record("prepared");
    s->CreateNewLoadQuest(prepared);
    // Even a request refused at once is answered by the next frame and not from inside the call,
    // so a caller never has its callback run before CreateNewLoadQuest returns.
    EXPECT_TRUE(calls.empty());
    env.Frame();
    EXPECT_EQ(Tags(), (std::vector<std::string>{"bad", "prepared"}));
    for (const Call& c : calls) EXPECT_EQ(c.result, DownloadResult::FAILED);
    EXPECT_TRUE(env.desk->taken().empty());
    EXPECT_FALSE(fs::exists(env.dir / "outside"));
}

TEST_F(DownloadQueueTest, StopDropsPendingWorkAndLateResultsFindNoCallbacks) {
    Serve({{"/a", {"a", 5}}, {"/b", {"b", 5}}});
    ResService* s = Started(Kind::Download_TheadManual, 1);
    s->CreateNewLoadQuest("/a", 5, Record("a"));
    s->CreateNewLoadQuest("/b", 5, Record("b"));
    env.Frame();
    // At this point /a is in flight and /b is queued. The queued request is dropped, and the
    // running transfer loses its callbacks and its right to retry.
    s->StopDownloadOrWriteFile();
    EXPECT_EQ(s->GetUnHandleResRequestNum(), 0);
    // The desk still holds the transfer and can report after the stop, as a slow connection would.
    ASSERT_TRUE(env.desk->Fail("/a"));
    env.Frame(3);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(env.desk->takenPaths(), (std::vector<std::string>{"/a"}));  // no retry, /b dropped

    // The queue works on afterwards.
    s->CreateNewLoadQuest("/b", 5, Record("b again"));
    // With one thread, /b can start only if the late failure of /a has given its slot back.
    env.Frame();
    ASSERT_TRUE(env.desk->Succeed("/b"));
    env.Frame();
    EXPECT_EQ(Tags(), (std::vector<std::string>{"b again"}));
}

// A transfer that has reported but whose result the next frame has not yet delivered is over:
// a stop in between must not leave it counted, or the one link stays taken for good.
TEST_F(DownloadQueueTest, AResultReportedJustBeforeAStopFreesItsLink) {
    Serve({{"/a", {"a", 5}}, {"/b", {"b", 5}}});
    ResService* s = Started(Kind::Download_TheadManual, 1);
    s->CreateNewLoadQuest("/a", 5, Record("a"));
    env.Frame();
    ASSERT_TRUE(env.desk->Succeed("/a"));
    // The worker has reported, but a transfer stays counted until a frame has handled its result.
    EXPECT_EQ(s->GetDownloadingNum(), 1);
    s->StopDownloadOrWriteFile();
    EXPECT_EQ(s->GetDownloadingNum(), 0);

    s->CreateNewLoadQuest("/b", 5, Record("b"));
    env.Frame();
    // The single slot is the proof: had /a remained counted, /b would not have been taken.
    EXPECT_EQ(env.desk->takenPaths(), (std::vector<std::string>{"/a", "/b"}));
    ASSERT_TRUE(env.desk->Succeed("/b"));
    env.Frame();
    // /a did succeed, but the stop came before its delivery, so its callback never runs.
    EXPECT_EQ(Tags(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(s->GetDownloadingNum(), 0);
}

TEST_F(DownloadQueueTest, StartingAgainKeepsTheNumberOfDownloaders) {
    std::map<std::string, std::pair<std::string, int>> files;
    for (int i = 0; i < 5; ++i) files["/t" + std::to_string(i)] = {"t" + std::to_string(i), 5};
    Serve(files);
    ResService* s = Started(Kind::Download_ThreadPool, 3);
    // A second start with the same arguments must add nothing: three downloaders, not six.
    s->StartWith(Kind::Download_ThreadPool, 3);
    EXPECT_EQ(env.desk->made(), 3);
    for (int i = 0; i < 5; ++i) s->CreateNewLoadQuest("/t" + std::to_string(i), 5, Record("t"));
    env.Frame();
    EXPECT_EQ(env.desk->takenPaths().size(), 3u);  // one per idle downloader
    // /t1 is certain to be open, since equal priorities keep request order and the three
    // downloaders took /t0, /t1 and /t2.
    ASSERT_TRUE(env.desk->Succeed("/t1"));
    env.Frame();
    // One finished transfer lets one more start, so 3 + 1 = 4 of the five files have been taken.
    EXPECT_EQ(env.desk->takenPaths().size(), 4u);

    // The threaded kind keeps one worker set and passes the same count each time.
    ResService::DestroyInstance();
    s = env.Service();
    s->Reset();
    s->StartWith(Kind::Download_TheadManual, 3);
    s->StartWith(Kind::Download_TheadManual, 3);
    // The desk outlives the service and keeps counting: three downloaders from before plus a
    // single new one, although there were two starts.
    EXPECT_EQ(env.desk->made(), 4);
    auto starts = env.desk->starts();
    ASSERT_GE(starts.size(), 2u);
    // The desk has recorded earlier starts too, so only the last two entries are compared.
    EXPECT_EQ(starts[starts.size() - 1], (std::pair<std::string, int>{"normal", 3}));
    EXPECT_EQ(starts[starts.size() - 2], (std::pair<std::string, int>{"normal", 3}));

    // From the configuration: without one, three transfers of the thread-pool kind.
    ResService::DestroyInstance();
    s = env.Service();
    s->Start();
    EXPECT_EQ(s->downloadProvider, Kind::Download_ThreadPool);
    // The count goes from 4 to 7, which is the three transfers of the default configuration.
    EXPECT_EQ(env.desk->made(), 7);
}

TEST_F(DownloadQueueTest, KindsWithoutABackgroundWorkerLeaveBackgroundRequestsQueued) {
    for (Kind kind : {Kind::Download_ThreadPool, Kind::Download_WebRequestPool}) {
        SCOPED_TRACE(ResService::DownloadProviderName(kind));
        // Both kinds run in one test body, so each round begins with a new service and carries
        // over no queue or provider from the round before.
        ResService::DestroyInstance();
        Serve({{"/bg", {"b", 14}}});
        ResService* s = Started(kind, 2);
        s->CreateNewLoadQuest("/bg", ResService::DownloadPRI_Bottom, Record("bg"));
        // Both downloaders are idle during these frames, so the request stays put because of its
        // kind and not for want of a free slot.
        env.Frame(3);
        EXPECT_TRUE(env.desk->taken().empty());
        EXPECT_EQ(s->GetUnHandleBackResRequestNum(), 1);
    }
}

TEST_F(DownloadQueueTest, WithoutATransferImplementationRequestsFailInsteadOfHanging) {
    Serve({{"/a", {"a", 5}}});
    ResService* s = env.Service();
    // The steps of Started are written out here because the factory has to be taken away before
    // StartWith, which is where providers get made.
    s->SetProviderFactory(nullptr);
    s->Reset();
    s->ReloadRemoteVersionJson();
    s->StartWith(Kind::Download_WebRequestPool, 1);
    s->CreateNewLoadQuest("/a", 5, Record("a"));
    // Eight frames are enough for all four attempts to fail. The outcome matches that of a failing
    // transfer: FAILED with a retry count of 3.
    env.Frame(8);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].result, DownloadResult::FAILED);
    EXPECT_EQ(calls[0].retry, 3);
}

// Adds a remote list whose entries each meet a different rule of the background selection. The
// list is only put on disk; the tests leave it to the background download to load it.
class BackgroundTest : public DownloadQueueTest {
protected:
    void SetUp() override {
        // /lv/3 is level 3 in the list but wanted at 1; /lv/9 is above the level; /lv/current is
        // already on disk; /lv/bad has no readable priority.
        files = {{"/lv/1", "one"}, {"/lv/2", "two!"}, {"/lv/3", "three"}, {"/lv/9", "nine"}, {"/lv/current", "cur"}};
        // The typed list is written out and parsed back so that an entry with a text priority can
        // be added, which Entry, taking a number, could not produce.
        nlohmann::json list = nlohmann::json::parse(VersionList::WriteRemoteList({
            {"/lv/1", ResEnv::Entry("one", 3, 1)},
            {"/lv/2", ResEnv::Entry("two!", 3, 2)},
            {"/lv/3", ResEnv::Entry("three", 3, 3)},
            {"/lv/9", ResEnv::Entry("nine", 3, 9)},
            {"/lv/current", ResEnv::Entry("cur", 3, 1)},
        }));
        list["/lv/bad"] = {{"md5", Md5::OfText("bad")}, {"size", 3}, {"priority", "high"}};
        testing_support::WriteFile(env.writable / VersionList::RemoteListJson("android"), list.dump());
        for (const auto& [path, body] : files) env.desk->server[path] = ToBytes(body);
        // /n is on the server but in no list, so a request for it has to bring its own md5 and
        // version.
        env.desk->server["/n"] = ToBytes("normal");
        env.WritableFile("/lv/current", "cur");
        // The file and its row both agree with the list entry, and that is what makes /lv/current
        // up to date.
        env.DbRows({{"/lv/current", Md5::OfText("cur"), 3}});
    }

    DownloadAllComplete All() {
        // Outcomes are collected in a list and not in a flag, so that a second call would show.
        return [this](DownloadResult r) { outcomes.push_back(r); };
    }

    std::map<std::string, std::string> files;
    std::vector<DownloadResult> outcomes;
};

TEST_F(BackgroundTest, TheBackgroundDownloadFillsIdleTimeAndCallsBackOnce) {
    ResService* s = env.Service();
    s->Reset();
    // Two transfer slots: only the busy normal worker holds the background files back.
    s->StartWith(Kind::Download_TheadManual, 2);
    s->SetBackThreadNum(1, 2, 20);
    // Asked for before the remote list is loaded, so prepared with its md5.
    auto normal = std::make_shared<DownResInfo>();
    normal->Path = "/n";
    normal->md5 = Md5::OfText("normal");
    normal->version = 3;
    normal->priority = 5;
    normal->Callback = Record("normal");
    s->CreateNewLoadQuest(normal);
    env.Frame();
    ASSERT_EQ(env.desk->takenPaths(), (std::vector<std::string>{"/n"}));

    // The map overrides listed priorities, bringing /lv/3 down from 3 to 1. /other is in the map
    // but not in the list, and so adds no file.
    s->StartDownLoadResBack(2, 3, {{"/lv/3", 1}, {"/other", 0}}, All());
    EXPECT_TRUE(s->IsBackDownloadRunning());
    env.Frame(20);
    // The task is over once its files are queued, although none of them has been fetched yet.
    EXPECT_FALSE(s->IsBackDownloadRunning());
    EXPECT_TRUE(s->remoteJsonLoaded());
    // Of the six entries three are left: /lv/9 is above level 3, /lv/current is on disk and
    // /lv/bad has no usable priority.
    EXPECT_EQ(s->GetUnHandleBackResRequestNum(), 3);
    // The sizes are those of "one", "two!" and "three", 12 bytes in all.
    EXPECT_EQ(s->GetBackToDownloadSize(), 3 + 4 + 5);
    // Nothing goes to the background worker while the normal one is busy...
    EXPECT_EQ(env.desk->takenPaths().size(), 1u);
    // ...nor while the network does not allow it.
    s->SetBackDownloadFlag(false);
    // This frees the normal worker, so from here on only the flag holds the background files back.
    ASSERT_TRUE(env.desk->Succeed("/n", ToBytes("normal")));
    env.Frame(3);
    EXPECT_EQ(env.desk->takenPaths().size(), 1u);
    EXPECT_TRUE(outcomes.empty());

    s->SetBackDownloadFlag(true);
    std::set<std::string> fetched;
    for (int i = 0; i < 10 && fetched.size() < 3; ++i) {
        env.Frame();
        for (const auto& t : env.desk->taken()) {
            if (t.request->Path == "/n") continue;
            EXPECT_EQ(t.provider, "back");
            // taken() also lists transfers that are already over, so the result of insert picks
            // out the new ones and each is completed once.
            if (fetched.insert(t.request->Path).second) {
                EXPECT_EQ(env.desk->openCount(), 1);  // one background transfer at a time
                ASSERT_TRUE(env.desk->Succeed(t.request->Path));
            }
        }
    }
    EXPECT_EQ(fetched, (std::set<std::string>{"/lv/1", "/lv/2", "/lv/3"}));
    env.Frame(2);
    EXPECT_EQ(outcomes, (std::vector<DownloadResult>{DownloadResult::SUCCESS}));
    EXPECT_EQ(s->GetBackDownloadedSize(), 3 + 4 + 5);
    for (const auto& path : fetched) EXPECT_EQ(env.Writable(path), files[path]);
    env.Frame(5);
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(BackgroundTest, TheConnectionTypeTheEngineReportsDecidesWhetherBackgroundDownloadsMayRun) {
    using R = engine::NetworkReachability;
    QLog::OpenLog(0);
    ResService* s = env.Service();
    struct Case {
        R reachability;
        bool wifiAllowed, mobileAllowed;
        const char* line;
    };
    // The flag is true when a connection type is both allowed and in use. The second case is on
    // mobile with only wifi allowed, the fourth allows both but has no connection; both give
    // False.
    const Case cases[] = {
        {R::ReachableViaLocalAreaNetwork, true, false,
         "back_download_flag:True wifi_flag:True wifi_connect:True, mobile_flag:False mobile_connect:False"},
        {R::ReachableViaCarrierDataNetwork, true, false,
         "back_download_flag:False wifi_flag:True wifi_connect:False, mobile_flag:False mobile_connect:True"},
        {R::ReachableViaCarrierDataNetwork, false, true,
         "back_download_flag:True wifi_flag:False wifi_connect:False, mobile_flag:True mobile_connect:True"},
        {R::NotReachable, true, true,
         "back_download_flag:False wifi_flag:True wifi_connect:False, mobile_flag:True mobile_connect:False"},
    };
    for (const Case& c : cases) {
        engine::Application::SetInternetReachability(c.reachability);
        s->UpdateBackDownloadFlag(c.wifiAllowed, c.mobileAllowed);
    }
    // The reachability is static state of the engine, so it is set to the local network again for
    // the tests that follow.
    engine::Application::SetInternetReachability(R::ReachableViaLocalAreaNetwork);
    const std::string log = testing_support::ReadFile(env.writable / "client.log");
    std::size_t at = 0;
    for (const Case& c : cases) {
        // Each search starts where the last match was found, so the lines must appear in the order
        // of the cases. After a miss, at is npos and the later cases fail too.
        at = log.find(std::string("UpdateBackDownloadFlag ") + c.line, at);
        EXPECT_NE(at, std::string::npos) << c.line;
    }
}

TEST_F(BackgroundTest, AFailedFileFailsTheBackgroundDownloadOnce) {
    ResService* s = env.Service();
    s->Reset();
    s->StartWith(Kind::Download_TheadManual, 1);
    s->SetBackThreadNum(1, 1, 20);
    s->StartDownLoadResBack(0, 1, {{"/lv/1", 1}}, All());
    for (int i = 0; i < 40 && outcomes.empty(); ++i) {
        env.Frame();
        // The list includes transfers that are already over, so some of these calls come too late.
        // Their results are ignored for that reason.
        for (const auto& t : env.desk->taken()) {
            if (t.request->Path == "/lv/1") env.desk->Fail("/lv/1");
            else env.desk->Succeed(t.request->Path);
        }
    }
    EXPECT_EQ(outcomes, (std::vector<DownloadResult>{DownloadResult::FAILED}));
    env.Frame(10);
    EXPECT_EQ(outcomes.size(), 1u);
    // The first try went to the background worker; the retries came from the normal list.
    std::vector<std::string> providers;
    for (const auto& t : env.desk->taken()) providers.push_back(t.provider);
    // Four attempts as for any request, but a background file that fails once is moved to the
    // normal queue and finishes its retries there.
    EXPECT_EQ(providers, (std::vector<std::string>{"back", "normal", "normal", "normal"}));
}

TEST_F(BackgroundTest, NothingToFetchStillCallsBackAndAnEmptyMapStartsNothing) {
    ResService* s = env.Service();
    s->Reset();
    s->StartWith(Kind::Download_TheadManual, 1);
    // An empty map starts no task, so the callback is not called at all, neither with success nor
    // with failure.
    s->StartDownLoadResBack(0, 0, {}, All());
    EXPECT_FALSE(s->IsBackDownloadRunning());
    env.Frame(10);
    EXPECT_TRUE(outcomes.empty());

    // Level 0 takes no file: the task still ends with its callback.
    s->StartDownLoadResBack(0, 0, {{"/x", 5}}, All());
    env.Frame(30);
    EXPECT_EQ(outcomes, (std::vector<DownloadResult>{DownloadResult::SUCCESS}));
    EXPECT_TRUE(env.desk->taken().empty());

    // A new start replaces a running task.
    s->SetBackDownloadFlag(false);
    s->StartDownLoadResBack(0, 3, {{"/x", 5}}, All());
    s->StartDownLoadResBack(0, 3, {{"/x", 5}}, All());
    env.Frame(30);
    // Three files and not six: the second start did not queue the files of the first a second
    // time.
    EXPECT_EQ(s->GetUnHandleBackResRequestNum(), 3);
}

TEST_F(DownloadQueueTest, BatchEnsureReportsStartErrorsAndCompletion) {
    const std::string a = "/assetbundle/android/ui/a", b = "/assetbundle/android/ui/b", c = "/assetbundle/android/ui/c";
    Serve({{a, {"aaa", 3}}, {b, {"bbbb", 3}}, {c, {"cc", 3}}});
    env.WritableFile(b, "bbbb");
    ResService* s = Started(Kind::Download_TheadManual, 3);
    // The file alone is not enough here; its version and md5 are recorded too, so that the service
    // takes /ui/b as current.
    ASSERT_TRUE(s->UpdateRes(b, 3, Md5::OfText("bbbb")));

    std::vector<std::string> log;
    auto start = [&](std::int32_t size, const std::vector<std::string>& paths) {
        log.push_back("start " + std::to_string(size) + " " + std::to_string(paths.size()));
    };
    auto error = [&](const std::string& path, DownloadResult r) { log.push_back("error " + path + " " + DownloadResultName(r)); };
    auto complete = [&](const std::vector<std::string>* all, const std::vector<std::string>* none) {
        // Both lists come as pointers and may be null. They are filled when nothing had to be
        // fetched; after downloads the plain "complete" marks the null case.
        log.push_back(all ? "complete " + std::to_string(all->size()) + "/" + std::to_string(none->size()) : "complete");
    };

    // Every bundle current: done at once, with the full list and an empty one.
    s->BatchEnsureFileList({"ui/b", "ui/b"}, 5, start, error, complete);
    // Short names are resolved below the bundle folder, and the name given twice counts once.
    EXPECT_EQ(log, (std::vector<std::string>{"complete 1/0"}));

    log.clear();
    s->BatchEnsureFileList({"ui/a", "ui/b", "ui/a", "ui/c"}, 5, start, error, complete);
    // Only /a with 3 bytes and /c with 2 are fetched: 5 bytes in 2 files. The start callback runs
    // inside the call, before any frame.
    EXPECT_EQ(log, (std::vector<std::string>{"start 5 2"}));
    env.Frame(2);
    EXPECT_EQ(env.desk->takenPaths(), (std::vector<std::string>{a, c}));
    ASSERT_TRUE(env.desk->Succeed(a));
    // /c uses up its first try and three retries before the error callback hears of it.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(FrameUntilOpen());
        ASSERT_TRUE(env.desk->Fail(c));
    }
    ASSERT_TRUE(FrameUntil([&] { return log.size() == 3; }));
    // A failed file does not hold up completion: the error is reported first, then the batch ends,
    // and the file that did arrive is kept.
    EXPECT_EQ(log, (std::vector<std::string>{"start 5 2", "error " + c + " FAILED", "complete"}));
    EXPECT_EQ(env.Writable(a), "aaa");
}

}  // namespace
