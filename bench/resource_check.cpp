// deps: update test_support
// The resource check of a 50,000-entry difference list: the configuration request's DoUpdateStaff
// starts the real check task (each entry's MD5 against the local one, the version database's row
// or the package's list by the resource status, the differing ones kept) and the download
// decision after it (the zipped remote list added, free space, the network question), on a real
// version database and a real packaged list. The update controller is not started, so the
// decision's final switch does nothing; everything before it runs.
//
// The baseline: 50,000 plain lookups of the same paths in a hash map of their local MD5s, the
// differing entries kept in an ordered map as the check keeps them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/client_info.h"
#include "core/xclient_proxy.h"
#include "engine/application.h"
#include "engine/debug.h"
#include "engine/player.h"
#include "foundation/md5.h"
#include "foundation/singleton.h"
#include "platform/host/host_activity.h"
#include "resources/local_version_db.h"
#include "resources/res_service.h"
#include "resources/version_list.h"
#include "tests/support/temp_dir.h"
#include "update/config_request_state.h"
#include "update/ui_load_panel.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 50000;

std::string Path(int i) { return "/assetbundle/android/g" + std::to_string(i / 100) + "/f" + std::to_string(i); }
std::string Md5Of(int i, int variant) { return Md5::OfText("file " + std::to_string(i) + " v" + std::to_string(variant)); }

// The device: of the list's 50,000 files, the even ones were updated before (rows in the version
// database), the odd ones are the package's own; one in ten differs from the list and one in
// fifty is on the device in neither form.
struct Device {
    Device() {
        engine::Debug::SetConsoleOutput(false);
        engine::Application::SetPersistentDataPath((dir.path() / "data").string());
        engine::Application::SetStreamingAssetsPath((dir.path() / "package").string());
        engine::Application::SetDataPath((dir.path() / "package").string());
        fs::create_directories(dir.path() / "data");
        host = std::make_shared<platform::RecordingHost>();
        platform::SetHost(host);

        std::map<std::string, PathInfo> packaged;
        {
            LocalVersionDB db;
            db.Open();
            db.BeginBatch();
            for (int i = 0; i < kEntries; ++i) {
                if (i % 50 == 49) continue;
                const std::string md5 = Md5Of(i, i % 10 == 3 ? 0 : 1);
                if (i % 2 == 0)
                    db.UpdateResDB(Path(i), 3, md5);
                else
                    packaged.emplace(Path(i), PathInfo(1, md5));
                local.emplace(Path(i), md5);
            }
            db.CommitBatch();
        }
        testing_support::WriteFile(dir.path() / "package" / std::string(VersionList::kPackagedList),
                                   VersionList::WritePackagedList(packaged));
        for (int i = 0; i < kEntries; ++i) {
            DataInfo info;
            info.md5 = Md5Of(i, 1);
            info.version = 5;
            info.size = 1000 + i % 5000;
            list.list.emplace(Path(i), info);
            list.size += info.size;
        }
        for (int i = 0; i < kEntries; ++i) expected += (i % 50 == 49 || i % 10 == 3);

        player = std::make_unique<engine::Player>(engine::ClockKind::Manual);
        engine::SceneObject::Create("Main")->AddComponent<xClientProxy>();
        player->Tick(1.0 / 60.0);
        ResService::Instance()->Reset();
        ClientInfo::remoteResVersion = 5;
    }
    ~Device() {
        player->Shutdown();
        player.reset();
        SingletonRegistry::DestroyAll();
        platform::SetHost(nullptr);
    }

    testing_support::TempDir dir;
    std::shared_ptr<platform::RecordingHost> host;
    std::unique_ptr<engine::Player> player;
    std::unordered_map<std::string, std::string> local;  // path -> local MD5, for the baseline
    DiffFileList list;
    std::size_t expected = 0;  // entries that differ
};

Device& TheDevice() {
    static Device device;
    return device;
}

void BM_ResourceCheck(benchmark::State& state) {
    Device& d = TheDevice();
    auto check = std::make_shared<ConfigRequestState>();
    for (auto _ : state) {
        state.PauseTiming();
        MobileJsonTable table;
        table.diff_file_list = d.list;
        table.remote_file_md5 = Md5Of(-1, 0);
        table.remote_file_size = 4096;
        // Every check starts on a cold status cache, as the first one after start does.
        ResService::Instance()->ClearResourceStatusCache();
        UILoadPanel::Instance()->ShowTips("");
        state.ResumeTiming();
        check->DoUpdateStaff(std::move(table));
        state.PauseTiming();
        // The check ran to its end and handed over to the decision.
        if (UILoadPanel::Instance()->TipText() != "正在下载最新文件") return state.SkipWithError("the check did not end");
        state.ResumeTiming();
    }
    std::size_t differ = 0;
    for (const auto& [path, info] : d.list.list) differ += ResService::Instance()->CheckIsNeedUpdate(path, info.md5);
    if (differ != d.expected) state.SkipWithError(("the check finds " + std::to_string(differ) + " differing files, not " + std::to_string(d.expected)).c_str());
    state.counters["entries"] = kEntries;
}
BENCHMARK(BM_ResourceCheck)->Unit(benchmark::kMillisecond);

void BM_PlainMapLookups(benchmark::State& state) {
    Device& d = TheDevice();
    for (auto _ : state) {
        std::map<std::string, DataInfo> differ;
        for (const auto& [path, info] : d.list.list) {
            auto it = d.local.find(path);
            if (it == d.local.end() || it->second != info.md5) differ.emplace(path, info);
        }
        if (differ.size() != d.expected) return state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(differ);
    }
    state.counters["entries"] = kEntries;
}
BENCHMARK(BM_PlainMapLookups)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
