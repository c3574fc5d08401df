// The bundle loader on real bundle files: the cache first, then a download through the resource
// service, then the package or the writable folder, at once or over frames; what it ends with,
// what it holds in the bundle cache, and the asset accessors.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/asset_bundle_config.h"
#include "core/client_info.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/game_object_template.h"
#include "foundation/audit_manager.h"
#include "foundation/data_encrypt.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "resources/www_loader.h"
#include "tests/resources/res_test_support.h"

using namespace res_test;

namespace {

// The test scrambles with this value and sets it as the seed for the loader; the two must be equal
// for the bundle to become readable again.
constexpr std::uint32_t kRawSeed = 0x0BADF00Du;

// A bundle named after its path, with text assets and the first of them as main asset.
Bytes BundleBytes(const std::string& path, const std::vector<std::string>& assets = {"main"}) {
    engine::BundleWriter w(path);
    for (const std::string& a : assets) w.AddText(a, ToBytes("text of " + a));
    // The first asset becomes the main one, so the list must not be empty.
    w.SetMainAsset(assets.front());
    return *w.ToBytes();
}

std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Runs the loader against a real cache, a real service and the coroutine host of the test
// environment. Much of what it touches is static, so the constructor sets a known state and the
// destructor puts it back for the next test.
class WWWLoaderTest : public testing::Test {
protected:
    WWWLoaderTest() {
        // The cache is looked at before any file, so a bundle left from an earlier test would end
        // a load without touching the disk.
        BundleCacheManager::DestroyInstance();
        BundleCacheManager::Instance()->Init();
        ClientInfo::bPlayResDownload = false;
        AssetBundleConfig::Offset = 0;
        AuditManager::Instance()->SetAuditState(AuditState::NotSure);
        // The runner holds a reference that it tests before each use. Once the host is gone, a
        // start returns an empty handle and a stop does nothing.
        engine::Ref<TaskHost> host(env.host);
        WWWLoader::SetTaskRunner({[host](engine::Task t) { return host ? host->StartCoroutine(std::move(t)) : engine::TaskHandle{}; },
                                  [host](const engine::TaskHandle& h) {
                                      if (host) host->StopCoroutine(h);
                                  }});
        QLog::OpenLog();
    }
    ~WWWLoaderTest() override {
        // The members, and the host in env with them, are destroyed after this body, so the static
        // runner is cleared first.
        WWWLoader::SetTaskRunner({});
        BundleCacheManager::DestroyInstance();
        ClientInfo::bPlayResDownload = false;
        AssetBundleConfig::Offset = 0;
    }

    // Packaged bundles, in the package list and the package folder; the service reads the list.
    ResService* Package(const std::map<std::string, Bytes>& files, std::uint64_t offset = 0) {
        std::map<std::string, PathInfo> list;
        for (const auto& [path, bytes] : files) {
            // The digest covers the bundle alone, without the filler that is put in front of it in
            // the stored file.
            list.emplace(path, PathInfo(1, Md5::OfText(AsText(bytes))));
            // With an offset of 64 the file starts with 64 filler bytes and the bundle begins at
            // byte 64. A loader that opens the file at 0 meets the filler and fails.
            Bytes stored(offset, 0x5a);
            stored.insert(stored.end(), bytes.begin(), bytes.end());
            env.PackageBytes(Util::StripFirstSplash(path), stored);
        }
        env.PackagedList(list);
        ResService* s = env.Service();
        s->Reset();
        return s;
    }

