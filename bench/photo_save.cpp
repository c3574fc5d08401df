// deps: screenfx
// Saving one 1280 x 720 photo:
//   BM_PhotoSave             Photography::SavePhotography of the picture (name, folder check,
//                            widening to RGBA, PNG encoding, the atomic write);
//   BM_EncodeAndWriteByHand  the same pixels, already RGBA, through ImageEncoder::EncodePng and
//                            WriteFileAtomic to a path of the same folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/atomic_file.h"
#include "engine/image_encode.h"
#include "engine/player.h"
#include "foundation/path_roots.h"
#include "screenfx/photography.h"

namespace {

constexpr int kW = 1280;
constexpr int kH = 720;

// A view-like picture: smooth gradients with a little grain, so the encoder has real work.
std::vector<std::uint8_t> Rgb() {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kW) * kH * 3);
    std::uint32_t seed = 12345;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const auto grain = static_cast<std::uint8_t>((seed >> 24) & 7);
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kW + x) * 3];
            p[0] = static_cast<std::uint8_t>(x * 255 / kW + grain);
            p[1] = static_cast<std::uint8_t>(y * 255 / kH + grain);
            p[2] = static_cast<std::uint8_t>((x + y) / 8 + grain);
        }
    return rgb;
}

struct Folder {
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("photo_bench_" + std::to_string(::getpid()));
    Folder() {
        std::filesystem::create_directories(root / "Photography");
        PathRoots::m_persistent_data_path = root.string();
    }
    ~Folder() { std::filesystem::remove_all(root); }
};

void BM_PhotoSave(benchmark::State& state) {
    Folder folder;
    engine::Player player{engine::ClockKind::Manual};
    engine::Screen::SetSize(kW, kH);
    Photography photo;
    photo.BeforePhotography(nullptr);
    photo.screenShot()->pixels() = Rgb();
    for (auto _ : state) {
        std::string name = photo.SavePhotography();
        if (name.empty()) state.SkipWithError("save failed");
        benchmark::DoNotOptimize(name);
    }
    photo.AfterPhotography(nullptr);
}

void BM_EncodeAndWriteByHand(benchmark::State& state) {
    Folder folder;
    std::vector<std::uint8_t> rgba;
    Photography::ToRgba(Rgb(), rgba);
    std::vector<std::uint8_t> png;
    const std::string path = (folder.root / "Photography" / "1280_720_0.png").string();
    for (auto _ : state) {
        engine::ImageEncoder::EncodePng(kW, kH, rgba, png);
        if (!engine::WriteFileAtomic(path, std::span<const std::uint8_t>(png))) state.SkipWithError("write failed");
    }
}

}  // namespace

BENCHMARK(BM_PhotoSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeAndWriteByHand)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
