// Loader batches and the scheduler on real bundle files: completion in the late step or at once,
// shared loaders, the six load slots and priorities, the bounded late-step releases and unloads,
// the pause gate, held-back loaders and stale batch handles.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/asset_bundle_config.h"
#include "core/client_info.h"
#include "core/common_const.h"
#include "engine/assets/bundle_writer.h"
#include "foundation/audit_manager.h"
#include "core/common_proxy.h"
#include "core/scene_state.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "tests/resources/res_test_support.h"

using namespace res_test;

namespace {

// The leading slash belongs to the key that the lists, the loaders and the cache are asked with.
// Only Package strips it, for the name under which the bundle's bytes are stored.
std::string PathOf(const std::string& name) { return "/assetbundle/android/ui/" + name; }

// The text holds the path, so two names never give the same bytes and their md5s differ. "main" is
// the asset name that the tests later pass to Load.
Bytes BundleBytes(const std::string& path) {
    engine::BundleWriter w(path);
    w.AddText("main", ToBytes("text of " + path));
    w.SetMainAsset("main");
    return *w.ToBytes();
}

// The tests turn the main loop by hand. env.player->Tick lets loads end and OnLateUpdate runs the
// manager's late step; a test calls them apart when it has to look at the state between the two,
// and uses Frame when it does not.
class BatchManagerTest : public testing::Test {
protected:
    // The cache manager is destroyed and made anew, so cache reference counts start fresh in each
    // test. The static settings are put to known values as well, because tests change them.
    BatchManagerTest() {
        BundleCacheManager::DestroyInstance();
        BundleCacheManager::Instance()->Init();
        ClientInfo::bPlayResDownload = false;
        AuditManager::Instance()->SetAuditState(AuditState::NotSure);
        // The expected orders and frame counts rest on this budget of one. A test that needs two
        // deferred callbacks in the same late step raises it itself.
        CommonConst::BatchCallBackCntEachFrame = 1;
        engine::Ref<TaskHost> host(env.host);
        // Both callbacks check the host before using it: without one, a start gives back an empty
        // task handle and a stop does nothing.
        WWWLoader::SetTaskRunner({[host](engine::Task t) { return host ? host->StartCoroutine(std::move(t)) : engine::TaskHandle{}; },
                                  [host](const engine::TaskHandle& h) {
                                      if (host) host->StopCoroutine(h);
                                  }});
        QLog::OpenLog();
        manager = BatchManager::Instance();
    }
    // The body runs before the members are destroyed, so the runner is taken away while env still
    // exists. isLoadingScene is cleared here because a test may end with it still answering true.
    ~BatchManagerTest() override {
        WWWLoader::SetTaskRunner({});
        SceneState::isLoadingScene = {};
        BundleCacheManager::DestroyInstance();
        CommonConst::BatchCallBackCntEachFrame = 1;
    }

    // Packaged bundles named n0, n1, ... (or the given names).
    void Package(const std::vector<std::string>& names) {
        // Each md5 is taken over exactly the bytes that are packaged, so list and file agree. The
        // service is reset last, once both the files and the list are in place.
        std::map<std::string, PathInfo> list;
        for (const std::string& n : names) {
            const Bytes bytes = BundleBytes(PathOf(n));
            list.emplace(PathOf(n), PathInfo(1, Md5::OfText(std::string(bytes.begin(), bytes.end()))));
            env.PackageBytes(Util::StripFirstSplash(PathOf(n)), bytes);
        }
        env.PackagedList(list);
        env.Service()->Reset();
    }

    // A batch whose completion callback is recorded under `tag`.
    WWWLoaderBatchHandle Batch(const std::string& tag, bool immediate = false) {
        // The callback keeps a copy of the handle next to its tag, so a test can check both the
        // order of completions and the batch that each one received.
        return manager->CreateBatchLoader([this, tag](WWWLoaderBatchHandle b) { completed.push_back({tag, b}); }, nullptr,
                                          immediate);
    }
    // Every entry is added without a dependency list. The result can be null, since the manager
    // refuses some adds, so tests that go on to use the entry rely on the add having been
    // accepted.
    std::shared_ptr<DependentWWWAssetLoader> Add(const WWWLoaderBatchHandle& b, const std::string& name,
                                                  AssetPRI priority = AssetPRI::DownloadPRI_Common,
                                                  WWWLoader::LoadCompleteCallBack_UpLayer perEntry = nullptr) {
        return manager->AddDependentLoaderToBatch(b, PathOf(name), nullptr, std::move(perEntry), priority, false);
    }
    std::vector<std::string> Completed() const {
        std::vector<std::string> tags;
        for (const auto& c : completed) tags.push_back(c.first);
        return tags;
    }