    WWWLoader* NewLoader(const std::string& path, AssetPRI priority = AssetPRI::DownloadPRI_Common) {
        auto* loader = engine::SceneObject::Create("loader")->AddComponent<WWWLoader>();
        loader->SetUrl(path);
        loader->SetAssetPRIType(priority);
        // Each end of a load adds the loader to the record, so tests can check who ended and how
        // often, including not at all.
        loader->AddLoadCompleteCallBack_UpLayer([this](const DependentWWWAssetLoader& e) { ended.push_back(e.GetMainAssetLoader()); });
        return loader;
    }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // One frame runs in a fixed order: the engine with its coroutines, then the service
            // with its downloads, then the cache, and the batches last. The service and the batch
            // manager are stepped only if they exist already, so that a frame does not create
            // them.
            env.player->Tick(ResEnv::kFrame);
            if (ResService* s = ResService::GetInstance(0)) s->Update();
            BundleCacheManager::Instance()->OnUpdate();
            if (BatchManager* m = BatchManager::Existing()) m->OnLateUpdate();
        }
    }
    bool FrameUntil(const std::function<bool()>& cond, int max = 20) {
        // The condition is tested before each step, so a load that ended at once costs no frame,
        // and it is tested once more after the last one. The limit makes a load that hangs fail
        // the test instead of blocking it.
        for (int i = 0; i < max && !cond(); ++i) Frame();
        return cond();
    }

    BundleCacheManager::ABCacheManager& cache() { return *BundleCacheManager::Instance()->ABCache(); }
    int CacheRefs(const std::string& path) {
        const auto* entry = cache().Find(path);
        // -1 means the bundle is not cached at all, while 0 means it is cached but nobody uses it.
        return entry ? entry->refCount : -1;
    }
    std::string Log() {
        // The log is closed while its file is read, so the text is complete, and then opened again
        // for what follows.
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(env.writable / "client.log");
        QLog::OpenLog();
        return text;
    }

    ResEnv env;
    std::vector<WWWLoader*> ended;
};

TEST_F(WWWLoaderTest, APackagedBundleLoadsOverFramesAndIsCachedWithOneReference) {
    const std::string path = "/assetbundle/android/ui/login";
    Package({{path, BundleBytes(path, {"LoginView", "strings"})}});
    WWWLoader* loader = NewLoader("assetbundle//android/ui/login");
    // The loader brings the path into one form, with a leading slash and no doubled ones. The
    // cache uses this form as its key, so two spellings of a path share one bundle.
    EXPECT_EQ(loader->url(), path);

    loader->StartLoadRes();
    // With the common priority, the call only starts the work; the end comes in a later frame.
    EXPECT_FALSE(loader->isDone());
    ASSERT_TRUE(FrameUntil([&] { return loader->isDone(); }));
    EXPECT_EQ(ended, std::vector<WWWLoader*>{loader});
    EXPECT_TRUE(loader->loadedSuccess());
    EXPECT_EQ(loader->error(), "");
    EXPECT_EQ(CacheRefs(path), 1);
    // The name is that of the main asset, here the first one written to the bundle, and not the
    // name of the bundle.
    EXPECT_EQ(loader->_name(), "LoginView");
    auto strings = loader->Load("strings", engine::AssetType::Text);
    ASSERT_TRUE(strings);
    EXPECT_EQ(std::static_pointer_cast<engine::TextAsset>(strings)->text(), "text of strings");
    EXPECT_EQ(loader->Load("missing"), nullptr);
}

TEST_F(WWWLoaderTest, ACachedBundleIsTakenAtOnceWithOneMoreReferenceAndNoFileAccess) {
    const std::string path = "/assetbundle/android/ui/common";
    Package({{path, BundleBytes(path)}});
    WWWLoader* first = NewLoader(path);
    first->StartLoadRes();
    ASSERT_TRUE(FrameUntil([&] { return first->isDone(); }));

    // Neither the package file nor the service's knowledge of it is needed any more.
    fs::remove(env.package / Util::StripFirstSplash(path));
    ResService::Instance()->Reset();
    WWWLoader* second = NewLoader(path);
    second->StartLoadRes();
    // No frame has run since the start, so the result can only have come from the cache.
    EXPECT_TRUE(second->isDone());
    EXPECT_TRUE(second->loadedSuccess());
    EXPECT_EQ(second->assetBundle(), first->assetBundle());
    // Each loader holds a reference of its own: one for the first and one for the second.
    EXPECT_EQ(CacheRefs(path), 2);
}

