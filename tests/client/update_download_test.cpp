// The download, unzip and finish of the start-up update on the running client: manual clock, real
// configuration scripts, a real version database, a recording host, and the update's files over
// loopback HTTP. Versions 1000 and 1001 are built by xpack as the update server serves them (loose
// files or zip packages); the configuration answer is the update server's own; a scripted server
// serves the answer and the files, so single files can be withheld, stalled, cut short or spoiled.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/client_install.h"
#include "core/client_info.h"
#include "core/lua_script_mgr.h"
#include "core/main_start.h"
#include "engine/application.h"
#include "engine/player.h"
#include "foundation/md5.h"
#include "foundation/qlog.h"
#include "foundation/singleton.h"
#include "platform/host/host_activity.h"
#include "platform/host/pakx_helper.h"
#include "resources/download_manager.h"
#include "resources/res_service.h"
#include "resources/version_list.h"
#include "resources/www_downloaders.h"
#include "services/platform_msg_handler.h"
#include "tests/client/config_scripts.h"
#include "update/file_download_state.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/atomic_temps.h"
#include "tests/support/http_server.h"
#include "tests/support/player_loop.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tools/updateserver/update_server.h"
#include "tools/xpack/xpack.h"
#include "update/file_download_state.h"
#include "update/ui_load_panel.h"
#include "update/update_controller_ex.h"
#include "update/update_finish_state.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HttpRoute;
using testing_support::HttpServer;

constexpr double kFrame = 0.1;
using Files = std::map<std::string, std::string>;  // asset path below the package -> bytes

const Files kVersion1000 = {
    {"assetbundle/android/ui/a", "ui a, version 1000"},
    {"assetbundle/android/ui/b", "ui b, version 1000"},
    {"assetbundle/android/ui/keep", "unchanged"},
    {"scriptspak/android/bytes/64bitv2/game.pak", "pack 1000"},
};

// 1001 changes a, b and the pack, and adds four files: seven downloads, more than the batch
// downloader hands over in one second.
Files Version1001() {
    Files f = kVersion1000;
    f["assetbundle/android/ui/a"] = "ui a, version 1001";
    f["assetbundle/android/ui/b"] = "ui b, version 1001";
    f["scriptspak/android/bytes/64bitv2/game.pak"] = "pack 1001";
    for (const char* n : {"c", "d", "e", "f"}) f[std::string("assetbundle/android/ui/new_") + n] = std::string(3000, *n);
    return f;
}