    // One frame: tasks, the service, the caches, then the late step, as the main loop runs them.
    void Frame(int n = 1) {
        // The order matters: a load that ends in Tick can have its batch's callback run by the
        // late step of the same frame. Existing is used and checked for null, so a frame can also
        // run when there is no manager.
        for (int i = 0; i < n; ++i) {
            env.player->Tick(ResEnv::kFrame);
            if (ResService* s = ResService::GetInstance(0)) s->Update();
            BundleCacheManager::Instance()->OnUpdate();
            if (BatchManager* m = BatchManager::Existing()) m->OnLateUpdate();
        }
    }
    // The condition is tested before each frame, so one that already holds runs no frame. With max
    // 3 at most three frames run, and the result is a last fresh test of the condition, which is
    // therefore evaluated again after it first held and should have no side effects.
    bool FrameUntil(const std::function<bool()>& cond, int max = 20) {
        for (int i = 0; i < max && !cond(); ++i) Frame();
        return cond();
    }
    // A completed batch over the names, still held (count 1); its callback is not kept.
    WWWLoaderBatchHandle Loaded(const std::vector<std::string>& names) {
        // The wait ends as soon as completed holds anything, so it must be empty on entry; a
        // leftover entry would return a batch that is still loading. Clearing it afterwards lets
        // Loaded be called twice in a row. The caller lets the batch go with SetBatchRefCount(0).
        auto b = Batch("loaded");
        for (const auto& n : names) Add(b, n);
        b.CmpInsertElementToBatch();
        EXPECT_TRUE(FrameUntil([&] { return !completed.empty(); }));
        completed.clear();
        return b;
    }

    std::string Log() {
        // The log is closed for the read and opened again at once, because a test may go on
        // working, and logging, after it has looked at the text.
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(env.writable / "client.log");
        QLog::OpenLog();
        return text;
    }
    // -1 means that the cache has no entry for the path, while 0 means an entry that nobody
    // references. After an unload the tests expect 0: the bundle is still cached and can be loaded
    // again from there.
    int CacheRefs(const std::string& name) {
        const auto* entry = BundleCacheManager::Instance()->ABCache()->Find(PathOf(name));
        return entry ? entry->refCount : -1;
    }

