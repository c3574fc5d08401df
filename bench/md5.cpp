// deps: foundation
// MD5 of a 256 MiB file through the client's helper, beside OpenSSL's EVP interface called
// directly over the same file with the same read size.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/md5.h"

namespace {

// A whole multiple of the 1 MiB chunk written below, so the file ends at exactly this length and
// the throughput figures can use the constant.
constexpr size_t kSize = 256u << 20;

// The static's initializer writes the file on the first call and later calls only return the path.
// Both benchmarks call this before their timed loop, which keeps the writing out of the
// measurement.
const std::string& TestFile() {
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "xc-bench-md5.bin").string();
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::vector<unsigned char> chunk(1 << 20);
        // Keeps bits 24 to 31 of the product: i = 1 gives 0x9E, i = 2 gives 0x13C, cut to 0x3C.
        for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<unsigned char>(i * 2654435761u >> 24);
        for (size_t written = 0; written < kSize; written += chunk.size()) std::fwrite(chunk.data(), 1, chunk.size(), f);
        std::fclose(f);
        return p;
    }();
    return path;
}

void BM_Md5FileHelper(benchmark::State& state) {
    const std::string& path = TestFile();
    for (auto _ : state) benchmark::DoNotOptimize(Md5::OfFile(path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_Md5FileHelper)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Md5EvpDirect(benchmark::State& state) {
    const std::string& path = TestFile();
    std::vector<unsigned char> buf(1 << 16);
    for (auto _ : state) {
        // Context setup and file opening are repeated inside the timed loop, so each iteration is
        // a complete digest from path to result.
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) EVP_DigestUpdate(ctx, buf.data(), n);
        std::fclose(f);
        unsigned char d[EVP_MAX_MD_SIZE];
        unsigned len = 0;
        EVP_DigestFinal_ex(ctx, d, &len);
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_Md5EvpDirect)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Written out instead of BENCHMARK_MAIN so the shared file can be deleted after the last run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(TestFile());
    return 0;
}
