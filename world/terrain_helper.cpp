/*
 * Drives a scene change as a chain of flags that OnUpdate polls once a frame. ChangeScene starts
 * the scene load and the config load side by side; when both are done, Lua gets its config
 * callback, names the resources it needs and calls DownloadSceneRes. The finished download starts
 * the component load, after which the navigation mesh and walk map are read from SceneConfigFile
 * and the change is reported. Lua ends the loading phase separately through loadingEnd. The same
 * object also handles resource levels and looks up ground height and normals.
 */
#include "world/terrain_helper.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/client_info.h"
#include "core/common_proxy.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/layer_mask.h"
#include "engine/nav_mesh.h"
#include "engine/lua/stack.h"
#include "engine/player.h"
#include "engine/random.h"
#include "engine/scene_manager.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "fx/fx_manager.h"
#include "model/model_object_manager.h"
#include "model/model_resource_manager.h"
#include "model/pool_manager.h"
#include "model/template_factory.h"
#include "resources/bundle_cache_manager.h"
#include "resources/asset_pri.h"
#include "resources/download_manager.h"
#include "resources/res_service.h"
#include "services/sound_manager.h"
#include "services/x_device.h"
#include "world/scene_report.h"

namespace {

// A Lua callback that fails is logged and the change goes on: one script error must not leave
// the sequencer half way through a frame.
template <class... A>
void CallLua(const engine::lua::LuaFunction& f, const A&... args) {
    if (!f) return;
    // The callback may end the change and so let go of the very function being called.
    const engine::lua::LuaFunction keep = f;
    try {
        keep(args...);
    } catch (const std::exception& e) {
        QLog::LogError("TerrainHelper Lua callback failed: {0}", e.what());
    }
}

// Calls once and lets go: the callback belongs to one change.
template <class... A>
void CallOnce(engine::lua::LuaFunction& f, const A&... args) {
    // The slot is emptied before the call, so a callback that stores a new function in the same
    // slot keeps it, and a nested call finds nothing to run twice. Dispose then touches only the
    // old function.
    engine::lua::LuaFunction taken = std::move(f);
    f = {};
    CallLua(taken, args...);
    taken.Dispose();
}

// Lets a callback go without calling it, for those that have no final result to deliver.
void Forget(engine::lua::LuaFunction& f) {
    f.Dispose();
    f = {};
}

float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

std::string UsedMemory() { return std::to_string(XDevice::GetInstance()->GetUsedMemory()); }

}  // namespace

TerrainHelper::~TerrainHelper() {
    // A helper that is not the current instance leaves the pointer alone.
    if (sInstance == this) sInstance = nullptr;
}

TerrainHelper* TerrainHelper::GetInstance() {
    // Without a running player nothing is created and the result is null, so callers have to check
    // it. An instance that already exists is returned either way.
    if (sInstance != nullptr || engine::Player::Current() == nullptr) return sInstance;
    engine::SceneObject* object = engine::SceneObject::Create("TerrainHelper");
    engine::DontDestroyOnLoad(object);
    sInstance = object->AddComponent<TerrainHelper>();
    return sInstance;
}

// ---- reporting ----

void TerrainHelper::NotifyStage(const std::string& name) { CallLua(NotifyProgressStage, name); }
void TerrainHelper::NotifyStage(const std::string& name, int value) { CallLua(NotifyProgressStage, name, value); }
void TerrainHelper::NotifyStage(const std::string& name, double value) { CallLua(NotifyProgressStage, name, value); }
void TerrainHelper::NotifyTips(const std::string& name) { CallLua(NotifyTipsStage, name); }

// ---- names ----

bool TerrainHelper::CheckSceneName(const std::string& name, const char* what) {
    std::string why;
    if (Util::CheckAssetName(name, &why)) return true;
    QLog::LogError("TerrainHelper refuses the {0} \"{1}\": {2}", what, name, why);
    return false;
}

