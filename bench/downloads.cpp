// deps: resources test_support
// 2,000 files of 64 KiB from a loopback HTTP server, side by side in one run:
//   ThreadedProvider  through the resource service's queue and the provider the demo's
//                     configuration names (download_provider 0, the pool of one-transfer
//                     downloaders, max_download_thread 3 of them): MD5 check per file; files committed in batches
//                     (temporaries synced together, renamed, folder synced once, rows in one
//                     transaction); result delivered on the "main" thread. The main thread
//                     steps as the client's main loop does, one service Update per frame, which
//                     hands out at most one request and delivers at most one result; a frame
//                     that does neither is followed by a 50 us sleep instead of spinning.
//   CurlParallel      the same URLs fetched by the curl tool's own parallel transfer
//                     ("curl --parallel --parallel-max kConnections"), written to files, no checks.
// Both talk to the same server (keep-alive on), which sends each body from its one stored copy.
// Goal: ThreadedProvider within 1.25x CurlParallel.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/client_info.h"
#include "core/util.h"
#include "engine/application.h"
#include "foundation/md5.h"
#include "resources/www_downloaders.h"
#include "resources/res_service.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;
constexpr std::size_t kFileBytes = 64 * 1024;
constexpr int kConnections = 3;
constexpr auto kIdleFrame = std::chrono::microseconds(50);

struct Fixture {
    testing_support::TempDir dir;
    testing_support::HttpServer server{testing_support::HttpServer::Mode::Http, /*keepAlive=*/true};
    std::vector<std::string> paths;
    std::vector<std::string> md5s;
    std::string curlConfig;
    ResService* service = nullptr;

    Fixture() {
        const fs::path writable = dir / "writable";
        fs::create_directories(writable);
        PathRoots::m_persistent_data_path = writable.string();
        engine::Application::SetPersistentDataPath(writable.string());
        ClientInfo::resRoot = server.Url("/main");
        ClientInfo::resRootBak = server.Url("/main");
        ClientInfo::bOpenUrlRewrite = false;

        std::string body(kFileBytes, '\0');
        unsigned x = 12345;
        std::ofstream cfg(dir / "curl.cfg");
        fs::create_directories(dir / "curl");
        for (int i = 0; i < kFiles; ++i) {
            for (char& c : body) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
            char name[32];
            std::snprintf(name, sizeof name, "/bench/f%04d.bin", i);
            paths.emplace_back(name);
            md5s.push_back(Md5::OfText(body));
            server.Route("/main/" + std::string(name), testing_support::HttpRoute::Body(body).WithContentType("application/octet-stream"));
            cfg << "url = \"" << Util::GetHTTPDownloadPath(name, 1, false) << "\"\n";
            cfg << "output = \"" << (dir / "curl").string() << name + 6 << "\"\n";
        }
        cfg.close();
        curlConfig = (dir / "curl.cfg").string();

        service = ResService::Instance();
        service->SetProviderFactory(&CreateFileDownloadProvider);
        service->Reset();
        service->StartWith(ResService::DownloadProvider::Download_ThreadPool, kConnections);
    }
    ~Fixture() { ResService::DestroyInstance(); }
};

Fixture& F() {
    static Fixture* f = new Fixture();  // lives to the end; the server's threads must outlast every run
    return *f;
}

void BM_ThreadedProvider(benchmark::State& state) {
    Fixture& f = F();
    std::int64_t failed = 0;
    for (auto _ : state) {
        auto done = std::make_shared<int>(0);
        auto bad = std::make_shared<int>(0);
        for (int i = 0; i < kFiles; ++i) {
            auto r = std::make_shared<DownResInfo>();
            r->Path = f.paths[static_cast<std::size_t>(i)];
            r->md5 = f.md5s[static_cast<std::size_t>(i)];
            r->version = 1;
            r->size = static_cast<std::int32_t>(kFileBytes);
            r->priority = 5;
            r->Callback = [done, bad](const DownResInfo& info) {
                ++*done;
                if (info.Result != DownloadResult::SUCCESS) ++*bad;
            };
            f.service->CreateNewLoadQuest(r);
        }
        // The main loop: one service frame per turn; an idle frame waits a little.
        while (*done < kFiles) {
            const int before = *done;
            const int waiting = f.service->GetUnHandleResRequestNum();
            f.service->Update();
            if (*done == before && f.service->GetUnHandleResRequestNum() == waiting)
                std::this_thread::sleep_for(kIdleFrame);
        }
        failed += *bad;
    }
    if (failed) state.SkipWithError("some downloads failed");
    state.SetLabel("one Update per frame, 50 us sleep after an idle frame");
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.SetBytesProcessed(state.iterations() * kFiles * static_cast<std::int64_t>(kFileBytes));
}

void BM_CurlParallel(benchmark::State& state) {
    Fixture& f = F();
    const std::string cmd = "curl --silent --no-progress-meter --fail --parallel --parallel-max " + std::to_string(kConnections) +
                            " --config '" + f.curlConfig + "'";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.SetBytesProcessed(state.iterations() * kFiles * static_cast<std::int64_t>(kFileBytes));
}

BENCHMARK(BM_ThreadedProvider)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
