// deps: resources
// The status of 50,000 paths looked up against a version database of 50,000 rows (and a packaged
// list of 50,000 entries, half of them the same paths): first with an empty status cache, then
// with every answer cached. Beside them the bare hash-map lookup of the same keys.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/asset_bundle_config.h"
#include "core/util.h"
#include "engine/application.h"
#include "resources/local_version_db.h"
#include "resources/res_service.h"
#include "resources/version_list.h"

namespace {

// Sets the row count, the packaged count and the lookups per iteration together, so the three
// benchmarks divide by the same number.
constexpr int kRows = 50000;

std::string Path(int i) { return "/assetbundle/android/model_and_effect/effect/fx_" + std::to_string(i); }

class Fixture {
public:
    // Order matters: the path roots are set before the database opens, since Open takes no path,
    // and both data sources are complete before the service instance is created.
    Fixture() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "xc-bench-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer.
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        root_ = tmpl;
        const std::string writable = root_ + "/w", package = root_ + "/p";
        std::filesystem::create_directories(writable);
        std::filesystem::create_directories(package + "/pack/rawpack");
        PathRoots::m_persistent_data_path = writable;
        PathRoots::m_streaming_assets_path = package;
        engine::Application::SetPersistentDataPath(writable);
        engine::Application::SetStreamingAssetsPath(package);
        AssetBundleConfig::EncryptSeedTXT = 0;

        const std::string md5 = "0123456789abcdef0123456789abcdef";
        {
            // The inner block ends the database object's life before the service is created.
            LocalVersionDB db;
            if (!db.Open()) std::abort();
            db.BeginBatch();
            // Versions cycle through 3, 4 and 5 while every packaged entry has 4. Among the shared
            // paths, row 25000 gets 4 (equal), 25001 gets 5 (newer) and 25002 gets 3 (older).
            for (int i = 0; i < kRows; ++i) db.UpdateResDB(Path(i), 3 + i % 3, md5);
            db.CommitBatch();
        }
        std::map<std::string, PathInfo> packaged;
        // Runs from 25000 to 74999: the first 25,000 entries also have database rows, the rest are
        // never looked up.
        for (int i = kRows / 2; i < kRows + kRows / 2; ++i) packaged.emplace(Path(i), PathInfo(4, md5));
        const auto bytes = VersionList::ScrambleText(VersionList::WritePackagedList(packaged), 0);
        if (!WriteWhole(package + "/pack/rawpack/local_res.json", bytes)) std::abort();

        ResService::DestroyInstance();
        service = ResService::Instance();
        service->Reset();
        for (int i = 0; i < kRows; ++i) paths.push_back(Path(i));
        for (int i = 0; i < kRows; ++i) plain.emplace(paths[static_cast<std::size_t>(i)], i % 3);
    }
    ~Fixture() {
        // The service goes before the folder is removed; the error_code overload reports a failed
        // removal without throwing out of the destructor.
        ResService::DestroyInstance();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    ResService* service = nullptr;
    std::vector<std::string> paths;
    std::unordered_map<std::string, int> plain;

private:
    static bool WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return false;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // fclose comes first in the expression so the file is closed even after a short write, and
        // a failure while flushing at close also yields false.
        return std::fclose(f) == 0 && ok;
    }
    std::string root_;
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

void PerLookup(benchmark::State& state) {
    // The rate is kRows times iterations over the measured time, then inverted to seconds per
    // lookup: 10 ms per iteration gives 5,000,000 lookups per second, shown as 200 ns.
    state.counters["time_per_lookup"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_StatusColdCache(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        // Cleared in every iteration with the timer paused, because the previous pass has filled
        // the cache.
        f.service->ClearResourceStatusCache();
        state.ResumeTiming();
        int persistent = 0;
        for (const std::string& p : f.paths)
            persistent += f.service->GetLocalResourceStatus(p) == LocalResourceStatus::READ_PERSISTENTDATA;
        benchmark::DoNotOptimize(persistent);
    }
    PerLookup(state);
}
BENCHMARK(BM_StatusColdCache)->Unit(benchmark::kMillisecond);

void BM_StatusWarmCache(benchmark::State& state) {
    Fixture& f = Shared();
    // This untimed pass fills the cache, so the result doesn't depend on which benchmark ran
    // before.
    for (const std::string& p : f.paths) f.service->GetLocalResourceStatus(p);
    for (auto _ : state) {
        int persistent = 0;
        for (const std::string& p : f.paths)
            persistent += f.service->GetLocalResourceStatus(p) == LocalResourceStatus::READ_PERSISTENTDATA;
        benchmark::DoNotOptimize(persistent);
    }
    PerLookup(state);
}
BENCHMARK(BM_StatusWarmCache)->Unit(benchmark::kMillisecond);

void BM_BareHashLookup(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        int sum = 0;
        // Dereferencing without an end check holds because plain was filled from these same paths.
        for (const std::string& p : f.paths) sum += f.plain.find(p)->second;
        benchmark::DoNotOptimize(sum);
    }
    PerLookup(state);
}
BENCHMARK(BM_BareHashLookup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