std::string TerrainHelper::GetSceneFileBundle(const std::string& sceneId) { return "map/scene/" + sceneId; }
std::string TerrainHelper::GetSceneFileTemplateBundle(const std::string& sceneId) { return "map/scene/" + sceneId + "_prefab"; }
// The suffix is joined without a separator, unlike the template bundle's: "city" gives
// "map/scene/citylightmap" here but "map/scene/city_prefab" there.
std::string TerrainHelper::GetLightMapFileBundle(const std::string& sceneId) { return "map/scene/" + sceneId + "lightmap"; }
std::string TerrainHelper::GetSceneDataFileBundle(const std::string& sceneId) { return "map/data/" + sceneId + "data"; }
std::string TerrainHelper::GetSceneModelAssetFileBundle(const std::string& asset, const std::string& type) {
    return "map/components/" + asset + "_" + type;
}

std::vector<std::string> TerrainHelper::GetSceneModelAssetList(const std::string& sceneId) {
    std::vector<std::string> deps;
    // Without a manifest the caller gets an empty list, the same as for a scene with no
    // dependencies.
    if (!SceneLoadManager::Instance()->GetDependencies(sceneId, deps)) deps.clear();
    return deps;
}

std::vector<std::string> TerrainHelper::GetSceneEffectAssetList(const std::string& effectName) {
    std::vector<std::string> deps;
    if (!FxManager::Instance()->GetAllDependencies(effectName, deps)) deps.clear();
    return deps;
}

// ---- the change ----

void TerrainHelper::ChangeScene(const std::string& sceneName, const std::string& mapDataName,
                                engine::Vector3 playerPosition, engine::lua::LuaFunction progress,
                                engine::lua::LuaFunction configCallback, engine::lua::LuaFunction stage,
                                engine::lua::LuaFunction tips) {
    // The names become bundle paths: a refused one starts nothing, so the loaded scene stays.
    if (!CheckSceneName(sceneName, "scene name") || !CheckSceneName(mapDataName, "map data name")) return;
    engine::Application::backgroundLoadingPriority = engine::ThreadPriority::High;
    mLoadSceneBeginTime = Now();
    QLog::Log("[key-path] [ChangeScene] 1 - Change Scene Begin {0}, Used Memory:{1}, Time:{2}", sceneName, UsedMemory(),
              mLoadSceneBeginTime);
    SceneReport::MemMark("[ChangeScene] ChangeScene Begin:" + sceneName);
    // Has to run before the ids below are replaced: it decides by mNowSceneID and erases by
    // mMapDataSceneID, and both still name the scene being left.
    ClearSceneAllConfig();
    // Every stage flag goes down, so a step left over from an interrupted change cannot fire in
    // OnUpdate for the new scene. Lowering mDownloadingRes also makes SceneResDownloadDelegate
    // ignore results that still arrive from an earlier download.
    mResDownloadFinish = mLoadOrvelSceneComplete = mLoadSceneConfigComplete = mLoadSceneBaseModelComplete = false;
    mDeserializeSceneConfigComplete = mChangeSceneComplete = mLoadSceneObstacleComplete = mDownloadingRes = false;
    mLoadSceneFinish = false;
    // The callbacks are stored before the first NotifyStage below, which would otherwise go to the
    // previous change's function.
    UpdateProcess = std::move(progress);
    TerrianLoadConfigCallBack = std::move(configCallback);
    NotifyProgressStage = std::move(stage);
    NotifyTipsStage = std::move(tips);
    mOldSceneID = mNowSceneID;
    mMapDataSceneID = mapDataName;
    mNowSceneID = sceneName;
    mPlayerPosition = playerPosition;
    mIsLoadingScene = true;
    NotifyStage("ChangerScene");
    NotifyTips("terrain_init_config");
    SceneLoadManager* scenes = SceneLoadManager::Instance();
    // The handler is in place before the load starts. It looks the helper up when it runs instead
    // of capturing this, so it holds no pointer to a component that may be gone by then.
    scenes->mOnSceneLoad = [] {
        if (TerrainHelper* t = GetInstance()) t->OnLoadSceneOrvelComplete();
    };
    scenes->LoadSceneAsset(sceneName);
    SceneConfigLoadManager* configs = SceneConfigLoadManager::Instance();
    configs->OnSceneConfigLoad = [] {
        if (TerrainHelper* t = GetInstance()) t->OnLoadSceneConfigComplete();
    };
    // Runs beside the scene load, and either may finish first; OnUpdate goes on only when both
    // flags are up.
    configs->LoadSceneConfig(sceneName, mapDataName, false);
}