    // Declared first and so destroyed last: the batch handles in completed are gone before the
    // environment is.
    ResEnv env;
    BatchManager* manager = nullptr;
    std::vector<std::pair<std::string, WWWLoaderBatchHandle>> completed;
};

TEST_F(BatchManagerTest, ThreeBundlesThroughOneBatchCompleteInALatePhase) {
    Package({"a", "b", "c"});
    auto batch = Batch("abc");
    batch.SetBatchName("login view");
    // Parameters are held as std::any, so the reader must name the exact type stored. The 42 goes
    // in as an int and comes out with any_cast<int>; another type would throw.
    batch.batchParams().push_back(42);
    for (const char* n : {"a", "b", "c"}) ASSERT_TRUE(Add(batch, n));
    batch.CmpInsertElementToBatch();
    EXPECT_TRUE(completed.empty());
    EXPECT_EQ(manager->pendingBatchCount(), 1);

    // The loads end at the start of the next frame; the callback waits for that frame's late step.
    env.player->Tick(ResEnv::kFrame);
    EXPECT_TRUE(batch.IsBatchQueueCompleted());
    EXPECT_TRUE(completed.empty());
    manager->OnLateUpdate();
    ASSERT_EQ(Completed(), std::vector<std::string>{"abc"});

    const WWWLoaderBatchHandle& got = completed[0].second;
    ASSERT_TRUE(WWWLoaderBatch::CheckBatchValid(got));
    EXPECT_EQ(std::any_cast<int>(got.batchParams().at(0)), 42);
    ASSERT_EQ(got.totalDependentAssetNumInQueue(), 3);
    std::vector<std::string> urls;
    for (const auto& e : got.dependentLoaderQueue()) {
        urls.push_back(e->GetMainAssetLoader()->url());
        EXPECT_TRUE(e->GetMainAssetLoader()->Load("main"));
    }
    EXPECT_EQ(urls, (std::vector<std::string>{PathOf("a"), PathOf("b"), PathOf("c")}));
    // The callback moved the batch from pending to finished. It stays there because its count is
    // still 1; only a batch at count zero is released by a late step.
    EXPECT_EQ(manager->pendingBatchCount(), 0);
    EXPECT_EQ(manager->finishedBatchCount(), 1);
}

TEST_F(BatchManagerTest, AnImmediateBatchOfCachedBundlesCompletesInsideTheInsertionEnd) {
    Package({"a", "b"});
    // The holder keeps both loaders alive and done, so the batches below have nothing to wait for,
    // and the moment of their callbacks depends on the immediate flag alone.
    auto holder = Loaded({"a", "b"});

    auto lazy = Batch("lazy");
    Add(lazy, "a");
    lazy.CmpInsertElementToBatch();
    EXPECT_TRUE(completed.empty());

    auto eager = Batch("eager", true);
    Add(eager, "a");
    Add(eager, "b");
    // Both loaders are done, yet the adds complete nothing. Before the insertion end the manager
    // cannot know that the batch is whole; completing earlier would call back after "a" with "b"
    // still to come.
    EXPECT_TRUE(completed.empty());
    eager.CmpInsertElementToBatch();
    EXPECT_EQ(Completed(), std::vector<std::string>{"eager"});
    manager->OnLateUpdate();
    // The eager batch comes first although the lazy one was made and closed before it: the lazy
    // callback waited for the late step.
    EXPECT_EQ(Completed(), (std::vector<std::string>{"eager", "lazy"}));
}

TEST_F(BatchManagerTest, ASecondBatchForTheSamePathSharesTheLoader) {
    Package({"shared"});
    std::vector<std::string> perEntry;
    auto first = Batch("first");
    auto e1 = Add(first, "shared", AssetPRI::DownloadPRI_High, [&](const DependentWWWAssetLoader&) { perEntry.push_back("first"); });
    auto second = Batch("second");
    auto e2 = Add(second, "shared", AssetPRI::DownloadPRI_Low, [&](const DependentWWWAssetLoader&) { perEntry.push_back("second"); });
    ASSERT_TRUE(e1 && e2);
    WWWLoader* loader = e1->GetMainAssetLoader();
    EXPECT_EQ(e2->GetMainAssetLoader(), loader);
    // Each entry counts once on the shared loader, so two batches make 2. The later request with
    // Low leaves the priority at High.
    EXPECT_EQ(loader->WWWLoaderRefCount(), 2);
    EXPECT_EQ(loader->assetPRIType(), AssetPRI::DownloadPRI_High);
    EXPECT_EQ(manager->loaderCount(), 1);

    first.CmpInsertElementToBatch();
    second.CmpInsertElementToBatch();
    ASSERT_TRUE(FrameUntil([&] { return loader->isDone(); }));
    EXPECT_EQ(perEntry, (std::vector<std::string>{"first", "second"}));

    // After the load ended the per-entry callback runs inside the add.
    auto third = Batch("third");
    Add(third, "shared", AssetPRI::DownloadPRI_Common, [&](const DependentWWWAssetLoader&) { perEntry.push_back("third"); });
    EXPECT_EQ(perEntry.back(), "third");
    EXPECT_EQ(loader->WWWLoaderRefCount(), 3);
    // Three entries share the loader, but the loader itself took a single reference on the cached
    // bundle. The two counts are separate: entries count on the loader, the loader counts on the
    // cache.
    EXPECT_EQ(CacheRefs("shared"), 1);
}

TEST_F(BatchManagerTest, SevenNewLoadsStartSixThenTheMostUrgentWaitingOne) {
    Package({"n0", "n1", "n2", "n3", "n4", "n5", "w9", "w5a", "w5b"});
    std::vector<std::string> order;
    auto record = [&](const DependentWWWAssetLoader& e) { order.push_back(e.GetMainAssetLoader()->url()); };
    auto batch = Batch("many");
    for (int i = 0; i < 6; ++i) Add(batch, "n" + std::to_string(i), AssetPRI::DownloadPRI_Common, record);
    // Slots are taken during the adds, before the insertion end. The six common loads fill them
    // all, so w9 has to wait even though it has the same priority as they have.
    EXPECT_EQ(manager->usedSlots(), 6);
    auto w9 = Add(batch, "w9", AssetPRI::DownloadPRI_Common, record);
    EXPECT_EQ(manager->usedSlots(), 6);
    EXPECT_EQ(manager->waitingCount(), 1);
    EXPECT_TRUE(manager->IsWaiting(w9->GetMainAssetLoader()));
    Add(batch, "w5a", AssetPRI::DownloadPRI_High, record);
    Add(batch, "w5b", AssetPRI::DownloadPRI_High, record);
    batch.CmpInsertElementToBatch();

    // Each of the six that ends frees a slot for the most urgent waiting loader, earliest first.
    env.player->Tick(ResEnv::kFrame);
    // This tick ends n0 to n5 and hands the freed slots to the three waiting loaders, which end in
    // the next tick. w9 was added first but ends last, since w5a and w5b are High; between those
    // two the order of adding decides.
    EXPECT_EQ(order.size(), 6u);
    EXPECT_EQ(manager->waitingCount(), 0);
    env.player->Tick(ResEnv::kFrame);
    ASSERT_EQ(order.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(order.begin() + 6, order.end()),
              (std::vector<std::string>{PathOf("w5a"), PathOf("w5b"), PathOf("w9")}));
}

TEST_F(BatchManagerTest, NewLoadersKeepPrioritiesUpToTwelveAndAVeryLowOneBecomesLow) {
    Package({"p12", "p13", "p14", "p15"});
    auto batch = Batch("priorities");
    // The two arrays pair up by index. UIVeryLow comes through unchanged, while VeryLow, Bottom
    // and Max all end up as Low.
    const std::pair<const char*, AssetPRI> cases[] = {{"p12", AssetPRI::DownloadPRI_UIVeryLow},
                                                      {"p13", AssetPRI::DownloadPRI_VeryLow},
                                                      {"p14", AssetPRI::DownloadPRI_Bottom},
                                                      {"p15", AssetPRI::DownloadPRI_Max}};
    const AssetPRI expected[] = {AssetPRI::DownloadPRI_UIVeryLow, AssetPRI::DownloadPRI_Low, AssetPRI::DownloadPRI_Low,
                                 AssetPRI::DownloadPRI_Low};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Add(batch, cases[i].first, cases[i].second)->GetMainAssetLoader()->assetPRIType(), expected[i]) << cases[i].first;
}