TEST_F(WWWLoaderTest, SyncPriorityAndDescramblingLoadInTheCallingFrame) {
    const std::string plain = "/assetbundle/android/sound/click";
    const std::string scrambled = "/assetbundle/android/map/scene/town";
    Package({{plain, BundleBytes(plain)}});

    WWWLoader* sync = NewLoader(plain, AssetPRI::DownloadPRI_Superlative_Sync);
    const int frame = engine::Time::frameCount();
    sync->StartLoadRes();
    EXPECT_TRUE(sync->isDone());
    EXPECT_TRUE(sync->loadedSuccess());
    // The frame count moves only when the test steps a frame, so an equal count shows that the
    // call waited for nothing.
    EXPECT_EQ(engine::Time::frameCount(), frame);

    // A package stored scrambled: the bytes are read, descrambled in memory, then loaded.
    Bytes bytes = BundleBytes(scrambled);
    // The whole buffer is changed in place. Package then lists the digest of the scrambled bytes,
    // because those are what the package stores.
    DataEncrypt::EncryptDataSimplified(bytes, static_cast<std::uint32_t>(bytes.size()), kRawSeed);
    Package({{scrambled, bytes}});
    AssetBundleConfig::EncryptSeed = kRawSeed;
    WWWLoader* town = NewLoader(scrambled);
    town->StartLoadRes();
    // This loader has the common priority, so the immediate end comes from the way scrambled
    // bundles are loaded and not from the priority.
    EXPECT_TRUE(town->isDone());
    ASSERT_TRUE(town->loadedSuccess());
    EXPECT_EQ(town->assetBundle()->name(), scrambled);
}

TEST_F(WWWLoaderTest, PackagedBundlesAreOpenedAtThePackageOffset) {
    const std::string path = "/assetbundle/android/model/hero";
    Package({{path, BundleBytes(path)}}, 64);
    AssetBundleConfig::Offset = 64;
    const AssetPRI modes[] = {AssetPRI::DownloadPRI_Common, AssetPRI::DownloadPRI_Superlative_Sync};
    for (AssetPRI mode : modes) {
        // UnLoad at the end of each round leaves the bundle in the cache without users. The second
        // mode would be served from there and never open the file, so the cache is made anew.
        BundleCacheManager::DestroyInstance();
        BundleCacheManager::Instance()->Init();
        WWWLoader* loader = NewLoader(path, mode);
        loader->StartLoadRes();
        ASSERT_TRUE(FrameUntil([&] { return loader->isDone(); }));
        EXPECT_TRUE(loader->loadedSuccess()) << ToInt(mode);
        loader->UnLoad(false);
    }
}

TEST_F(WWWLoaderTest, WritableFolderBundlesLoadAtOnceAndOverFrames) {
    const std::string over = "/assetbundle/android/fx/fire";
    const std::string now = "/assetbundle/android/fx/ice";
    const Bytes overBytes = BundleBytes(over);
    const Bytes nowBytes = BundleBytes(now);
    // The rows tell the service that the writable folder holds these paths, with digests matching
    // the bytes written below. No package is set up, so the files can come from nowhere else.
    env.DbRows({{over, Md5::OfText(AsText(overBytes)), 2}, {now, Md5::OfText(AsText(nowBytes)), 2}});
    env.WritableFile(over, AsText(overBytes));
    env.WritableFile(now, AsText(nowBytes));
    env.Service()->Reset();

    WWWLoader* a = NewLoader(over);
    WWWLoader* b = NewLoader(now, AssetPRI::DownloadPRI_Superlative_Sync);
    a->StartLoadRes();
    b->StartLoadRes();
    // Both loaders start before any frame runs. The synchronous one is done on return, and the
    // other one is left to the frames.
    EXPECT_TRUE(b->isDone());
    EXPECT_TRUE(b->loadedSuccess());
    EXPECT_FALSE(a->isDone());
    ASSERT_TRUE(FrameUntil([&] { return a->isDone(); }));
    EXPECT_TRUE(a->loadedSuccess());
    EXPECT_EQ(a->assetBundle()->name(), over);
}