// Drops cached scene data, both when a change starts and when it succeeds. The low-memory iOS case
// empties both caches entirely. Otherwise a scene on the keep list retains its data, and for the
// rest only the entry of the current map data goes. The keep list is matched by scene id, while
// the cache is keyed by map data id, and the two can differ.
void TerrainHelper::ClearSceneAllConfig() {
    if (XDevice::GetInstance()->IsIos512M()) {
        UISceneConfigFile.clear();
        SceneConfigFile.clear();
        return;
    }
    for (const std::string& id : mNeedCacheConfigFileSceneList)
        if (id == mNowSceneID) return;
    SceneConfigFile.erase(mMapDataSceneID);
}

void TerrainHelper::OnLoadSceneConfigComplete() {
    NotifyStage("OnLoadSceneConfigComplete", 0);
    // Only raises the flag; the work follows in OnUpdate, outside the loader's callback.
    mLoadSceneConfigComplete = true;
}

// Reports the stage to Lua and nothing more: mLoadOrvelSceneComplete, which OnUpdate waits for, is
// not touched here.
void TerrainHelper::OnLoadSceneOrvelComplete() { NotifyStage("OnLoadSceneOrvelComplete", 0); }

// Each block consumes a flag, lowering it before doing its work so that the step runs once. The
// blocks stand in the order of the change, so a flag raised by one can be taken by a later one in
// the same frame: a walk map read in the mLoadSceneFinish block can carry through to
// ChangeSceneSuccess in the same pass. Reordering them would add frames of delay.
void TerrainHelper::OnUpdate() {
    if (mLoadSceneConfigComplete && mLoadOrvelSceneComplete) {
        // Lowering one of the two flags is enough to keep this block from repeating.
        // mLoadOrvelSceneComplete stays up because the last block of this method tests it again.
        mLoadSceneConfigComplete = false;
        QLog::Log("[key-path] [ChangeScene] 3 - Deserialize Scene All Config {0} {1} Begin, Time:{2}, frameCount:{3}",
                  mNowSceneID, mMapDataSceneID, Now(), engine::Time::frameCount());
        NotifyTips("terrain_load_model");
        if (SceneConfigFile.find(mMapDataSceneID) == SceneConfigFile.end()) {
            QLog::LogWarning("Error: [ChangeScene] 3.1.1 - Load scene config error!");
        } else {
            NotifyStage("OnLoadSceneAllConfigComplete", 0);
            QLog::Log("[key-path] [ChangeScene] 3 - Deserialize Scene All Config End, Time:{0}", Now());
            mDeserializeSceneConfigComplete = true;
        }
    }
    if (mDeserializeSceneConfigComplete) {
        mDeserializeSceneConfigComplete = false;
        // If Lua calls DownloadSceneRes from this callback and nothing has to be fetched,
        // mResDownloadFinish is already up when it is tested below, and the component load starts
        // in this frame.
        CallOnce(TerrianLoadConfigCallBack);
    }
    if (mDownloadingRes) ReportSceneResProgress();
    if (mResDownloadFinish) {
        mResDownloadFinish = false;
        SceneLoadManager::Instance()->LoadSceneComponentAsset();
    }
    if (mLoadSceneFinish) {
        mLoadSceneFinish = false;
        engine::SceneObject* root = engine::SceneObject::Create(mNowSceneID + "_effect");
        SceneEffectRoot = root;
        // The references taken during the download keep the bundles in the cache up to this point,
        // where the scene has finished loading and they can be given back.
        ReleaseSceneResRefs();
        LoadSceneNavMesh();
        LoadSceneObstacleInfo();
    }
    // A walk map reloaded through ChangeSceneObstacle passes here too. After a finished change
    // mLoadOrvelSceneComplete is down, so the raised mChangeSceneComplete does not reach the final
    // block and no second scene change is reported.
    if (mLoadSceneObstacleComplete) {
        mLoadSceneObstacleComplete = false;
        mLoadSceneBaseModelComplete = false;
        mChangeSceneComplete = true;
    }
    bool loading = false;
    if (mIsLoadingScene) {
        CallLua(UpdateProcess);
        // Read again after the callback, because Lua may call loadingEnd from inside it.
        loading = mIsLoadingScene;
    }
    if (loading) {
        changingScenetimeDelayFlag = true;
    } else if (mSceneLoadEnded) {
        const double since = engine::Time::realtimeSinceStartup() - static_cast<double>(mSceneLoadCompleteTimeTag);
        // The flag outlasts the loading phase by up to ten seconds. The end time is stored in
        // whole seconds, so the delay can be shorter: an end at 100.7 is kept as 100, and the flag
        // drops at 110.0, after 9.3 seconds.
        changingScenetimeDelayFlag = since < 10.0;
    }
    if (mChangeSceneComplete && mLoadOrvelSceneComplete) {
        SceneReport::ChangeCompleted();
        mChangeSceneComplete = false;
        mLoadOrvelSceneComplete = false;
        ChangeSceneSuccess();
        SceneLoadManager::Instance()->CombineMesh();
    }
}