TEST_F(BatchManagerTest, FiveUnreferencedLoadersUnloadTwoAFrameOrAllAtOnceWhileASceneLoads) {
    const std::vector<std::string> names = {"u0", "u1", "u2", "u3", "u4"};
    Package(names);
    auto batch = Loaded(names);
    ASSERT_EQ(manager->loaderCount(), 5);
    const int idle = manager->loaderPool()->idleObjCount();
    // The manager asks for the deferred unload through the delegate bridge.
    static int weight = 0;
    // The variable is static so that the callback needs no capture, and it keeps its value if the
    // test runs again in the same process; hence the reset to zero.
    weight = 0;
    CommonProxy::UnloadUnusedAssetsFun = [](int w) { weight += w; };

    // The frame that releases the batch already unloads.
    batch.SetBatchRefCount(0);
    std::vector<int> left;
    std::vector<int> weights;
    for (int i = 0; i < 4; ++i) {
        Frame();
        left.push_back(manager->loaderCount());
        weights.push_back(weight);
    }
    // At two unloads a frame, 5 loaders go to 3, to 1 and to 0. Each frame that unloaded something
    // adds 1 to the weight, even the third with its single loader, and the idle fourth frame adds
    // nothing, so the sum stays at 3.
    EXPECT_EQ(left, (std::vector<int>{3, 1, 0, 0}));
    EXPECT_EQ(weights, (std::vector<int>{1, 2, 3, 3}));
    EXPECT_EQ(manager->loaderPool()->idleObjCount(), idle + 5);
    for (const auto& n : names) EXPECT_EQ(CacheRefs(n), 0) << n;

    // Loaded again (from the cache) and let go while a scene loads: all in one frame.
    auto again = Loaded(names);
    ASSERT_EQ(manager->loaderCount(), 5);
    // A loading scene lifts the limit of two a frame, so one frame takes all five loaders.
    SceneState::isLoadingScene = [] { return true; };
    again.SetBatchRefCount(0);
    Frame();
    EXPECT_EQ(manager->loaderCount(), 0);
    // The fixture's destructor clears the scene check but not this bridge, so the test puts it
    // back itself.
    CommonProxy::UnloadUnusedAssetsFun = {};
}

TEST_F(BatchManagerTest, TwoFinishedBatchesAtCountZeroAreReleasedInConsecutiveFrames) {
    Package({"a"});
    auto one = Batch("one");
    auto two = Batch("two");
    Add(one, "a");
    Add(two, "a");
    WWWLoader* loader = manager->FindLoader(PathOf("a"));
    // ClearBatch makes a batch finished although its insertion was never ended and its load has
    // not run. The references on the loader remain until the batch is released, so the count is
    // still 2 after both clears.
    WWWLoaderBatch::ClearBatch(one);
    WWWLoaderBatch::ClearBatch(two);
    EXPECT_EQ(manager->finishedBatchCount(), 2);
    EXPECT_EQ(loader->WWWLoaderRefCount(), 2);
    // One late step releases one batch, the earlier one first: the loader's count goes 2, 1, 0
    // together with the finished batches. No tick runs here, so no load can end and disturb the
    // counts.
    manager->OnLateUpdate();
    EXPECT_EQ(manager->finishedBatchCount(), 1);
    EXPECT_TRUE(one.IsStale());
    EXPECT_EQ(loader->WWWLoaderRefCount(), 1);
    manager->OnLateUpdate();
    EXPECT_EQ(manager->finishedBatchCount(), 0);
    EXPECT_EQ(loader->WWWLoaderRefCount(), 0);
}

