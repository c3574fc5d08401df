// The start-up update on the running client: manual clock, real configuration scripts, a package
// built by xpack with its bundles and script packs stored scrambled under mapped names, a real
// version database, a recording host and the platform as a loopback HTTPS server. First start,
// the privacy wait, the first-open export, later starts and reinstalls, unusable version files,
// the error state with its log uploads and tips, and the restart when the application comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/client_install.h"
#include "core/asset_bundle_config.h"
#include "core/client_info.h"
#include "core/lua_script_mgr.h"
#include "core/main_start.h"
#include "engine/application.h"
#include "engine/player.h"
#include "engine/web/web_settings.h"
#include "foundation/md5.h"
#include "foundation/qlog.h"
#include "foundation/singleton.h"
#include "platform/host/host_activity.h"
#include "platform/host/pakx_helper.h"
#include "resources/res_service.h"
#include "resources/version_list.h"
#include "services/platform_msg_handler.h"
#include "tests/client/config_scripts.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/atomic_temps.h"
#include "tests/support/http_server.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/player_loop.h"
#include "tools/xpack/xpack.h"
#include "update/export_file_state.h"
#include "update/ui_load_panel.h"
#include "update/update_controller_ex.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HttpRoute;
using testing_support::HttpServer;

constexpr double kFrame = 1.0 / 60.0;

struct PackagePlan {
    std::string version = "1000";  // the text of "version/version.txt"; empty: no such file
    std::string level = "3";       // "version/rtype.txt"
    bool skipUpdate = false;
    bool privacyControl = false;  // PlatformTable.common carries "privacy_control"
    std::string prefixesLua;      // Lua value of first_open_export_prefixes; empty: not set
    // Package path -> plain bytes. Everything below the bundle, script-pack and misc folders is
    // stored scrambled under a mapped name.
    std::map<std::string, std::string> files = {
        {"assetbundle/android/ui/a", "ui a"},
        {"assetbundle/android/ui/b", "ui b"},
        {"assetbundle/android/shader/main", "shader main"},
        {"assetbundle/android/model/a", "model a"},
        {"scriptspak/android/bytes/64bit/extra.pak", "a pack"},
        {"misc/android/notes.txt", "misc notes"},
    };
};

class UpdateFlow : public ::testing::Test {
protected:
    void SetUp() override {
        config_scripts::ResetTargets();
        engine::Application::SetPersistentDataPath(data().string());
        engine::Application::SetStreamingAssetsPath(pkg().string());
        engine::Application::SetTemporaryCachePath((dir.path() / "cache").string());
        engine::Application::SetDataPath(pkg().string());
        host = std::make_shared<platform::RecordingHost>();
        host->facts.privacyAccepted = false;
        platform::SetHost(host);
        engine::web::Settings::SetCaFile(platformServer.caFile());
        platformServer.Route("/api/upload_clientlog.php", HttpRoute::Body("ok"));
        platformServer.Route("/device", HttpRoute::Body("ok"));
    }

    void TearDown() override {
        Stop();
        platform::SetHost(nullptr);
        engine::web::Settings::SetCaFile("");
        config_scripts::ResetTargets();
    }

    fs::path src() const { return dir.path() / "src"; }
    fs::path pkg() const { return dir.path() / "package"; }
    fs::path data() const { return dir.path() / "data"; }

