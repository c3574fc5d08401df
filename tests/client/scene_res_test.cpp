// Fetching the bundles of a coming scene against a loopback update server, with the client's
// Lua registrations, the real resource service, its providers and its version database.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "client/client_lua.h"
#include "core/client_info.h"
#include "resources/bundle_cache_manager.h"
#include "resources/download_manager.h"
#include "resources/res_service.h"
#include "resources/www_downloaders.h"
#include "tests/core/lua_host_test_support.h"
#include "tests/resources/res_test_support.h"
#include "tests/support/http_server.h"
#include "world/terrain_helper.h"

namespace {

using namespace res_test;
using testing_support::HttpRoute;
using testing_support::HttpServer;

// Two character models: each is a bundle of its own.
const std::string kA = "/assetbundle/android/model/character/hero_a";
// Keys keep the leading slash, as the version lists and the bundle cache use them. Scripts name
// the same model as "model/character/hero_b", and the helper turns that into this key.
const std::string kB = "/assetbundle/android/model/character/hero_b";
// The two sizes add up to 12,000 bytes, one whole 8 KiB step, while 5,000 alone makes none. The
// progress checks rest on that.
const std::string kBodyA(5000, 'a');
const std::string kBodyB(7000, 'b');

// Drives the download of scene resources through Lua: fetch() collects models with AddSceneResInfo
// and starts DownloadSceneRes, the service's providers get the files from the loopback server, and
// FramesUntil ticks both the environment and the helper, as no loop object does so here. Version 1
// of both bundles is installed and version 2 listed, so both start out outdated.
class SceneRes : public LuaHostTest {
protected:
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        LuaHostTest::SetUp();
        env.RunBundleLoadsOnTheTaskHost();
        savedRoot_ = ClientInfo::resRoot;
        savedRewrite_ = ClientInfo::bOpenUrlRewrite;
        savedSwitch_ = ClientInfo::bSceneResDownload;
        savedLocal_ = ClientInfo::ResLocalLevel();
        savedRemote_ = ClientInfo::ResRemoteLevel();
        ClientInfo::resRoot = web.Url("/main");
        ClientInfo::bOpenUrlRewrite = false;
        ClientInfo::bSceneResDownload = true;
        ClientInfo::SetResLocalLevel(1);
        ClientInfo::SetResRemoteLevel(1);
        // Version 1 in the package, version 2 listed remotely.
        env.PackageFile(Util::StripFirstSplash(kA), "old a");
        env.PackageFile(Util::StripFirstSplash(kB), "old b");
        env.PackagedList({{kA, PathInfo(1, Md5::OfText("old a"))}, {kB, PathInfo(1, Md5::OfText("old b"))}});
        env.PackagedRemoteList({{kA, ResEnv::Entry(kBodyA, 2, 1)}, {kB, ResEnv::Entry(kBodyB, 2, 1)}});
        ResService* s = env.Service();
        s->SetProviderFactory(&CreateFileDownloadProvider);
        // Order matters: the package files and both lists are in place before the reset, the
        // provider factory is set before StartWith, and the remote list is read before a fetch can
        // compare versions.
        s->Reset();
        ASSERT_TRUE(s->ReloadRemoteVersionJson());
        s->StartWith(ResService::DownloadProvider::Download_TheadManual, 3);
        s->SetBackDownloadFlag(true);  // as on a network the player allows background downloads on
        // A tip logs whether there was a speed, not its value, which differs from run to run.
        // fetch(...) may get no model at all, in which case DownloadSceneRes starts with nothing
        // collected.
        mgr->DoString(
            "log = {}\n"
            "function add(s) log[#log + 1] = s end\n"
            "local t = TerrainHelper.Instance\n"
            "t.NotifyProgressStage = function(n, v) if v == nil then add(n) else add(n .. ':' .. string.format('%.4f', v)) end end\n"
            "t.NotifyTipsStage = function(n, d, total, speed) if d == nil then add('tip ' .. n)\n"
            "  else add(string.format('tip %s %.4f %.4f %s', n, d, total, tostring(speed > 0))) end end\n"
            "function fetch(...) for _, m in ipairs({...}) do t:AddSceneResInfo(m) end\n"
            "  t:DownloadSceneRes(nil, function(ok) add('ready ' .. tostring(ok)) end) end\n");
    }
    void TearDown() override {
        ClientInfo::resRoot = savedRoot_;
        ClientInfo::bOpenUrlRewrite = savedRewrite_;
        ClientInfo::bSceneResDownload = savedSwitch_;
        ClientInfo::SetResLocalLevel(savedLocal_);
        ClientInfo::SetResRemoteLevel(savedRemote_);
        BundleCacheManager::DestroyInstance();
        LuaHostTest::TearDown();
    }