// Reads the walk map of mMapDataSceneID and raises the flag that lets the change complete. It
// serves both a full change and an obstacle-only one. The early returns leave the flag down, so
// the change does not complete through them.
void TerrainHelper::LoadSceneObstacleInfo() {
    auto it = SceneConfigFile.find(mMapDataSceneID);
    if (it == SceneConfigFile.end()) {
        QLog::LogError("Error: [ChangeScene] 6 - Load Scene Obstacle Info Error, Time:{0}", Now());
        return;
    }
    auto data = it->second.map_config_dic.find("map_data");
    const bool hasData = data != it->second.map_config_dic.end();
    // Map data whose id contains "chuangjue" may come without a walk map; for any other id that
    // stops the step here.
    if (!hasData && mMapDataSceneID.find("chuangjue") == std::string::npos) {
        QLog::LogWarning("Error : no scene map_data data!!");
        return;
    }
    // An asset that is present but empty is not parsed, yet the step still counts as done.
    if (hasData && data->second && !data->second->bytes().empty()) ParseObstacleInfo(data->second->bytes());
    mLoadSceneObstacleComplete = true;
    NotifyStage("LoadMapComplete");
    QLog::Log("[key-path] [ChangeScene] 6 - Load Scene Obstacle Info End, Time:{0}", Now());
    SceneReport::MemMark("[ChangeScene]  Parse Scene ObstacleInfo end: ");
}

// Has to run while the config entry is still cached, since ChangeSceneSuccess may erase it. A
// failure is logged and the change continues, because no completion flag depends on the navigation
// mesh.
void TerrainHelper::LoadSceneNavMesh() {
    auto it = SceneConfigFile.find(mMapDataSceneID);
    std::shared_ptr<engine::TextAsset> data;
    if (it != SceneConfigFile.end())
        if (auto nav = it->second.map_config_dic.find("map_navmesh"); nav != it->second.map_config_dic.end()) data = nav->second;
    // A scene without baked data is walked on its grid only: the last scene's mesh must not stay.
    if (!data || data->bytes().empty()) {
        engine::NavMesh::RemoveAllNavMeshData();
        return;
    }
    if (engine::NavMesh::LoadData(data->bytes()))
        QLog::Log("[key-path] [ChangeScene] 5 - Load Scene NavMesh End, Time:{0}", Now());
    else
        QLog::LogError("[key-path] [ChangeScene] 5 - Load Scene NavMesh failed, scene:{0}, the scene has no navigation mesh", mNowSceneID);
}

// Replaces the previous loader and hands its grid to MapInstance. The bytes are borrowed from the
// cached text asset, so that entry has to stay in place during the call.
void TerrainHelper::ParseObstacleInfo(std::span<const std::uint8_t> mapData) {
    mTerrainLoader = std::make_unique<TerrainLoader>();
    mTerrainLoader->loadMapFile(mapData);
    MapInstance* map = MapInstance::Instance();
    map->CreateZoneInfo(mTerrainLoader->m_v, mTerrainLoader->mask_width, mTerrainLoader->mask_height);
    // A map without area numbers passes null. Otherwise the pointer leads into mTerrainLoader,
    // which owns the data until the next parse replaces it.
    map->CreateAreaNoInfo(mTerrainLoader->m_area_no ? &*mTerrainLoader->m_area_no : nullptr, mTerrainLoader->mask_width,
                          mTerrainLoader->mask_height);
}