TEST_F(BatchManagerTest, TheResumeFrameAndTheNextNeitherUnloadNorRunImmediateCallbacks) {
    Package({"a", "b", "c"});
    auto unheld = Loaded({"a", "b"});
    // This batch keeps "c" loaded through all three frames, so each immediate batch over it could
    // complete inside its insertion end, and only the gate can hold it back.
    auto holder = Loaded({"c"});
    ASSERT_EQ(manager->loaderCount(), 3);

    env.player->SetPaused(true);
    unheld.SetBatchRefCount(0);
    // The resume arrives at the start of the next frame, as the host's message does.
    env.player->Post([this] { env.player->SetPaused(false); });
    std::vector<int> loaders;
    std::vector<std::string> calls;
    for (int frame = 0; frame < 3; ++frame) {
        env.player->Tick(ResEnv::kFrame);
        // An immediate batch over a loaded bundle completes inside its insertion end, unless the
        // gate defers it to the late step.
        auto b = manager->CreateBatchLoader([&calls, frame](WWWLoaderBatchHandle) { calls.push_back(std::to_string(frame)); },
                                            nullptr, true);
        Add(b, "c");
        b.CmpInsertElementToBatch();
        calls.push_back("late");
        manager->OnLateUpdate();
        loaders.push_back(manager->loaderCount());
    }
    // In frames 0 and 1 the gate is closed: nothing unloads, and "late" comes before the frame's
    // own number because the callback was deferred. In frame 2 the number comes before "late", and
    // the late step unloads "a" and "b" together, which leaves only "c".
    EXPECT_EQ(loaders, (std::vector<int>{3, 3, 1}));
    EXPECT_EQ(calls, (std::vector<std::string>{"late", "0", "late", "1", "2", "late"}));
    const std::string log = Log();
    EXPECT_NE(log.find("OnApplicationPause = True"), std::string::npos);
    EXPECT_NE(log.find("OnApplicationPause = False"), std::string::npos);
}

TEST_F(BatchManagerTest, ALoaderReleasedWhileLoadingIsHeldUntilItsLoadEndsThenUnloadedAndPooled) {
    Package({"slow"});
    auto batch = Batch("abandoned");
    auto entry = Add(batch, "slow");
    WWWLoader* loader = entry->GetMainAssetLoader();
    batch.CmpInsertElementToBatch();
    WWWLoaderBatch::ClearBatch(batch);
    const int idle = manager->loaderPool()->idleObjCount();

    // Released in this late step while the load still runs: held, not pooled.
    manager->OnLateUpdate();
    EXPECT_EQ(loader->WWWLoaderRefCount(), 0);
    EXPECT_FALSE(loader->isDone());
    EXPECT_EQ(manager->FindLoader(PathOf("slow")), loader);
    EXPECT_EQ(manager->loaderPool()->idleObjCount(), idle);

    env.player->Tick(ResEnv::kFrame);
    ASSERT_TRUE(loader->isDone());
    // The load ran to its end though nobody wanted it any more, and it took its cache reference.
    // The late step below has to give that reference back, which is why the count is then 0.
    EXPECT_EQ(CacheRefs("slow"), 1);
    EXPECT_TRUE(completed.empty());
    manager->OnLateUpdate();
    EXPECT_EQ(manager->FindLoader(PathOf("slow")), nullptr);
    EXPECT_EQ(manager->loaderPool()->idleObjCount(), idle + 1);
    // The raw pointer can still be used: the loader was not destroyed but put back in the pool,
    // where its scene object carries the pool's name.
    EXPECT_EQ(loader->sceneObject()->name(), "WWWLoader_pool_obj");
    EXPECT_EQ(CacheRefs("slow"), 0);
}

