// deps: model
// The keyed pool of free scene objects at work: 100 keys of two objects each, 10,000 take-and-give
// -back round trips spread over the keys, then one timed shrink pass after half the keys have
// gone idle. Beside it, a hand-written map of deques doing the same: the same weak handles, the
// same refusal of an object held twice, the same real-time stamp on every take, and the same pass
// (idle keys in the order they were made, default speeds, four drops a frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/debug.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/time.h"
#include "model/keyed_object_pool.h"

namespace {

constexpr int kKeys = 100;
constexpr int kPerKey = 2;
constexpr int kRoundTrips = 10000;
constexpr double kIdleLimit = 180.0;
constexpr int kBudget = 4;

struct World {
    World() {
        engine::Debug::SetConsoleOutput(false);
        for (int k = 0; k < kKeys; ++k) {
            keys.push_back("effect/skill_" + std::to_string(k));
            for (int i = 0; i < kPerKey; ++i) objects.push_back(engine::SceneObject::Create(keys.back()));
        }
    }
    engine::Player player;
    std::vector<std::string> keys;
    std::vector<engine::SceneObject*> objects;  // kPerKey per key, in key order
    int released = 0;
};

void BM_KeyedObjectPool(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        state.PauseTiming();
        KeyedObjectPool pool([&w](engine::SceneObject*) { ++w.released; }, 1000);
        for (int k = 0; k < kKeys; ++k)
            for (int i = 0; i < kPerKey; ++i) pool.AddCache(w.keys[k], w.objects[static_cast<std::size_t>(k * kPerKey + i)]);
        state.ResumeTiming();
        for (int i = 0; i < kRoundTrips; ++i) {
            const std::string& key = w.keys[static_cast<std::size_t>(i % kKeys)];
            pool.AddCache(key, pool.TryHitCache(key, 0));
        }
        // Half the keys go idle: the other half are taken from once more after the idle limit.
        w.player.AdvanceClock(kIdleLimit + 20.0);
        for (int k = kKeys / 2; k < kKeys; ++k) pool.AddCache(w.keys[k], pool.TryHitCache(w.keys[k], 0));
        pool.Update();
        benchmark::DoNotOptimize(pool.GetAllCacheCount());
        state.PauseTiming();
        pool.ClearAllCache();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeyedObjectPool)->Unit(benchmark::kMicrosecond);

// The least the same work costs written by hand.
struct HandPool {
    struct Key {
        std::deque<engine::Ref<engine::SceneObject>> free;
        std::deque<int> ids;
        double lastUse = 0;
    };
    std::unordered_map<std::string, Key> keys;
    std::vector<std::string> order;
    int total = 0;

    bool Add(const std::string& key, engine::SceneObject* o) {
        if (o == nullptr) return false;
        auto [it, made] = keys.try_emplace(key);
        if (made) {
            it->second.lastUse = engine::Time::realtimeSinceStartup();
            order.push_back(key);
        }
        const int id = o->GetInstanceID();
        if (std::find(it->second.ids.begin(), it->second.ids.end(), id) != it->second.ids.end()) return false;
        it->second.free.emplace_back(o);
        it->second.ids.push_back(id);
        ++total;
        return true;
    }
    engine::SceneObject* Take(const std::string& key) {
        auto it = keys.find(key);
        if (it == keys.end() || it->second.free.empty()) return nullptr;
        engine::SceneObject* o = it->second.free.front().Get();
        it->second.free.pop_front();
        it->second.ids.pop_front();
        --total;
        it->second.lastUse = engine::Time::realtimeSinceStartup();
        return o;
    }
    template <class Release>
    void Shrink(Release&& release) {
        const double now = engine::Time::realtimeSinceStartup();
        int dropped = 0;
        for (const std::string& key : order) {
            Key& k = keys.find(key)->second;
            if (now - k.lastUse < kIdleLimit) continue;
            const int f = static_cast<int>(k.free.size());
            const int speed = f - 3 < 2 ? 1 : std::min((f - 3) / 2, kBudget);
            for (int i = 0; i < speed && !k.free.empty(); ++i) {
                release(k.free.front().Get());
                k.free.pop_front();
                k.ids.pop_front();
                --total;
            }
            dropped += speed;
            if (dropped >= kBudget) break;
        }
    }
};

void BM_MapOfDeques(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        state.PauseTiming();
        HandPool pool;
        for (int k = 0; k < kKeys; ++k)
            for (int i = 0; i < kPerKey; ++i) pool.Add(w.keys[k], w.objects[static_cast<std::size_t>(k * kPerKey + i)]);
        state.ResumeTiming();
        for (int i = 0; i < kRoundTrips; ++i) {
            const std::string& key = w.keys[static_cast<std::size_t>(i % kKeys)];
            pool.Add(key, pool.Take(key));
        }
        w.player.AdvanceClock(kIdleLimit + 20.0);
        for (int k = kKeys / 2; k < kKeys; ++k) pool.Add(w.keys[k], pool.Take(w.keys[k]));
        pool.Shrink([&w](engine::SceneObject*) { ++w.released; });
        benchmark::DoNotOptimize(pool.total);
        state.PauseTiming();
        pool = HandPool{};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MapOfDeques)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
