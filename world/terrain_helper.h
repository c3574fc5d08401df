#pragma once
// The scene-change sequencer: a component singleton on the object "TerrainHelper", made on first
// access while a player runs and kept across scene loads. Lua starts a change with ChangeScene;
// the bundle managers (world/scene_load_manager.h) set its flags or call the handlers it
// installs, and OnUpdate, once a frame from the main loop, moves the change on by the flags, so
// each step runs at the start of a later frame. Every stage goes to the Lua stage and tips
// functions handed in. It also ages the other subsystems' caches before a change, keeps the
// per-scene configuration cache and answers the terrain height under a point.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/lua/reference.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "resources/download_types.h"
#include "world/map_instance.h"
#include "world/scene_load_manager.h"
#include "world/terrain_loader.h"

class TerrainHelper : public engine::Component {
public:
    enum class ResCheckType : int { None = 1, CheckUI = 2, CheckAll = 3 };

    TerrainHelper() = default;
    ~TerrainHelper() override;
    // Without a running player there is nowhere to put it: null until one runs.
    static TerrainHelper* GetInstance();
    static TerrainHelper* Instance() { return GetInstance(); }
    // The live component; a test may put its own here.
    static inline TerrainHelper* sInstance = nullptr;

    // ---- the change ----
    void ChangeScene(const std::string& sceneName, const std::string& mapDataName, engine::Vector3 playerPosition,
                     engine::lua::LuaFunction progress, engine::lua::LuaFunction configCallback,
                     engine::lua::LuaFunction stage, engine::lua::LuaFunction tips);
    void ChangeSceneObstacle(const std::string& mapDataName);
    void OnUpdate();
    void loadingEnd();
    bool IsLoadingScene() const { return mIsLoadingScene; }
    float GetLoadSceneBeginTime() const { return mLoadSceneBeginTime; }
    static bool GetChangingScenetimeDelayFlag() { return changingScenetimeDelayFlag; }
    // The engine scene has loaded (also the handler SceneLoadManager calls).
    void OnLoadSceneOrvelComplete();
    void OnLoadSceneConfigComplete();

    // ---- before a change ----
    void LoadLoadingScene();
    void UnLoadResourceInPool();
    void RegisterUnLoadResCompleteCallBack(engine::lua::LuaFunction f) { mUnLoadResCompleteCallBack = std::move(f); }
    void SetNeedCacheConfigFileSceneList(std::vector<std::string> scenes) { mNeedCacheConfigFileSceneList = std::move(scenes); }
    // Slots for the weather, which sits above nothing here but is filled from the client.
    static inline std::function<void()> clearRain;
    static inline std::function<void()> closeSnow;

    // ---- the scene's resources ----
    // Collects the bundle of a model resource for the coming scene.
    void AddSceneResInfo(const std::string& resName);
    // Checks the collected bundles and downloads the outdated ones with the background downloads
    // paused; with nothing to fetch (the switch off, the top level installed, all current) the
    // change goes on at once. A call during a running download starts over.
    void DownloadSceneRes(engine::lua::LuaFunction loadComplete, engine::lua::LuaFunction downloadCallback);
    // One file of the run `run` has finished; files of an older run count nothing.
    void SceneResDownloadDelegate(const DownResInfo& info, std::uint64_t run);
    // Stage and tip of a running download, once a frame.
    void ReportSceneResProgress();
    // The share of the download done: by the 8 KiB steps Lua is shown, by bytes while the total
    // is below one step; 0 with nothing to download.
    static double SceneResRatio(std::int64_t downloaded, std::int64_t total);
    // Lets go of the bundle-cache references the downloads took and forgets the list.
    void ReleaseSceneResRefs();
    bool HoldsSceneResRef(const std::string& path) const { return mSceneResRefs.count(path) != 0; }

    // ---- resource levels ----
    void SetSceneResPriority(const std::string& resName, std::int32_t priority);
    static std::int32_t GetResLocalLevel();
    void StartDownLoadResBack(std::int32_t level);
    void SetResLevel(std::int32_t level, engine::lua::LuaFunction callback);
    void DownloadLevelCompleted(DownloadResult result);
    void AddPriorResInfo(const std::string& resName);

    // ---- names ----
    static std::string GetSceneFileBundle(const std::string& sceneId);
    static std::string GetSceneFileTemplateBundle(const std::string& sceneId);
    static std::string GetLightMapFileBundle(const std::string& sceneId);
    static std::string GetSceneDataFileBundle(const std::string& sceneId);
    static std::string GetSceneModelAssetFileBundle(const std::string& asset, const std::string& type);
    static std::vector<std::string> GetSceneModelAssetList(const std::string& sceneId);
    static std::vector<std::string> GetSceneEffectAssetList(const std::string& effectName);
    // A scene or map name from outside may become part of a bundle path.
    static bool CheckSceneName(const std::string& name, const char* what);

