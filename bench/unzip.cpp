// deps: resources OpenSSL::Crypto
// Extracting one 100 MiB zip of 1,000 deflated entries, side by side in one run:
//   ZipLoader   the extraction worker: each entry checked against the remote list (needs an
//               update, listed size, MD5), written through a temporary file; the archive is one
//               batch: the temporaries' data synced together, renamed, the folder synced once,
//               the version rows in one transaction; the result delivered on the "main" thread.
//   Libzip      libzip reading every entry into its file with the MD5 of its data (OpenSSL EVP),
//               then every file's data synced (eight at a time) and the folder synced: the same
//               entries hashed and on disk, without checks, temporaries or rows.
// Both start each run from the same archive and an empty output folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <chrono>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/client_info.h"
#include "core/util.h"
#include "engine/application.h"
#include "foundation/md5.h"
#include "resources/res_service.h"
#include "resources/version_list.h"
#include "resources/zip_loader.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 1000;
constexpr std::size_t kEntryBytes = (100u << 20) / kEntries;

struct Fixture {
    fs::path root = fs::temp_directory_path() / ("xc_bench_unzip_" + std::to_string(::getpid()));
    fs::path writable = root / "writable";
    fs::path source = root / "pack.zip";      // the archive, kept
    std::string key = "/dl/pack.zip";         // where the worker reads it from
    std::vector<std::string> names;

    Fixture() {
        fs::create_directories(writable);
        PathRoots::m_persistent_data_path = writable.string();
        engine::Application::SetPersistentDataPath(writable.string());

        // Text-like data from a small alphabet: deflate gets it to roughly half.
        std::vector<std::string> data(kEntries, std::string(kEntryBytes, '\0'));
        std::map<std::string, VersionList::RemoteEntry> list;
        unsigned x = 99;
        int code = 0;
        zip_t* z = zip_open(source.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        for (int i = 0; i < kEntries; ++i) {
            std::string& d = data[static_cast<std::size_t>(i)];
            for (char& c : d) c = static_cast<char>('a' + ((x = x * 1103515245u + 12345u) >> 28));
            char name[32];
            std::snprintf(name, sizeof name, "res/e%04d.bytes", i);
            names.emplace_back(name);
            zip_file_add(z, name, zip_source_buffer(z, d.data(), d.size(), 0), ZIP_FL_ENC_UTF_8);
            VersionList::RemoteEntry e;
            e.md5 = Md5::OfText(d);
            e.version = 2;
            e.size = static_cast<std::int32_t>(d.size());
            std::string key = "/";
            key += name;
            list[key] = e;
        }
        zip_close(z);
        const fs::path listFile = writable / VersionList::RemoteListJson(ClientInfo::GetOsType());
        fs::create_directories(listFile.parent_path());
        std::FILE* f = std::fopen(listFile.string().c_str(), "wb");
        const std::string json = VersionList::WriteRemoteList(list);
        std::fwrite(json.data(), 1, json.size(), f);
        std::fclose(f);
    }
    ~Fixture() {
        ZipLoader::DestroyInstance();
        ResService::DestroyInstance();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Empty output, no version rows, the archive in place, a fresh service.
    void FreshRun() {
        ResService::DestroyInstance();
        std::error_code ec;
        fs::remove_all(writable / "res", ec);
        fs::remove_all(writable / "pack", ec);
        fs::create_directories(writable / "dl");
        fs::copy_file(source, writable / "dl" / "pack.zip", fs::copy_options::overwrite_existing);
        ResService* s = ResService::Instance();
        s->Reset();
        s->ReloadRemoteVersionJson();
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void BM_ZipLoader(benchmark::State& state) {
    Fixture& f = F();
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        f.FreshRun();
        state.ResumeTiming();
        ZipLoader::UnzipResult result = ZipLoader::UnzipResult::Waiting;
        bool done = false;
        ZipLoader::Instance()->UnzipFile({f.key}, [&](ZipLoader::UnzipResult r) {
            result = r;
            done = true;
        });
        // Frames of the main loop: one delivery step each, a short sleep while nothing is done.
        while (!done) {
            ZipLoader::Instance()->Update();
            if (!done) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        ok = ok && result == ZipLoader::UnzipResult::Success;
    }
    if (!ok) state.SkipWithError("extraction failed");
    state.SetBytesProcessed(state.iterations() * kEntries * static_cast<std::int64_t>(kEntryBytes));
}

void BM_Libzip(benchmark::State& state) {
    Fixture& f = F();
    std::vector<char> buffer(1 << 20);
    const fs::path out = f.root / "plain";
    bool ok = true;
    std::string digests;  // keeps the digests alive
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(out, ec);
        digests.clear();
        state.ResumeTiming();
        int code = 0;
        zip_t* z = zip_open(f.source.string().c_str(), ZIP_RDONLY, &code);
        const zip_int64_t n = zip_get_num_entries(z, 0);
        std::vector<std::string> written;
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        for (zip_int64_t i = 0; i < n; ++i) {
            const fs::path target = out / zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
            fs::create_directories(target.parent_path());
            zip_file_t* e = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
            const int fd = ::open(target.string().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            EVP_DigestInit_ex(md, EVP_md5(), nullptr);
            zip_int64_t got = 0;
            while ((got = zip_fread(e, buffer.data(), buffer.size())) > 0) {
                EVP_DigestUpdate(md, buffer.data(), static_cast<std::size_t>(got));
                ok = ok && ::write(fd, buffer.data(), static_cast<std::size_t>(got)) == got;
            }
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int len = 0;
            EVP_DigestFinal_ex(md, digest, &len);
            digests.append(reinterpret_cast<const char*>(digest), len);
            ok = ok && got == 0 && fd >= 0;
            ::close(fd);
            zip_fclose(e);
            written.push_back(target.string());
        }
        EVP_MD_CTX_free(md);
        zip_discard(z);
        // Durable: every file's data, then the folder.
        std::atomic<std::size_t> next{0};
        auto syncSome = [&] {
            for (std::size_t k = next++; k < written.size(); k = next++) {
                const int fd = ::open(written[k].c_str(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0) {
                    ::fdatasync(fd);
                    ::close(fd);
                }
            }
        };
        std::vector<std::thread> syncers;
        for (int t = 0; t < 7; ++t) syncers.emplace_back(syncSome);
        syncSome();
        for (std::thread& t : syncers) t.join();
        const int dir = ::open((out / "res").string().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        benchmark::DoNotOptimize(digests.data());
    }
    if (!ok) state.SkipWithError("extraction failed");
    state.SetBytesProcessed(state.iterations() * kEntries * static_cast<std::int64_t>(kEntryBytes));
}

BENCHMARK(BM_ZipLoader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Libzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
