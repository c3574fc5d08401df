// deps: xpack_lib
// Loading the eight script packs of a 2,000-script project: open every pack, map every script
// name to its pack, read every script's bytes. Baseline: the same scripts as loose files.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "tools/xpack/xpack.h"

namespace fs = std::filesystem;

namespace {

// Times loading scripts out of packs against reading the same scripts one file at a time. Both
// cases share one Project, which writes the scripts to a temporary directory and builds the packs
// from them on first use, before a timed loop starts. The pack case repeats the whole open, map,
// read and unload sequence in every iteration.
constexpr int kScripts = 2000;

struct Project {
    // The process id in the name keeps benchmark processes running at the same time out of each
    // other's files.
    fs::path root = fs::temp_directory_path() / ("xc_bench_script_packs_" + std::to_string(::getpid()));
    std::vector<std::string> packPaths;  // files
    std::vector<fs::path> loose;

    Project() {
        fs::remove_all(root);
        const fs::path src = root / "src";
        for (int i = 0; i < kScripts; ++i) {
            // Scripts are dealt out in turn, so each of the eight packs gets 250; script 1234 goes
            // to pack 2, under module12.
            const std::string& pack = xpack::kDefaultScriptPacks[static_cast<std::size_t>(i) % 8];
            const fs::path file = src / pack / ("module" + std::to_string(i / 100)) / ("script" + std::to_string(i) + ".lua");
            fs::create_directories(file.parent_path());
            std::ofstream out(file, std::ios::binary);
            for (int line = 0; line < 40; ++line) out << "local v" << line << " = " << i * line << " -- some code\n";
            loose.push_back(file);
        }
        xpack::ScriptPackOptions o;
        o.source = src;
        o.out = root / "out";
        // substr(1) drops the first character because a right operand starting with a slash would
        // replace o.out instead of being appended to it.
        for (const std::string& p : xpack::BuildScriptPacks(o).assetPaths) packPaths.push_back((o.out / p.substr(1)).string());
    }
    ~Project() { fs::remove_all(root); }
};

Project& TheProject() {
    // Built once by whichever benchmark asks first; its destructor removes the directory when the
    // program exits normally.
    static Project p;
    return p;
}

void BM_LoadEightScriptPacks(benchmark::State& state) {
    Project& p = TheProject();
    for (auto _ : state) {
        std::vector<std::shared_ptr<engine::AssetBundle>> packs;
        // Holds plain pointers, so packs must keep the bundles alive while the map is in use. If
        // two packs list the same name, emplace keeps the first.
        std::unordered_map<std::string, engine::AssetBundle*> map;
        for (const std::string& path : p.packPaths) {
            packs.push_back(engine::AssetBundle::LoadFromFile(path));
            for (const std::string& name : packs.back()->GetAllAssetNames()) map.emplace(name, packs.back().get());
        }
        std::size_t bytes = 0;
        for (const auto& [name, pack] : map) {
            auto holder = pack->LoadAsset<engine::TextAsset>(name);
            bytes += holder->bytes().size();
            engine::Resources::UnloadAsset(holder);
        }
        benchmark::DoNotOptimize(bytes);
        for (auto& b : packs) b->Unload(true);
    }
    state.counters["scripts"] = kScripts;
}

void BM_LooseScriptFiles(benchmark::State& state) {
    Project& p = TheProject();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const fs::path& f : p.loose) {
            std::ifstream in(f, std::ios::binary);
            // The extra parentheses around the first argument stop this line from being parsed as
            // a function declaration.
            std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            bytes += s.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["scripts"] = kScripts;
}

BENCHMARK(BM_LoadEightScriptPacks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LooseScriptFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
