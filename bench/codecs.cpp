// deps: foundation
// The block cipher against a plain copy of the same buffer, and the one-shot deflate against
// zlib's own compress2 at the same level.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/data_deflate.h"
#include "foundation/data_encrypt.h"

namespace {

// Two pairs of benchmarks, each pair working on input of the same size and content so that their
// rates can be compared. The cipher and the copy get 64 MiB of random bytes, the two compressors
// 16 MiB of mixed data. Inputs come from fixed seeds and are built before the timed loops. Rates
// are by wall clock and count input bytes, so for the compressors they do not depend on how small
// the output gets.
constexpr std::size_t kCipherBytes = 64u << 20;
constexpr std::size_t kDeflateBytes = 16u << 20;

std::vector<std::uint8_t> RandomBuffer(std::size_t n) {
    std::mt19937_64 rng(42);
    std::vector<std::uint8_t> v(n);
    // Eight bytes are filled per draw, and the condition stops a write past the end. A tail
    // shorter than eight stays zero: with n = 20, bytes 16 to 19 are never drawn.
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        const std::uint64_t r = rng();
        std::memcpy(v.data() + i, &r, 8);
    }
    return v;
}

// 64 KiB chunks in turn: script-like text with changing numbers, random bytes (as in packed
// textures), and long runs (as in padded tables).
std::vector<std::uint8_t> MixedBuffer(std::size_t n) {
    std::vector<std::uint8_t> v;
    v.reserve(n);
    std::mt19937 rng(7);
    constexpr std::size_t kChunk = 64u << 10;
    for (std::size_t chunk = 0; v.size() < n; ++chunk) {
        // Each case below must fill v exactly up to end, as the next chunk starts there. 16 MiB
        // makes 256 chunks: 86 of text, 85 random and 85 of runs.
        const std::size_t end = std::min(n, v.size() + kChunk);
        switch (chunk % 3) {
            case 0:
                while (v.size() < end) {
                    const std::string line = "Cookies[\"item_" + std::to_string(rng() % 5000) + "\"] = { count = " +
                                             std::to_string(rng() % 100) + ", path = \"/assetbundle/android/ui/" +
                                             std::to_string(rng() % 300) + "\" }\n";
                    for (char c : line) {
                        // The last line is cut off where the chunk ends.
                        if (v.size() == end) break;
                        v.push_back(static_cast<std::uint8_t>(c));
                    }
                }
                break;
            case 1:
                while (v.size() < end) v.push_back(static_cast<std::uint8_t>(rng()));
                break;
            default:
                while (v.size() < end) {
                    const std::uint8_t b = static_cast<std::uint8_t>(rng() % 4);
                    // Runs are 16 to 527 bytes long, of a byte from 0 to 3; the loop below cuts
                    // the last one at end.
                    const std::size_t run = 16 + rng() % 512;
                    for (std::size_t i = 0; i < run && v.size() < end; ++i) v.push_back(b);
                }
                break;
        }
    }
    return v;
}

void BM_EncryptDataAsWow(benchmark::State& state) {
    auto buf = RandomBuffer(kCipherBytes);
    // Called ahead of the loop so that it is not timed.
    DataEncrypt::InitCryptTable();
    for (auto _ : state) {
        // The buffer is not refilled between passes, so whatever one pass leaves in it is the
        // input of the next. Its size, 67,108,864, fits the 32-bit length.
        DataEncrypt::EncryptDataAsWow(buf, static_cast<std::uint32_t>(buf.size()), 0x1234ABCD);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buf.size()));
}
BENCHMARK(BM_EncryptDataAsWow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyBaseline(benchmark::State& state) {
    const auto src = RandomBuffer(kCipherBytes);
    std::vector<std::uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        // Lets the pointer escape, so that ClobberMemory makes the copied bytes count as used;
        // otherwise the compiler could drop the copy.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DataDeflateLevel1(benchmark::State& state) {
    const auto raw = MixedBuffer(kDeflateBytes);
    // compressBound gives zlib's worst-case size, so even the random chunks cannot overrun the
    // output.
    std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(raw.size())));
    int n = 0;
    for (auto _ : state) {
        n = DataDeflate::Deflate(out, raw);
        benchmark::DoNotOptimize(n);
    }
    if (n < 0) state.SkipWithError("Deflate failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * raw.size()));
    // Compressed size over raw size, from the last pass: 4 MiB out of 16 MiB would show as 0.25.
    state.counters["ratio"] = static_cast<double>(n) / static_cast<double>(raw.size());
}
BENCHMARK(BM_DataDeflateLevel1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Compress2Level1Baseline(benchmark::State& state) {
    const auto raw = MixedBuffer(kDeflateBytes);
    std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(raw.size())));
    uLongf n = 0;
    for (auto _ : state) {
        // compress2 reads n as the room in out and overwrites it with the compressed size, so it
        // has to be set again before each pass.
        n = static_cast<uLongf>(out.size());
        const int rc = compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 1);
        benchmark::DoNotOptimize(rc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * raw.size()));
    state.counters["ratio"] = static_cast<double>(n) / static_cast<double>(raw.size());
}
BENCHMARK(BM_Compress2Level1Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