void TerrainHelper::ChangeSceneSuccess() {
    // By now the navigation mesh and walk map have been read, so the new scene's own config entry
    // can be dropped unless it is on the keep list.
    ClearSceneAllConfig();
    QLog::Log("KeyPath: TerrainHelper do UnloadUnusedAssets and GC");
    NotifyStage("TerrainLoadSuccess");
    // Undoes the High priority that ChangeScene set for the duration of the load.
    engine::Application::backgroundLoadingPriority = engine::ThreadPriority::Normal;
    SceneReport::MemMark("[ChangeScene]  ChangeScene End:" + mNowSceneID);
    QLog::Log("[key-path] Change Scene End. Change Scene {0},  Used Time:{1}, Used Memory:{2}, Time:{3}", mNowSceneID,
              Now() - mLoadSceneBeginTime, UsedMemory(), Now());
}

// Ends the loading phase on the callers' side. ChangeSceneSuccess does not call this, so
// UpdateProcess keeps running every frame, even after the scene itself is complete, until
// loadingEnd lets it go. The load-complete callback handed to DownloadSceneRes is also called
// here, not when the download ends.
void TerrainHelper::loadingEnd() {
    mIsLoadingScene = false;
    mDownloadingRes = false;
    CallOnce(LoadCompleteCallback, true);
    Forget(UpdateProcess);
    Forget(NotifyProgressStage);
    Forget(NotifyTipsStage);
    mSceneLoadCompleteTimeTag = static_cast<std::uint64_t>(engine::Time::realtimeSinceStartup());
    // From here on the ten-second countdown in OnUpdate applies; before a first load has ended
    // there is no end time to measure from.
    mSceneLoadEnded = true;
}

void TerrainHelper::ChangeSceneObstacle(const std::string& mapDataName) {
    QLog::Log("[key-path] [ChangeScene] Change Scene Obstacle From {0} To {1}, Time:{2}", mMapDataSceneID, mapDataName, Now());
    // Asking for the map data already in use reloads nothing and gives no callback.
    if (mapDataName == mMapDataSceneID || !CheckSceneName(mapDataName, "map data name")) return;
    // Set before the load, because LoadSceneObstacleInfo looks the finished data up under this id.
    // Only the walk map is exchanged; the navigation mesh and the scene stay as they are.
    mMapDataSceneID = mapDataName;
    SceneObstacleLoadManager* obstacles = SceneObstacleLoadManager::Instance();
    obstacles->OnSceneObstacleLoad = [] {
        if (TerrainHelper* t = GetInstance()) t->LoadSceneObstacleInfo();
    };
    obstacles->LoadSceneObstacle(mNowSceneID, mapDataName);
}

// ---- before a change ----

void TerrainHelper::LoadLoadingScene() {
    // Pools and model caches are trimmed before the small "Loading" scene is requested. The two
    // model managers may be absent, so each is checked before use.
    PoolManager::Instance()->ClearAllCache(false);
    TemplateFactoryManager* factories = TemplateFactoryManager::GetInstance();
    if (factories != nullptr) factories->SubCacheTimeAfterChangeScene();
    if (ModelResourceManager* models = ModelResourceManager::GetInstance()) {
        models->SubCacheTimeAfterChangeScene();
        models->ReleaseAllIdleMeshHolder();
        models->UnloadAllCommonTexture2D();
    }
    if (factories != nullptr) factories->PrintWarningInfo();
    soundManager::Instance()->ClearSoundCache();
    QLog::Log("KeyPath: TerrainHelper load empty scene");
    SceneReport::MemMark("[ChangeScene]  Load EmptyScene Begin: ");
    (void)engine::SceneManager::LoadSceneAsync("Loading");
    // Marks the return of the call above, which only starts the load; the scene itself may arrive
    // later.
    SceneReport::MemMark("[ChangeScene]  Load EmptyScene End: ");
}

void TerrainHelper::UnLoadResourceInPool() {
    if (clearRain) clearRain();
    if (closeSnow) closeSnow();
    // Stays set after the call, unlike the callbacks that go through CallOnce, so every later
    // unload reports to it as well.
    CallLua(mUnLoadResCompleteCallBack);
}

// ---- the scene's resources ----

std::string TerrainHelper::SceneResPath(const std::string& resName) {
    // The one way from a resource name to a path. The download list and the priority table both
    // use it, so one name gives the same key in both.
    return Util::NormalizePath(Util::GetAssetPath(ModelObjectManager::GetAssetBundleName(resName)));
}

