// deps: engine
// Input: the bytes of a bundle file. Every template it holds is instantiated under a player,
// shown, hidden, cloned and destroyed: whatever the tree, no walk of it overflows the stack, and a
// template deeper than the writer makes is refused when it is read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/game_object_template.h"
#include "engine/canvas_components.h"
#include "engine/clone.h"
#include "engine/debug.h"
#include "engine/player.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Debug::SetLogEnabled(false);
    engine::RegisterCanvasComponents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::Player* player = new engine::Player(engine::ClockKind::Manual);
    auto bundle = engine::AssetBundle::LoadFromMemory(engine::Bytes(data, data + size));
    if (!bundle) return 0;
    for (const auto& name : bundle->GetAllAssetNames()) {
        auto tmpl = bundle->LoadAsset<engine::GameObjectTemplate>(name);
        if (!tmpl) continue;
        if (!engine::GameObjectTemplate::Validate(tmpl->nodes()).empty()) std::abort();
        engine::SceneObject* made = engine::Instantiate(tmpl);
        if (made == nullptr) continue;
        made->SetActive(false);
        made->SetActive(true);
        made->SetLayer(5);
        (void)made->GetComponentsInChildren<engine::Component>(true);
        engine::SceneObject* copy = engine::Instantiate(made);
        engine::Destroy(made);
        if (copy) engine::Destroy(copy);
    }
    player->Tick(0.02);
    bundle->Unload(true);
    return 0;
}