    // ---- ground ----
    // The ground under (x, z): a line cast from high above to far below against the terrain
    // layer. Without a hit the height is -1 and the normal zero, so callers tell "no ground" from
    // ground at any real height the scenes use.
    static float GetNowPosHeight(float x, float z);
    static engine::Vector3 GetNowPosNormal(float x, float z);

    // The walk map of a scene data bundle into the walk grid: a fresh loader each time, so a
    // file that fails leaves an all-blocked grid rather than the previous scene's.
    void ParseObstacleInfo(std::span<const std::uint8_t> mapData);
    void LoadSceneObstacleInfo();
    // The scene's baked navigation mesh ("map_navmesh") to the engine, or none without it.
    void LoadSceneNavMesh();

    // Stage and tip reporters: a missing function silences that channel only.
    void NotifyStage(const std::string& name);
    void NotifyStage(const std::string& name, int value);
    void NotifyStage(const std::string& name, double value);
    void NotifyTips(const std::string& name);

    // Scene names before the first change.
    static constexpr const char* kFirstSceneId = "701";

    std::unique_ptr<TerrainLoader> mTerrainLoader;
    std::map<std::string, ConfigData, std::less<>> SceneConfigFile;
    std::map<std::string, ConfigData, std::less<>> UISceneConfigFile;
    bool mLoadOrvelSceneComplete = false;
    bool mLoadSceneConfigComplete = false;
    bool mLoadSceneBaseModelComplete = false;
    bool mDeserializeSceneConfigComplete = false;
    bool mChangeSceneComplete = false;
    bool mLoadSceneObstacleComplete = false;
    bool mDownloadingRes = false;
    float mDownloadingBeginTime = 0;
    bool mResDownloadFinish = false;
    bool mLoadSceneFinish = false;
    std::vector<std::string> mNeedCacheConfigFileSceneList;
    std::string mNowSceneID = kFirstSceneId;
    std::string mOldSceneID = kFirstSceneId;
    std::string mMapDataSceneID = kFirstSceneId;
    engine::Vector3 mPlayerPosition;
    engine::lua::LuaFunction TerrianLoadConfigCallBack;
    engine::lua::LuaFunction TerrianDownLoadCallback;
    engine::lua::LuaFunction LoadCompleteCallback;
    engine::lua::LuaFunction UpdateProcess;
    engine::lua::LuaFunction mUnLoadResCompleteCallBack;
    engine::lua::LuaFunction NotifyProgressStage;
    engine::lua::LuaFunction NotifyTipsStage;
    std::string current_load_tips;
    std::uint64_t mSceneLoadCompleteTimeTag = 0;
    // The 10 s after a change count only once a change has ended: a client that has not changed
    // scene yet is not just after one.
    bool mSceneLoadEnded = false;
    bool mIsLoadingScene = false;
    ResCheckType checkType = ResCheckType::None;
    bool checkUIResource = false;
    engine::Ref<engine::SceneObject> SceneRoot;
    engine::Ref<engine::SceneObject> SceneEffectRoot;
    float mLoadSceneBeginTime = 0;
    std::vector<std::string> mTmpResEnsureList;
    std::vector<std::string> mLocalResEnsureList;
    std::map<std::string, std::int32_t, std::less<>> mSceneResPriorityDict;
    std::vector<std::string> mSilenceDownloadList;
    std::int32_t mSceneResNum = 0;
    std::int32_t mSceneResSuccNum = 0;
    std::int32_t mSceneResFailNum = 0;
    std::int64_t mSceneResSize = 0;
    std::int64_t mSceneResDownloadSize = 0;
    // The run the current counters belong to; unique across helpers, so a handler of a run of a
    // helper that has gone never matches a later one.
    std::uint64_t mSceneResRun = 0;
    std::int32_t DownloadingLevel = 0;
    engine::lua::LuaFunction ResLevelCallBack;
    static inline bool changingScenetimeDelayFlag = false;
    static inline engine::Vector3 mUpPoint;
    static inline engine::Vector3 mDownPoint;

private:
    static std::string SceneResPath(const std::string& resName);
    std::map<std::string, std::int32_t> LevelPriorities() const;
    // Paths whose bundle was in the cache when its download ended, so a reference was taken.
    std::set<std::string> mSceneResRefs;
    static inline std::uint64_t sSceneResRuns = 0;
    void ClearSceneAllConfig();
    void ChangeSceneSuccess();
    void DownloadSceneResComplete(bool success);
    static bool CastDown(float x, float z, engine::RaycastHit& hit);
};
