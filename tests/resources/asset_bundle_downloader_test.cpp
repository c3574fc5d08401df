/*
 * Runs the bundle downloader against two local HTTP servers, a main root and a backup root, with
 * three download slots. Tests queue requests by name and priority, then advance frames by hand; a
 * frame moves the running transfers and lets the loader fill free slots. Results arrive through
 * callbacks into one list, and what the loader did in between is read from its counters, the
 * servers' request counts and the log file. Stalled routes keep a transfer in flight, so slot
 * sharing can be inspected without a race.
 */
#include "resources/asset_bundle_downloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/client_info.h"
#include "engine/assets/bundle_writer.h"
#include "resources/bundle_cache_manager.h"
#include "tests/resources/res_test_support.h"
#include "tests/support/http_server.h"

using namespace res_test;
using testing_support::HttpRoute;

namespace {

// Builds the same bytes for the same name. The routes, the listed size and the size limit in the
// endless test can therefore call it separately and still agree.
std::string BundleText(const std::string& name) {
    engine::BundleWriter w(name);
    w.AddText("main", ToBytes("content of " + name));
    w.SetMainAsset("main");
    Bytes b = *w.ToBytes();
    return std::string(b.begin(), b.end());
}

// This path serves as the queue key, the cache key and the part of the address after the root.
std::string PathOf(const std::string& name) { return "/assetbundle/android/" + name; }

class AssetBundleDownloaderTest : public testing::Test {
protected:
    void SetUp() override {
        QLog::OpenLog(0);
        // The bundle cache is a singleton. A bundle cached by an earlier test would complete a
        // request without a transfer, so it is made anew.
        BundleCacheManager::DestroyInstance();
        BundleCacheManager::Instance()->Init();
        ClientInfo::resRoot = main.Url("/main");
        ClientInfo::resRootBak = backup.Url("/bak");
        // Counts tries in total, not extra ones: a missing file gives five requests.
        ClientInfo::requestRetryTimes = 5;
        ClientInfo::openCRC = false;
        service = env.Service();
        service->Reset();
        loader = std::make_unique<AssetBundleDownloader>(service);
        // Three slots is the number behind the slot arithmetic in the tests below.
        loader->Init(3, "remote_loader");
        engine::Ref<TaskHost> h(env.host);
        // The starter holds a reference to the task host and checks it on use, so a start after
        // the host is gone gives an empty handle instead of a call through a dead object.
        loader->SetTaskStarter([h](engine::Task t) { return h ? h->StartCoroutine(std::move(t)) : engine::TaskHandle{}; });
    }
    void TearDown() override {
        // A stalled route holds its answer until released, so both servers let go before the
        // loader is destroyed.
        main.ReleaseStalls();
        backup.ReleaseStalls();
        loader.reset();
        ClientInfo::resRoot.clear();
        ClientInfo::resRootBak.clear();
        BundleCacheManager::DestroyInstance();
    }