std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, nullptr);
    zip_source_keep(out);
    zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, nullptr);
    std::vector<std::string> keep;
    keep.reserve(entries.size());
    for (const auto& [name, data] : entries) {
        keep.push_back(data);
        zip_file_add(z, name.c_str(), zip_source_buffer(z, keep.back().data(), keep.back().size(), 0), ZIP_FL_ENC_UTF_8);
    }
    zip_close(z);
    zip_source_open(out);
    zip_source_seek(out, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(out);
    zip_source_seek(out, 0, SEEK_SET);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    zip_source_read(out, bytes.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(out);
    zip_source_free(out);
    return bytes;
}

class UpdateDownload : public ::testing::Test {
protected:
    void SetUp() override {
        config_scripts::ResetTargets();
        engine::Application::SetPersistentDataPath(data().string());
        engine::Application::SetStreamingAssetsPath(pkg().string());
        engine::Application::SetTemporaryCachePath((dir.path() / "cache").string());
        engine::Application::SetDataPath(pkg().string());
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        host = std::make_shared<platform::RecordingHost>();
        platform::SetHost(host);
        web = std::make_unique<HttpServer>();
        ClientInfo::IsOpenDllUpdate = false;
        headerTimeout = WWWDownloader::headerTimeoutMs.load();
    }
    void TearDown() override {
        web->ReleaseStalls();
        if (player) player->Shutdown();
        player.reset();
        web.reset();
        if (LuaScriptMgr::Current()) LuaScriptMgr::Current()->Destroy();
        LuaScriptMgr::DestroyInstance();
        LuaScriptMgr::SetLuaPath(nullptr);
        LuaScriptMgr::SetLuaGetBuf(nullptr);
        QLog::QuitGame();
        SingletonRegistry::DestroyAll();
        PlatformMsgHandler::privacyConfirm = false;
        PakxHelper::deviceid.clear();
        platform::SetHost(nullptr);
        ClientInfo::IsOpenDllUpdate = false;
        WWWDownloader::headerTimeoutMs = headerTimeout;
        config_scripts::ResetTargets();
    }
    // For tables of cases: the next case starts on an empty folder with a client installed anew.
    void StartAfresh() {
        TearDown();
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        tips.clear();
        lines.clear();
        SetUp();
        client::Install();
    }
    // The next start of the client on the same device: the data folder stays.
    void Restart() {
        TearDown();
        tips.clear();
        lines.clear();
        SetUp();
        client::Install();
    }
    fs::path pkg() const { return dir.path() / "package"; }
    fs::path data() const { return dir.path() / "data"; }
    fs::path served() const { return dir.path() / "served"; }

    // Both versions as the update server serves them; with packages, 1001's ui files travel in
    // one zip package.
    void BuildVersions(const Files& v1001, bool zipPackage = false) {
        for (const auto& [v, files] : {std::pair<int, const Files*>{1000, &kVersion1000}, {1001, &v1001}}) {
            const fs::path src = dir.path() / ("src" + std::to_string(v));
            for (const auto& [path, bytes] : *files) testing_support::WriteFile(src / path, bytes);
            xpack::RemoteOptions r;
            r.source = src;
            r.out = served() / std::to_string(v);
            r.version = v;
            if (v == 1001) r.previous = served() / "1000";
            if (v == 1001 && zipPackage) r.zipPackages = {{"/zip/ui.zip", "assetbundle/android/ui/**"}};
            r.priorities = filePriorities;
            xpack::BuildRemoteVersion(r);
        }
    }
    // Replaces 1001's package by other bytes, listed with their own md5 and size.
    void ReplacePackage(const std::string& bytes) {
        testing_support::WriteFile(served() / "1001/zip/ui.zip", bytes);
        const fs::path list = served() / "1001" / xpack::ZipPackagesJson("android");
        nlohmann::json j = nlohmann::json::parse(testing_support::ReadFile(list));
        j["/zip/ui.zip"]["md5"] = Md5::OfText(bytes);
        j["/zip/ui.zip"]["size"] = bytes.size();
        testing_support::WriteFile(list, j.dump());
    }

    // The configuration answer for version 1000, and every served file of 1001, on the scripted
    // server; `change` may then re-route single files. The package holds version 1000.
    void Start(const std::function<void()>& change = {}, const std::string& ditch = "test_ditch", std::int32_t level = 3,
               const std::string& mobileExtra = "") {
        updateserver::Options o;
        o.versions = served().string();
        updateserver::UpdateServer server(o);
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
        std::string answer = server.ConfigAnswer("1000", web->Url(""), answerForLevel ? std::to_string(level) : "");
        if (!mobileExtra.empty()) answer.replace(answer.find("  force_update = 0"), 0, mobileExtra);
        web->Route("/a", HttpRoute::Body(answer));
        web->Route("/b", HttpRoute::Body(answer));
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(served() / "1001")) {
            if (!e.is_regular_file()) continue;
            const std::string rel = fs::relative(e.path(), served() / "1001").generic_string();
            Serve("/" + rel, HttpRoute::Body(testing_support::ReadFile(e.path())));
        }
        if (change) change();

        std::string platform(config_scripts::kPlatform);
        auto put = [&](const std::string& from, const std::string& to) { platform.replace(platform.find(from), from.size(), to); };
        put("http://config.test/a", web->Url("/a"));
        put("http://config.test/b", web->Url("/b"));
        put("\"test_ditch\"", "\"" + ditch + "\"");
        put("skip_update = 1", "skip_update = 0");
        config_scripts::Write(pkg(), platform, config_scripts::Engine("check_md5 = 1"));
        config_scripts::WriteVersionFiles(pkg(), 1000, level);
        std::map<std::string, PathInfo> list;
        for (const auto& [path, bytes] : kVersion1000) {
            testing_support::WriteFile(pkg() / path, bytes);
            list.emplace("/" + path, PathInfo(1000, Md5::OfText(bytes)));
        }
        testing_support::WriteFile(pkg() / std::string(VersionList::kPackagedList), VersionList::WritePackagedList(list));

        player = std::make_unique<engine::Player>(engine::ClockKind::Manual);
        engine::SceneObject::Create("Main Camera")->SetTag("MainCamera");
        engine::SceneObject::Create("Main")->AddComponent<MainStart>();
        Tick();
    }

public:
    // A file of 1001 at its asset path; the client asks for it below the root with the path's own
    // leading "/".
    void Serve(const std::string& path, const HttpRoute& route) {
        web->Route("/res/1001" + path, route);
        web->Route("/res/1001/" + path, route);
    }

protected:

    // One frame; what the panel shows is kept, each text once in the order first shown.
    void Tick() {
        player->Tick(kFrame);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        if (const UILoadPanel* p = UILoadPanel::Existing()) {
            if (tips.empty() || tips.back() != p->TipText()) tips.push_back(p->TipText());
            if (lines.empty() || lines.back() != p->ProgressText()) lines.push_back(p->ProgressText());
        }
    }
    // Frames until done, for at most `limit` of real time (downloads and unzips run on threads).
    bool TickUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end) Tick();
        return done();
    }
    static std::string State() { return UpdateControllerEx::Instance()->RunningStateName(); }
    // Until the flow has handed over, or stopped on an error.
    bool TickUntilEnd() {
        return TickUntil([] { return UpdateControllerEx::Instance()->isUpdateFinish || State() == "UpdateError"; });
    }
    std::string Log() const { return testing_support::ReadFile(data() / "client.log"); }
    bool Logged(const std::string& line) const { return Log().find(line) != std::string::npos; }
    static std::string Shown() { return UILoadPanel::Existing() ? UILoadPanel::Existing()->TipText() : ""; }
    int HostCalls(const std::string& first) const {
        int n = 0;
        for (const platform::HostCall& c : host->CallsTo("CallPlatformFunc"))
            n += !c.args.empty() && platform::HostActivity::AsString(c.args[0]) == first;
        return n;
    }
    // Every transfer handed to a provider has reported back, so none can still write, and none
    // left a temporary behind.
    bool TransfersOver() const {
        return ResService::Instance()->GetDownloadingNum() == 0 && testing_support::AtomicTempsIn(data()).empty();
    }
    // Every file of the version in the writable folder with its md5 recorded, no temporary left.
    void ExpectWritableHolds(const Files& files, const std::set<std::string>& only = {}) {
        ResService* res = ResService::Instance();
        for (const auto& [path, bytes] : files) {
            if (!only.empty() && !only.contains(path)) continue;
            SCOPED_TRACE(path);
            EXPECT_EQ(testing_support::ReadFile(data() / path), bytes);
            EXPECT_TRUE(Md5::Same(res->GetLocalDBResMd5("/" + path), Md5::OfText(bytes)));
        }
        EXPECT_EQ(testing_support::AtomicTempsIn(data()), std::vector<std::string>{});
    }

    // The served versions' own priorities (resource levels), and whether the answer is the one for
    // the client's level rather than for every file.
    std::vector<xpack::RemoteOptions::FilePriority> filePriorities;
    bool answerForLevel = false;

    testing_support::TempDir dir;
    engine_test::LogCapture capture;
    std::unique_ptr<HttpServer> web;
    std::shared_ptr<platform::RecordingHost> host;
    std::unique_ptr<engine::Player> player;
    std::vector<std::string> tips, lines;
    int headerTimeout = 0;
};

