// deps: resources
// 100,000 requests queued and dispatched through the resource service's download queue with a
// provider that completes each request the moment it takes it, delivered by the per-frame step,
// per request. Beside it the bare ordered queue as keyed now (priority, 64-bit sequence) and as
// it was keyed before (priority and sequence packed into one integer), with the same path index.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "resources/download_contract.h"
#include "resources/res_service.h"

namespace {

constexpr int kRequests = 100000;

const std::vector<std::string>& Paths() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> v;
        v.reserve(kRequests);
        for (int i = 0; i < kRequests; ++i) v.push_back("/assetbundle/android/ui/atlas/icon_" + std::to_string(i));
        return v;
    }();
    return paths;
}

// Takes a request and reports it done at once, as if the transfer took no time.
class InstantProvider final : public IDownloadProvider {
public:
    explicit InstantProvider(ResService& s) : service_(s) {}
    void Start(int) override {}
    int StartRequestGetEx(std::shared_ptr<DownResInfo> request) override {
        request->Result = DownloadResult::SUCCESS;
        service_.HttpDownloadComplete(std::move(request));
        return 0;
    }
    int GetDownloadingNum() const override { return 0; }

private:
    ResService& service_;
};

void BM_ServiceQueueAndDispatch(benchmark::State& state) {
    const auto& paths = Paths();
    for (auto _ : state) {
        state.PauseTiming();
        ResService::DestroyInstance();
        ResService* s = ResService::Instance();
        s->SetProviderFactory([](ResService& svc, ResService::DownloadProvider) { return std::make_unique<InstantProvider>(svc); });
        s->StartWith(ResService::DownloadProvider::Download_TheadManual, 3);
        int delivered = 0;
        state.ResumeTiming();

        for (int i = 0; i < kRequests; ++i)
            s->CreateNewLoadQuest(paths[static_cast<std::size_t>(i)], i % 13, [&delivered](const DownResInfo&) { ++delivered; });
        while (delivered < kRequests) s->Update();

        benchmark::DoNotOptimize(delivered);
    }
    ResService::DestroyInstance();
    state.counters["time_per_request"] =
        benchmark::Counter(kRequests, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ServiceQueueAndDispatch)->Unit(benchmark::kMillisecond);

// The bare queue: insert every request with its path index, then take them all in order.
template <class Key, class MakeKey>
void RunBareQueue(benchmark::State& state, MakeKey makeKey) {
    const auto& paths = Paths();
    for (auto _ : state) {
        std::map<Key, std::shared_ptr<DownResInfo>> queue;
        std::unordered_map<std::string, Key> byPath;
        std::uint64_t seq = 0;
        for (int i = 0; i < kRequests; ++i) {
            auto r = std::make_shared<DownResInfo>();
            r->Path = paths[static_cast<std::size_t>(i)];
            r->priority = i % 13;
            const Key key = makeKey(r->priority, ++seq);
            byPath.emplace(r->Path, key);
            queue.emplace(key, std::move(r));
        }
        while (!queue.empty()) {
            auto it = queue.begin();
            byPath.erase(it->second->Path);
            queue.erase(it);
        }
        benchmark::DoNotOptimize(byPath.size());
    }
    state.counters["time_per_request"] =
        benchmark::Counter(kRequests, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BareQueuePairKey(benchmark::State& state) {
    RunBareQueue<ResService::QueueKey>(state, [](std::int32_t p, std::uint64_t seq) { return ResService::QueueKey{p, seq}; });
}
BENCHMARK(BM_BareQueuePairKey)->Unit(benchmark::kMillisecond);

void BM_BareQueuePackedKey(benchmark::State& state) {
    RunBareQueue<std::uint64_t>(state, [](std::int32_t p, std::uint64_t seq) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(seq + 1) | (static_cast<std::uint32_t>(p) << 24));
    });
}
BENCHMARK(BM_BareQueuePackedKey)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