    // Queues a request; its completions are recorded under tag.
    void Queue(const std::string& name, int priority, const std::string& tag = {}) {
        auto r = std::make_shared<DownResInfo>();
        r->Path = PathOf(name);
        r->priority = priority;
        r->size = static_cast<std::int32_t>(BundleText(name).size());  // as the remote list gives it
        // Without a tag the request has no callback. The stalled requests in the slot tests use
        // this, since they are not meant to report anything.
        if (!tag.empty()) r->Callback = [this, tag](const DownResInfo& info) { done.push_back({tag, info.Result}); };
        loader->CreateNewLoadQuest(std::move(r));
    }
    void Frame() {
        // The tick advances running coroutines by 0.05 s of engine time, and OnUpdate then starts
        // whatever fits into the freed slots. The real sleep gives the server time to answer.
        env.player->Tick(0.05);
        loader->OnUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool FrameUntil(const std::function<bool()>& cond, int max = 3000) {
        // The limit keeps a broken loader from hanging the run: 3000 frames are 150 s of engine
        // time. The condition is tested once more at the end, so the last frame counts too.
        for (int i = 0; i < max && !cond(); ++i) Frame();
        return cond();
    }
    // Stops logging before the file is read and opens the log again afterwards. Tests keep the
    // returned copy and search that.
    std::string Log() {
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(env.writable / "client.log");
        QLog::OpenLog(0);
        return text;
    }
    // Stalls on the main root, where the first try goes, so the request takes a slot and keeps it
    // until the release.
    void Stall(testing_support::HttpServer& s, const std::string& name) {
        s.Route("/main" + PathOf(name), HttpRoute::Body(BundleText(name)).WithHeaderDelay(testing_support::kUntilReleased));
    }

    ResEnv env;
    ResService* service = nullptr;
    testing_support::HttpServer main;
    testing_support::HttpServer backup;
    std::unique_ptr<AssetBundleDownloader> loader;
    std::vector<std::pair<std::string, DownloadResult>> done;
};

}  // namespace

TEST_F(AssetBundleDownloaderTest, FreeSlotsFollowTheWeightsAndCaps) {
    for (const char* n : {"p2", "q2a", "q2b", "q2c", "b0", "b1", "b2"}) Stall(main, n);

    // One request at 2: it starts, and 14 gets ceiling(0.5 x 2) = 1 of the 2 slots left.
    Queue("p2", 2);
    for (const char* n : {"b0", "b1", "b2"}) Queue(n, 14);
    loader->OnUpdate();
    // The more urgent request starts first. One slot stays empty after this update, although two
    // requests at 14 are still waiting.
    EXPECT_EQ(loader->downloadingList(), (std::vector<std::string>{PathOf("p2"), PathOf("b0")}));
    EXPECT_EQ(loader->downloadingCount(2), 1);
    EXPECT_EQ(loader->downloadingCount(14), 1);
    EXPECT_EQ(loader->GetDownloadingNum(), 2);
    // The last slot: free = 1, ceiling(0.5 x 1) = 1.
    loader->OnUpdate();
    EXPECT_EQ(loader->GetDownloadingNum(), 3);
    EXPECT_EQ(loader->downloadingCount(14), 2);
    EXPECT_EQ(loader->GetRequestQueueCount(), 4);  // 3 in flight + 1 queued
}

TEST_F(AssetBundleDownloaderTest, ThreeRequestsAtTwoTakeEverySlot) {
    for (const char* n : {"q2a", "q2b", "q2c", "b0"}) Stall(main, n);
    for (const char* n : {"q2a", "q2b", "q2c"}) Queue(n, 2);
    Queue("b0", 14);
    // The queue at 2 is served first and uses up the three slots, so the share for 14 is taken
    // from nothing and b0 waits.
    loader->OnUpdate();
    EXPECT_EQ(loader->downloadingCount(2), 3);
    EXPECT_EQ(loader->downloadingCount(14), 0);
    EXPECT_EQ(loader->queuedCount(14), 1u);
}

TEST_F(AssetBundleDownloaderTest, FiveTriesAlternateRootsWithGrowingTimeouts) {
    // No route exists for this name on either server, so each try fails.
    Queue("gone", 5, "gone");
    ASSERT_TRUE(FrameUntil([&] { return !done.empty(); }));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].second, DownloadResult::UNHANDLE);
    // Tries 1, 3 and 5 go to the main root, tries 2 and 4 to the backup.
    EXPECT_EQ(main.RequestCount(), 3u);
    EXPECT_EQ(backup.RequestCount(), 2u);

    const std::string log = Log();
    const char* roots[] = {"/main", "/bak", "/main", "/bak", "/main"};
    std::size_t at = 0;
    for (int k = 0; k < 5; ++k) {
        const std::string line = "AssetBundeDownloader.StartDownload loader:remote_loader, url:" +
                                 (k % 2 ? backup : main).Url(roots[k]) + PathOf("gone") +
                                 ", priority: 5, size: " + std::to_string(BundleText("gone").size()) +
                                 ", timeout: " + std::to_string(25 * (k + 1));
        // The search starts from the previous hit, so the lines must appear in the order of the
        // tries and not merely exist.
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_NE(log.find("tryCount:" + std::to_string(k + 1), at), std::string::npos);
    }
    EXPECT_EQ(loader->GetDownloadingNum(), 0);
    EXPECT_TRUE(loader->downloadingList().empty());
}

TEST_F(AssetBundleDownloaderTest, AnEndlessBodyFailsEachTryAtTheMarginOfItsListedSize) {
    // Neither body ends by itself, so a try can finish only by the loader cutting it off. The
    // backup route differs by the 8 GiB figure it is given.
    main.Route("/main" + PathOf("endless"), HttpRoute::Body("").WithEndlessBody());
    backup.Route("/bak" + PathOf("endless"), HttpRoute::Body("").WithEndlessBody(8ull << 30));
    Queue("endless", 5, "endless");
    ASSERT_TRUE(FrameUntil([&] { return !done.empty(); }));
    EXPECT_EQ(done[0].second, DownloadResult::UNHANDLE);
    EXPECT_FALSE(BundleCacheManager::Instance()->ABCache()->IsCached(PathOf("endless")));
    // The bound is far above the loader's limit because bytes already under way still count as
    // sent. It allows 32 MiB per try, 160 MiB in total.
    EXPECT_LT(main.EndlessBytesSent() + backup.EndlessBytesSent(), 5 * (32ull << 20));
    const std::string log = Log();
    // The limit is twice the listed size plus 1 MiB, which leaves a small bundle some room but
    // stops a runaway answer early.
    const std::string why =
        "error:the answer is larger than " + std::to_string(2 * BundleText("endless").size() + (1u << 20)) + " bytes";
    std::size_t tries = 0;
    for (std::size_t at = log.find(why); at != std::string::npos; at = log.find(why, at + 1)) ++tries;
    EXPECT_EQ(tries, 5u);
}

