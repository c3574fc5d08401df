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
#include <span>
#include <string>
#include <vector>

#include "engine/lua/reference.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/physics.h"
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
    // With nothing to fetch (the switch off, the top level installed, nothing collected) the
    // change goes on at once.
    void DownloadSceneRes(engine::lua::LuaFunction loadComplete, engine::lua::LuaFunction downloadCallback);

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
    static inline bool changingScenetimeDelayFlag = false;
    static inline engine::Vector3 mUpPoint;
    static inline engine::Vector3 mDownPoint;

private:
    void ClearSceneAllConfig();
    void ChangeSceneSuccess();
    void DownloadSceneResComplete(bool success);
    static bool CastDown(float x, float z, engine::RaycastHit& hit);
};