    void Package(const PackagePlan& plan) {
        fs::remove_all(src());
        fs::remove_all(pkg());
        std::string platform(config_scripts::kPlatform);
        auto put = [&](const std::string& from, const std::string& to) { platform.replace(platform.find(from), from.size(), to); };
        put("\"http://plat.test\"", "\"" + platformServer.Url("") + "\"");
        put("\"http://static.test\"", "\"" + platformServer.Url("/device") + "\"");
        put("skip_update = 1", plan.skipUpdate ? "skip_update = 1" : "skip_update = 0");
        if (plan.privacyControl) put("} }", "privacy_control = 0, } }");
        testing_support::WriteFile(src() / "platform/platform.lua", platform);
        testing_support::WriteFile(
            src() / "scriptspak/engineconfig.lua",
            config_scripts::Engine(plan.prefixesLua.empty() ? "" : "first_open_export_prefixes = " + plan.prefixesLua));
        if (!plan.version.empty()) testing_support::WriteFile(src() / "version/version.txt", plan.version);
        if (!plan.level.empty()) testing_support::WriteFile(src() / "version/rtype.txt", plan.level);
        std::map<std::string, PathInfo> list;
        for (const auto& [path, bytes] : plan.files) {
            testing_support::WriteFile(src() / path, bytes);
            list.emplace("/" + path, PathInfo(7, Md5::OfText(bytes)));
        }
        testing_support::WriteFile(src() / std::string(VersionList::kPackagedList), VersionList::WritePackagedList(list));

        xpack::PackageOptions o;
        o.source = src();
        o.out = pkg();
        o.packTime = 1700000000;
        o.rawSeed = 0x5eed2024u;
        o.text = {"platform/platform.lua", "scriptspak/*.lua", std::string(VersionList::kPackagedList)};
        for (const char* pattern : {"assetbundle/**", "scriptspak/android/**", "misc/**"}) {
            bool used = false;
            for (const auto& [path, bytes] : plan.files) used = used || xpack::MatchPattern(pattern, path);
            if (!used) continue;
            o.raw.push_back(pattern);
            o.mapped.push_back(pattern);
        }
        xpack::BuildPackage(o);
    }

    void StartClient() {
        player = std::make_unique<engine::Player>(engine::ClockKind::Manual);
        engine::SceneObject::Create("Main Camera")->SetTag("MainCamera");
        engine::SceneObject::Create("Main")->AddComponent<MainStart>();
        player->Tick(kFrame);
    }

    // The process ends: every service and the player go; the data folder and the package stay.
    void Stop() {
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
        AssetBundleConfig::EncryptSeed = 0;
        AssetBundleConfig::EncryptSeedTXT = 0;
        AssetBundleConfig::nameMap.clear();
    }
    // A new process on the same device.
    void Restart() {
        Stop();
        config_scripts::ResetTargets();
        client::Install();
        host->ClearCalls();
        StartClient();
    }

    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) player->Tick(kFrame);
    }
    static UpdateControllerEx* Update() { return UpdateControllerEx::Instance(); }
    static std::string State() { return Update()->RunningStateName(); }
    bool TickUntilState(const std::string& name, int max = 120) {
        for (int i = 0; i < max && State() != name; ++i) Tick();
        return State() == name;
    }
    // Frames at a standing clock until `done`, for at most a minute of real time: the transfers
    // run on real sockets, and no time-out of theirs may fire while they do.
    bool StillUntil(const std::function<bool()>& done) {
        return testing_support::FramesUntilInRealTime(done, [&] { player->Tick(0.0); });
    }
    // Until the platform has received n requests.
    bool TickUntilRequests(std::size_t n) {
        return StillUntil([&] { return platformServer.RequestCount() >= n; });
    }
    // Other requests (the start-up beacon) may reach the server in any order with the uploads.
    bool TickUntilUploads(std::size_t n) {
        return StillUntil([&] { return Uploads().size() >= n; });
    }
    std::vector<testing_support::RecordedRequest> Uploads() const {
        std::vector<testing_support::RecordedRequest> out;
        for (const auto& r : platformServer.Requests())
            if (r.path == "/api/upload_clientlog.php") out.push_back(r);
        return out;
    }
    static int Info(const char* key) { return ResService::Instance()->GetClientInfo(key); }
    static UILoadPanel* Panel() { return UILoadPanel::Existing(); }
    std::string Log() const { return testing_support::ReadFile(data() / "client.log"); }
    std::string Writable(const std::string& path) const { return testing_support::ReadFile(data() / path); }
    bool HasWritable(const std::string& path) const { return fs::exists(data() / path); }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
        return n;
    }
    int HostCalls(const std::string& key) const {
        int n = 0;
        for (const platform::HostCall& c : host->CallsTo("CallPlatformFunc"))
            n += !c.args.empty() && platform::HostActivity::AsString(c.args[0]) == key;
        return n;
    }

    testing_support::TempDir dir;
    engine_test::LogCapture capture;
    HttpServer platformServer{HttpServer::Mode::Https};
    std::shared_ptr<platform::RecordingHost> host;
    std::unique_ptr<engine::Player> player;
};