TEST_F(UpdateDownload, ChangedFilesArriveWithSizeAndSpeedEachSecondThenTheVersionsAreCommitted) {
    const Files v1001 = Version1001();
    BuildVersions(v1001);
    // One file is held back until the panel has shown a report: a second of frames then passes
    // inside the download however fast the other files come.
    const std::string held = "/assetbundle/android/ui/new_f";
    Start([&] { Serve(held, HttpRoute::Body(v1001.at(held.substr(1))).WithHeaderDelay(testing_support::kUntilReleased)); });
    const std::regex line(R"(已下载\d+\.\d\dM/0\.\d\dM, 下载速度:[\d,]+\.\d\d(KB|MB)/s)");
    auto reported = [&] {
        for (const std::string& l : lines)
            if (std::regex_match(l, line)) return true;
        return false;
    };
    ASSERT_TRUE(TickUntil(reported)) << ::testing::PrintToString(lines);
    web->ReleaseStalls();
    ASSERT_TRUE(TickUntilEnd()) << State();
    ASSERT_TRUE(UpdateControllerEx::Instance()->isUpdateFinish) << Shown();

    // At least one report, in the default texts, and the tip with the whole percentage.
    int reports = 0;
    for (const std::string& l : lines) reports += std::regex_match(l, line);
    EXPECT_GE(reports, 1) << ::testing::PrintToString(lines);
    int percentTips = 0;
    for (const std::string& t : tips) percentTips += std::regex_match(t, std::regex(R"(正在下载最新文件\d+%)"));
    EXPECT_GE(percentTips, 1) << ::testing::PrintToString(tips);
    EXPECT_EQ(UILoadPanel::Existing()->ProgressText(), "");  // cleared by the success

    ExpectWritableHolds(v1001, {"assetbundle/android/ui/a", "assetbundle/android/ui/b", "assetbundle/android/ui/new_c",
                                "assetbundle/android/ui/new_f", "scriptspak/android/bytes/64bitv2/game.pak"});
    EXPECT_FALSE(fs::exists(data() / "assetbundle/android/ui/keep"));  // unchanged: not fetched
    ResService* res = ResService::Instance();
    EXPECT_EQ(ClientInfo::localResVersion(), 1001);
    EXPECT_EQ(res->GetTempVersion(), 1001);
    EXPECT_EQ(res->GetClientInfo("remote_version"), 1001);
    EXPECT_EQ(HostCalls("enter_download"), 1);
    EXPECT_EQ(HostCalls("finish_update"), 1);
    const std::string log = Log();
    for (const char* l : {"key->path>>>>> download complete file completed", "UpdateFinishState Reload, bSkipUpdate: False",
                          "UpdateFinishState Reload, remoteResVersion: 1001, ResRemoteLevel: 3",
                          "UpdateFinishState Reload, ClearUrlCache", "DownloadManager OnQuitFileDownloadState",
                          "[keypath] xClientProxy_Reload_begin"})
        EXPECT_NE(log.find(l), std::string::npos) << l;
    // The versions are committed only once every file is in.
    EXPECT_LT(log.find("key->path>>>>> download complete file completed"), log.find("UpdateFinishState Reload, remoteResVersion"));
    EXPECT_FALSE(UpdateControllerEx::Instance()->bHasUpdate);
}