void TerrainHelper::AddSceneResInfo(const std::string& resName) {
    std::string path = SceneResPath(resName);
    // A resource named twice is listed once.
    if (std::find(mTmpResEnsureList.begin(), mTmpResEnsureList.end(), path) == mTmpResEnsureList.end())
        mTmpResEnsureList.push_back(std::move(path));
}

// Takes the names collected by AddSceneResInfo, finds out which files are missing and requests
// them. The download callback is called on success only, from DownloadSceneResComplete, and
// loadComplete waits for loadingEnd. When there is nothing to fetch, the completion runs inside
// this call, so the callback may come before it returns.
void TerrainHelper::DownloadSceneRes(engine::lua::LuaFunction loadComplete, engine::lua::LuaFunction downloadCallback) {
    NotifyTips("terrain_check_res");
    NotifyStage("DownloadSceneRes");
    LoadCompleteCallback = std::move(loadComplete);
    TerrianDownLoadCallback = std::move(downloadCallback);
    if (!ClientInfo::bSceneResDownload || ClientInfo::ResLocalLevel() == 9999) {
        DownloadSceneResComplete(true);
        return;
    }
    // A run still going is abandoned: its handlers find another run's number and count nothing,
    // and what it had taken goes back before the list is refilled.
    mSceneResRun = ++sSceneResRuns;
    mDownloadingRes = false;
    ReleaseSceneResRefs();
    ResService* service = ResService::Instance();
    (void)service->BatchEnsureFileList(mTmpResEnsureList, mLocalResEnsureList);
    mTmpResEnsureList.clear();
    // Summed here in 64 bits: the service's own total is a 32-bit figure.
    std::int64_t size = 0;
    for (const std::string& path : mLocalResEnsureList) size += service->GetRemoteResSize(path);
    QLog::Log("DownloadSceneRes size:{0} num:{1}", size, mLocalResEnsureList.size());
    if (size == 0) {
        DownloadSceneResComplete(true);
        return;
    }
    NotifyTips("terrain_download_res");
    // Other downloads wait while the scene's files are fetched. DownloadSceneResComplete resumes
    // them on success and on failure.
    DownloadManager::Instance()->Pause();
    // The flag, the counters and the expected number all have to be set before the first request:
    // a handler may run at once, and SceneResDownloadDelegate ignores results while the flag is
    // down.
    mDownloadingRes = true;
    mDownloadingBeginTime = Now();
    mSceneResSuccNum = mSceneResFailNum = 0;
    mSceneResSize = size;
    mSceneResNum = static_cast<std::int32_t>(mLocalResEnsureList.size());
    mSceneResDownloadSize = 0;
    const std::uint64_t run = mSceneResRun;
    // Copied: a handler that completes the run at once must not change the list being walked.
    const std::vector<std::string> paths = mLocalResEnsureList;
    for (const std::string& path : paths)
        service->CreateNewLoadQuest(path, static_cast<std::int32_t>(AssetPRI::DownloadPRI_Necessary), [run](const DownResInfo& info) {
            // Uses sInstance, not GetInstance, so a late result does not create a new helper.
            if (sInstance != nullptr) sInstance->SceneResDownloadDelegate(info, run);
        });
}

// Counts one finished file, whether it succeeded or not, and closes the run when all have
// reported. With three files, two successes and one failure add up to 3, and the run ends as
// failed. Later results are ignored, because completion lowers mDownloadingRes.
void TerrainHelper::SceneResDownloadDelegate(const DownResInfo& info, std::uint64_t run) {
    if (run != mSceneResRun || !mDownloadingRes) return;
    if (info.Result == DownloadResult::SUCCESS) {
        ++mSceneResSuccNum;
        mSceneResDownloadSize += info.Size;
        const std::string key = Util::NormalizePath(info.Path);
        // Only a bundle in the cache takes a reference; only a reference taken is given back.
        BundleCacheManager::ABCacheManager* cache = BundleCacheManager::Instance()->ABCache();
        // The order of the tests matters: a key enters the set only if the bundle is cached, and a
        // repeated key fails the insert, so each key holds one reference at most.
        if (cache != nullptr && cache->IsCached(key) && mSceneResRefs.insert(key).second) cache->AddCacheRef(key);
        QLog::LogDebug("PriorResDownloadDelegate success:{0} {1}", info.Path, mSceneResSuccNum);
    } else {
        ++mSceneResFailNum;
        QLog::LogDebug("PriorResDownloadDelegate Failed:{0} {1}", info.Path, mSceneResFailNum);
    }
    if (mSceneResSuccNum + mSceneResFailNum >= mSceneResNum) DownloadSceneResComplete(mSceneResFailNum == 0);
}

