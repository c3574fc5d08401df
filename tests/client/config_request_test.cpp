// The configuration request and the download decision on the running client: manual clock, real
// configuration scripts, a real version database, a recording host, and the update server over
// loopback HTTP (the demo's own, built by xpack from two versions, or a scripted one for answers
// out of shape).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/client_install.h"
#include "core/client_info.h"
#include "core/lua_script_mgr.h"
#include "core/main_start.h"
#include "engine/application.h"
#include "engine/player.h"
#include "engine/time.h"
#include "foundation/md5.h"
#include "foundation/qlog.h"
#include "foundation/singleton.h"
#include "platform/host/host_activity.h"
#include "platform/host/pakx_helper.h"
#include "resources/res_service.h"
#include "resources/script_loader.h"
#include "resources/version_list.h"
#include "services/http_request.h"
#include "services/platform_msg_handler.h"
#include "tests/client/config_scripts.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/player_loop.h"
#include "tools/updateserver/update_server.h"
#include "tools/xpack/xpack.h"
#include "update/config_request_state.h"
#include "update/file_download_state.h"
#include "update/ui_load_panel.h"
#include "update/update_controller_ex.h"
#include "update/update_space.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HttpRoute;
using testing_support::HttpServer;

constexpr double kFrame = 0.1;

std::size_t LongestLine(const std::string& text) {
    std::size_t longest = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        longest = std::max(longest, end - at);
        at = end + 1;
    }
    return longest;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::string Answer(const std::string& json, const std::string& lua, const std::string& paks = "") {
    std::string a = "nelq_json_start:" + json + "nelq_json_end\nnelq_lua_start:" + lua + "nelq_lua_end\n";
    if (!paks.empty()) a += "lua_paks_start:" + paks + "lua_paks_end\n";
    return a;
}
const std::string kNoDiff = R"({"status":0,"zip_mode":0,"diff_file_list":{"list":{}}})";

class ConfigRequest : public ::testing::Test {
protected:
    void SetUp() override {
        config_scripts::ResetTargets();
        engine::Application::SetPersistentDataPath((dir.path() / "data").string());
        engine::Application::SetStreamingAssetsPath(pkg().string());
        engine::Application::SetTemporaryCachePath((dir.path() / "cache").string());
        engine::Application::SetDataPath(pkg().string());
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        host = std::make_shared<platform::RecordingHost>();
        platform::SetHost(host);
    }
    void TearDown() override {
        if (player) player->Shutdown();
        player.reset();
        if (LuaScriptMgr::Current()) LuaScriptMgr::Current()->Destroy();
        LuaScriptMgr::DestroyInstance();
        LuaScriptMgr::SetLuaPath(nullptr);
        LuaScriptMgr::SetLuaGetBuf(nullptr);
        QLog::QuitGame();
        SingletonRegistry::DestroyAll();
        PlatformMsgHandler::privacyConfirm = false;
        PakxHelper::deviceid.clear();
        platform::SetHost(nullptr);
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        config_scripts::ResetTargets();
    }
    fs::path pkg() const { return dir.path() / "package"; }

