// The resource service as the client installs it: the web-request provider kind fetches bundles
// into the bundle cache through its "remote_loader", which records their crc, and remote lists
// drop the script packs of the other processor width through the script-pack loader.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/client_info.h"
#include "core/common_proxy.h"
#include "core/util.h"
#include "engine/assets/bundle_writer.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/player_prefs.h"
#include "foundation/md5.h"
#include "foundation/qlog.h"
#include "resources/bundle_cache_manager.h"
#include "resources/res_service.h"
#include "resources/script_loader.h"
#include "resources/version_list.h"
#include "tests/support/app_folders.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace {

// Has no behaviour of its own; it only gives the coroutines a component to run on.
class TaskHost : public engine::Component {};

// Builds a real bundle whose one asset holds the bundle's own name, and returns its bytes as a
// string so that they can serve as an HTTP body.
std::string BundleText(const std::string& name) {
    engine::BundleWriter w(name);
    w.AddText("main", std::vector<std::uint8_t>(name.begin(), name.end()));
    w.SetMainAsset("main");
    std::vector<std::uint8_t> b = *w.ToBytes();
    return std::string(b.begin(), b.end());
}

class ClientResourceProviders : public ::testing::Test {
protected:
    void SetUp() override {
        Util::Initpath();
        QLog::OpenLog(5);
        CommonProxy::SetDelegate();
        // Frame-spanning tasks run on a component of the test's scene, as on the main loop's.
        host = engine::SceneObject::Create("root")->AddComponent<TaskHost>();
        // The delegate is stored globally and holds a Ref, not the bare pointer. Once the
        // component is gone the test on h fails, and the caller gets an empty handle instead of a
        // call on a dead object.
        engine::Ref<TaskHost> h(host);
        CommonProxy::StartCoroutineFuncFun = [h](engine::Task t) {
            return h ? h->StartCoroutine(std::move(t)) : engine::TaskHandle{};
        };
        BundleCacheManager::Instance()->Init();
        // Download addresses are this root followed by the resource path, so routes on the server
        // must begin with "/res".
        ClientInfo::resRoot = server.Url("/res");
        ClientInfo::openCRC = false;
    }
    // The root and the delegates are global, and one delegate refers to this test's scene, so they
    // must not reach the next test.
    void TearDown() override {
        ClientInfo::resRoot.clear();
        CommonProxy::ClearDelegates();
        QLog::QuitGame();
    }
    // Runs frames until the condition holds, at most 2000 by default, which is 100 seconds of game
    // time. The short real sleep gives the server time to answer. The condition is evaluated again
    // at the end, so it must bear repeated calls.
    bool FrameUntil(const std::function<bool()>& cond, int max = 2000) {
        for (int i = 0; i < max && !cond(); ++i) {
            player.Tick(0.05);
            ResService::Instance()->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return cond();
    }
    std::string ClientLog() const { return testing_support::ReadFile(folders.data() / "client.log"); }

    testing_support::AppFolders folders;
    engine::Player player{engine::ClockKind::Manual};
    TaskHost* host = nullptr;
    testing_support::HttpServer server;
};

TEST_F(ClientResourceProviders, TheWebRequestKindFetchesThroughTheRemoteLoaderAndRemembersTheCrc) {
    const std::string path = "/assetbundle/android/ui/main";
    server.Route("/res" + path, testing_support::HttpRoute::Body(BundleText("ui/main")));
    ResService* service = ResService::Instance();
    service->Reset();
    service->StartWith(ResService::DownloadProvider::Download_WebRequestManual, 1);
    // Nothing is stored or cached for the path yet, so an update is needed. The crc is text here
    // and a number in the request below.
    EXPECT_TRUE(service->CheckWebIsNeedUpdate(path, "4660"));

    auto request = std::make_shared<DownResInfo>();
    request->Path = path;
    request->crc = 4660;
    request->priority = 5;
    // Empty until the callback has run, which keeps "no answer yet" apart from every result the
    // download can have.
    std::optional<DownloadResult> result;
    request->Callback = [&](const DownResInfo& info) { result = info.Result; };
    service->CreateNewLoadQuest(request);
    ASSERT_TRUE(FrameUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, DownloadResult::SUCCESS);

    // The value recorded is the one the request named; 4660 is not computed from the body.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("crc_" + path, 0), 4660);
    // The same question as before the download now gets the opposite answer.
    EXPECT_FALSE(service->CheckWebIsNeedUpdate(path, "4660"));
    EXPECT_TRUE(BundleCacheManager::Instance()->ABCache()->IsCached(path));
    EXPECT_NE(ClientLog().find("AssetBundeDownloader.StartDownload loader:remote_loader, url:" + server.Url("/res") + path),
              std::string::npos);
    // One request in all: neither of the two checks went to the server.
    EXPECT_EQ(server.RequestCount(), 1u);

    // A bundle the cache holds needs no download, whatever the stored settings say.
    ResService::DestroyInstance();
    // A new instance carries over nothing from the download above.
    service = ResService::Instance();
    service->Reset();
    const std::string cachedOnly = "/assetbundle/android/ui/cached";
    BundleCacheManager::Instance()->ABCache()->AddCache(
        cachedOnly, engine::AssetBundle::LoadFromMemory([] {
            const std::string t = BundleText("ui/cached");
            return std::vector<std::uint8_t>(t.begin(), t.end());
        }()));
    // No crc was recorded for this path or the next, and both are asked about with 99. Only the
    // cache entry sets them apart.
    EXPECT_FALSE(service->CheckWebIsNeedUpdate(cachedOnly, "99"));
    EXPECT_TRUE(service->CheckWebIsNeedUpdate("/assetbundle/android/ui/other", "99"));
}

TEST_F(ClientResourceProviders, ARemoteListDropsThePacksOfTheOtherProcessorWidth) {
    // The expectations below hold only on a 64-bit build, so any other stops here.
    ASSERT_EQ(LuaLoader::BitWord(), "64bit");  // this build's device
    LuaLoader::Instance()->SetLuaPaks({"game.pak"});
    const std::string own = "/scriptspak/android/bytes/64bitv2/game.pak";
    const std::string other = "/scriptspak/android/bytes/32bitv2/game.pak";
    std::map<std::string, VersionList::RemoteEntry> entries;
    // Apart from the md5, the two entries differ only in the folder of their path, so that alone
    // can decide which one is dropped.
    for (const std::string& p : {own, other}) {
        VersionList::RemoteEntry e;
        e.md5 = Md5::OfText(p);
        e.version = 3;
        e.size = 10;
        e.priority = 1;
        entries[p] = e;
    }
    testing_support::WriteFile(folders.data() / VersionList::RemoteListJson("android"), VersionList::WriteRemoteList(entries));
    ResService* service = ResService::Instance();
    service->Reset();
    ASSERT_TRUE(service->ReloadRemoteVersionJson());
    EXPECT_EQ(service->GetRemoteResVersion(own), 3);
    // A path that is not in the list has version 0; the entry was written with 3.
    EXPECT_EQ(service->GetRemoteResVersion(other), 0);  // dropped: this device never loads it
    EXPECT_FALSE(service->CheckIsNeedUpdate(other));
}

}  // namespace
