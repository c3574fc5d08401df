// deps: ui
// 100,000 RequestSprite calls that the UI asset cache answers inside the call (one atlas of 100
// sprites, held already by the requesting user, names taken in turn), against the least the same
// look-ups cost by hand: the same asset cache keys built and found in the cache, the holder cast
// and the sprite found by name.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/player.h"
#include "resources/bundle_cache_manager.h"
#include "ui/ui_atlas_holder.h"
#include "ui/ui_res_manager.h"

namespace {

constexpr int kSprites = 100;
constexpr int kCalls = 100000;

struct World {
    World() {
        BundleCacheManager::Instance()->Init();
        auto texture = std::make_shared<engine::Texture2D>("common_tex", 64, 64);
        std::vector<std::shared_ptr<engine::Sprite>> sprites;
        for (int i = 0; i < kSprites; ++i) {
            names.push_back("sprite_" + std::to_string(i));
            sprites.push_back(std::make_shared<engine::Sprite>(names.back(), texture, engine::Rect{0, 0, 4, 4}));
        }
        atlas = std::make_shared<UIAtlasHolder>("common", texture, sprites);
        key = UI::UIResManager::GetAssetCacheKey(UI::UIResManager::GetUIAtlasABPath("common"), "common");
        BundleCacheManager::Instance()->UICache()->AddCache(key, atlas);
        service = UI::UIResManager::Instance();
        service->Init();
        // The first request pins the atlas; every later one is a plain hit.
        service->RequestSprite(&user, "common", names[0], [](bool, std::shared_ptr<engine::Sprite>) {},
                               AssetPRI::DownloadPRI_UICommonAtlas);
    }

    engine::Player player;
    std::vector<std::string> names;
    std::shared_ptr<UIAtlasHolder> atlas;
    std::string key;
    UI::UIResourceUser user{"bench"};
    UI::UIResManager* service = nullptr;
};

World& TheWorld() {
    static World* w = new World();
    return *w;
}

void BM_RequestSpriteCacheHit(benchmark::State& state) {
    World& w = TheWorld();
    int answered = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i)
            w.service->RequestSprite(
                &w.user, "common", w.names[static_cast<std::size_t>(i % kSprites)],
                [&answered](bool ok, std::shared_ptr<engine::Sprite> s) { answered += ok && s != nullptr; },
                AssetPRI::DownloadPRI_UICommonAtlas);
    }
    if (answered != kCalls * static_cast<int>(state.iterations())) state.SkipWithError("a request was not answered");
}
BENCHMARK(BM_RequestSpriteCacheHit)->Unit(benchmark::kMillisecond);

void BM_DirectCacheLookup(benchmark::State& state) {
    World& w = TheWorld();
    auto* cache = BundleCacheManager::Instance()->UICache();
    int found = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            std::string key = "/assetbundle/";
            key.append("android").append("/ugui/").append("uiatlas/").append("common").append("/").append("common");
            std::shared_ptr<UIAtlasHolder> holder;
            cache->GetCache(key, holder);
            found += holder && holder->GetSprite(w.names[static_cast<std::size_t>(i % kSprites)]) != nullptr;
            benchmark::DoNotOptimize(found);
        }
    }
    if (found != kCalls * static_cast<int>(state.iterations())) state.SkipWithError("a look-up failed");
}
BENCHMARK(BM_DirectCacheLookup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