TEST_F(UpdateFlow, AFreshInstallStoresThePackageWaitsForTheConsentAndExportsTheSelectedFiles) {
    PackagePlan plan;
    plan.privacyControl = true;
    plan.prefixesLua = R"("ui/,\\shader;ui/")";
    Package(plan);
    StartClient();
    ASSERT_TRUE(TickUntilState("FirstTimeGame"));

    for (const char* key : {"remote_version", "origin_version", "local_version", "tmp_version"}) EXPECT_EQ(Info(key), 1000) << key;
    for (const char* key : {"remote_level", "origin_level", "local_level"}) EXPECT_EQ(Info(key), 3) << key;
    EXPECT_EQ(Info("first_game"), 1);
    EXPECT_EQ(ClientInfo::localResVersion(), 1000);
    std::string log = Log();
    for (const char* line : {"Init Update StateMachine", "Enter State: ShowLoadingPanel", "Quit State: ShowLoadingPanel",
                             "Enter State: FirstTimeGame\n", "Enter State: FirstTimeGame true",
                             "[keypath] First Time Enter Game. local_version[1000] local_level[3]"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(Panel()->TipText(), "如果您是第一次打开游戏,请耐心等待加载");
    // No consent yet, so no device id for the beacon.
    EXPECT_NE(log.find("PlatformMsgHandler WebLog client_uid is empty"), std::string::npos);

    // "privacy_control" is there (its value 0 does not matter): the flow waits frame after frame,
    // and only a "true" consent counts.
    Tick(10);
    EXPECT_EQ(State(), "FirstTimeGame");
    host->SendToGameMain("PrivacyConfirm", "false");
    Tick(3);
    EXPECT_EQ(State(), "FirstTimeGame");
    host->SendToGameMain("PrivacyConfirm", "true");
    ASSERT_TRUE(TickUntilState("ConfigRequest"));

    // The prefixes ui/ and shader pick three of the five exportable files; misc/ is never one.
    log = Log();
    EXPECT_NE(log.find("FirstOpenExportPrefixes count:2 config:ui/,shader"), std::string::npos);
    EXPECT_NE(log.find("CoroutineExportFile total num 3 "), std::string::npos);
    EXPECT_EQ(Writable("assetbundle/android/ui/a"), "ui a");
    EXPECT_EQ(Writable("assetbundle/android/ui/b"), "ui b");
    EXPECT_EQ(Writable("assetbundle/android/shader/main"), "shader main");
    EXPECT_FALSE(HasWritable("assetbundle/android/model/a"));
    EXPECT_FALSE(HasWritable("scriptspak/android/bytes/64bit/extra.pak"));
    EXPECT_FALSE(HasWritable("misc/android/notes.txt"));
    EXPECT_EQ(ResService::Instance()->GetLocalDBResVersion("/assetbundle/android/ui/a"), 7);
    EXPECT_EQ(ResService::Instance()->GetLocalDBResMd5("/assetbundle/android/shader/main"), Md5::OfText("shader main"));
    EXPECT_EQ(Info("export_file"), 1);
    // The request's tip follows the export's.
    EXPECT_EQ(Panel()->TipText(), "正在发送更新请求");
    EXPECT_FLOAT_EQ(Panel()->BarValue(), 1.0f);
    EXPECT_TRUE(Panel()->IsProgressTextVisible());
    EXPECT_NE(log.find("Quit State: ExportFileState"), std::string::npos);
    EXPECT_NE(log.find("Enter State: ConfigRequest"), std::string::npos);

    // The consent sent the once-per-install beacon.
    ASSERT_TRUE(TickUntilRequests(1));
    const testing_support::RecordedRequest beacon = platformServer.Requests()[0];
    EXPECT_EQ(beacon.path, "/device");
    EXPECT_EQ(beacon.Param("ac"), "init_loading");
    EXPECT_EQ(beacon.Param("client_uid"), "xc-device-0001");
    EXPECT_EQ(Info("weblog_init_loading"), 1);
}

TEST_F(UpdateFlow, WithoutPrivacyControlTheFlowMovesOnAtOnceAndTheExportYieldsOncePerPercent) {
    PackagePlan plan;
    for (int i = 0; i < 250; ++i) plan.files.emplace("assetbundle/android/fx/f" + std::to_string(i), "fx " + std::to_string(i));
    Package(plan);
    StartClient();
    LuaScriptMgr::Current()->DoString("LoadingModule = { extracting_file = 'Unpacking {0}%...' }");
    ASSERT_TRUE(TickUntilState("FirstTimeGame"));
    Tick();
    ASSERT_EQ(State(), "ExportFileState") << "the first update moves on";
    EXPECT_TRUE(PlatformMsgHandler::privacyConfirm);

    std::vector<std::string> tips;
    int frames = 0;
    while (State() == "ExportFileState" && frames < 500) {
        tips.push_back(Panel()->TipText());
        EXPECT_FALSE(Panel()->IsProgressTextVisible());
        Tick();
        ++frames;
    }
    ASSERT_EQ(State(), "ConfigRequest");
    // 255 files, one frame per whole percent.
    EXPECT_GE(frames, 100);
    EXPECT_LE(frames, 103);
    EXPECT_NE(std::find(tips.begin(), tips.end(), "Unpacking 50%..."), tips.end());
    EXPECT_EQ(tips.back(), "Unpacking 100%...");
    EXPECT_NE(Log().find("CoroutineExportFile total num 255 "), std::string::npos);
    EXPECT_EQ(Writable("assetbundle/android/fx/f249"), "fx 249");
    EXPECT_EQ(Writable("scriptspak/android/bytes/64bit/extra.pak"), "a pack");
    EXPECT_FALSE(HasWritable("misc/android/notes.txt"));

    // The first start sent the beacon itself: the consent was not asked for.
    ASSERT_TRUE(TickUntilRequests(1));
    EXPECT_EQ(platformServer.Requests()[0].Param("ac"), "init_loading");
}

// The disk fills up during the first-open export: 302 with its dialog, every exported file whole
// and recorded, none half written, and the export is not marked done; the next start with room
// exports the rest and moves on.
TEST_F(UpdateFlow, AFullDiskStopsTheExportWith302AndTheNextStartExportsTheRest) {
    PackagePlan plan;
    for (int i = 0; i < 250; ++i) plan.files.emplace("assetbundle/android/fx/f" + std::to_string(i), "fx " + std::to_string(i));
    Package(plan);
    StartClient();
    ASSERT_TRUE(TickUntilState("FirstTimeGame"));
    {
        testing_support::SmallDisk disk(300);
        ASSERT_TRUE(TickUntilState("UpdateError", 500));
    }
    EXPECT_EQ(Panel()->TipText(), "内存空间不足   错误码(302)");
    EXPECT_NE(Log().find("[KeyPath] CoroutineExportFile: no room on the disk for "), std::string::npos);
    EXPECT_NE(Info("export_file"), 1);
    EXPECT_EQ(testing_support::AtomicTempsIn(data()), std::vector<std::string>{});
    int exported = 0;
    for (const auto& [path, bytes] : plan.files) {
        if (!HasWritable(path)) continue;
        ++exported;
        EXPECT_EQ(Writable(path), bytes) << path;
        EXPECT_EQ(ResService::Instance()->GetLocalDBResMd5("/" + path), Md5::OfText(bytes)) << path;
    }
    EXPECT_GT(exported, 0);
    EXPECT_LT(exported, 250);

    Restart();
    ASSERT_TRUE(TickUntilState("ConfigRequest", 500));
    EXPECT_EQ(Info("export_file"), 1);
    EXPECT_EQ(Writable("assetbundle/android/fx/f249"), "fx 249");
    EXPECT_EQ(Writable("assetbundle/android/ui/a"), "ui a");
}

TEST_F(UpdateFlow, LaterStartsKeepTheirDataAndAReinstallResetsItToTheNewPackage) {
    PackagePlan plan;
    Package(plan);
    StartClient();
    ASSERT_TRUE(TickUntilState("ConfigRequest"));
    EXPECT_NE(Log().find("CoroutineExportFile total num 5 "), std::string::npos);

    // Later the client updated itself: a newer local version, a patched file, a remote list.
    ResService::Instance()->SetLocalVersion(1005);
    ResService::Instance()->SetTempVersion(1005);
    testing_support::WriteFile(data() / "assetbundle/android/ui/a", "patched");
    const std::string remoteList = VersionList::RemoteListJson("android");
    testing_support::WriteFile(data() / remoteList, "{}");

    // Same package: nothing is stored and the export is not run again.
    Restart();
    ASSERT_TRUE(TickUntilState("ConfigRequest"));
    std::string log = Log();
    EXPECT_NE(log.find("Enter State: FirstTimeGame false"), std::string::npos);
    EXPECT_EQ(log.find("Re Install detected"), std::string::npos);
    EXPECT_EQ(log.find("First Time Enter Game"), std::string::npos);
    EXPECT_NE(log.find("Enter State: ExportFileState"), std::string::npos);
    EXPECT_EQ(log.find("CoroutineExportFile"), std::string::npos);
    EXPECT_EQ(Info("local_version"), 1005);
    EXPECT_EQ(Info("tmp_version"), 1005);
    EXPECT_EQ(Writable("assetbundle/android/ui/a"), "patched");
    EXPECT_TRUE(HasWritable(remoteList));

    // Another package over the same data: its numbers replace every stored one, no remote
    // version is known to be on disk (tmp -1), and the downloaded remote list is gone.
    plan.version = "1001";
    plan.level = " 4\n";
    Package(plan);
    Restart();
    ASSERT_TRUE(TickUntilState("ConfigRequest"));
    log = Log();
    EXPECT_NE(log.find("Re Install detected, change request version from 1000 to 1001 and level from 3 to 4"),
              std::string::npos);
    for (const char* key : {"origin_version", "remote_version", "local_version"}) EXPECT_EQ(Info(key), 1001) << key;
    for (const char* key : {"origin_level", "remote_level", "local_level"}) EXPECT_EQ(Info(key), 4) << key;
    EXPECT_EQ(Info("tmp_version"), -1);
    EXPECT_EQ(Info("first_game"), 1);
    EXPECT_FALSE(HasWritable(remoteList));
}

TEST_F(UpdateFlow, UnusableVersionFilesStopWithError600AndStoreNothing) {
    struct Case {
        const char* name;
        const char* version;
        const char* level;
    };
    const Case cases[] = {
        {"no version file", "", "3"},
        {"no level file", "1000", ""},
        {"a word", "1000", "abc"},
        {"trailing text", "12x", "3"},
        {"beyond 32 bits", "4294967296", "3"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            Stop();
            fs::remove_all(data());
            client::Install();
        }
        first = false;
        PackagePlan plan;
        plan.version = c.version;
        plan.level = c.level;
        Package(plan);
        host->ClearCalls();
        StartClient();
        ASSERT_TRUE(TickUntilState("UpdateError"));
        EXPECT_TRUE(Update()->IsUpdateError());
        EXPECT_EQ(Panel()->TipText(), "本地配置文件有误   错误码(600)");
        EXPECT_FALSE(Panel()->IsLoadCircleShown());
        EXPECT_EQ(HostCalls("update_error"), 1);
        EXPECT_EQ(Info("first_game"), 0);
        EXPECT_EQ(Info("local_version"), 0);
        EXPECT_EQ(Info("origin_version"), 0);
        // The error state has no work of its own: the flow stays.
        Tick(5);
        EXPECT_EQ(State(), "UpdateError");
    }
}

TEST_F(UpdateFlow, AnErrorUploadsTheLogsOverHttpsFirstAndTheyCarryNoQueryValues) {
    host->facts.privacyAccepted = true;  // the beacon, with its query, goes out during the start
    PackagePlan plan;
    plan.level = "abc";
    Package(plan);
    StartClient();
    ASSERT_TRUE(TickUntilState("UpdateError"));
    ASSERT_TRUE(TickUntilRequests(2));
    for (int i = 0; i < 30; ++i) Tick();

    const std::vector<testing_support::RecordedRequest> uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u) << "only client.log exists on a fresh install";
    std::map<std::string, testing_support::RecordedRequest::Part> parts;
    for (const auto& p : uploads[0].parts) parts[p.field] = p;
    EXPECT_EQ(parts["files[]"].fileName, "client.log");
    EXPECT_EQ(parts["sdk_version"].content, "9.1");
    const std::string& uploaded = parts["files[]"].content;
    // Everything up to the error, the upload's own lines included.
    EXPECT_NE(uploaded.find("UpdateControllerEx ToUpdateError 600"), std::string::npos);
    EXPECT_NE(uploaded.find("/device?sdk_version=*&ditch_name=*&client_uid=*"), std::string::npos);
    EXPECT_EQ(uploaded.find("client_uid=xc-device"), std::string::npos);
    EXPECT_EQ(uploaded.find("ac=init_loading"), std::string::npos);
    EXPECT_EQ(uploaded.find("ditch_name=test_ditch"), std::string::npos);
}

TEST_F(UpdateFlow, TheControllerSwitchesShowsEveryErrorCodeAndRestartsWhenTheApplicationComesBack) {
    {
        UpdateControllerEx notStarted;
        EXPECT_FALSE(notStarted.IsUpdateError());
        notStarted.ToUpdateError(LoadingError::LS_TIMEOUT);
        notStarted.ToConfigRequest();
        EXPECT_FALSE(notStarted.IsUpdateError());
        EXPECT_EQ(notStarted.RunningStateName(), "");
    }
    Package(PackagePlan{});
    StartClient();
    ASSERT_TRUE(TickUntilState("ConfigRequest"));
    UpdateControllerEx* update = Update();
    EXPECT_FALSE(update->IsUpdateError());

    // A running state is left alone.
    update->ToConfigRequest();
    EXPECT_EQ(Count(Log(), "Enter State: ConfigRequest"), 1);
    EXPECT_EQ(Count(Log(), "Quit State: ConfigRequest"), 0);

    // The error state is entered again with each new code; each entry uploads the logs again.
    const int stops = Count(Log(), "[KeyPath]StopDownloadOrWriteFile");
    update->ToUpdateError(LoadingError::LS_FILE_DOWNLOAD_ERROR);
    EXPECT_TRUE(update->IsUpdateError());
    EXPECT_EQ(Panel()->TipText(), "文件下载失败   错误码(100)");
    EXPECT_FALSE(Panel()->IsLoadCircleShown());
    update->ToUpdateError(LoadingError::LS_USER_CANCEL_UPDATE);
    EXPECT_EQ(Panel()->TipText(), "您取消了更新");
    std::string log = Log();
    EXPECT_EQ(Count(log, "Enter State: UpdateError"), 2);
    EXPECT_EQ(Count(log, "Quit State: UpdateError"), 1);
    EXPECT_EQ(Count(log, "[KeyPath]StopDownloadOrWriteFile"), stops + 2);
    EXPECT_EQ(HostCalls("update_error"), 2);
    ASSERT_TRUE(TickUntilUploads(2));

    // Texts come from LoadingModule when it has them, else the defaults; every code has a row.
    LuaScriptMgr::Current()->DoString("LoadingModule = { file_download_error = 'download failed', error_code = 'code' }");
    update->ToUpdateError(LoadingError::LS_FILE_DOWNLOAD_ERROR);
    EXPECT_EQ(Panel()->TipText(), "download failed   code(100)");
    LuaScriptMgr::Current()->DoString("LoadingModule = nil");
    const std::pair<LoadingError, const char*> rows[] = {
        {LoadingError::LS_FILE_RELEASE_FAILED, "文件释放失败   错误码(500)"},
        {LoadingError::LS_CONFIG_FILE_ERROR, "请求配置文件失败，请检查网络   错误码(103)"},
        {LoadingError::LS_SDK_ERROR, "当前客户端版本过低，请先更新客户端   错误码(102)"},
        {LoadingError::LS_FILE_DOWNLOAD_ERROR, "文件下载失败   错误码(100)"},
        {LoadingError::LS_TIMEOUT, "文件下载超时   错误码(700)"},
        {LoadingError::LS_MD5_NOT_MATCH, "文件下载校验失败   错误码(701)"},
        {LoadingError::LS_EXTRACT_ERROR, "解压文件失败   错误码(900)"},
        {LoadingError::LS_PLATFORM_ERROR, "本地配置文件有误   错误码(600)"},
        {LoadingError::LS_NO_INTERNET_ERROR, "没有网络，请检查网络连接   错误码(301)"},
        {LoadingError::LS_SPACE_NOT_ENOUGH, "内存空间不足   错误码(302)"},
        {LoadingError::LS_SD_CARD_UNMOUNT, "sd卡加载失败   错误码(300)"},
        {LoadingError::LS_USER_CANCEL_UPDATE, "您取消了更新"},
        {LoadingError::LS_SERVER_IS_UPDATING, "88正在更新，请骚等片刻再进入游戏   错误码(201)"},
        {LoadingError::LS_CONFIG_PARAMTER_ERROR, "请求配置参数错误   错误码(104)"},
        {LoadingError::LS_CONFIG_DIFF_FILE_ERROR, "差异文件生成失败   错误码(101)"},
    };
    for (const auto& [code, tip] : rows) {
        update->ToUpdateError(code);
        EXPECT_EQ(Panel()->TipText(), tip);
    }

    // Losing the focus changes nothing; coming back restarts the flow at FirstTimeGame with the
    // bar and the resource service reset.
    Tick(3);
    player->SetFocus(false);
    EXPECT_EQ(State(), "UpdateError");
    const int resets = Count(Log(), "[KeyPath]ResService InitLocalVersionJson begin");
    player->SetFocus(true);
    log = Log();
    EXPECT_NE(log.find("[KeyPath] OnApplicationFocus reconnect"), std::string::npos);
    EXPECT_NE(log.find("[KeyPath]ResetProcessbar reset process bar to 0%"), std::string::npos);
    EXPECT_EQ(Count(log, "[KeyPath]ResService InitLocalVersionJson begin"), resets + 1);
    EXPECT_EQ(State(), "FirstTimeGame");
    EXPECT_NE(log.find("Enter State: FirstTimeGame false"), std::string::npos);
    ASSERT_TRUE(TickUntilState("ConfigRequest"));
    EXPECT_EQ(Count(Log(), "Enter State: ConfigRequest"), 2);

    // Outside the error state the focus does not restart anything.
    player->SetFocus(false);
    player->SetFocus(true);
    EXPECT_EQ(Count(Log(), "[KeyPath] OnApplicationFocus reconnect"), 1);
    EXPECT_EQ(State(), "ConfigRequest");
}

// The demo's panel template built by xpack, as the bytes of its bundle file.
std::string PanelBundle() {
    const char* root = std::getenv("XC_SOURCE_DIR");
    if (root == nullptr) return {};
    testing_support::TempDir src;
    fs::copy(fs::path(root) / "examples/demo/ui/first_loading_view", src.path(), fs::copy_options::recursive);
    fs::copy_file(fs::path(root) / "examples/demo/ui/fonts/DejaVuSans.ttf", src.path() / "wqy-microhei.ttc");
    std::ostringstream out, err;
    const fs::path bundle = src.path() / "out.bundle";
    if (xpack::Run({"bundle", "--source", src.str(), "--description", (src.path() / "first_loading_view_bundle.json").string(),
                    "--out", bundle.string()},
                   out, err) != 0)
        return {};
    return testing_support::ReadFile(bundle);
}

TEST_F(UpdateFlow, TheStartUpOpensThePanelHiddenWhenItWakesAndShowsItOnTheSecondCountedUpdate) {
    PackagePlan plan;
    plan.files["assetbundle/android/" + std::string(UILoadPanel::kBundle)] = PanelBundle();
    ASSERT_FALSE(plan.files.rbegin()->second.empty());
    Package(plan);
    StartClient();
    UILoadPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->uiObj);
    EXPECT_TRUE(panel->IsShowComplete());
    EXPECT_FALSE(panel->uiObj->activeSelf());
    // The platform read comes before the view: its set-up of the upload entry fails once, before
    // the view is laid out.
    std::string log = Log();
    EXPECT_EQ(Count(log, "[KeyPath]UILoadPanel InitUploadLog fail"), 1);
    EXPECT_LT(log.find("[KeyPath]UILoadPanel InitUploadLog fail"), log.find("[KeyPath] loading_background_images"));
    for (int i = 0; i < 5 && !panel->IsViewShown(); ++i) Tick();
    EXPECT_TRUE(panel->uiObj->activeSelf());
    // The panel's own frame step carries its bar to the end in the running client.
    panel->SetProcess(1.0f);
    for (int i = 0; i < 200 && !panel->IsProcessEnd(); ++i) Tick();
    EXPECT_TRUE(panel->IsProcessEnd());
    EXPECT_GE(Count(Log(), "[KeyPath] Loading Process 100% Finish!"), 1);
}

TEST(ExportTips, APatternTakesThePercentWhereItSaysOrAtItsEnd) {
    ExportFileState state;
    const std::pair<const char*, const char*> cases[] = {
        {"", "35%"},
        {"Unpacking {0}%", "Unpacking 35%"},
        {"{0}% / {0}%", "35% / 35%"},
        {"Unpacking ", "Unpacking 35%"},
    };
    for (const auto& [pattern, tip] : cases) {
        state.mTipsConfig = pattern;
        EXPECT_EQ(state.GetExportTips(35), tip) << pattern;
    }
}

}  // namespace