    // Registers both spellings of the address, "/main//assetbundle/..." and
    // "/main/assetbundle/...", so the route is found whichever way the root and the key are
    // joined.
    void Serve(const std::string& path, const HttpRoute& route) {
        web.Route("/main/" + path, route);
        web.Route("/main" + path, route);
    }
    void ServeBoth() {
        Serve(kA, HttpRoute::Body(kBodyA));
        Serve(kB, HttpRoute::Body(kBodyB));
    }
    // Both bundles loaded already, so a finished download may hold them.
    static void CacheBoth() {
        // The entry has no bundle behind it; the tests need just the count that a finished
        // download raises, and Refs reads it.
        BundleCacheManager::Instance()->ABCache()->AddCache(kA, nullptr);
        BundleCacheManager::Instance()->ABCache()->AddCache(kB, nullptr);
    }
    // -1 means that the bundle is not cached at all, 0 that it is cached but held by nobody.
    static int Refs(const std::string& key) {
        const auto* entry = BundleCacheManager::Instance()->ABCache()->Find(key);
        return entry == nullptr ? -1 : entry->refCount;
    }
    // Frames of the main loop's tick until the condition holds; false after a generous limit.
    template <class F>
    bool FramesUntil(F done) {
        // Real time and not a frame count sets the limit, because the server and the downloads do
        // not run on the frame clock; the 1 ms sleep leaves them room to work.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            env.Frame();
            Helper()->OnUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::vector<std::string> Log() {
        // Reads and empties the log in one chunk, so the next call returns just what was added
        // since. A non-empty text leaves the loop below through the break at its last entry.
        mgr->DoString("out = table.concat(log, '|') log = {}");
        const std::string all = GlobalText("out");
        std::vector<std::string> out;
        std::size_t start = 0;
        while (!all.empty()) {
            const std::size_t bar = all.find('|', start);
            out.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        return out;
    }
    static TerrainHelper* Helper() { return TerrainHelper::GetInstance(); }
    void Run(const std::string& chunk) { mgr->DoString(chunk); }

    HttpServer web;
    ResEnv env;  // destroyed first: the providers end before the server goes

private:
    std::string savedRoot_;
    bool savedRewrite_ = false, savedSwitch_ = false;
    std::int32_t savedLocal_ = 0, savedRemote_ = 0;
};

// An empty collection, the switch turned off and an installed level of 9999 lead to the same five
// entries, all logged before fetch() returns, as no frame is run.
TEST_F(SceneRes, NothingToFetchGoesOnWithinTheCall) {
    struct Case {
        const char* name;
        bool on;
        int level;
        const char* models;
        bool checks;
    };
    const Case cases[] = {
        {"nothing collected", true, 1, "", true},
        {"switched off", false, 1, "'model/character/hero_a'", false},
        {"top level installed", true, 9999, "'model/character/hero_a'", false},
    };
    const std::vector<std::string> expected{"tip terrain_check_res", "DownloadSceneRes", "tip scene_loading_finish",
                                            "DownloadSceneResComplete", "ready true"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientInfo::bSceneResDownload = c.on;
        ClientInfo::SetResLocalLevel(c.level);
        Run(std::string("fetch(") + c.models + ")");
        EXPECT_EQ(Log(), expected);
        EXPECT_TRUE(Helper()->mResDownloadFinish);
        EXPECT_FALSE(DownloadManager::Instance()->IsPaused());
        // Cleared by hand, so that a true in the next case comes from its own run.
        Helper()->mResDownloadFinish = false;
    }
    EXPECT_NE(ClientLog().find("DownloadSceneRes size:0 num:0"), std::string::npos);
    EXPECT_TRUE(web.Requests().empty());
}

TEST_F(SceneRes, TwoOutdatedBundlesDownloadWhileTheBackgroundWaitsAndStayHeldUntilTheSceneIsIn) {
    Serve(kA, HttpRoute::Body(kBodyA));
    // The second body stays back until ReleaseStalls, which gives a fixed point in between: one
    // file done, 5,000 bytes counted, the run still going.
    Serve(kB, HttpRoute::Body(kBodyB).WithHeaderDelay(testing_support::kUntilReleased));
    CacheBoth();
    // Collected twice: fetched once.
    Run("fetch('model/character/hero_a', 'model/character/hero_b', 'model/character/hero_a')");
    EXPECT_TRUE(DownloadManager::Instance()->IsPaused());
    EXPECT_TRUE(Helper()->mDownloadingRes);
    ASSERT_TRUE(FramesUntil([&] { return Helper()->mSceneResSuccNum == 1; }));
    EXPECT_EQ(Helper()->mSceneResDownloadSize, 5000);
    web.ReleaseStalls();
    ASSERT_TRUE(FramesUntil([&] { return Helper()->mResDownloadFinish || !Helper()->mDownloadingRes; }));
    const std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log[0], "tip terrain_check_res");
    EXPECT_EQ(log[1], "DownloadSceneRes");
    EXPECT_EQ(log[2], "tip terrain_download_res");
    const std::vector<std::string> tail(log.end() - 3, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"tip scene_loading_finish", "DownloadSceneResComplete", "ready true"}));
    // Between them only progress, a stage and a tip a frame: 12,000 bytes are one 8 KiB step of
    // the total and 5,000 none of the downloaded, so the ratio stays 0.
    ASSERT_GE(log.size(), 8u);
    // Entries come in pairs here, and the size check above ensures at least one pair. 12,000 /
    // 8192 gives 1 step, and 8192 bytes are 1/128 of a MiB, printed as 0.0078; 5,000 / 8192 gives
    // 0 steps, hence 0.0000.
    for (auto it = log.begin() + 3; it != log.end() - 3; it += 2) {
        EXPECT_EQ(*it, "isDownLoadingRes:0.0000");
        EXPECT_EQ(*(it + 1), "tip isDownLoadingRes 0.0000 0.0078 false");
    }
    const std::string client = ClientLog();
    EXPECT_NE(client.find("DownloadSceneRes size:12000 num:2"), std::string::npos);
    EXPECT_LT(client.find("DownloadManager Pause"), client.find("DownloadSceneResComplete True"));
    EXPECT_LT(client.find("DownloadSceneResComplete True"), client.find("DownloadManager Resume"));
    EXPECT_FALSE(DownloadManager::Instance()->IsPaused());
    EXPECT_EQ(ResService::Instance()->GetLocalDBResVersion(kA), 2);
    EXPECT_EQ(ResService::Instance()->GetLocalDBResVersion(kB), 2);
    EXPECT_EQ(web.Requests().size(), 2u);
    EXPECT_EQ(Refs(kA), 1);
    EXPECT_EQ(Refs(kB), 1);

    // The engine scene is in: the references go, once.
    Helper()->mLoadSceneFinish = true;
    Helper()->OnUpdate();
    EXPECT_EQ(Refs(kA), 0);
    EXPECT_EQ(Refs(kB), 0);
    EXPECT_TRUE(Helper()->mLocalResEnsureList.empty());

    // Both current now.
    Run("fetch('model/character/hero_a', 'model/character/hero_b')");
    EXPECT_EQ(Log(), (std::vector<std::string>{"tip terrain_check_res", "DownloadSceneRes", "tip scene_loading_finish",
                                               "DownloadSceneResComplete", "ready true"}));
}

