#pragma once
// Whether a scene change is under way, as the layers below the scene sequencer ask it (the unload
// policy drops requests meanwhile, the loader batches release differently). The scene sequencer
// (world) is above them; the composition root installs its answer. Unset: no scene is loading.
#include <functional>

struct SceneState {
    static inline std::function<bool()> isLoadingScene;
    static bool IsLoadingScene() { return isLoadingScene && isLoadingScene(); }
};
