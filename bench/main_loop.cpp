// deps: client
// One full frame of the started client with every manager idle, beside the engine's bare frame
// with the same scene objects and no main loop. The client starts on plain configuration scripts
// in a temporary folder of its own (concurrent runs never share one) and runs a fixed number of
// frames; each reports ns_per_frame and allocs_per_frame (heap allocations after warm-up).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "client/client_install.h"
#include "core/main_start.h"
#include "core/xclient_proxy.h"
#include "engine/application.h"
#include "engine/debug.h"
#include "engine/object.h"
#include "engine/player.h"
#include "foundation/qlog.h"
#include "foundation/singleton.h"

#include "bench/alloc_counter.h"

using bench_support::gAllocations;

namespace {

constexpr double kFrame = 1.0 / 60.0;

void Write(const std::filesystem::path& file, const char* text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

struct Install {
    std::filesystem::path root;
    Install() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "xc-bench-main-loop-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        root = tmpl;
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "package" / "platform");
        std::filesystem::create_directories(root / "package" / "scriptspak");
        // Plain configuration scripts (the package's text seed is 0): the client reads them and
        // reaches its running state; the update is skipped, so every manager stays idle.
        Write(root / "package" / "platform" / "platform.lua",
              "PlatformTable = { common = { skip_update = 1, plat_name = \"bench\" } }\n");
        Write(root / "package" / "scriptspak" / "engineconfig.lua",
              "ConfigTable = { log_by_agent_write = 1, PrintModule = { out_to_file = 1 } }\n");
        engine::Application::SetPersistentDataPath((root / "data").string());
        engine::Application::SetStreamingAssetsPath((root / "package").string());
        engine::Application::SetTemporaryCachePath((root / "cache").string());
        engine::Debug::SetConsoleOutput(false);
        client::Install();
    }
    // Each run is a fresh client, as a new process would be.
    ~Install() {
        SingletonRegistry::DestroyAll();
        std::filesystem::remove_all(root);
    }
};

void Measure(benchmark::State& state, engine::Player& player) {
    for (int i = 0; i < 120; ++i) player.Tick(kFrame);  // warm-up
    const long long before = gAllocations.load();
    long long frames = 0;
    for (auto _ : state) {
        player.Tick(kFrame);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(frames ? double(gAllocations.load() - before) / double(frames) : 0.0);
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate |
                                                                                          benchmark::Counter::kInvert);
}

void BM_ClientFrameAllManagersIdle(benchmark::State& state) {
    Install install;
    engine::Player player(engine::ClockKind::Manual);
    engine::SceneObject::Create("Main Camera")->SetTag("MainCamera");
    engine::SceneObject::Create("Main")->AddComponent<MainStart>();
    for (int i = 0; i < 5; ++i) player.Tick(kFrame);
    if (!xClientProxy::instance || !xClientProxy::instance->mBInit) {
        state.SkipWithError("client did not reach its running state");
        return;
    }
    Measure(state, player);
    player.Shutdown();
}
BENCHMARK(BM_ClientFrameAllManagersIdle)->Iterations(200000);

// Baseline: the same scene objects, no main loop.
void BM_EngineFrameWithoutClient(benchmark::State& state) {
    Install install;
    engine::Player player(engine::ClockKind::Manual);
    engine::SceneObject::Create("Main Camera")->SetTag("MainCamera");
    engine::SceneObject::Create("Main");
    Measure(state, player);
    player.Shutdown();
}
BENCHMARK(BM_EngineFrameWithoutClient)->Iterations(200000);

}  // namespace

BENCHMARK_MAIN();