TEST_F(SceneRes, AFailedFileFailsTheRunReleasesTheOtherAndALaterCallGoesOn) {
    CacheBoth();
    Serve(kA, HttpRoute::Body(kBodyA));
    Serve(kB, HttpRoute::Body("not the listed file"));  // its digest is wrong
    Run("fetch('model/character/hero_a', 'model/character/hero_b')");
    // Waits on mDownloadingRes, which drops on failure too; mResDownloadFinish stays false in that
    // case.
    ASSERT_TRUE(FramesUntil([&] { return !Helper()->mDownloadingRes; }));
    const std::vector<std::string> log = Log();
    EXPECT_EQ(log.back(), "tip terrain_download_failed");
    for (const std::string& e : log) {
        EXPECT_NE(e, "DownloadSceneResComplete");
        EXPECT_NE(e, "ready true");
    }
    EXPECT_NE(ClientLog().find("DownloadSceneResComplete False"), std::string::npos);
    EXPECT_FALSE(DownloadManager::Instance()->IsPaused());
    EXPECT_FALSE(Helper()->mResDownloadFinish);
    EXPECT_EQ(Refs(kA), 0);
    EXPECT_EQ(Refs(kB), 0);
    // The failed file is not recorded in the local database: the answer is 0, not the listed 2.
    EXPECT_EQ(ResService::Instance()->GetLocalDBResVersion(kB), 0);

    Serve(kB, HttpRoute::Body(kBodyB));
    Run("fetch('model/character/hero_a', 'model/character/hero_b')");
    ASSERT_TRUE(FramesUntil([&] { return !Helper()->mDownloadingRes; }));
    EXPECT_EQ(Log().back(), "ready true");
    // The first run left hero_a at version 2, so just the 7,000 bytes of hero_b remain. That is
    // also why hero_a ends with no reference here: this run did not download it.
    EXPECT_NE(ClientLog().find("DownloadSceneRes size:7000 num:1"), std::string::npos);
    EXPECT_EQ(Refs(kA), 0);
    EXPECT_EQ(Refs(kB), 1);
}