// A changed and a new file above the client's level stay out of the update; the new remote list
// names them, so they stay outdated until a later download (a scene's, a level's) takes them.
TEST_F(UpdateDownload, FilesAboveTheClientsLevelAreLeftOutAndStayOutdatedForALaterDownload) {
    const Files v1001 = Version1001();
    filePriorities = {{"assetbundle/android/ui/b", 4}, {"assetbundle/android/ui/new_f", 4}};
    answerForLevel = true;
    BuildVersions(v1001);
    Start({}, "test_ditch", /*level=*/3);
    ASSERT_TRUE(TickUntilEnd()) << State();
    ASSERT_TRUE(UpdateControllerEx::Instance()->isUpdateFinish) << Shown();

    ExpectWritableHolds(v1001, {"assetbundle/android/ui/a", "assetbundle/android/ui/new_c",
                                "scriptspak/android/bytes/64bitv2/game.pak"});
    EXPECT_FALSE(fs::exists(data() / "assetbundle/android/ui/b"));
    EXPECT_FALSE(fs::exists(data() / "assetbundle/android/ui/new_f"));
    EXPECT_EQ(ClientInfo::localResVersion(), 1001);
    ResService* res = ResService::Instance();
    EXPECT_FALSE(res->CheckIsNeedUpdate("/assetbundle/android/ui/a"));
    std::vector<std::string> outdated;
    res->BatchEnsureFileList({"/assetbundle/android/ui/a", "/assetbundle/android/ui/b", "/assetbundle/android/ui/new_f"},
                             outdated);
    EXPECT_EQ(outdated, (std::vector<std::string>{"/assetbundle/android/ui/b", "/assetbundle/android/ui/new_f"}));
}

TEST_F(UpdateDownload, AZipModeUpdateUnzipsItsPackageWithTheCountAndFinishes) {
    const Files v1001 = Version1001();
    BuildVersions(v1001, /*zipPackage=*/true);
    Start();
    ASSERT_TRUE(TickUntilEnd()) << State();
    ASSERT_TRUE(UpdateControllerEx::Instance()->isUpdateFinish) << Shown();
    EXPECT_TRUE(Logged("Enter State: FileExtract"));
    EXPECT_TRUE(std::regex_search(Log(), std::regex(R"(\[keypath\] FileExtract unzipped \(\d+/\d+\))")));
    // The package went to the unzip as soon as it and the new list were in, before the batch ended.
    const std::size_t early = Log().find("FileExtract unzips /zip/ui.zip while the download goes on");
    ASSERT_NE(early, std::string::npos);
    EXPECT_LT(early, Log().find("download complete file completed"));
    // The pack is loose; the ui files came in the package, unzipped against the reloaded list.
    ExpectWritableHolds(v1001, {"assetbundle/android/ui/a", "assetbundle/android/ui/b", "assetbundle/android/ui/new_d",
                                "scriptspak/android/bytes/64bitv2/game.pak"});
    // Gone once unzipped, and with it its record: a later update fetches it again.
    EXPECT_FALSE(fs::exists(data() / "zip/ui.zip"));
    EXPECT_EQ(ResService::Instance()->GetLocalDBResMd5("/zip/ui.zip"), "");
    EXPECT_FALSE(UpdateControllerEx::Instance()->NeedExtractState());
    bool unzipLine = false;
    for (const auto& e : capture.entries) unzipLine |= e.text == "key->path>>>>> unzip file completed";
    EXPECT_TRUE(unzipLine);
    for (const std::string& t : tips)
        if (t.starts_with("正在解压文件") && t != "正在解压文件") {
            EXPECT_TRUE(std::regex_match(t, std::regex(R"(正在解压文件\(\d+/\d+\))"))) << t;
        }
    EXPECT_EQ(ClientInfo::localResVersion(), 1001);
}

TEST_F(UpdateDownload, AFailedDownloadStopsWithItsCodeAndLeavesNoHalfFile) {
    struct Case {
        const char* name;
        std::function<void(UpdateDownload&)> change;
        const char* ditch;
        const char* shown;
    };
    const std::string b = "/assetbundle/android/ui/b";
    const Case cases[] = {
        {"a spoiled file", [&](UpdateDownload& s) { s.Serve(b, HttpRoute::Body("ui b, version 100X")); }, "test_ditch",
         "文件下载校验失败   错误码(701)"},
        {"a listed file the server lacks", [&](UpdateDownload& s) { s.Serve(b, HttpRoute::Body("").WithStatus(404)); }, "test_ditch",
         "文件下载失败   错误码(100)"},
        {"a server that closes early",
         [&](UpdateDownload& s) { s.Serve(b, HttpRoute::Body("ui b, version 1001").WithCloseAfter(4)); }, "test_ditch",
         "文件下载失败   错误码(100)"},
        // Only here is the wait for headers short: the answer never comes, however long it is.
        {"a server that never answers",
         [&](UpdateDownload& s) {
             WWWDownloader::headerTimeoutMs = 300;
             s.Serve(b, HttpRoute::Body("x").WithHeaderDelay(testing_support::kUntilReleased));
         },
         "test_ditch", "文件下载超时   错误码(700)"},
        {"a spoiled file on channel 88", [&](UpdateDownload& s) { s.Serve(b, HttpRoute::Body("ui b, version 100X")); }, "88",
         "88正在更新，请骚等片刻再进入游戏   错误码(201)"},
    };
    const Files v1001 = Version1001();
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) StartAfresh();
        first = false;
        BuildVersions(v1001);
        Start([&] { c.change(*this); }, c.ditch);
        ASSERT_TRUE(TickUntilEnd());
        EXPECT_EQ(State(), "UpdateError");
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_TRUE(Logged("[KeyPath]StopDownloadOrWriteFile"));
        // Nothing is committed, the spoiled file is not kept, and nothing more is handed over.
        EXPECT_EQ(ClientInfo::localResVersion(), 1000);
        EXPECT_NE(ResService::Instance()->GetTempVersion(), 1001);
        EXPECT_FALSE(fs::exists(data() / "assetbundle/android/ui/b"));
        EXPECT_EQ(DownloadManager::Instance()->PendingCount(), 0);
        EXPECT_FALSE(DownloadManager::Instance()->IsDownloading());
        // Writes of files that had arrived before the failure end whole or not at all: the
        // transfers still under way finish on their threads, at a standing clock, and leave no
        // part of a file.
        EXPECT_TRUE(testing_support::FramesUntilInRealTime([&] { return TransfersOver(); }, [&] { player->Tick(0.0); }));
        ExpectWritableHolds({});
    }
}

