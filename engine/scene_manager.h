#pragma once
// Scenes: stored object trees (asset type Scene) that replace the loaded root objects when loaded,
// and static batching of a loaded scene's geometry.
//
// A scene is found by name among the built-in scenes and then in every loaded bundle. Loading one
// destroys, at the start of a frame, every root object not kept across scenes and makes the
// scene's root objects in their place, as the engine's scene loads do.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/game_object_template.h"
#include "engine/object.h"
#include "engine/task.h"

namespace engine {

class SceneLoadOperation : public AsyncOperation {
public:
    const std::string& sceneName() const { return name_; }
    // Done without a scene: the name was unknown or no player runs.
    bool failed() const { return failed_; }

private:
    friend class SceneManager;
    std::string name_;
    bool failed_ = false;
};

class SceneManager {
public:
    // Frames an asynchronous load spends before its scene replaces the loaded ones (at least 1).
    static inline int loadFrames = 1;

    // A scene that needs no bundle (the empty scene shown between two others).
    static void AddBuiltinScene(std::shared_ptr<SceneAsset> scene);
    static void RemoveBuiltinScene(const std::string& name);
    // The scene of that name, built in or from a loaded bundle; null when there is none.
    static std::shared_ptr<SceneAsset> FindScene(const std::string& name);

    // Loads take their turns in the order asked. An unknown name is done at once, failed, with a
    // logged error, and the loaded scene stays.
    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name);
    // The scene replaces the loaded ones at the start of the next frame; false (logged) when unknown.
    static bool LoadScene(const std::string& name);
    // Asynchronous loads not done yet.
    static int pendingLoads();

    // Makes the scene's root objects now (what a load does once the old roots are gone).
    static void InstantiateScene(const SceneAsset& scene);

    // The frame step of the loads (registered on first use).
    static void StepLoads();
};

// Registers the template components a stored scene is made of besides the model components:
// Camera, PlaneCollider and TerrainCollider (with its heights).
void RegisterSceneComponents();

// Static batching as a record: which hierarchies were combined in which frame.
class StaticBatchingUtility {
public:
    struct Combined {
        Ref<SceneObject> root;
        std::string name;
        int frame = 0;
    };
    static void Combine(SceneObject* root);
    static const std::vector<Combined>& combined();
    static void ClearRecord();
};

}  // namespace engine