TEST_F(SceneRes, ARestartIgnoresTheFirstRunsFiles) {
    CacheBoth();
    Serve(kA, HttpRoute::Body(kBodyA).WithHeaderDelay(testing_support::kUntilReleased));
    Serve(kB, HttpRoute::Body(kBodyB));
    Run("fetch('model/character/hero_a')");
    // Waiting for the request makes sure the first file is in flight before the restart; otherwise
    // the two runs might not overlap.
    ASSERT_TRUE(FramesUntil([&] { return web.Requests().size() == 1; }));
    // Started over with the other bundle: the held file of the first run counts for nothing.
    Run("fetch('model/character/hero_b')");
    ASSERT_TRUE(FramesUntil([&] { return !Helper()->mDownloadingRes; }));
    EXPECT_EQ(Log().back(), "ready true");
    EXPECT_EQ(Refs(kB), 1);
    web.ReleaseStalls();
    ASSERT_TRUE(FramesUntil([&] { return ResService::Instance()->GetPendingPathNum() == 0; }));
    // The late file is still installed, as its version shows, but it adds neither a reference nor
    // a success to the second run.
    EXPECT_EQ(ResService::Instance()->GetLocalDBResVersion(kA), 2);
    EXPECT_EQ(Refs(kA), 0);
    EXPECT_EQ(Refs(kB), 1);
    EXPECT_EQ(Helper()->mSceneResSuccNum, 1);
    Helper()->mLoadSceneFinish = true;
    Helper()->OnUpdate();
    EXPECT_EQ(Refs(kB), 0);
}

