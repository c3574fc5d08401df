// deps: engine
// Loading a 1,000-asset bundle from a package file at an offset and reading every asset, against
// reading the whole file into memory first. Counters: heap peak during one load, and that peak
// over the file size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/debug.h"

#include "bench/alloc_counter.h"

using bench_support::LiveBytes;
using bench_support::PeakBytes;
using bench_support::ResetPeak;

namespace {

// Both benchmarks read one package file, which is built on first use and shared for the life of
// the process. Each iteration notes the live heap, resets the peak, opens the bundle, loads its
// assets and tears everything down again; the largest growth seen goes to Report. The teardown
// lies inside the timed loop and counts towards the time. The file is removed in main, after the
// benchmarks have run.
constexpr int kAssets = 1000;

// The bundle starts at offset and runs to the end of the file. fileSize includes the bytes in
// front of it, so the bundle itself is fileSize - offset bytes long.
struct Package {
    std::filesystem::path path;
    std::uint64_t offset = 0;
    std::uint64_t fileSize = 0;
};

// A mix like a UI bundle: textures, materials over them, sprites, texts, clips; every tenth a template.
const Package& ThePackage() {
    // Built once, by the first caller. The benchmarks call ThePackage before their loops, which
    // keeps the build out of the timings.
    static const Package package = [] {
        engine::BundleWriter w("bench/ui");
        // The writer's own count ends the loop; i picks the kind of asset and keeps the names
        // distinct.
        for (int i = 0; w.assetCount() < kAssets; ++i) {
            const std::string n = std::to_string(i);
            switch (i % 5) {
                case 0:
                    w.AddTexture("tex" + n, 32, 32, engine::TextureFormat::RGBA32, false, engine::Bytes(32 * 32 * 4, 7));
                    break;
                case 1: {
                    engine::bundle_format::MaterialData m;
                    m.floats = {{"_Cutoff", 0.5f}};
                    // i % 5 is 1 here, so i - 1 is a texture added one turn earlier: mat6 refers
                    // to tex5.
                    m.textures = {{"_MainTex", "tex" + std::to_string(i - 1)}};
                    w.AddMaterial("mat" + n, m);
                    break;
                }
                case 2:
                    w.AddText("text" + n, engine::Bytes(2048, 'x'));
                    break;
                case 3:
                    w.AddAnimationClip("clip" + n, 1.0f);
                    break;
                default: {
                    engine::TemplateNode root;
                    root.name = "view" + n;
                    root.components.push_back({"Label", nlohmann::json{{"text", "hello"}, {"size", 14}}});
                    // Copied after the label was added, so the child has the root's name and
                    // component; parent 0 is the root's index in the list passed below.
                    engine::TemplateNode child = root;
                    child.parent = 0;
                    w.AddTemplate("view" + n, {root, child});
                }
            }
        }
        auto bytes = w.ToBytes();
        Package p;
        // The process id keeps two runs at the same time from writing to one file.
        p.path = std::filesystem::temp_directory_path() / ("bench_bundle_load_" + std::to_string(::getpid()) + ".pkg");
        const std::string prefix(4096, 'p');
        // The stream is flushed and closed when the lambda returns, before a caller can open the
        // path.
        std::ofstream out(p.path, std::ios::binary);
        out << prefix;
        out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        p.offset = prefix.size();
        p.fileSize = p.offset + bytes->size();
        return p;
    }();
    return package;
}

void Report(benchmark::State& state, long long peak, std::size_t assets) {
    const auto& p = ThePackage();
    state.counters["assets"] = static_cast<double>(assets);
    state.counters["file_bytes"] = static_cast<double>(p.fileSize);
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
    // The divisor includes the 4,096-byte prefix; a peak of half the file gives 0.5.
    state.counters["peak_over_file"] = static_cast<double>(peak) / static_cast<double>(p.fileSize);
}

// Opens at the offset (directory only), then reads each asset's payload from the file.
void BM_LoadFromFileAtOffsetAndReadAll(benchmark::State& state) {
    const auto& p = ThePackage();
    long long peak = 0;
    std::size_t count = 0;
    for (auto _ : state) {
        // Subtracted from the peak below, so that heap in use before the load is not counted.
        const long long base = LiveBytes();
        ResetPeak();
        auto bundle = engine::AssetBundle::LoadFromFile(p.path.string(), 0, p.offset);
        auto all = bundle->LoadAllAssets();
        count = all.size();
        benchmark::DoNotOptimize(all.data());
        // Dropped before the next iteration takes its base, which would otherwise include this
        // bundle.
        bundle->Unload(true);
        all.clear();
        bundle.reset();
        peak = std::max(peak, PeakBytes() - base);
    }
    Report(state, peak, count);
}

// Baseline: the whole bundle read into memory first, then opened from there.
void BM_ReadFileThenLoadFromMemoryAndReadAll(benchmark::State& state) {
    const auto& p = ThePackage();
    long long peak = 0;
    std::size_t count = 0;
    for (auto _ : state) {
        const long long base = LiveBytes();
        ResetPeak();
        // Allocated after ResetPeak, so the buffer is part of the measured peak. It has no room
        // for the prefix, which the seek skips.
        engine::Bytes bytes(static_cast<std::size_t>(p.fileSize - p.offset));
        {
            // The inner block closes the stream before the bundle is opened.
            std::ifstream in(p.path, std::ios::binary);
            in.seekg(static_cast<std::streamoff>(p.offset));
            in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        // The buffer is moved rather than copied, so bytes must not be read after this.
        auto bundle = engine::AssetBundle::LoadFromMemory(std::move(bytes));
        auto all = bundle->LoadAllAssets();
        count = all.size();
        benchmark::DoNotOptimize(all.data());
        bundle->Unload(true);
        all.clear();
        bundle.reset();
        peak = std::max(peak, PeakBytes() - base);
    }
    Report(state, peak, count);
}

BENCHMARK(BM_LoadFromFileAtOffsetAndReadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileThenLoadFromMemoryAndReadAll)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    engine::Debug::SetConsoleOutput(false);
    benchmark::Initialize(&argc, argv);
    // No benchmark has run yet, so there is no package file to remove on this path.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code overload reports a failed removal in ec instead of throwing, and the exit
    // code stays 0.
    std::filesystem::remove(ThePackage().path, ec);
    return 0;
}