TEST_F(WWWLoaderTest, FailedLoadsEndWithAnErrorAndCacheNothing) {
    const std::string corrupt = "/assetbundle/android/ui/broken";
    Package({{corrupt, ToBytes("not a bundle at all")}});
    // Each case names the log text and the error to expect. The corrupt file is 19 bytes long; its
    // load over frames fails first, is then tried again at once, and the reason kept is the one
    // about the short header.
    const struct {
        const char* what;
        std::string path;
        AssetPRI priority;
        const char* log;
        const char* reason;
    } cases[] = {
        {"missing, over frames", "/assetbundle/android/ui/none", AssetPRI::DownloadPRI_Common,
         "File NOT FOUND :/assetbundle/android/ui/none", "the file is missing"},
        {"missing, at once", "/assetbundle/android/ui/none2", AssetPRI::DownloadPRI_Superlative_Sync,
         "File NOT FOUND :/assetbundle/android/ui/none2 ..", "the file is missing"},
        {"corrupt, over frames then at once", corrupt, AssetPRI::DownloadPRI_Common,
         "WWWLoader::CoroutineLoadResThroughLFF Failed, try LoadFromFile; url:/assetbundle/android/ui/broken",
         "shorter than a bundle header"},
        {"empty path", "", AssetPRI::DownloadPRI_Common, "LoadFromFile: Assetbundle path is null!!",
         "the bundle path is empty"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the count checked below is that of one loader. An attempt that
        // fails and is repeated must still report a single end.
        ended.clear();
        WWWLoader* loader = NewLoader(c.path, c.priority);
        loader->StartLoadRes();
        ASSERT_TRUE(FrameUntil([&] { return loader->isDone(); })) << c.what;
        EXPECT_FALSE(loader->loadedSuccess()) << c.what;
        EXPECT_EQ(loader->error(), c.reason) << c.what;
        EXPECT_EQ(ended.size(), 1u) << c.what;
        // A failed path must not get a cache entry, or later loaders would take it as a hit
        // without trying the file.
        EXPECT_FALSE(cache().IsCached(loader->url())) << c.what;
        // After a failure the accessors answer with null and an empty list, so callers need not
        // test for success before asking.
        EXPECT_EQ(loader->Load("main"), nullptr);
        EXPECT_TRUE(loader->LoadAll().empty());
        EXPECT_NE(Log().find(c.log), std::string::npos) << c.what;
    }
}

// In-play downloading through the service and a transfer desk that writes the file.
class WWWLoaderDownloadTest : public WWWLoaderTest {
protected:
    // Puts the bundles on the transfer desk and in the remote list, but neither in the package nor
    // in the writable folder. Each path is therefore out of date until the desk delivers it.
    ResService* Serve(const std::map<std::string, Bytes>& files) {
        std::map<std::string, VersionList::RemoteEntry> list;
        for (const auto& [path, bytes] : files) {
            env.desk->server[path] = bytes;
            list.emplace(path, ResEnv::Entry(AsText(bytes), 3, 5));
        }
        env.WritableRemoteList(list);
        ResService* s = env.Service();
        s->Reset();
        s->ReloadRemoteVersionJson();
        s->StartWith(ResService::DownloadProvider::Download_ThreadPool, 2);
        // This switch makes the loader ask for a download first. The base fixture turns it off
        // again.
        ClientInfo::bPlayResDownload = true;
        return s;
    }
    std::vector<std::string> notFound;
};

TEST_F(WWWLoaderDownloadTest, AnOutOfDateBundleIsDownloadedFirstThenLoadedFromTheWritableFolder) {
    const std::string path = "/assetbundle/android/model/boss";
    Serve({{path, BundleBytes(path)}});
    BatchManager* manager = BatchManager::Instance();
    auto batch = manager->CreateBatchLoader(nullptr, [&](WWWLoaderBatchHandle, const std::string& url) { notFound.push_back(url); }, false);
    auto entry = manager->AddDependentLoaderToBatch(batch, path, nullptr, nullptr, AssetPRI::DownloadPRI_High, false);
    ASSERT_TRUE(entry);
    WWWLoader* loader = entry->GetMainAssetLoader();
    // The report comes from within the call that adds the loader, before any frame and before the
    // download begins.
    EXPECT_EQ(notFound, std::vector<std::string>{path});
    EXPECT_EQ(manager->wwwDownloadingAssetCnt(), 1);
    // A loader that waits for its download is counted as downloading and takes no load slot, so
    // slow transfers do not hold up bundles that are ready to load.
    EXPECT_EQ(manager->usedSlots(), 0);
    EXPECT_FALSE(env.HasWritable(path));

    ASSERT_TRUE(FrameUntil([&] { return env.desk->openCount() == 1; }));
    // The loader's own priority travels with the request to the transfer desk.
    EXPECT_EQ(env.desk->taken().front().request->priority, ToInt(AssetPRI::DownloadPRI_High));
    ASSERT_TRUE(env.desk->Succeed(path));
    ASSERT_TRUE(FrameUntil([&] { return loader->isDone(); }));
    EXPECT_TRUE(loader->loadedSuccess());
    EXPECT_TRUE(env.HasWritable(path));
    EXPECT_EQ(manager->wwwDownloadingAssetCnt(), 0);
    EXPECT_EQ(CacheRefs(path), 1);
    // The file is loaded after the download without a second report of the same path.
    EXPECT_EQ(notFound.size(), 1u);
}

TEST_F(WWWLoaderDownloadTest, AFailedDownloadEndsWithAnError) {
    const std::string path = "/assetbundle/android/model/lost";
    Serve({{path, BundleBytes(path)}});
    WWWLoader* loader = NewLoader(path);
    loader->StartLoadRes();
    ASSERT_TRUE(FrameUntil([&] { return env.desk->openCount() == 1; }));
    ASSERT_TRUE(env.desk->Fail(path, DownloadResult::TIME_OUT));
    // The queue retries before it gives up.
    for (int i = 0; i < 10 && !loader->isDone(); ++i) {
        Frame();
        env.desk->Fail(path, DownloadResult::TIME_OUT);
    }
    ASSERT_TRUE(FrameUntil([&] { return loader->isDone(); }));
    EXPECT_FALSE(loader->loadedSuccess());
    EXPECT_NE(Log().find("Download Resource Failed: " + path), std::string::npos);
}

TEST_F(WWWLoaderDownloadTest, ABundleCachedWhileItsDownloadRanIsTakenFromTheCache) {
    const std::string path = "/assetbundle/android/model/pet";
    Serve({{path, BundleBytes(path)}});
    WWWLoader* loader = NewLoader(path);
    loader->StartLoadRes();
    ASSERT_TRUE(FrameUntil([&] { return env.desk->openCount() == 1; }));

    // Another part of the program opens the same bundle during the transfer. A bundle of one name
    // cannot be open twice, so the loader has to look in the cache again when its download ends
    // instead of opening the file.
    auto elsewhere = engine::AssetBundle::LoadFromMemory(BundleBytes(path));
    cache().AddCache(path, elsewhere);
    ASSERT_TRUE(env.desk->Succeed(path));
    ASSERT_TRUE(FrameUntil([&] { return loader->isDone(); }));
    EXPECT_EQ(loader->assetBundle(), elsewhere);
    // The one reference belongs to the loader; putting the bundle into the cache by hand adds
    // none.
    EXPECT_EQ(CacheRefs(path), 1);
}

TEST_F(WWWLoaderDownloadTest, WithInPlayDownloadingOffTheLocalCopyLoadsWithoutADownload) {
    const std::string path = "/assetbundle/android/model/npc";
    // The main asset is "old" in the local copy and "new" in the remote one, so the name shows
    // which of them was loaded.
    const Bytes local = BundleBytes(path, {"old"});
    Serve({{path, BundleBytes(path, {"new"})}});
    ClientInfo::bPlayResDownload = false;
    Package({{path, local}});
    // Package resets the service, so the remote list has to be loaded again before the two
    // versions can be compared.
    ResService::Instance()->ReloadRemoteVersionJson();
    // The service does see an update. That no download follows is thus due to the switch and not
    // to a current file.
    ASSERT_TRUE(ResService::Instance()->CheckIsNeedUpdate(path));

    WWWLoader* loader = NewLoader(path);
    loader->AddResourceNotFoundCallBack([&](const std::string& url) { notFound.push_back(url); });
    loader->StartLoadRes();
    ASSERT_TRUE(FrameUntil([&] { return loader->isDone(); }));
    EXPECT_TRUE(loader->loadedSuccess());
    EXPECT_EQ(loader->_name(), "old");
    EXPECT_TRUE(notFound.empty());
    EXPECT_EQ(env.desk->openCount(), 0);
}

TEST_F(WWWLoaderTest, LoadAllAfterSelfCompleteEndsOnlyOnceAllAssetsAreLoaded) {
    const std::string path = "/assetbundle/android/ui/icons";
    Package({{path, BundleBytes(path, {"a", "b", "c"})}});
    WWWLoader* loader = NewLoader(path);
    loader->SetLoadAllAfterSelfComplete(true);
    loader->StartLoadRes();
    Frame();
    // The bundle is open, the load of its assets is still running.
    EXPECT_TRUE(loader->assetBundle());
    EXPECT_FALSE(loader->isDone());
    ASSERT_TRUE(FrameUntil([&] { return loader->isDone(); }));

    // The assets come in the order in which they were written. They are kept after the first load,
    // so a second call returns the same objects and the form over frames has nothing left to
    // start.
    const WWWLoader::Assets all = loader->LoadAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1]->name(), "b");
    EXPECT_EQ(loader->LoadAll(), all);
    EXPECT_EQ(loader->LoadAllAsync(), nullptr);
}