TEST_F(AssetBundleDownloaderTest, AMoreUrgentCopySupersedesAndEveryCallbackRunsOnce) {
    main.Route("/main" + PathOf("hero"), HttpRoute::Body(BundleText("hero")));
    Queue("hero", 9, "at9");
    Queue("hero", 4, "at4");
    Queue("hero", 11, "at11");  // less urgent: stays at 4
    // Raising the priority adds an entry at 4 and leaves the old one at 9 in its queue. The old
    // entry is recognised and skipped when its turn comes, which the log lines below confirm.
    EXPECT_EQ(loader->queuedCount(9), 1u);
    EXPECT_EQ(loader->queuedCount(4), 1u);
    EXPECT_EQ(loader->queuedCount(11), 0u);

    ASSERT_TRUE(FrameUntil([&] { return done.size() >= 3; }));
    // Further frames after the third completion give the stale entry time to come up. A second
    // download or a repeated callback would then show in the counts.
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_EQ(done.size(), 3u);
    // The callbacks run in the order the requests were queued, not by priority.
    EXPECT_EQ(done[0].first, "at9");
    EXPECT_EQ(done[1].first, "at4");
    EXPECT_EQ(done[2].first, "at11");
    for (const auto& d : done) EXPECT_EQ(d.second, DownloadResult::SUCCESS);
    EXPECT_EQ(main.RequestCount(), 1u);
    EXPECT_TRUE(BundleCacheManager::Instance()->ABCache()->IsCached(PathOf("hero")));
    EXPECT_GT(loader->GetByteDownloaded(), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("AssetBundeDownloader._InsertDownload Remove Priority, loader: remote_loader, path: " + PathOf("hero") +
                       ", Priority: 9=>4"),
              std::string::npos);
    EXPECT_NE(log.find("AssetBundeDownloader._UpdateDownloadInPriority Skip Download, loader: remote_loader, path: " +
                       PathOf("hero")),
              std::string::npos);
    EXPECT_NE(log.find("AssetBundeDownloader.StartDownload loader: remote_loader, path:" + PathOf("hero") + " done "),
              std::string::npos);
}

TEST_F(AssetBundleDownloaderTest, ACachedPathCompletesWithoutATransfer) {
    auto bytes = ToBytes(BundleText("cached"));
    // Puts the bundle in the cache under the same key the request will use, and no route exists
    // for it, so a transfer could not succeed.
    BundleCacheManager::Instance()->ABCache()->AddCache(PathOf("cached"), engine::AssetBundle::LoadFromMemory(bytes));
    Stall(main, "s1");
    Stall(main, "s2");
    Queue("cached", 3, "cached");
    Queue("s1", 3);
    Queue("s2", 3);
    loader->OnUpdate();
    // A single update is enough: the callback ran inside OnUpdate, without waiting for a frame.
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].second, DownloadResult::SUCCESS);
    // The cached one used no slot: both others run.
    EXPECT_EQ(loader->GetDownloadingNum(), 2);
}

TEST_F(AssetBundleDownloaderTest, OutOfRangePrioritiesAreClampedNotDropped) {
    main.Route("/main" + PathOf("low"), HttpRoute::Body(BundleText("low")));
    main.Route("/main" + PathOf("high"), HttpRoute::Body(BundleText("high")));
    Queue("low", 15, "low");
    Queue("high", -1, "high");
    // The valid range is 0 to 14, so 15 lands in queue 14 and -1 in queue 0. Both then download as
    // usual.
    EXPECT_EQ(loader->queuedCount(14), 1u);
    EXPECT_EQ(loader->queuedCount(0), 1u);
    ASSERT_TRUE(FrameUntil([&] { return done.size() == 2; }));
    for (const auto& d : done) EXPECT_EQ(d.second, DownloadResult::SUCCESS);
    EXPECT_NE(Log().find("priority 15 out of range, using 14"), std::string::npos);
}

TEST_F(AssetBundleDownloaderTest, ALaterStartKeepsQueuesAndCounts) {
    Stall(main, "a");
    Stall(main, "b");
    Queue("a", 1, "a");
    loader->OnUpdate();
    Queue("b", 12, "b");
    // One request in flight and one still queued: the count covers both.
    ASSERT_EQ(loader->GetRequestQueueCount(), 2);

    // Starting again must not empty the queues or forget the running transfer. A lost count would
    // let a fourth transfer run later, or leave a slot taken for good.
    loader->Start(3);  // the resource service starting again
    EXPECT_EQ(loader->GetRequestQueueCount(), 2);
    EXPECT_EQ(loader->GetDownloadingNum(), 1);
    EXPECT_EQ(loader->loaderName(), "remote_loader");
    main.ReleaseStalls();
    ASSERT_TRUE(FrameUntil([&] { return done.size() == 2; }));
    EXPECT_EQ(loader->GetDownloadingNum(), 0);
    // Each finished transfer is taken off the count of its own priority, so both return to zero.
    EXPECT_EQ(loader->downloadingCount(1), 0);
    EXPECT_EQ(loader->downloadingCount(12), 0);
}