// Gives back each reference once and forgets the keys, so a second call does nothing. It also
// empties mLocalResEnsureList, which is why DownloadSceneRes calls it before that list is filled.
void TerrainHelper::ReleaseSceneResRefs() {
    if (BundleCacheManager::ABCacheManager* cache = BundleCacheManager::Instance()->ABCache())
        for (const std::string& key : mSceneResRefs) cache->SubCacheRef(key);
    mSceneResRefs.clear();
    mLocalResEnsureList.clear();
}

// Share of the download done, worked out in MiB: the shift counts 8 KiB blocks, and 128 of them
// make one MiB. For 3145728 of 6291456 bytes the blocks are 384 and 768, so 3.0 / 6.0 = 0.5. A
// total below 8192 bytes shifts to zero and is divided in plain bytes instead, so 1000 of 4000
// gives 0.25. A total of zero gives 0 without dividing.
double TerrainHelper::SceneResRatio(std::int64_t downloaded, std::int64_t total) {
    const double d = static_cast<double>(downloaded >> 13) / 128.0;
    const double t = static_cast<double>(total >> 13) / 128.0;
    if (t > 0) return d / t;
    return total > 0 ? static_cast<double>(downloaded) / static_cast<double>(total) : 0.0;
}

void TerrainHelper::ReportSceneResProgress() {
    const float d = static_cast<float>(mSceneResDownloadSize >> 13) / 128.0f;
    const float t = static_cast<float>(mSceneResSize >> 13) / 128.0f;
    NotifyStage("isDownLoadingRes", SceneResRatio(mSceneResDownloadSize, mSceneResSize));
    const float elapsed = Now() - mDownloadingBeginTime;
    // Average KiB per second since the run began: 3 MiB in 2 seconds gives 1536. With no time
    // elapsed there is nothing to divide by, and a random figure between 200 and 300 is shown.
    const float speed = elapsed > 0 ? d * 1024.0f / elapsed : static_cast<float>(engine::Random::Range(200, 300));
    CallLua(NotifyTipsStage, "isDownLoadingRes", d, t, speed);
}

void TerrainHelper::DownloadSceneResComplete(bool success) {
    QLog::Log("DownloadSceneResComplete {0}", success ? "True" : "False");
    DownloadManager::Instance()->Resume();
    // On failure mResDownloadFinish stays down, so the component load does not start, and the
    // download callback is not called; Lua learns of it through the tip alone.
    if (!success) {
        mDownloadingRes = false;
        ReleaseSceneResRefs();
        NotifyTips("terrain_download_failed");
        return;
    }
    NotifyTips("scene_loading_finish");
    NotifyStage("DownloadSceneResComplete");
    // Both flags are settled before the callback, so a new download started from inside it is not
    // overwritten afterwards. The bundle references stay held until the scene has loaded.
    mResDownloadFinish = true;
    mDownloadingRes = false;
    CallOnce(TerrianDownLoadCallback, true);
}

// ---- resource levels ----

void TerrainHelper::SetSceneResPriority(const std::string& resName, std::int32_t priority) {
    std::string path = SceneResPath(resName);
    // The first priority given to a path stands: 3 followed by 5 leaves 3.
    if (mSceneResPriorityDict.count(path) != 0) return;
    QLog::Log("[KeyPath] TerrainHelper SetSceneResPriority. path: {0} priority: {1}", path, priority);
    mSceneResPriorityDict.emplace(std::move(path), priority);
}

std::int32_t TerrainHelper::GetResLocalLevel() { return ClientInfo::ResLocalLevel(); }

std::map<std::string, std::int32_t> TerrainHelper::LevelPriorities() const {
    return {mSceneResPriorityDict.begin(), mSceneResPriorityDict.end()};
}

void TerrainHelper::StartDownLoadResBack(std::int32_t level) {
    QLog::Log("[KeyPath] TerrainHelper StartDownLoadResBack");
    // Begins at level 0 and passes no completion handler, so neither DownloadingLevel nor the
    // recorded levels change through this call.
    ResService::Instance()->StartDownLoadResBack(0, level, LevelPriorities(), {});
}