TEST_F(BatchManagerTest, AnImmediateReleaseOfALoadingBatchPoolsItsLoaderOnlyAfterTheLoad) {
    Package({"shader", "other"});
    auto batch = Batch("shaders");
    WWWLoader* loader = Add(batch, "shader")->GetMainAssetLoader();
    batch.CmpInsertElementToBatch();
    batch.SetBatchRefCount(0);
    const int idle = manager->loaderPool()->idleObjCount();
    // The handle goes stale at once, while the loader stays findable and is counted as releasing
    // until its load ends. Pooling it now would let a new user receive a loader that is still busy
    // with the old path.
    manager->TryReleaseBatchImmediateNoUnload(batch);
    EXPECT_TRUE(batch.IsStale());
    EXPECT_EQ(manager->releasingCount(), 1);
    EXPECT_EQ(manager->FindLoader(PathOf("shader")), loader);
    EXPECT_EQ(manager->loaderPool()->idleObjCount(), idle);

    ASSERT_TRUE(FrameUntil([&] { return manager->releasingCount() == 0; }));
    EXPECT_EQ(manager->FindLoader(PathOf("shader")), nullptr);
    EXPECT_EQ(manager->loaderPool()->idleObjCount(), idle + 1);
    // No unload: the loader's cache reference stays taken.
    EXPECT_EQ(CacheRefs("shader"), 1);

    // A finished batch goes at once.
    auto done = Batch("done");
    Add(done, "other");
    done.CmpInsertElementToBatch();
    ASSERT_TRUE(FrameUntil([&] { return !completed.empty(); }));
    done.SetBatchRefCount(0);
    manager->TryReleaseBatchImmediateNoUnload(done);
    EXPECT_EQ(manager->FindLoader(PathOf("other")), nullptr);
    EXPECT_EQ(manager->finishedBatchCount(), 0);
    EXPECT_EQ(CacheRefs("other"), 1);
}

TEST_F(BatchManagerTest, AStaleBatchHandleDoesNothingAndLogsAWarning) {
    Package({"a", "b"});
    auto old = Batch("old");
    // Kept to show below that the pool hands out the very same object. The pointer alone cannot
    // tell the old handle from the fresh one, yet the old one must still be known as stale.
    WWWLoaderBatch* pooled = old.Get();
    Add(old, "a");
    WWWLoaderBatch::ClearBatch(old);
    manager->OnLateUpdate();  // released: back in the pool
    ASSERT_TRUE(old.IsStale());

    // The same pooled batch, handed out again.
    auto fresh = Batch("fresh");
    ASSERT_EQ(fresh.Get(), pooled);
    Add(fresh, "b");
    fresh.SetBatchName("fresh batch");

    // Every call through the old handle would reach the fresh batch if only the pointer counted.
    // The checks below look for the traces that would leave: a changed count or name, an added
    // entry, or a batch no longer pending.
    WWWLoaderBatch::ClearBatch(old);
    old.SetBatchRefCount(0);
    old.SetBatchName("hijacked");
    old.CmpInsertElementToBatch();
    EXPECT_EQ(manager->AddDependentLoaderToBatch(old, PathOf("a"), nullptr, nullptr, AssetPRI::DownloadPRI_Common, false), nullptr);
    manager->TryReleaseBatchImmediateNoUnload(old);
    EXPECT_FALSE(WWWLoaderBatch::CheckBatchValid(old));

    EXPECT_EQ(fresh.BatchRefCount(), 1);
    EXPECT_EQ(fresh.GetBatchName(), "fresh batch");
    EXPECT_EQ(fresh.totalDependentAssetNumInQueue(), 1);
    EXPECT_EQ(manager->pendingBatchCount(), 1);
    EXPECT_NE(Log().find("WWWLoaderBatch: stale batch handle"), std::string::npos);

    fresh.CmpInsertElementToBatch();
    ASSERT_TRUE(FrameUntil([&] { return !completed.empty(); }));
    EXPECT_EQ(Completed(), std::vector<std::string>{"fresh"});
}

TEST_F(BatchManagerTest, AThrowingDeferredCallbackIsLoggedAndTheLateStepGoesOn) {
    Package({"a"});
    // With room for two callbacks, both batches can be served in the same late step. The throwing
    // one was made first, so the good one completes only if the exception is caught and the loop
    // goes on.
    CommonConst::BatchCallBackCntEachFrame = 2;
    auto bad = manager->CreateBatchLoader([](WWWLoaderBatchHandle) { throw std::runtime_error("lua: attempt to index nil"); },
                                          nullptr, false);
    bad.SetBatchName("bad view");
    auto good = Batch("good");
    Add(bad, "a");
    Add(good, "a");
    bad.CmpInsertElementToBatch();
    good.CmpInsertElementToBatch();
    ASSERT_TRUE(FrameUntil([&] { return !completed.empty(); }, 3));
    EXPECT_EQ(Completed(), std::vector<std::string>{"good"});
    EXPECT_NE(Log().find("lua: attempt to index nil, batchName=bad view"), std::string::npos);
    // The batch whose callback threw counts as finished like the other one, so it does not stay
    // pending to be called again.
    EXPECT_EQ(manager->finishedBatchCount(), 2);
}

