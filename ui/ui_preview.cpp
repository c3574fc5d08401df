/*
 * Loads a bundle, makes one of its templates under a UI layer and lets go of the bundle again,
 * logging each way this can fail.
 */
#include "ui/ui_preview.h"

#include "core/util.h"
#include "engine/assets/game_object_template.h"
#include "engine/debug.h"
#include "resources/sync_res_loader.h"
#include "ui/ui_manager.h"

namespace UI {

engine::SceneObject* UIPreview::Show(const std::string& bundle, const std::string& asset) {
    engine::SceneObject* layer = UIManager::Instance()->GetUILayerParentNode(2);
    if (layer == nullptr) {
        engine::Debug::LogError("UIPreview: there is no UI root to show " + bundle + ":" + asset + " on");
        return nullptr;
    }
    // Tells whether the bundle is shared with others; only an unshared one is unloaded here.
    bool shared = false;
    const SyncResLoader::BundlePtr b = SyncResLoader::LoadBundle(bundle, &shared);
    if (!b) {
        engine::Debug::LogError("UIPreview: the bundle " + bundle + " cannot be loaded");
        return nullptr;
    }
    const auto t = b->LoadAsset<engine::GameObjectTemplate>(asset);
    engine::SceneObject* made = t ? engine::Instantiate(t, layer) : nullptr;
    // Runs before the check of `made`, so a missing template does not leave the bundle loaded. If
    // the coroutine cannot start, the bundle is unloaded at once; false keeps the loaded assets.
    if (!shared && !Util::StartCoroutine(SyncResLoader::UnloadAsync(b))) b->Unload(false);
    if (made == nullptr) {
        engine::Debug::LogError("UIPreview: the bundle " + bundle + " has no template " + asset + " that can be made");
        return nullptr;
    }
    engine::Debug::Log("UIPreview: " + bundle + ":" + asset + " shown under UI layer 2");
    return made;
}

}  // namespace UI