// Raises the resource level, never lowers it. DownloadingLevel is the highest level requested so
// far, and 0 means it has yet to be taken from the remote level. From remote level 2, a request
// for 4 downloads from 2 to 4; a following request for 3 is answered at once with result 1, even
// if the download to 4 is still running.
void TerrainHelper::SetResLevel(std::int32_t level, engine::lua::LuaFunction callback) {
    if (DownloadingLevel == 0) DownloadingLevel = ClientInfo::ResRemoteLevel();
    if (DownloadingLevel < level) {
        // A request without a callback leaves the waiting one in place; a request with one
        // replaces it.
        if (callback) ResLevelCallBack = std::move(callback);
        QLog::Log("[KeyPath] TerrainHelper SetResLevel DownloadingLevel:{0}, ResRemoteLevel:{1} level:{2} luacallback:{3} time:{4}",
                  DownloadingLevel, ClientInfo::ResRemoteLevel(), level, static_cast<bool>(ResLevelCallBack), Now());
        const std::int32_t from = DownloadingLevel;
        // Raised before the download starts, since DownloadLevelCompleted records this value as
        // the level reached. The old value is kept in from as the starting level.
        DownloadingLevel = level;
        ResService::Instance()->StartDownLoadResBack(from, level, LevelPriorities(), [](DownloadResult result) {
                if (sInstance != nullptr) sInstance->DownloadLevelCompleted(result);
            });
        QLog::Log("[keypath] TerrainHelper LevelDownloadCheck done, time:{0}", Now());
        return;
    }
    if (callback) CallOnce(callback, ClientInfo::ResRemoteLevel(), 1);
    QLog::Log("[KeyPath] TerrainHelper SetResLevel DownloadingLevel:{0}, ResRemoteLevel:{1}, level:{2}, return", DownloadingLevel,
              ClientInfo::ResRemoteLevel(), level);
}

void TerrainHelper::DownloadLevelCompleted(DownloadResult result) {
    const bool success = result == DownloadResult::SUCCESS;
    if (success) {
        ClientInfo::SetResLocalLevel(DownloadingLevel);
        ClientInfo::SetResRemoteLevel(DownloadingLevel);
        QLog::Log("KeyPath: Download Level Resource Completed complete !!! luacallback:{0}", static_cast<bool>(ResLevelCallBack));
    } else {
        QLog::Log("KeyPath: Download Level Resource failed !!!");
    }
    // Lua gets the remote level, already updated on success, and 1 or 0 for the outcome.
    if (ResLevelCallBack) CallOnce(ResLevelCallBack, ClientInfo::ResRemoteLevel(), success ? 1 : 0);
}

void TerrainHelper::AddPriorResInfo(const std::string& resName) {
    const CommonProxy::Text path = CommonProxy::GetAssetPath(resName);
    // A name that yields no asset path is skipped without a message.
    if (!path) return;
    std::string normal = Util::NormalizePath(*path);
    if (std::find(mSilenceDownloadList.begin(), mSilenceDownloadList.end(), normal) == mSilenceDownloadList.end())
        mSilenceDownloadList.push_back(std::move(normal));
}

// ---- ground ----

float TerrainHelper::GetNowPosHeight(float x, float z) {
    engine::RaycastHit hit;
    // A miss returns -1, which cannot be told apart from ground lying at exactly that height.
    return CastDown(x, z, hit) ? hit.point.y : -1.0f;
}

engine::Vector3 TerrainHelper::GetNowPosNormal(float x, float z) {
    engine::RaycastHit hit;
    return CastDown(x, z, hit) ? hit.normal : engine::Vector3{};
}

// Casts from y 500 straight down to y -500 against the Terrain layer alone. Coming from above, it
// finds the topmost surface first: with ground at 40 and at 12 the hit is at 40. Terrain outside
// that range is not found.
bool TerrainHelper::CastDown(float x, float z, engine::RaycastHit& hit) {
    mUpPoint = {x, 500.0f, z};
    mDownPoint = {x, -500.0f, z};
    // Looked up each time: the project's layer names are set after start-up code runs.
    const int terrainMask = static_cast<int>(engine::LayerMask::GetMask({"Terrain"}));
    return engine::Physics::Linecast(mUpPoint, mDownPoint, hit, terrainMask);
}