    // A plain package at version 1000, level 3, asking url1 and url2.
    void Package(const std::string& url1, const std::string& url2, bool skipUpdate = false,
                 const std::string& ditch = "test ditch") {
        std::string platform(config_scripts::kPlatform);
        auto put = [&](const std::string& from, const std::string& to) { platform.replace(platform.find(from), from.size(), to); };
        put("\"http://config.test/a\"", "\"" + url1 + "\"");
        put("\"http://config.test/b\"", "\"" + url2 + "\"");
        put("\"test_ditch\"", "\"" + ditch + "\"");
        if (!skipUpdate) put("skip_update = 1", "skip_update = 0");
        config_scripts::Write(pkg(), platform);
        config_scripts::WriteVersionFiles(pkg(), 1000, 3);
    }
    void StartClient() {
        player = std::make_unique<engine::Player>(engine::ClockKind::Manual);
        engine::SceneObject::Create("Main Camera")->SetTag("MainCamera");
        engine::SceneObject::Create("Main")->AddComponent<MainStart>();
        Tick();
    }
    // A client that has never run, for the next case of a table.
    void Afresh() {
        TearDown();
        fs::remove_all(dir.path() / "data");
        SetUp();
        client::Install();
    }
    void Restart() {
        TearDown();
        SetUp();
        client::Install();
        StartClient();
    }
    // Frames of kFrame seconds; answers come over real sockets, so each frame also takes a little
    // real time.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            player->Tick(kFrame);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    bool TickUntil(const std::function<bool()>& done, int max = 3000) {
        for (int i = 0; i < max && !done(); ++i) Tick();
        return done();
    }
    static std::string State() { return UpdateControllerEx::Instance()->RunningStateName(); }
    bool TickUntilState(const std::string& name, int max = 3000) {
        return TickUntil([&] { return State() == name; }, max);
    }
    // Frames at a standing clock until `done`, for at most `limit` of real time: what travels over
    // the sockets takes none of the client's time, so no time-out or resend fires while waiting.
    bool StillUntil(const std::function<bool()>& done) {
        return testing_support::FramesUntilInRealTime(done, [&] { player->Tick(0.0); });
    }
    // The configuration request is sent, then its answer leads the flow to `name`.
    bool AnsweredInto(const std::string& name) {
        return TickUntilState("ConfigRequest") && StillUntil([&] { return State() == name; });
    }
    // The configuration requests the client has sent, resends included (retries of one send are not).
    int Sends() const { return Count(Log(), "send_url "); }
    // Frames on the clock until the client has sent `n` configuration requests.
    bool TickUntilSends(int n) {
        return TickUntil([&] { return Sends() >= n; });
    }
    std::string Log() const { return testing_support::ReadFile(dir.path() / "data/client.log"); }
    bool Logged(const std::string& line) const { return Log().find(line) != std::string::npos; }
    static std::string LuaText(const std::string& expr) {
        LuaScriptMgr::Current()->DoString("probe_value = tostring(" + expr + ")");
        return LuaScriptMgr::Current()->GetLuaTable("_G").Get("probe_value").ToString();
    }
    static std::string ShownError() { return UILoadPanel::Existing() ? UILoadPanel::Existing()->TipText() : ""; }
    int HostCalls(const std::string& method, const std::string& first = "") const {
        int n = 0;
        for (const platform::HostCall& c : host->CallsTo(method))
            n += first.empty() || (!c.args.empty() && platform::HostActivity::AsString(c.args[0]) == first);
        return n;
    }
    // The scripted server answers both configuration paths with `body`.
    void Serve(const std::string& body) {
        scripted.Route("/a", HttpRoute::Body(body));
        scripted.Route("/b", HttpRoute::Body(body));
    }
    void StartScripted(const std::string& body, bool skipUpdate = false) {
        Serve(body);
        Package(scripted.Url("/a"), scripted.Url("/b"), skipUpdate);
        StartClient();
    }

    testing_support::TempDir dir;
    engine_test::LogCapture capture;
    HttpServer scripted;
    std::shared_ptr<platform::RecordingHost> host;
    std::unique_ptr<engine::Player> player;
};