TEST_F(BatchManagerTest, AFailedPathClearsEveryBatchThatSharesItUntilItsLoaderIsUnloaded) {
    Package({"good"});
    // A user that must know is told of the failure once per batch, with the bundle and why.
    std::vector<std::string> failures;
    auto tell = [&](WWWLoaderBatchHandle b, const std::string& url, const std::string& reason) {
        failures.push_back(b.GetBatchName() + " " + url + ": " + reason);
    };
    auto first = Batch("first");
    first.SetBatchName("first");
    first.SetBatchFailedEvent(tell);
    Add(first, "good");
    // The bundle was never packaged, yet the add returns an entry; the failure shows only once the
    // load has ended. One bad path fails the whole batch, even though "good" can be loaded.
    WWWLoader* failed = Add(first, "missing")->GetMainAssetLoader();
    first.CmpInsertElementToBatch();
    env.player->Tick(ResEnv::kFrame);
    ASSERT_TRUE(failed->isDone());
    EXPECT_EQ(failed->error(), "the file is missing");

    // Before a late step has unloaded it, the failed loader is shared.
    auto second = Batch("second");
    second.SetBatchName("second");
    second.SetBatchFailedEvent(tell);
    EXPECT_EQ(Add(second, "missing")->GetMainAssetLoader(), failed);
    second.CmpInsertElementToBatch();
    // No frame has run since the second batch was made. Sharing the failed loader was enough to
    // finish it.
    EXPECT_EQ(manager->finishedBatchCount(), 2);
    // At one release a late step, the two batches need two steps before the loader has no user
    // left and can be unloaded.
    Frame(3);
    EXPECT_TRUE(completed.empty());
    EXPECT_EQ(failures, (std::vector<std::string>{"first " + PathOf("missing") + ": the file is missing",
                                                  "second " + PathOf("missing") + ": the file is missing"}));
    EXPECT_EQ(manager->FindLoader(PathOf("missing")), nullptr);

    // Only now is the path tried again: the second batch shared the first try.
    auto third = Batch("third");
    Add(third, "missing");
    const std::string log = Log();
    const std::string line = "File NOT FOUND :" + PathOf("missing");
    int tries = 0;
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++tries;
    // The first and the third batch each tried the path; had the second one tried as well, there
    // would be 3.
    EXPECT_EQ(tries, 2);
}

TEST_F(BatchManagerTest, TheOneBundleHelperQueuesANamedBatchOfItsPath) {
    Package({"shaders"});
    auto record = [this](WWWLoaderBatchHandle b) { completed.push_back({"one", b}); };
    // The helper makes the batch, names it after the path, stores the path as its only parameter,
    // adds the one entry and ends the insertion. The caller must not end it again and only waits
    // for the callback.
    const WWWLoaderBatchHandle batch = manager->AddWWWLoaderQueueToBatch(PathOf("shaders"), record, AssetPRI::DownloadPRI_UIPrefab);
    ASSERT_FALSE(batch.IsNull());
    EXPECT_EQ(batch.GetBatchName(), PathOf("shaders"));
    ASSERT_EQ(batch.batchParams().size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(batch.batchParams()[0]), PathOf("shaders"));
    EXPECT_EQ(batch.totalDependentAssetNumInQueue(), 1);
    EXPECT_EQ(manager->FindLoader(PathOf("shaders"))->assetPRIType(), AssetPRI::DownloadPRI_UIPrefab);
    // Queued already: it completes without a further step of its user.
    ASSERT_TRUE(FrameUntil([&] { return !completed.empty(); }));
    const WWWLoaderBatchHandle& got = completed[0].second;
    ASSERT_TRUE(WWWLoaderBatch::CheckBatchValid(got));
    EXPECT_TRUE(got.dependentLoaderQueue().front()->GetMainAssetLoader()->Load("main"));
    // The user gives up its hold by lowering the count itself, here from 1 to 0, so that a late
    // step can release the batch.
    got.SetBatchRefCount(got.BatchRefCount() - 1);

    // A path that cannot load raises nothing; its batch is cleared.
    EXPECT_FALSE(manager->AddWWWLoaderQueueToBatch(PathOf("missing"), record, AssetPRI::DownloadPRI_Common).IsNull());
    Frame(3);
    EXPECT_EQ(Completed(), std::vector<std::string>{"one"});
    EXPECT_EQ(manager->pendingBatchCount(), 0);
}

