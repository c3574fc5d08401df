// deps: engine
// Input: the bytes of a bundle file. Opens it from memory and reads every asset it lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/debug.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Bad bundles are the point here; their error lines would only slow the run.
    engine::Debug::SetLogEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bundle = engine::AssetBundle::LoadFromMemory(engine::Bytes(data, data + size));
    if (!bundle) return 0;
    const auto names = bundle->GetAllAssetNames();
    for (const auto& name : names) {
        auto any = bundle->LoadAsset(name);
        if (any && any->name() != name) std::abort();
        for (std::uint8_t t = 1; t <= static_cast<std::uint8_t>(engine::AssetType::AudioClip); ++t) {
            const auto type = static_cast<engine::AssetType>(t);
            auto typed = bundle->LoadAsset(name, type);
            if (typed && typed->type() != type) std::abort();
        }
    }
    const auto all = bundle->LoadAllAssets();
    if (all.size() > size) std::abort();
    bundle->mainAsset();
    bundle->Unload(true);
    for (const auto& a : all)
        if (!a->destroyed()) std::abort();
    return 0;
}