TEST_F(WWWLoaderTest, UnloadGivesTheCacheReferenceBackOnceAndClosesAnUncachedBundleItself) {
    const std::string path = "/assetbundle/android/ui/shop";
    Package({{path, BundleBytes(path)}});
    WWWLoader* loader = NewLoader(path);
    loader->StartLoadRes();
    ASSERT_TRUE(FrameUntil([&] { return loader->isDone(); }));
    // The test keeps its own pointer to see the state of the bundle after the loader has let go of
    // it.
    auto bundle = loader->assetBundle();

    loader->UnLoad(false);
    EXPECT_EQ(CacheRefs(path), 0);
    // Giving the reference back does not close the bundle. While the path is cached, closing it is
    // the cache's business, even at a count of 0.
    EXPECT_FALSE(bundle->isUnloaded());
    EXPECT_EQ(loader->assetBundle(), nullptr);
    // The count stays at 0 and does not drop to -1, because the loader forgot its bundle in the
    // first call.
    loader->UnLoad(false);  // a second call does nothing
    EXPECT_EQ(CacheRefs(path), 0);

    // Out of the cache: the loader closes the bundle at once.
    WWWLoader* again = NewLoader(path);
    again->StartLoadRes();
    ASSERT_TRUE(again->isDone());
    ASSERT_TRUE(cache().RemoveCache(path));
    again->UnLoad(false);
    // This is the same object as before: the second loader took it from the cache. With the entry
    // gone nobody else would close it, so the loader does.
    EXPECT_TRUE(bundle->isUnloaded());
}