// The disk fills up while the update writes: in the download, in the unzip, or (told by the host
// before the unzip starts) with too little room for what the packages hold. Each ends in 302 with
// its dialog, leaves no part of a file and no record ahead of its file, keeps version 1000 in
// force, and the next start with room finishes the update.
TEST_F(UpdateDownload, AFullDiskStopsTheUpdateWith302AndTheNextStartFinishesIt) {
    const Files v1001 = Version1001();
    std::uint64_t downloads = 0;  // the bytes of what a zip-mode update downloads
    struct Case {
        const char* name;
        bool zipPackage;
        std::function<std::uint64_t()> room;  // what the disk holds; 0: room enough
        std::int64_t freeAtUnzip;              // what the host reports before the unzip; 0: the truth
        const char* cause;                     // what the log says ran out
    };
    const Case cases[] = {
        {"during the download", false, [] { return std::uint64_t{4000}; }, 0, "FileDownload: the disk has no room for the update"},
        // The downloads fit; the files the package holds do not.
        {"during the unzip", true, [&] { return downloads + 4000; }, 0, "FileExtract: the disk has no room for the unzipped files"},
        {"told before the unzip", true, [] { return std::uint64_t{0}; }, 1000, "[KeyPath] the unzip needs "},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) StartAfresh();
        first = false;
        BuildVersions(v1001, c.zipPackage);
        downloads = 0;
        for (const char* file : {"zip/ui.zip", "scriptspak/android/bytes/64bitv2/game.pak", "version/remote/android_remote_file.zip"})
            if (fs::exists(served() / "1001" / file)) downloads += fs::file_size(served() / "1001" / file);
        if (c.freeAtUnzip > 0) {
            host->QueueAnswer("getSDCardAvailaleSize", std::int64_t{1} << 40);
            host->QueueAnswer("getSDCardAvailaleSize", c.freeAtUnzip);
        }
        std::optional<testing_support::SmallDisk> disk;
        if (const std::uint64_t room = c.room(); room > 0) disk.emplace(room);
        Start();
        ASSERT_TRUE(TickUntilEnd());
        EXPECT_EQ(State(), "UpdateError");
        EXPECT_EQ(Shown(), "内存空间不足   错误码(302)");
        EXPECT_TRUE(Logged(c.cause));
        // Transfers still under way when the disk ran out end on their threads, at a standing
        // clock, each taking its temporary away: no part of a file may outlive them.
        EXPECT_TRUE(testing_support::FramesUntilInRealTime([&] { return TransfersOver(); }, [&] { player->Tick(0.0); }));
        disk.reset();

        // Every file is version 1000's or whole in 1001's, every record names the bytes of its
        // file, and 1000 stays the version in force.
        ResService* res = ResService::Instance();
        for (const auto& [path, bytes] : v1001) {
            SCOPED_TRACE(path);
            const std::string md5 = res->GetLocalDBResMd5("/" + path);
            if (!fs::exists(data() / path)) {
                EXPECT_EQ(md5, "");
                continue;
            }
            const std::string found = testing_support::ReadFile(data() / path);
            EXPECT_TRUE(found == bytes || (kVersion1000.contains(path) && found == kVersion1000.at(path))) << found.size();
            if (!md5.empty()) {
                EXPECT_TRUE(Md5::Same(md5, Md5::OfText(found)));
            }
        }
        EXPECT_EQ(testing_support::AtomicTempsIn(data()), std::vector<std::string>{});
        EXPECT_EQ(ClientInfo::localResVersion(), 1000);
        EXPECT_NE(res->GetTempVersion(), 1001);

        Restart();
        Start();
        ASSERT_TRUE(TickUntilEnd());
        ASSERT_TRUE(UpdateControllerEx::Instance()->isUpdateFinish) << Shown();
        EXPECT_EQ(ClientInfo::localResVersion(), 1001);
        ExpectWritableHolds(v1001, {"assetbundle/android/ui/a", "assetbundle/android/ui/new_f",
                                    "scriptspak/android/bytes/64bitv2/game.pak"});
    }
}

