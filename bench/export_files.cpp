// deps: client xpack_lib test_support
// The first-open export of 5,000 small packaged files, stored scrambled under mapped names in a
// package built by xpack, on the running client: a fresh data folder each iteration, the client
// started on a manual clock up to the export state (not timed), then the frames of the export
// state and its task (timed): each file read from the package, descrambled, written whole to the
// writable folder and recorded in the real version database, the bar and tip moved on, the
// export flag set.
//
// The baseline starts the same client the same way and then, in place of the frames, descrambles
// and writes the same files in a plain loop: read, descramble, write a temporary, fdatasync,
// rename (the least a write that must not leave a half file after a power cut does, and what the
// export's writes guarantee). It records nothing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/client_install.h"
#include "core/asset_bundle_config.h"
#include "core/lua_script_mgr.h"
#include "core/main_start.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/debug.h"
#include "engine/player.h"
#include "engine/web/web_settings.h"
#include "foundation/md5.h"
#include "foundation/qlog.h"
#include "foundation/singleton.h"
#include "platform/host/host_activity.h"
#include "platform/host/pakx_helper.h"
#include "resources/export_file_rules.h"
#include "resources/res_service.h"
#include "resources/version_list.h"
#include "services/platform_msg_handler.h"
#include "tests/client/config_scripts.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"
#include "tools/xpack/xpack.h"
#include "update/update_controller_ex.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HttpRoute;
using testing_support::HttpServer;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kFiles = 5000;

// One package and one platform server for both sides; each iteration starts from an empty data
// folder, as a first open does.
class FirstOpen {
public:
    FirstOpen() {
        engine::Debug::SetConsoleOutput(false);
        platformServer.Route("/api/upload_clientlog.php", HttpRoute::Body("ok"));
        platformServer.Route("/device", HttpRoute::Body("ok"));
        engine::web::Settings::SetCaFile(platformServer.caFile());
        BuildPackage();
    }
    ~FirstOpen() {
        Stop();
        platform::SetHost(nullptr);
        engine::web::Settings::SetCaFile("");
    }

    // A fresh process on a fresh install, ticked until the export state runs.
    bool StartToExport() {
        Stop();
        fs::remove_all(data());
        config_scripts::ResetTargets();
        engine::Application::SetPersistentDataPath(data().string());
        engine::Application::SetStreamingAssetsPath(pkg().string());
        engine::Application::SetTemporaryCachePath((dir.path() / "cache").string());
        engine::Application::SetDataPath(pkg().string());
        host = std::make_shared<platform::RecordingHost>();
        platform::SetHost(host);
        client::Install();
        player = std::make_unique<engine::Player>(engine::ClockKind::Manual);
        engine::SceneObject::Create("Main Camera")->SetTag("MainCamera");
        engine::SceneObject::Create("Main")->AddComponent<MainStart>();
        for (int i = 0; i < 400 && State() != "ExportFileState"; ++i) Tick();
        return State() == "ExportFileState";
    }

    // Frames until the export has ended; false if it did not end or exported short.
    bool RunExport() {
        int frames = 0;
        while (State() == "ExportFileState" && frames < 1000) {
            Tick();
            ++frames;
        }
        return State() == "ConfigRequest";
    }

    // The files the first-open export selects, as the export selects them.
    static std::vector<std::string> Selected() {
        std::vector<std::string> out;
        for (const auto& entry : AssetBundleConfig::nameMap)
            if (ExportFileRules::IsFirstOpenRequiredExportFile(entry.first)) out.push_back(entry.first);
        return out;
    }