TEST_F(ConfigRequest, SilenceSendsFiveRequestsFifteenSecondsApartThenStopsWith103) {
    StartScripted("");  // every answer is empty: no usable answer ever comes
    ASSERT_TRUE(TickUntilState("ConfigRequest"));
    // The time-out counts from the state's entry, however long the first request takes to arrive.
    const double entered = engine::Time::time();
    // The server saw the n-th request and the client read its empty answer, at a standing clock.
    auto answered = [&](std::size_t n) {
        return StillUntil([&] {
            return scripted.RequestCount() >= n && Count(Log(), "key-path>> MobileConfigCallBack empry response") >= static_cast<int>(n);
        });
    };
    ASSERT_TRUE(answered(1));
    const testing_support::RecordedRequest first = scripted.Requests()[0];
    EXPECT_EQ(first.target,
              "/a?ditch_name=test%20ditch&os_type=android&local_res_version=1000&level=3&sdk_version=9.1"
              "&channel_id=10001&client_uid=xc-device-0001&local_level=3&engine_version=55184&skip_update=0"
              "&plat_name=test_plat&arm64=1&lua_pack=v2");
    // The log keeps the names, never the values; plain http is warned about.
    EXPECT_TRUE(Logged("send_url http://127.0.0.1:" + std::to_string(scripted.port()) + "/a?ditch_name=*&os_type=*"));
    EXPECT_FALSE(Logged("client_uid=xc-device"));
    EXPECT_TRUE(Logged("is plain http"));

    // When the client sent each request, counted from the state's entry. Each answer is waited
    // for at a standing clock before the clock moves on.
    std::vector<double> sentAt = {0.0};
    while (State() == "ConfigRequest" && engine::Time::time() - entered < 100) {
        Tick();
        if (Sends() > static_cast<int>(sentAt.size())) {
            sentAt.push_back(engine::Time::time() - entered);
            ASSERT_TRUE(answered(sentAt.size())) << "request " << sentAt.size();
        }
    }
    ASSERT_EQ(sentAt.size(), 5u);
    for (std::size_t i = 1; i < 5; ++i) EXPECT_NEAR(sentAt[i], 15.0 * static_cast<double>(i), 0.35) << "request " << i;
    EXPECT_EQ(scripted.RequestCount(), 5u);
    std::vector<std::string> paths;
    for (const auto& r : scripted.Requests()) paths.push_back(r.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/a", "/a", "/a", "/b", "/b"}));
    EXPECT_EQ(State(), "UpdateError");
    EXPECT_NEAR(engine::Time::time() - entered, 75.0, 0.35);
    EXPECT_EQ(ShownError(), "请求配置文件失败，请检查网络   错误码(103)");
    EXPECT_TRUE(Logged("key-path>> MobileConfigCallBack empry response"));
}

TEST_F(ConfigRequest, TheEntryTestsStorageAndNetworkFirst) {
    // Unusable storage: 300 before anything is sent.
    host->QueueAnswer("checkSDCardUsable", false);
    StartScripted(Answer(kNoDiff, "MobileTable = { remote_version = 1000 }"));
    ASSERT_TRUE(TickUntilState("UpdateError"));
    EXPECT_EQ(ShownError(), "sd卡加载失败   错误码(300)");
    EXPECT_TRUE(Logged("the start-up update stopped with error code 300 (sd_card_unmount)"));
    EXPECT_EQ(scripted.RequestCount(), 0u);

    // No network: a test every 3 s, 301 after the sixtieth.
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    UpdateControllerEx::Instance()->ToConfigRequest();
    ASSERT_EQ(State(), "ConfigRequest");
    EXPECT_TRUE(Logged("network is not reachable."));
    double t = 0;
    while (State() == "ConfigRequest" && t < 300) {
        Tick();
        t += kFrame;
    }
    EXPECT_EQ(State(), "UpdateError");
    EXPECT_NEAR(t, 60 * 3.1, 7.0);
    EXPECT_EQ(ShownError(), "没有网络，请检查网络连接   错误码(301)");
    EXPECT_EQ(scripted.RequestCount(), 0u);
}

TEST_F(ConfigRequest, AnswersThatStopTheUpdateShowTheirCode) {
    struct Case {
        const char* name;
        std::string body;
        const char* tip;
    };
    const std::string ok = "MobileTable = { remote_version = 1000 }";
    const Case cases[] = {
        {"status 1", Answer(R"({"status":1,"zip_mode":0,"diff_file_list":{}})", ok), "请求配置文件失败，请检查网络   错误码(103)"},
        {"status 2", Answer(R"({"status":"2","zip_mode":0,"diff_file_list":{}})", ok), "差异文件生成失败   错误码(101)"},
        {"force update 2 without differences", Answer(kNoDiff, "MobileTable = { remote_version = 1000, force_update = 2 }"),
         "当前客户端版本过低，请先更新客户端   错误码(102)"},
        {"no MobileTable", Answer(kNoDiff, "OtherTable = { remote_version = 1000 }"), "请求配置参数错误   错误码(104)"},
        {"a text key holding a number", Answer(kNoDiff, "MobileTable = { remote_version = 1000, res_root = 5 }"),
         "请求配置参数错误   错误码(104)"},
        {"an integer key holding a word", Answer(kNoDiff, "MobileTable = { remote_version = 'new' }"),
         "请求配置参数错误   错误码(104)"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.body);  // before the client starts, so that its first request gets this answer
        if (first) {
            Package(scripted.Url("/a"), scripted.Url("/b"));
            StartClient();
        } else {
            Restart();
        }
        first = false;
        ASSERT_TRUE(AnsweredInto("UpdateError"));
        EXPECT_EQ(ShownError(), c.tip);
    }
}

TEST_F(ConfigRequest, AnUnreadableAnswerChangesNothingAndTheNextResendFollows) {
    struct Case {
        const char* name;
        std::string body;
        const char* reason;
    };
    const std::string ok = "MobileTable = { remote_version = 1000 }";
    const Case cases[] = {
        {"no JSON section", "nelq_lua_start:" + ok + "nelq_lua_end", "nelq"},
        {"bad JSON", Answer("{status:0", ok), "does not parse"},
        {"no zip_mode", Answer(R"({"status":0,"diff_file_list":{}})", ok), "zip_mode"},
        {"a negative size", Answer(R"({"status":0,"zip_mode":0,"diff_file_list":{"list":{"/a":{"md5":"x","size":-4}}}})", ok),
         "below 0"},
        {"precompiled code", Answer(kNoDiff, "\x1bLuaQ\x00\x01\x04\x08\x04\x08\x00"), "precompiled"},
        {"an endless loop", Answer(kNoDiff, "while true do end"), "instruction limit"},
        {"a huge allocation", Answer(kNoDiff, "local t = {} for i = 1, 1e8 do t[i] = i end MobileTable = t"),
         "not enough memory"},
        {"a library call", Answer(kNoDiff, "os.exit(1)"), "the Lua section failed"},
        {"a function in the table", Answer(kNoDiff, "MobileTable = { f = function() end }"), "holds a function"},
        {"a pack name with a slash", Answer(kNoDiff, ok, R"({"lua_paks":["a/b.pak"]})"), "no plain file name"},
        {"a parent pack name", Answer(kNoDiff, ok, R"({"lua_paks":[".."]})"), "no plain file name"},
        {"a backslash pack name", Answer(kNoDiff, ok, R"({"lua_paks":["a\\b.pak"]})"), "no plain file name"},
        {"an empty pack name", Answer(kNoDiff, ok, R"({"lua_paks":["game.pak",""]})"), "no plain file name"},
        // Twelve levels of four references to one table: 4^12 copies if each were followed.
        {"a table shared among many",
         Answer(kNoDiff, "local a = {} for i = 1, 12 do local t = {} for j = 1, 4 do t[j] = a end a = t end "
                         "MobileTable = { remote_version = 1000, x = a }"),
         "one table in two places"},
        {"a pack list nested 100,000 deep",
         Answer(kNoDiff, ok, "{\"lua_paks\":[" + std::string(100'000, '[') + std::string(100'000, ']') + "]}"),
         "nests deeper than 16"},
        {"a pack name that is no text", Answer(kNoDiff, ok, R"({"lua_paks":[["x"]]})"), "of kind array where a name belongs"},
        {"a JSON section nested deep",
         Answer("{\"status\":0,\"zip_mode\":0,\"diff_file_list\":" + std::string(50'000, '[') + std::string(50'000, ']') + "}", ok),
         "nests deeper than 16"},
        {"a Lua error carrying a long text", Answer(kNoDiff, "error('" + std::string(100'000, 's') + "')"), "the Lua section failed"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.body);  // before the client starts, so that its first request gets this answer
        if (first) {
            Package(scripted.Url("/a"), scripted.Url("/b"));
            StartClient();
        } else {
            Restart();
        }
        first = false;
        ASSERT_TRUE(TickUntilState("ConfigRequest"));
        LuaLoader::Instance()->SetLuaPaks({"old.pak"});
        LuaScriptMgr::Current()->DoString("MobileTable = { remote_version = 7 }");
        ASSERT_TRUE(StillUntil([&] { return Logged("key-path>>>>>>>>http请求更新失败:"); }));
        const std::size_t before = scripted.RequestCount();
        EXPECT_TRUE(Logged(c.reason));
        // Server text reaches the log cut, whatever the answer holds.
        EXPECT_LT(LongestLine(Log()), 1024u);
        EXPECT_EQ(State(), "ConfigRequest");
        EXPECT_EQ(LuaLoader::Instance()->luaPakFiles(), (std::vector<std::string>{"old.pak"}));
        EXPECT_EQ(LuaText("MobileTable.remote_version"), "7");
        // The next resend, 15 s after the first send.
        Tick(static_cast<int>(15.5 / kFrame));
        EXPECT_TRUE(scripted.WaitForRequests(before + 1));
    }
}

TEST_F(ConfigRequest, AValidAnswerSetsMobileTableAloneAndTakesTheSettings) {
    const std::string json =
        R"({"status":"0","zip_mode":0,"diff_file_list":{"list":{}},"request_speed":"64","request_timeout_min":7,)"
        R"("request_timeout_max":70,"request_retry_times":2,"bundle_cache_time":42})";
    const std::string lua =
        "Stray = 1\nMobileTable = { remote_version = 1000.5, res_root = 'https://res.test/r', res_root_bak = 'https://bak.test/r',"
        " error_url = '', android_update_url = 'https://store.test/app', force_update = 1, open_urlrewrite = 1,"
        " nested = { list = { 1, 2, 'x' } } }";
    StartScripted(Answer(json, lua, R"({"lua_paks":["game.pak","gameplay.pak"]})"), /*skipUpdate=*/true);
    ASSERT_TRUE(AnsweredInto("UpdateFinish"));
    // 1000.5 rounds to the even 1000.
    EXPECT_EQ(ClientInfo::remoteResVersion, 1000);
    EXPECT_EQ(LuaText("MobileTable.res_root"), "https://res.test/r");
    EXPECT_EQ(LuaText("MobileTable.nested.list[3]"), "x");
    EXPECT_EQ(LuaText("Stray"), "nil");
    EXPECT_EQ(ClientInfo::resRoot, "https://res.test/r");
    EXPECT_EQ(ClientInfo::resRootBak, "https://bak.test/r");
    EXPECT_EQ(ClientInfo::error_url, ClientInfo::PlatUrl + "/api/game_error.php");
    EXPECT_EQ(ClientInfo::forceUpdateUrl, "https://store.test/app");
    EXPECT_TRUE(ClientInfo::bOpenUrlRewrite);
    EXPECT_EQ(ClientInfo::requestExpectedSpeedInKB, 64);
    EXPECT_EQ(ClientInfo::requestTimeOutInSecsMin, 7);
    EXPECT_EQ(ClientInfo::requestTimeOutInSecsMax, 70);
    EXPECT_EQ(ClientInfo::requestRetryTimes, 2);
    EXPECT_TRUE(Logged("BundleCacheManager::CacheManager SetCacheTime: 42"));
    EXPECT_EQ(LuaLoader::Instance()->luaPakFiles(), (std::vector<std::string>{"game.pak", "gameplay.pak"}));
    // The reminder was shown and the update went on; the skip finished it.
    EXPECT_EQ(HostCalls("popUpdateAlertView"), 1);
    EXPECT_TRUE(Logged("skip update"));
    EXPECT_TRUE(Logged("[keypath]remote_version_______1000"));
    // The chunk is logged by its length only.
    EXPECT_TRUE(Logged("[keypath]MobileTable_______   <"));
    EXPECT_FALSE(Logged("Stray = 1"));
    EXPECT_EQ(HostCalls("CallPlatformFunc", "on_set_maintain_state"), 1);
}

TEST_F(ConfigRequest, ALateAnswerAppliesItsSettingsButNotItsLua) {
    // The first URL holds its answers; the first send to the second URL, 45 s in, is answered
    // at once and wins.
    scripted.Route("/a", HttpRoute::Body(Answer(R"({"status":0,"zip_mode":0,"diff_file_list":{},"request_speed":99})",
                                                "MobileTable = { remote_version = 2222 }"))
                             .WithHeaderDelay(testing_support::kUntilReleased));
    scripted.Route("/b", HttpRoute::Body(Answer(R"({"status":0,"zip_mode":0,"diff_file_list":{},"request_speed":11})",
                                                "MobileTable = { remote_version = 1111 }")));
    Package(scripted.Url("/a"), scripted.Url("/b"), /*skipUpdate=*/true);
    StartClient();
    ASSERT_TRUE(TickUntilSends(4));
    ASSERT_TRUE(StillUntil([] { return State() == "UpdateFinish"; }));
    EXPECT_EQ(ClientInfo::requestExpectedSpeedInKB, 11);
    scripted.ReleaseStalls();
    ASSERT_TRUE(StillUntil([&] { return Logged("[KeyPath] mobile config already success, ignore the second config"); }));
    EXPECT_EQ(ClientInfo::requestExpectedSpeedInKB, 99);
    EXPECT_EQ(LuaText("MobileTable.remote_version"), "1111");
    EXPECT_EQ(ClientInfo::remoteResVersion, 1111);
}

TEST_F(ConfigRequest, ALateErrorAnswerStopsADownloadButNotAnUpdateThatEnded) {
    // The first URL holds its answers, status 1 or 2; the second, asked 45 s in, is answered at
    // once and leads the flow on. The first URL's answers then arrive.
    struct Case {
        const char* name;
        bool skipUpdate;          // the good answer ends the update at once
        const char* lateStatus;
        const char* afterGood;    // where the good answer leads
        const char* afterLate;    // and where the late one leaves the flow; "": where it goes on its own
        const char* shown;        // the panel's error text, when it shows one
    };
    const Case cases[] = {
        {"during the download", false, "1", "FileDownload", "UpdateError", "请求配置文件失败，请检查网络   错误码(103)"},
        // The test package has no script packs, so the hand-over after the finish fails on its
        // own (800) some frames later, whether or not the late answers have come by then.
        {"after the finish", true, "2", "UpdateFinish", "", ""},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) Afresh();
        first = false;
        // Its own server, so that releasing the late answers leaves the download waiting.
        HttpServer config, res;
        res.Route("/res//assetbundle/android/a", HttpRoute::Body("aaaaa").WithHeaderDelay(testing_support::kUntilReleased));
        config.Route("/a", HttpRoute::Body(Answer(std::string(R"({"status":)") + c.lateStatus + R"(,"zip_mode":0,"diff_file_list":{}})",
                                                  "MobileTable = { remote_version = 1001 }"))
                               .WithHeaderDelay(testing_support::kUntilReleased));
        config.Route("/b", HttpRoute::Body(Answer(
                               R"({"status":0,"zip_mode":0,"diff_file_list":{"list":{"/assetbundle/android/a":{"md5":"594f803b380a41396ed63dca39503542","size":5,"version":1001}}}})",
                               "MobileTable = { remote_version = 1001, res_root = '" + res.Url("/res") + "' }")));
        Package(config.Url("/a"), config.Url("/b"), c.skipUpdate);
        StartClient();
        ASSERT_TRUE(TickUntilSends(4));
        ASSERT_TRUE(StillUntil([&] { return State() == c.afterGood; }));
        if (!c.skipUpdate) {
            ASSERT_TRUE(StillUntil([&] { return res.RequestCount() > 0; })) << "the download is under way";
        }
        config.ReleaseStalls();
        // Every early send still waiting is answered now, and whatever the answers start ends.
        ASSERT_TRUE(StillUntil([&] { return Count(Log(), "key-path>> MobileConfigCallBack nCode: 200") >= 2; }));
        HttpRequest* http = HttpRequest::GetInstance();
        ASSERT_TRUE(StillUntil([&] { return http->requestingCount == 0 && http->requestQueue.empty(); }));
        if (*c.afterLate) {
            EXPECT_EQ(State(), c.afterLate);
        }
        if (*c.shown) {
            EXPECT_EQ(ShownError(), c.shown);
        }
        if (c.skipUpdate) {
            EXPECT_TRUE(Logged("key-path>> MobileConfigCallBack status 2 after the update ended, ignored"));
            EXPECT_FALSE(Logged("UpdateControllerEx ToUpdateError 101")) << "the late error answer stops nothing";
        } else {
            EXPECT_EQ(HostCalls("CallPlatformFunc", "update_error"), 1) << "one error, whatever answers come after it";
        }
    }
}

// ---- the resource check and the download decision ----

class DownloadDecision : public ConfigRequest {
protected:
    // A first start at version 1000 whose tmp version is then set, and a second start that asks
    // the scripted server for `json` with remote version `remote`.
    void StartWith(int tmpVersion, int remote, const std::string& json) {
        Serve("");
        Package(scripted.Url("/a"), scripted.Url("/b"));
        StartClient();
        ASSERT_TRUE(TickUntilState("ConfigRequest"));
        ResService::Instance()->SetTempVersion(tmpVersion);
        Serve(Answer(json, "MobileTable = { remote_version = " + std::to_string(remote) + " }"));
        Restart();
    }
    const DiffFileList& DownloadList() const { return UpdateControllerEx::Instance()->m_file_download->DownloadList; }
};

TEST_F(DownloadDecision, TheVersionsAndTheListDecideWhereTheFlowGoes) {
    // tmp equal to remote, nothing listed: the check finishes at once.
    StartWith(1005, 1005, kNoDiff);
    ASSERT_TRUE(AnsweredInto("UpdateFinish"));
    EXPECT_TRUE(Logged("[KeyPath] ResourceCheck remote_version:1005 tmp_version:1005"));
    EXPECT_FALSE(Logged("GoToDownload"));

    // tmp different, nothing listed: only the zipped remote list is fetched.
    TearDown();
    fs::remove_all(dir.path() / "data");
    SetUp();
    client::Install();
    StartWith(1000, 1001, R"({"status":0,"zip_mode":0,"diff_file_list":{},"remote_file_md5":"abc","remote_file_size":321})");
    ASSERT_TRUE(AnsweredInto("FileDownload"));
    ASSERT_EQ(DownloadList().list.size(), 1u);
    const DataInfo& zip = DownloadList().list.at("/version/remote/android_remote_file.zip");
    EXPECT_EQ(zip.md5, "abc");
    EXPECT_EQ(zip.size, 321);
    EXPECT_EQ(zip.version, 1001);
    EXPECT_EQ(zip.priority, 0);
    EXPECT_EQ(DownloadList().size, 321);
    EXPECT_TRUE(Logged("[KeyPath] ResourceCheck new diff_file_list"));
}

TEST_F(DownloadDecision, FreeSpaceIsTestedInSixtyFourBitsAndMobileDataAsksFirst) {
    struct Case {
        const char* name;
        std::int64_t entrySize;  // each of two entries
        std::int64_t free;       // 0: the sum of both and the zipped list exactly
        engine::NetworkReachability net;
        int noticeMode;
        const char* end;          // the state the decision lands on
        bool answer;              // the question's answer, when one is asked
    };
    constexpr std::int64_t kBig = 1500000000;  // two of them pass 2 GiB
    const Case cases[] = {
        {"free equal to the peak", 100, 0, engine::NetworkReachability::ReachableViaLocalAreaNetwork, 1, "FileDownload", true},
        {"one byte less", 100, -1, engine::NetworkReachability::ReachableViaLocalAreaNetwork, 1, "UpdateError", true},
        {"a list over 2 GiB, one byte less", kBig, -1, engine::NetworkReachability::ReachableViaLocalAreaNetwork, 1,
         "UpdateError", true},
        {"a list over 2 GiB that fits", kBig, 0, engine::NetworkReachability::ReachableViaLocalAreaNetwork, 1, "FileDownload",
         true},
        {"mobile data, confirmed", 100, 0, engine::NetworkReachability::ReachableViaCarrierDataNetwork, 1, "FileDownload", true},
        {"mobile data, cancelled", 100, 0, engine::NetworkReachability::ReachableViaCarrierDataNetwork, 1, "UpdateError", false},
        {"mode 2 asks on wifi too", 100, 0, engine::NetworkReachability::ReachableViaLocalAreaNetwork, 2, "UpdateError", false},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) Afresh();
        first = false;
        const std::string size = std::to_string(c.entrySize);
        const std::string json = R"({"status":0,"zip_mode":0,"remote_file_md5":"z","remote_file_size":10,"diff_file_list":{"list":{)"
                                 R"("/assetbundle/android/a":{"md5":"11","size":)" + size + R"(,"version":1001},)"
                                 R"("/assetbundle/android/b":{"md5":"22","size":)" + size + R"(,"version":1001}}}})";
        const std::int64_t total = 2 * c.entrySize + 10;
        // Three files (with the zipped remote list) at their peak, with the margin.
        const std::int64_t needed = UpdateSpace::PeakBytes(total, 3);
        StartWith(1000, 1001, json);
        host->QueueAnswer("getSDCardAvailaleSize", needed + c.free);
        engine::Application::SetInternetReachability(c.net);
        ClientInfo::resourceUpdateNoticeMode = c.noticeMode;
        const bool asks = c.net == engine::NetworkReachability::ReachableViaCarrierDataNetwork || c.noticeMode == 2;
        ASSERT_TRUE(TickUntilState("ConfigRequest"));
        if (asks) {
            ASSERT_TRUE(StillUntil([] { return UILoadPanel::Existing() && UILoadPanel::Existing()->IsConfirmPanelShown(); }));
            EXPECT_EQ(State(), "ConfigRequest");
            EXPECT_EQ(UILoadPanel::Existing()->ConfirmUpdateSize(), total);
            if (c.answer)
                UILoadPanel::Existing()->OnConfirmClicked();
            else
                UILoadPanel::Existing()->OnCancelClicked();
        }
        ASSERT_TRUE(StillUntil([&] { return State() == c.end; }));
        if (std::string(c.end) == "UpdateError")
            EXPECT_EQ(ShownError(), asks ? "您取消了更新" : "内存空间不足   错误码(302)");
        else
            EXPECT_EQ(DownloadList().list.size(), 3u);
    }
}

// ---- against the update server ----

TEST_F(ConfigRequest, TheUpdateServerAnswersTheDifferenceFromTheClientsVersion) {
    // Two versions as xpack writes them for the server: 1001 changes one file and adds one.
    const fs::path v1 = dir.path() / "src1000", v2 = dir.path() / "src1001", served = dir.path() / "served";
    testing_support::WriteFile(v1 / "assetbundle/android/ui/a", "a one");
    testing_support::WriteFile(v1 / "assetbundle/android/ui/b", "b one");
    testing_support::WriteFile(v1 / "scriptspak/android/bytes/64bitv2/game.pak", "pack");
    fs::copy(v1, v2, fs::copy_options::recursive);
    testing_support::WriteFile(v2 / "assetbundle/android/ui/a", "a two");
    testing_support::WriteFile(v2 / "assetbundle/android/ui/c", "c new");
    xpack::RemoteOptions r;
    r.source = v1;
    r.out = served / "1000";
    r.version = 1000;
    EXPECT_EQ(xpack::BuildRemoteVersion(r).files, 3u);
    r.source = v2;
    r.out = served / "1001";
    r.version = 1001;
    r.previous = served / "1000";
    EXPECT_EQ(xpack::BuildRemoteVersion(r).changed, 2u);

    std::vector<std::string> serverLog;
    std::mutex logMutex;
    updateserver::Options o;
    o.versions = served.string();
    o.log = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex);
        serverLog.push_back(line);
    };
    updateserver::UpdateServer server(o);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;

    // The package holds version 1000's files.
    Package(server.Url("/config"), server.Url("/config"));
    std::map<std::string, PathInfo> list;
    fs::create_directories(pkg() / "assetbundle/android/ui");
    for (const char* f : {"assetbundle/android/ui/a", "assetbundle/android/ui/b"}) {
        fs::copy_file(v1 / f, pkg() / f, fs::copy_options::overwrite_existing);
        list.emplace(std::string("/") + f, PathInfo(1000, Md5::OfText(testing_support::ReadFile(v1 / f))));
    }
    testing_support::WriteFile(pkg() / std::string(VersionList::kPackagedList), VersionList::WritePackagedList(list));
    StartClient();
    ASSERT_TRUE(AnsweredInto("FileDownload"));

    const DiffFileList& download = UpdateControllerEx::Instance()->m_file_download->DownloadList;
    std::vector<std::string> paths;
    for (const auto& [path, info] : download.list) paths.push_back(path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/assetbundle/android/ui/a", "/assetbundle/android/ui/c",
                                               "/version/remote/android_remote_file.zip"}));
    EXPECT_EQ(download.list.at("/assetbundle/android/ui/c").md5, Md5::OfText("c new"));
    EXPECT_EQ(download.list.at("/version/remote/android_remote_file.zip").size,
              static_cast<std::int32_t>(fs::file_size(served / "1001/version/remote/android_remote_file.zip")));
    EXPECT_EQ(ClientInfo::remoteResVersion, 1001);
    EXPECT_EQ(ClientInfo::resRoot, server.Url("/res/1001"));
    EXPECT_EQ(LuaLoader::Instance()->luaPakFiles(), (std::vector<std::string>{"game.pak"}));
    EXPECT_TRUE(UpdateControllerEx::Instance()->bHasUpdate);
    EXPECT_EQ(HostCalls("CallPlatformFunc", "start_update"), 1);
    // What the server serves there is the file itself.
    EXPECT_TRUE(Logged("key-path>>>>>>>>游戏资源需要更新"));
    std::lock_guard<std::mutex> lock(logMutex);
    ASSERT_FALSE(serverLog.empty());
    EXPECT_EQ(serverLog[0],
              "GET /config?ditch_name&os_type&local_res_version&level&sdk_version&channel_id&client_uid&local_level"
              "&engine_version&skip_update&plat_name&arm64&lua_pack 200");
}

}  // namespace