// A version database found with objects planted in it is set aside and made afresh before the
// update writes to it: a unique index on the version would make every replacing write delete the
// rows it clashes with, an index on a failing expression would fail every write. After the update
// every row is there, and the next start runs version 1001.
TEST_F(UpdateDownload, APlantedIndexIsSetAsideAndTheUpdateKeepsEveryRow) {
    const struct {
        const char* name;
        const char* planted;
    } cases[] = {
        {"a unique index on the version", "CREATE UNIQUE INDEX one_per_version ON update_file_info(version);"},
        {"an index on an expression that fails",
         "CREATE INDEX boom ON update_file_info(abs(-9223372036854775807 - 1 + 0 * version));"},
    };
    const Files v1001 = Version1001();
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) StartAfresh();
        first = false;
        BuildVersions(v1001);
        const fs::path db = data() / "pack/rawpack/update_res.data";
        fs::create_directories(db.parent_path());
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
        const std::string schema =
            "CREATE TABLE update_file_info(path char(256) PRIMARY KEY, md5 char(32), version integer);"
            "CREATE TABLE client_info(info_type char(256) PRIMARY KEY, info_value integer);"
            "CREATE TABLE uncompress_info(path char(256) PRIMARY KEY, version integer);" + std::string(c.planted);
        EXPECT_EQ(sqlite3_exec(raw, schema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);

        Start();
        ASSERT_TRUE(TickUntilEnd());
        ASSERT_TRUE(UpdateControllerEx::Instance()->isUpdateFinish) << Shown();
        EXPECT_TRUE(fs::exists(db.string() + ".broken"));
        ExpectWritableHolds(v1001, {"assetbundle/android/ui/a", "assetbundle/android/ui/b", "assetbundle/android/ui/new_c",
                                    "assetbundle/android/ui/new_d", "assetbundle/android/ui/new_e",
                                    "assetbundle/android/ui/new_f", "scriptspak/android/bytes/64bitv2/game.pak"});

        Restart();
        Start();
        ASSERT_TRUE(TickUntilEnd());
        ASSERT_TRUE(UpdateControllerEx::Instance()->isUpdateFinish) << Shown();
        EXPECT_EQ(ClientInfo::localResVersion(), 1001);
        EXPECT_FALSE(Logged("Enter State: FileDownload")) << "nothing is fetched again";
        ResService* res = ResService::Instance();
        EXPECT_EQ(res->ReadFileWithVersion("/assetbundle/android/ui/a"), ResService::Bytes(v1001.at("assetbundle/android/ui/a").begin(),
                                                                                       v1001.at("assetbundle/android/ui/a").end()));
    }
}

TEST_F(UpdateDownload, ABatchWithoutAVerdictCountsAsAFailedDownload) {
    BuildVersions(Version1001());
    // The files never come, so the batch is still running when its verdict arrives.
    Start([&] {
        for (const auto& [path, bytes] : Version1001())
            Serve("/" + path, HttpRoute::Body(bytes).WithHeaderDelay(testing_support::kUntilReleased));
    });
    ASSERT_TRUE(TickUntil([] { return State() == "FileDownload"; }));
    UpdateControllerEx::Instance()->m_file_download->UpdateDownloadCompleted(DownloadResult::UNHANDLE);
    EXPECT_EQ(State(), "UpdateError");
    EXPECT_EQ(Shown(), "文件下载失败   错误码(100)");
}

TEST_F(UpdateDownload, APackageThatCannotBeUnzippedSafelyStopsWith900AndWritesNothingOutside) {
    struct Case {
        const char* name;
        std::string package;
    };
    const std::string good = "ui a, version 1001";
    const Case cases[] = {
        {"not a zip", "PK\x03\x04 this is no archive"},
        {"an entry climbing out", ZipOf({{"assetbundle/android/ui/a", good}, {"../../outside.txt", "escaped"}})},
        {"an absolute entry", ZipOf({{"/tmp/outside.txt", "escaped"}})},
        {"a drive letter", ZipOf({{"C:/outside.txt", "escaped"}})},
        {"a climb in the middle", ZipOf({{"assetbundle/../../../outside.txt", "escaped"}})},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) StartAfresh();
        first = false;
        BuildVersions(Version1001(), /*zipPackage=*/true);
        ReplacePackage(c.package);
        Start();
        ASSERT_TRUE(TickUntilEnd());
        EXPECT_EQ(State(), "UpdateError");
        EXPECT_EQ(Shown(), "解压文件失败   错误码(900)");
        EXPECT_EQ(ClientInfo::localResVersion(), 1000);
        EXPECT_FALSE(fs::exists(dir.path() / "outside.txt"));
        EXPECT_FALSE(fs::exists(dir.path().parent_path() / "outside.txt"));
        EXPECT_FALSE(fs::exists("/tmp/outside.txt"));
        EXPECT_FALSE(fs::exists(data() / "C:"));
        // The package stays for another try.
        EXPECT_TRUE(fs::exists(data() / "zip/ui.zip"));
    }
}

// ---- the finish ----