TEST_F(BatchManagerTest, EdgeCasesOfAddingAndCheckingBatches) {
    Package({"a"});
    auto empty = Batch("empty");
    empty.CmpInsertElementToBatch();
    Frame();
    ASSERT_EQ(Completed(), std::vector<std::string>{"empty"});
    // A batch without entries still calls back, but with a handle that is no longer valid and a
    // count of 0. A callback therefore has to check the batch before it uses it.
    EXPECT_FALSE(WWWLoaderBatch::CheckBatchValid(completed[0].second));
    EXPECT_EQ(completed[0].second.BatchRefCount(), 0);
    EXPECT_FALSE(WWWLoaderBatch::CheckBatchValid(WWWLoaderBatchHandle()));

    auto b = Batch("b");
    const std::vector<std::string> depends = {PathOf("x")};
    // "a" is packaged and would load alone, so it is the dependency list that makes the manager
    // refuse. The next two adds fail for an empty path and for a null batch; none of the three may
    // leave a loader behind.
    EXPECT_EQ(manager->AddDependentLoaderToBatch(b, PathOf("a"), &depends, nullptr, AssetPRI::DownloadPRI_Common, false), nullptr);
    EXPECT_EQ(manager->AddDependentLoaderToBatch(b, "", nullptr, nullptr, AssetPRI::DownloadPRI_Common, false), nullptr);
    EXPECT_EQ(manager->AddDependentLoaderToBatch(WWWLoaderBatchHandle(), PathOf("a"), nullptr, nullptr,
                                                 AssetPRI::DownloadPRI_Common, false),
              nullptr);
    EXPECT_EQ(manager->loaderCount(), 0);

    const std::string log = Log();
    // Batch only tags the callback and sets no name, so the log shows the default one.
    EXPECT_NE(log.find("Batch Invalid:Batch name = NoName"), std::string::npos);
    EXPECT_NE(log.find("Batch Invalid:Batch is Null"), std::string::npos);
}

TEST_F(BatchManagerTest, TwoPathsThatNeedADownloadCallTheBatchNotFoundCallbackOnceAndUseNoSlot) {
    Package({"l0", "l1", "l2", "l3", "l4", "l5", "l6"});
    std::map<std::string, VersionList::RemoteEntry> list;
    for (const char* n : {"d1", "d2"}) {
        const Bytes bytes = BundleBytes(PathOf(n));
        env.desk->server[PathOf(n)] = bytes;
        list.emplace(PathOf(n), ResEnv::Entry(std::string(bytes.begin(), bytes.end()), 3, 5));
    }
    env.WritableRemoteList(list);
    ResService* s = ResService::Instance();
    s->ReloadRemoteVersionJson();
    s->StartWith(ResService::DownloadProvider::Download_ThreadPool, 2);
    // The constructor switches this off for every test. It goes on here only after the remote list
    // has been read and the download service has been started.
    ClientInfo::bPlayResDownload = true;

    std::vector<std::string> notFound;
    auto batch = manager->CreateBatchLoader([this](WWWLoaderBatchHandle b) { completed.push_back({"dl", b}); },
                                            [&](WWWLoaderBatchHandle, const std::string& url) { notFound.push_back(url); }, false);
    Add(batch, "d1");
    Add(batch, "d2");
    // The callback comes during the add, with the first path that is not there; "d2" is missing
    // too but does not call it a second time.
    EXPECT_EQ(notFound, std::vector<std::string>{PathOf("d1")});
    for (int i = 0; i < 7; ++i) Add(batch, "l" + std::to_string(i));
    // Nine entries split into 2 downloads, 6 loads in slots and 1 waiting. If the downloads took
    // slots, only four local loads could start and three would wait.
    EXPECT_EQ(manager->wwwDownloadingAssetCnt(), 2);
    EXPECT_EQ(manager->usedSlots(), 6);
    EXPECT_EQ(manager->waitingCount(), 1);
    batch.CmpInsertElementToBatch();

    // Both transfers are open at the same time before either is answered. The batch then completes
    // once the downloaded bundles are loaded like the local ones.
    ASSERT_TRUE(FrameUntil([&] { return env.desk->openCount() == 2; }));
    env.desk->SucceedAll();
    ASSERT_TRUE(FrameUntil([&] { return !completed.empty(); }));
    EXPECT_TRUE(WWWLoaderBatch::CheckBatchValid(completed[0].second));
    EXPECT_EQ(manager->wwwDownloadingAssetCnt(), 0);
    // Each path was asked of the server once, so loading the bundles after their download did not
    // fetch them again.
    EXPECT_EQ(env.desk->taken().size(), 2u);
}

}  // namespace