    bool Exported(const std::string& path, const std::string& plain) const {
        std::ifstream in(data() / Util::StripFirstSplash(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {}) == plain;
    }

    fs::path pkg() const { return dir.path() / "package"; }
    fs::path data() const { return dir.path() / "data"; }
    void Tick() { player->Tick(kFrame); }
    static std::string State() { return UpdateControllerEx::Instance()->RunningStateName(); }

    std::map<std::string, std::string> files;  // package path -> plain bytes

private:
    fs::path src() const { return dir.path() / "src"; }

    void BuildPackage() {
        std::string platform(config_scripts::kPlatform);
        auto put = [&](const std::string& from, const std::string& to) {
            platform.replace(platform.find(from), from.size(), to);
        };
        put("\"http://plat.test\"", "\"" + platformServer.Url("") + "\"");
        put("\"http://static.test\"", "\"" + platformServer.Url("/device") + "\"");
        put("skip_update = 1", "skip_update = 0");
        testing_support::WriteFile(src() / "platform/platform.lua", platform);
        testing_support::WriteFile(src() / "scriptspak/engineconfig.lua", config_scripts::Engine());
        testing_support::WriteFile(src() / "version/version.txt", "1000");
        testing_support::WriteFile(src() / "version/rtype.txt", "3");
        // Small files of 200 to 2,000 bytes, forty to a folder, the packs among them.
        for (int i = 0; i < kFiles; ++i) {
            const std::string folder = i % 10 == 0 ? "scriptspak/android/bytes/64bit/p" : "assetbundle/android/g";
            std::string bytes = "file " + std::to_string(i) + " ";
            bytes.resize(200 + (i * 37) % 1800, static_cast<char>('a' + i % 26));
            files.emplace(folder + std::to_string(i / 40) + "/f" + std::to_string(i), std::move(bytes));
        }
        std::map<std::string, PathInfo> list;
        for (const auto& [path, bytes] : files) {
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
        o.raw = {"assetbundle/**", "scriptspak/android/**"};
        o.mapped = o.raw;
        xpack::BuildPackage(o);
    }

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

    testing_support::TempDir dir;
    HttpServer platformServer{HttpServer::Mode::Https};
    std::shared_ptr<platform::RecordingHost> host;
    std::unique_ptr<engine::Player> player;
};

// Made on first use and ended before main returns: the client's services must go while the
// statics they log to still exist.
std::unique_ptr<FirstOpen> g_fixture;
FirstOpen& Fixture() {
    if (!g_fixture) g_fixture = std::make_unique<FirstOpen>();
    return *g_fixture;
}

bool CheckExported(benchmark::State& state, FirstOpen& f) {
    for (const char* path : {"assetbundle/android/g0/f1", "scriptspak/android/bytes/64bit/p124/f4990"})
        if (!f.Exported(path, f.files.at(path))) {
            state.SkipWithError("a file was not exported whole");
            return false;
        }
    return true;
}

void BM_FirstOpenExport(benchmark::State& state) {
    FirstOpen& f = Fixture();
    std::size_t exported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!f.StartToExport()) return state.SkipWithError("the flow did not reach the export");
        state.ResumeTiming();
        if (!f.RunExport()) return state.SkipWithError("the export did not end");
        state.PauseTiming();
        if (ResService::Instance()->GetClientInfo("export_file") != 1) return state.SkipWithError("no export flag");
        exported = FirstOpen::Selected().size();
        for (const std::string& path : FirstOpen::Selected())
            if (ResService::Instance()->GetLocalDBResVersion(path) != 7) return state.SkipWithError("a file not recorded");
        if (!CheckExported(state, f)) return;
        state.ResumeTiming();
    }
    state.counters["files"] = static_cast<double>(exported);
}
BENCHMARK(BM_FirstOpenExport)->Unit(benchmark::kMillisecond)->Iterations(3);

bool PlainWrite(const std::string& target, const std::vector<std::uint8_t>& bytes) {
    const std::string temp = target + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = ::fdatasync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok && std::rename(temp.c_str(), target.c_str()) == 0;
}

void BM_PlainDescrambleAndWriteLoop(benchmark::State& state) {
    FirstOpen& f = Fixture();
    std::size_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!f.StartToExport()) return state.SkipWithError("the flow did not reach the export");
        // The same files from the same package, by their mapped names.
        std::vector<std::pair<std::string, std::string>> jobs;
        for (const std::string& path : FirstOpen::Selected()) {
            if (fs::path(Util::StripFirstSplash(path)).is_absolute()) return state.SkipWithError("a path outside the data folder");
            jobs.emplace_back((f.pkg() / Util::StripFirstSplash(AssetBundleConfig::EncryptFunc(path))).string(), (f.data() / Util::StripFirstSplash(path)).string());
        }
        state.ResumeTiming();
        written = 0;
        for (const auto& [source, target] : jobs) {
            std::ifstream in(source, std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            AssetBundleConfig::DecryptDataRaw(bytes);
            std::error_code ec;
            fs::create_directories(fs::path(target).parent_path(), ec);
            if (!PlainWrite(target, bytes)) return state.SkipWithError("a plain write failed");
            ++written;
        }
        state.PauseTiming();
        if (!CheckExported(state, f)) return;
        state.ResumeTiming();
    }
    state.counters["files"] = static_cast<double>(written);
}
BENCHMARK(BM_PlainDescrambleAndWriteLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