class UpdateFinish : public UpdateDownload {
protected:
    // No difference: the answer names `remote` and the flow goes straight to the finish.
    void StartWithoutDifference(std::int32_t remote, std::int32_t level, const std::string& extra, bool skipUpdate) {
        const std::string answer =
            "nelq_json_start:{\"status\":0,\"zip_mode\":0,\"diff_file_list\":{\"list\":{}}}nelq_json_end\n"
            "nelq_lua_start:MobileTable = { remote_version = " +
            std::to_string(remote) + ", " + extra + " }nelq_lua_end\n";
        web->Route("/a", HttpRoute::Body(answer));
        std::string platform(config_scripts::kPlatform);
        auto put = [&](const std::string& from, const std::string& to) { platform.replace(platform.find(from), from.size(), to); };
        put("http://config.test/a", web->Url("/a"));
        if (!skipUpdate) put("skip_update = 1", "skip_update = 0");
        config_scripts::Write(pkg(), platform);
        config_scripts::WriteVersionFiles(pkg(), 1000, level);
        player = std::make_unique<engine::Player>(engine::ClockKind::Manual);
        engine::SceneObject::Create("Main Camera")->SetTag("MainCamera");
        engine::SceneObject::Create("Main")->AddComponent<MainStart>();
        Tick();
    }
    // The staged logic file in the writable folder and the remote list naming `listedMd5` for it.
    void Stage(const std::string& bytes, const std::string& listedMd5) {
        testing_support::WriteFile(data() / "misc/android/vyr.bytes", bytes);
        WriteRemoteList({{"/misc/android/vyr.bytes",
                          VersionList::RemoteEntry{listedMd5, 1000, static_cast<std::int32_t>(bytes.size()), 0, 0}}});
    }
    void WriteRemoteList(const std::map<std::string, VersionList::RemoteEntry>& list) {
        testing_support::WriteFile(data() / VersionList::RemoteListJson("android"), VersionList::WriteRemoteList(list));
    }
    std::string Marker() const {
        return fs::exists(data() / "dll_status.txt") ? testing_support::ReadFile(data() / "dll_status.txt") : "(none)";
    }
    bool HandedOver() const { return Logged("[keypath] xClientProxy_Reload_begin"); }
    int Count(const std::string& what) const {
        const std::string log = Log();
        int n = 0;
        for (std::size_t p = log.find(what); p != std::string::npos; p = log.find(what, p + 1)) ++n;
        return n;
    }
};

TEST_F(UpdateFinish, AStagedLogicFileWhoseMd5TheListVouchesForAsksForARestartInsteadOfStartingLua) {
    const std::string code = "enciphered logic, new";
    Stage(code, Md5::OfText(code));
    StartWithoutDifference(1000, 3, "open_dllupdate = 1", /*skipUpdate=*/false);
    ASSERT_TRUE(TickUntil([] { return UILoadPanel::Existing() && UILoadPanel::Existing()->IsConfirmPanelShown(); },
                          std::chrono::seconds(20)));
    EXPECT_EQ(Marker(), R"({"Replace":true,"Update":false})");
    EXPECT_EQ(testing_support::ReadFile(data() / "misc/android/vyr.bytes.new"), code);
    EXPECT_FALSE(fs::exists(data() / "misc/android/vyr.bytes"));
    EXPECT_TRUE(Logged("[KeyPath]UpdateFinish new vyr.bytes"));
    EXPECT_TRUE(Logged("[KeyPath]UpdateFinish request for restart comfirm"));
    EXPECT_EQ(Shown(), "游戏已更新，请重启游戏体验最新功能");
    for (int i = 0; i < 20; ++i) Tick();
    EXPECT_EQ(State(), "UpdateFinish");
    EXPECT_FALSE(HandedOver());
    EXPECT_FALSE(UpdateControllerEx::Instance()->isUpdateFinish);

    UILoadPanel::Existing()->OnConfirmClicked();
    EXPECT_TRUE(Logged("[KeyPath]UpdateFinish confirm restart result True"));
    EXPECT_EQ(host->CallsTo("restartApp").size(), 1u);
}

TEST_F(UpdateFinish, TheMarkerFollowsWhatIsStagedAndOnlyAVouchedFileIsMoved) {
    struct Case {
        const char* name;
        bool dllUpdate;
        std::string staged;     // bytes of vyr.bytes; empty: none
        bool listedMatches;     // the remote list names the staged bytes' md5
        bool newPresent;        // an older ".new" is there already
        const char* marker;
        bool movedToNew;
    };
    const Case cases[] = {
        {"only a staged .new", false, "", false, true, R"({"Replace":false,"Update":true})", false},
        {"a file the list does not vouch for", true, "tampered logic", false, false, "(none)", false},
        {"a refused file beside an older .new", true, "tampered logic", false, true, R"({"Replace":false,"Update":true})", false},
        {"code update off", false, "enciphered logic", true, false, "(none)", false},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) StartAfresh();
        first = false;
        if (!c.staged.empty()) Stage(c.staged, c.listedMatches ? Md5::OfText(c.staged) : Md5::OfText("what the server sent"));
        if (c.newPresent) testing_support::WriteFile(data() / "misc/android/vyr.bytes.new", "older staged logic");
        StartWithoutDifference(1000, 3, c.dllUpdate ? "open_dllupdate = 1" : "", /*skipUpdate=*/false);
        ASSERT_TRUE(TickUntil([] { return UpdateControllerEx::Instance()->isUpdateFinish; }, std::chrono::seconds(20)));
        EXPECT_TRUE(HandedOver());
        EXPECT_FALSE(UILoadPanel::Existing()->IsConfirmPanelShown());
        EXPECT_EQ(Marker(), c.marker);
        if (!c.staged.empty()) {
            EXPECT_EQ(testing_support::ReadFile(data() / "misc/android/vyr.bytes"), c.staged);
        }
        if (c.newPresent) {
            EXPECT_EQ(testing_support::ReadFile(data() / "misc/android/vyr.bytes.new"), "older staged logic");
        }
        if (c.dllUpdate && !c.staged.empty()) {
            EXPECT_TRUE(Logged("[KeyPath]UpdateFinish vyr.bytes not staged"));
        }
    }
}

