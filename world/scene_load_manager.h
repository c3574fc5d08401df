#pragma once
// The bundle work of a scene change, for the scene sequencer (TerrainHelper): the scene manifest
// ("map/map"), the scene bundle, the component bundles the manifest lists, the engine scene and
// its static batching (SceneLoadManager); the scene data bundle into the configuration cache
// (SceneConfigLoadManager); the walk map alone (SceneObstacleLoadManager). Every step logs a
// numbered "[key-path] [ChangeScene]" line. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/object.h"
#include "foundation/singleton.h"
#include "resources/www_loader_batch.h"

namespace engine {
class Task;
}

// The text assets of one scene data bundle by name: "map_data" (the walk map),
// "map_effect_info", "map_prefab_info" and "map_navmesh" (the baked navigation mesh).
struct ConfigData {
    std::map<std::string, std::shared_ptr<engine::TextAsset>, std::less<>> map_config_dic;
};

class SceneLoadManager : public Singleton<SceneLoadManager> {
public:
    using SceneLoadComplete = std::function<void()>;

    // The manifest key of a scene and the two names a scene never loads as components.
    static std::string SceneManifestKey(const std::string& sceneName) { return "scene/" + sceneName; }

    void ReadSceneManifest();
    bool CheckDependencyLoadComplete() const;
    // False (out empty) without a manifest; else every dependency of "scene/{name}".
    bool GetDependencies(const std::string& sceneName, std::vector<std::string>& out) const;

    void LoadSceneAsset(const std::string& sceneName);
    void LoadSceneComponentAsset();
    void CombineMesh();

    SceneLoadComplete mOnSceneLoad;
    std::string loadingSceneName;
    std::shared_ptr<engine::AssetBundleManifest> mMainfest;
    WWWLoaderBatchHandle mSceneBatch;
    WWWLoaderBatchHandle mSceneComponentBatch;

private:
    void LoadSceneNecessaryComplete(const WWWLoaderBatchHandle& batch);
    void LoadSceneAssetComplete(const WWWLoaderBatchHandle& batch);
    void LoadSceneComponentAssetComplete(const WWWLoaderBatchHandle& batch);
    bool CreateSceneAsset(const std::string& sceneName, const WWWLoaderBatchHandle& batch);
    void LoadScene();
    engine::Task LoadSceneTask(std::string sceneName);
    engine::Task CombineMeshTask(std::vector<engine::Ref<engine::SceneObject>> groups);
};

class SceneConfigLoadManager : public Singleton<SceneConfigLoadManager> {
public:
    using SceneConfigLoadComplete = std::function<void()>;
    using UISceneConfigLoadComplete = std::function<void()>;

    void LoadSceneConfig(const std::string& sceneName, const std::string& mapDataName, bool isUIScene);

    SceneConfigLoadComplete OnSceneConfigLoad;
    UISceneConfigLoadComplete OnUISceneConfigLoad;

private:
    void LoadSceneConfigComplete(const WWWLoaderBatchHandle& batch);
    engine::Task LoadConfigTask(WWWLoaderBatchHandle batch);
};

class SceneObstacleLoadManager : public Singleton<SceneObstacleLoadManager> {
public:
    using SceneObstacleLoadComplete = std::function<void()>;

    void LoadSceneObstacle(const std::string& sceneName, const std::string& mapDataName);

    SceneObstacleLoadComplete OnSceneObstacleLoad;

private:
    void LoadSceneObstacleComplete(const WWWLoaderBatchHandle& batch);
};

// Starts a frame-spanning task on the main loop's component, or, where there is none (a client
// without its main loop), on the scene sequencer's own object, which survives scene loads too.
void StartSceneTask(engine::Task task);