TEST_F(SceneRes, ALevelAboveTheOneAskedForDownloadsItInTheBackground) {
    ServeBoth();
    // The callback's two values are logged as "r:ok", so "1:1" is an answer of success and "1:0"
    // one of failure.
    Run("lv = {} t = TerrainHelper.Instance\n"
        "function level(n) t:SetResLevel(n, function(r, ok) lv[#lv + 1] = r .. ':' .. ok end) end\n"
        "level(3)");
    // Without a recorded priority the service starts nothing and never answers.
    EXPECT_EQ(Helper()->DownloadingLevel, 3);
    for (int i = 0; i < 10; ++i) env.Frame();
    EXPECT_NE(ClientLog().find("ResPriorityDict.Count:0"), std::string::npos);
    EXPECT_TRUE(web.Requests().empty());
    Run("out = #lv");
    EXPECT_EQ(GlobalText("out"), "0");

    // Not above the level asked for: answered at once, nothing starts.
    Run("level(2) out = table.concat(lv, ',')");
    EXPECT_EQ(GlobalText("out"), "1:1");
    Run("t:SetResLevel(1)");  // no callback: nothing to answer

    // The first priority stands: the second call, with 7, neither replaces it nor logs its line.
    Run("t:SetSceneResPriority('model/character/hero_a', 2) t:SetSceneResPriority('model/character/hero_a', 7)");
    EXPECT_EQ(Helper()->mSceneResPriorityDict.at(kA), 2);
    EXPECT_NE(ClientLog().find("SetSceneResPriority. path: " + kA + " priority: 2"), std::string::npos);
    EXPECT_EQ(ClientLog().find("priority: 7"), std::string::npos);
    Run("level(5)");
    ASSERT_TRUE(FramesUntil([&] {
        Run("out = #lv");
        return GlobalText("out") == "2";
    }));
    Run("out = table.concat(lv, ',')");
    EXPECT_EQ(GlobalText("out"), "1:1,5:1");
    EXPECT_EQ(ClientInfo::ResLocalLevel(), 5);
    EXPECT_EQ(ClientInfo::ResRemoteLevel(), 5);
    EXPECT_EQ(ResService::Instance()->GetLocalDBResVersion(kA), 2);
    Run("out = t:GetResLocalLevel()");
    EXPECT_EQ(GlobalText("out"), "5");

    // Wrong types are Lua errors.
    Run("out = tostring(pcall(t.SetResLevel, t, {})) .. tostring(pcall(t.SetSceneResPriority, t, 'a', 'b'))");
    EXPECT_EQ(GlobalText("out"), "falsefalse");
}

TEST_F(SceneRes, AFailedLevelDownloadKeepsTheLevels) {
    Serve(kA, HttpRoute::Body(kBodyA));
    Serve(kB, HttpRoute::Body("").WithStatus(404));
    Run("lv = {} t = TerrainHelper.Instance t:SetSceneResPriority('model/character/hero_b', 1)\n"
        "t:SetResLevel(4, function(r, ok) lv[#lv + 1] = r .. ':' .. ok end)");
    ASSERT_TRUE(FramesUntil([&] {
        Run("out = #lv");
        return GlobalText("out") == "1";
    }));
    Run("out = table.concat(lv, ',')");
    EXPECT_EQ(GlobalText("out"), "1:0");
    EXPECT_EQ(ClientInfo::ResLocalLevel(), 1);
    EXPECT_EQ(ClientInfo::ResRemoteLevel(), 1);
    EXPECT_EQ(Helper()->DownloadingLevel, 4);
}

TEST(SceneResRatio, StepsByEightKibAndNeverDividesByZero) {
    struct Case {
        std::int64_t done, total;
        double ratio;
    };
    // 3 GiB is 3,221,225,472, beyond a signed 32-bit integer, so that case checks the 64-bit
    // arithmetic.
    const std::int64_t gib3 = 3LL << 30;
    const Case cases[] = {
        {0, 0, 0.0}, {2500, 5000, 0.5}, {5000, 5000, 1.0}, {8192, 16384, 0.5}, {8191, 16384, 0.0}, {gib3 / 2, gib3, 0.5},
    };
    // Small totals are compared by the byte: 2500 / 5000 is 0.5. Larger ones are cut to whole 8
    // KiB steps on both sides: 8191 / 16384 becomes 0 / 2 = 0, while 8192 / 16384 becomes 1 / 2. A
    // total of 0 gives 0.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(TerrainHelper::SceneResRatio(c.done, c.total), c.ratio) << c.done << "/" << c.total;
}

}  // namespace
