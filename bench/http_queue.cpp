// deps: services test_support
// 1,000 small GETs over loopback, side by side in one run:
//   HttpRequestQueue  through the request queue: five at a time, the rest waiting and released
//                     one per frame by the queue's tick, each a task on the main-loop component,
//                     start and done lines written to the client log, one callback each.
//   WebRequestDirect  the same URLs through engine::WebRequest, five in flight, a new one sent as
//                     soon as one ends, no task, no log.
// Frames are ticked back to back on a standing manual clock; both talk to the same keep-alive server.
// Goal: HttpRequestQueue within 1.2x WebRequestDirect.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/common_proxy.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/web/web_request.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "services/http_request.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kRequests = 1000;
constexpr int kInFlight = HttpRequest::MAX_REQUEST_COUNT;
// Frames are ticked back to back, far faster than a real clock would pass, so the clock stands
// still (time-outs are measured on it).
constexpr double kFrame = 0.0;

// Hosts the tasks and ticks the queue, as the main-loop component does.
class MainLoop : public engine::Component {
protected:
    void Update() override {
        if (HttpRequest* q = HttpRequest::GetInstance(0)) q->OnUpdate();
    }
};

struct Fixture {
    testing_support::TempDir dir;
    testing_support::HttpServer server{testing_support::HttpServer::Mode::Http, /*keepAlive=*/true};
    std::string url;
    engine::Player player{engine::ClockKind::Manual};
    MainLoop* host = nullptr;

    Fixture() {
        PathRoots::m_persistent_data_path = dir.str();
        QLog::OpenLog(0);
        server.Route("/small", testing_support::HttpRoute::Body("a small answer of a few bytes"));
        url = server.Url("/small?uid=42");
        host = engine::SceneObject::Create("main loop")->AddComponent<MainLoop>();
        engine::Ref<MainLoop> h(host);
        CommonProxy::StartCoroutineFuncFun = [h](engine::Task t) {
            return h ? h->StartCoroutine(std::move(t)) : engine::TaskHandle{};
        };
    }
    ~Fixture() {
        HttpRequest::DestroyInstance();
        CommonProxy::ClearDelegates();
        QLog::QuitGame();
    }
};

Fixture& F() {
    static Fixture* f = new Fixture();  // outlives the benchmarks; the process ends after them
    return *f;
}

void HttpRequestQueue(benchmark::State& state) {
    Fixture& f = F();
    HttpRequest* queue = HttpRequest::GetInstance();
    std::size_t bytes = 0;
    int failed = 0;
    for (auto _ : state) {
        int answered = 0;
        for (int i = 0; i < kRequests; ++i)
            queue->Request(f.url, [&](const std::string&, long, const std::string& text, std::span<const std::uint8_t>) {
                ++answered;
                bytes += text.size();
            });
        // A failed request ends without a call; the queue's counts say when all have ended.
        while (queue->requestingCount > 0 || !queue->requestQueue.empty()) f.player.Tick(kFrame);
        failed += kRequests - answered;
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["failed"] = static_cast<double>(failed);
}

void WebRequestDirect(benchmark::State& state) {
    Fixture& f = F();
    std::size_t bytes = 0;
    int failed = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<engine::WebRequest>> flying;
        int sent = 0, answered = 0;
        while (answered < kRequests) {
            while (sent < kRequests && static_cast<int>(flying.size()) < kInFlight) {
                flying.push_back(std::make_unique<engine::WebRequest>(engine::WebRequest::Get(f.url)));
                flying.back()->SetTimeout(15);
                flying.back()->SendWebRequest();
                ++sent;
            }
            f.player.Tick(kFrame);
            for (std::size_t i = 0; i < flying.size();) {
                if (!flying[i]->isDone()) {
                    ++i;
                    continue;
                }
                if (flying[i]->result() == engine::WebResult::Success)
                    bytes += flying[i]->text().size();
                else
                    ++failed;
                ++answered;
                flying.erase(flying.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["failed"] = static_cast<double>(failed);
}

BENCHMARK(HttpRequestQueue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WebRequestDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