TEST_F(WWWLoaderTest, ALoadThatEndsAfterTheLoaderWasResetReachesNobody) {
    const std::string path = "/assetbundle/android/ui/late";
    Package({{path, BundleBytes(path)}});
    WWWLoader* loader = NewLoader(path);
    loader->StartLoadRes();
    // The load is still running at this point. Its result must be dropped when it arrives, since
    // the loader may already serve another path.
    loader->Reset();
    Frame(3);
    EXPECT_TRUE(ended.empty());
    EXPECT_FALSE(loader->isDone());
    EXPECT_FALSE(cache().IsCached(path));
    // Nothing was left open under the bundle's name: it loads again.
    EXPECT_TRUE(engine::AssetBundle::LoadFromMemory(BundleBytes(path)));
}

TEST_F(WWWLoaderTest, InstantiateCopiesATemplateMainAssetUnderItsName) {
    const std::string path = "/assetbundle/android/ugui/uiprefab/main/bag";
    engine::BundleWriter w(path);
    engine::TemplateNode root;
    // The node and the asset have different names, so the check below shows that the copy is named
    // after the asset.
    root.name = "stored root";
    w.AddTemplate("BagView", {root});
    w.SetMainAsset("BagView");
    Package({{path, *w.ToBytes()}});
    WWWLoader* loader = NewLoader(path, AssetPRI::DownloadPRI_Superlative_Sync);
    loader->StartLoadRes();
    engine::SceneObject* view = loader->Instantiate();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->name(), "BagView");

    WWWLoader* none = NewLoader("/assetbundle/android/none", AssetPRI::DownloadPRI_Superlative_Sync);
    none->StartLoadRes();
    // Nothing was loaded, so there is no main asset to copy and the answer is null.
    EXPECT_EQ(none->Instantiate(), nullptr);
}

TEST(WWWLoaderNames, OnlyTheListedFileNamesAskForAMemoryLoad) {
    // One name is given with its folders and one without, so it is the file name that decides.
    EXPECT_TRUE(WWWLoader::IsNeedLoadFromMemory("/assetbundle/android/shader/shaderex"));
    EXPECT_TRUE(WWWLoader::IsNeedLoadFromMemory("first_loading_tex_2"));
    EXPECT_FALSE(WWWLoader::IsNeedLoadFromMemory("/assetbundle/android/ui/login"));
}

}  // namespace