TEST_F(UpdateFinish, ASkippedUpdateCommitsNothingButClearsTheUrlCacheAndStartsLua) {
    const std::string code = "enciphered logic";
    Stage(code, Md5::OfText(code));
    StartWithoutDifference(1005, 3, "open_dllupdate = 1", /*skipUpdate=*/true);
    ASSERT_TRUE(TickUntil([] { return UpdateControllerEx::Instance()->isUpdateFinish; }, std::chrono::seconds(20)));
    EXPECT_TRUE(Logged("UpdateFinishState Reload, bSkipUpdate: True"));
    EXPECT_TRUE(Logged("UpdateFinishState Reload, ClearUrlCache"));
    EXPECT_FALSE(Logged("UpdateFinishState Reload, remoteResVersion"));
    EXPECT_EQ(ClientInfo::localResVersion(), 1000);
    EXPECT_NE(ResService::Instance()->GetTempVersion(), 1005);
    EXPECT_EQ(Marker(), "(none)");
    EXPECT_TRUE(fs::exists(data() / "misc/android/vyr.bytes"));
    EXPECT_EQ(HostCalls("finish_update"), 0);
    EXPECT_TRUE(HandedOver());
}

TEST_F(UpdateFinish, AtLevel9999TheListIsNotReloadedAndTheDownloadThreadsStopAfterTheReloadStarts) {
    for (const std::int32_t level : {3, 9999}) {
        SCOPED_TRACE(level);
        if (level != 3) StartAfresh();
        WriteRemoteList({{"/assetbundle/android/ui/a", VersionList::RemoteEntry{Md5::OfText("a"), 1000, 1, 0, 0}}});
        StartWithoutDifference(1000, level, "", /*skipUpdate=*/false);
        ASSERT_TRUE(TickUntil([] { return UpdateControllerEx::Instance()->isUpdateFinish; }, std::chrono::seconds(20)));
        const std::string log = Log();
        const std::size_t reload = log.find("[keypath] xClientProxy_Reload_begin");
        const std::size_t stop = log.find("[KeyPath] stop download thread", log.find("UpdateFinishState Reload, ClearUrlCache"));
        ASSERT_NE(reload, std::string::npos);
        if (level == 9999) {
            EXPECT_EQ(Count("RemoveLuaOtherPaks End"), 0);
            ASSERT_NE(stop, std::string::npos);
            EXPECT_LT(reload, stop);
        } else {
            EXPECT_EQ(Count("RemoveLuaOtherPaks End"), 1);
            EXPECT_EQ(stop, std::string::npos);
        }
    }
}

// The panel's speed is the batch's average since it began, weighted 0.8, and the mean of the last
// five one-second samples, weighted 0.2: 5,000,000 bytes done 2 s into the batch are 2500 bytes/ms
// on average and one sample of 2500 (mean 500): 2100 bytes/ms, shown as 2.05MB/s.
TEST(UpdatePanelSpeed, AKnownSizeDoneInAKnownTimeShowsTheWeightedSpeed) {
    DownloadManager::DestroyInstance();
    engine::Player player(engine::ClockKind::Manual);
    DownloadManager* m = DownloadManager::Instance();
    DataInfo info;
    info.size = 5000000;
    DiffFileList diff;
    diff.list = {{"/s/big", info}, {"/s/small", info}};
    diff.size = 2 * info.size;
    m->AddBatchDownload(diff, [](DownloadResult) {});
    m->Pause();  // nothing is handed to a resource service: only the speed is sampled
    DownResInfo done;
    done.Path = "/s/big";
    done.Result = DownloadResult::SUCCESS;
    done.Size = 5000000;
    m->EachFileDownloadComplete(done);
    for (int i = 0; i < 8; ++i) player.Tick(0.25);
    m->Update();
    EXPECT_FLOAT_EQ(m->ShowDownSpeed(), 2100.0f);
    const FileDownloadState state;
    EXPECT_EQ(state.DownloadTips(m->ShowDownSize(), m->TotalDownSize(), m->ShowDownSpeed()),
              "已下载4.77M/9.53M, 下载速度:2.05MB/s");
    // Under 1024 bytes/ms the panel counts in KB/s.
    EXPECT_EQ(state.DownloadTips(0.0f, 9.53125f, 512.5f), "已下载0.00M/9.53M, 下载速度:512.50KB/s");
    DownloadManager::DestroyInstance();
}

}  // namespace
