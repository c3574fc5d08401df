/*
 * Loads a scene in steps built on bundle batches: the manifest, the scene's own bundle, the
 * bundles it depends on, then the engine scene. The load calls set up a batch and return; a
 * completion callback takes the work up again through the singleton and finds its context in
 * parameters stored on the loaders or the batch. The scene and component batches stay in members
 * until LoadSceneTask lets them go, and loadingSceneName ties the steps together. Outcomes reach
 * the game through flags and tables on TerrainHelper and through optional callbacks. Two further
 * managers load the scene's text data, one in full and one the walk map alone, into the same
 * SceneConfigFile table.
 */
#include "world/scene_load_manager.h"

#include <any>
#include <string_view>

#include "core/client_info.h"
#include "core/util.h"
#include "core/xclient_proxy.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_bundle.h"
#include "engine/player.h"
#include "engine/scene_manager.h"
#include "engine/system_info.h"
#include "engine/task.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "services/x_device.h"
#include "world/scene_report.h"
#include "world/terrain_helper.h"

namespace {

constexpr const char* kSceneManifestRes = "map/map";

float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }
int Frame() { return engine::Time::frameCount(); }

// Gives back one reference. The Peek test lets callers pass a handle that holds nothing, as
// LoadSceneTask does when a scene had no component bundles.
void Release(const WWWLoaderBatchHandle& batch) {
    if (batch.Peek() != nullptr) batch.SetBatchRefCount(batch.BatchRefCount() - 1);
}

// The first text parameter of a loader, or null.
const std::string* TextParam(const std::vector<std::any>& params, std::size_t i) {
    // The pointer form of any_cast gives null for a value of another type instead of throwing, so
    // an index past the end and a wrong type look the same to the caller.
    return i < params.size() ? std::any_cast<std::string>(&params[i]) : nullptr;
}

// Looks at the first queue entry only, which is enough for batches built with a single loader.
// Null means the batch is gone, its queue is empty, or the first entry has no loader.
WWWLoader* FirstLoader(const WWWLoaderBatchHandle& batch) {
    if (batch.Peek() == nullptr) return nullptr;
    const auto& entries = batch.dependentLoaderQueue();
    return entries.empty() || !entries.front() ? nullptr : entries.front()->GetMainAssetLoader();
}

// Null when nothing was loaded under the name or the asset is not text; callers then leave the key
// out of the configuration.
std::shared_ptr<engine::TextAsset> TextOf(WWWLoader& loader, const std::string& name) {
    return std::dynamic_pointer_cast<engine::TextAsset>(loader.Load(name, engine::AssetType::Text));
}

TerrainHelper* Helper() { return TerrainHelper::GetInstance(); }

// A bundle the package lacks (or cannot read) fails its batch, which then never completes: the
// failure is logged with the step's line and the batch let go, so nothing waits on it.
WWWLoaderBatch::BatchFailedCallBack ForgetOnFailure(const char* line, std::string scene,
                                                    WWWLoaderBatchHandle SceneLoadManager::*slot) {
    // The handler runs after the function that built it has returned, so the scene name is
    // captured by value. The line is kept as a bare pointer and must outlive the batch; the
    // callers pass string literals.
    return [line, scene = std::move(scene), slot](WWWLoaderBatchHandle b, const std::string& url, const std::string& why) {
        QLog::LogError(line, scene, url + " (" + why + ")");
        SceneLoadManager* self = SceneLoadManager::Instance();
        // The member is emptied only if it still holds the failed batch, so a late failure of an
        // earlier scene cannot drop the batch of the current one. A null slot is for batches that
        // no member holds, such as the configuration loads.
        if (slot != nullptr && self->*slot == b) self->*slot = nullptr;
        WWWLoaderBatch::ClearBatch(b);
    };
}

}  // namespace

// Runs a coroutine on the client proxy if there is one, otherwise on the terrain helper. The task
// is moved into its host, so a path that has handed it over must return before reaching the second
// host.
void StartSceneTask(engine::Task task) {
    if (xClientProxy::instance != nullptr) {
        (void)xClientProxy::StartCoroutineFunc(std::move(task));
        return;
    }
    if (TerrainHelper* t = Helper()) (void)t->StartCoroutine(std::move(task));
}

// ---- the scene manifest ----

void SceneLoadManager::ReadSceneManifest() {
    QLog::Log("SceneLoadManager ReadSceneManifest");
    // The old manifest is dropped before the new one is requested, so CheckDependencyLoadComplete
    // answers false and GetDependencies gives nothing until the new one has arrived.
    if (mMainfest) {
        engine::Resources::UnloadAsset(mMainfest);
        mMainfest.reset();
    }
    const std::string path = Util::GetAssetPath(kSceneManifestRes);
    auto complete = [](WWWLoaderBatchHandle b) { SceneLoadManager::Instance()->LoadSceneNecessaryComplete(b); };
    // A manifest that cannot be loaded keeps the start waiting; the log says which and why.
    auto failed = [](WWWLoaderBatchHandle, const std::string& url, const std::string& why) {
        QLog::LogError("SceneLoadManager cannot load {0}: {1}", url, why);
    };
    const WWWLoaderBatchHandle batch =
        BatchManager::Instance()->AddWWWLoaderQueueToBatch(path, complete, AssetPRI::DownloadPRI_Necessary, failed);
    // The late step that delivers queued callbacks waits for the Lua start, which waits for this.
    if (!batch.IsNull() && batch.Peek() != nullptr) batch.SetImmediateCallBack(true);
}

void SceneLoadManager::LoadSceneNecessaryComplete(const WWWLoaderBatchHandle& batch) {
    if (!WWWLoaderBatch::CheckBatchValid(batch)) {
        QLog::LogError("SceneLoadManager LoadSceneNecessaryComplete invalid batch1:{0}", batch.GetBatchName());
        return;
    }
    if (FirstLoader(batch) == nullptr) {
        Release(batch);
        QLog::LogError("SceneLoadManager LoadSceneNecessaryComplete invalid batch2:{0}", batch.GetBatchName());
        return;
    }
    const std::string* keyPtr = TextParam(batch.batchParams(), 0);
    const std::string key = keyPtr ? *keyPtr : std::string();
    std::shared_ptr<engine::AssetBundle> bundle;
    BundleCacheManager::ABCacheManager* cache = BundleCacheManager::Instance()->ABCache();
    // The bundle is taken from the cache by the batch's first parameter, not from the loader; the
    // loader was checked above only to prove that the batch has one.
    const bool found = !key.empty() && cache != nullptr && cache->GetCache(key, bundle) && bundle;
    if (found) {
        cache->AddCacheRef(key);
        // For a manifest key the reference just added is given back at once, so this step adds
        // none on balance, while the local shared pointer keeps the bundle object for the
        // LoadAsset call. A key with another ending keeps its added reference.
        if (key.ends_with("map")) {
            cache->SubCacheRef(key);
            mMainfest = bundle->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest");
            if (!mMainfest) QLog::LogError("SceneLoadManager the manifest bundle {0} holds no manifest", key);
        }
    }
    QLog::Log("SceneLoadManager LoadSceneNecessaryComplete {0} GetCache {1}, frameCount:{2}", key, found ? "success" : "fail",
              Frame());
    Release(batch);
    // The cache has let the bundle go already; the loader goes back to its pool without asking
    // the main loop for an unload of unused assets, which would only come in a later idle frame.
    BatchManager::Instance()->TryReleaseBatchImmediateNoUnload(batch);
}

// A set pointer is not enough: the engine object behind it must still be alive too.
bool SceneLoadManager::CheckDependencyLoadComplete() const { return mMainfest && engine::IsAlive(mMainfest); }

bool SceneLoadManager::GetDependencies(const std::string& sceneName, std::vector<std::string>& out) const {
    // Emptied first, so a caller never sees names from an earlier scene. The return value tells
    // the two empty results apart: false is no manifest, true with an empty list is a scene
    // without dependencies.
    out.clear();
    if (!CheckDependencyLoadComplete()) return false;
    out = mMainfest->GetAllDependencies(SceneManifestKey(sceneName));
    return true;
}

// ---- the scene bundle ----

void SceneLoadManager::LoadSceneAsset(const std::string& sceneName) {
    QLog::Log("[key-path] [ChangeScene] 2.1.1 - Load Scene Asset Begin {0}, Time:{1}", sceneName, Now());
    SceneReport::MemMark("[ChangeScene]  LoadOrvelScene Begin:");
    // Set before any loading, because the component step, the engine scene and CombineMesh all
    // take the scene's name from here and not from an argument.
    loadingSceneName = sceneName;
    // A new request replaces the one in progress. Both batches go, since component bundles still
    // held would belong to the previous scene.
    if (!mSceneBatch.IsNull()) {
        WWWLoaderBatch::ClearBatch(mSceneBatch);
        mSceneBatch = nullptr;
    }
    if (!mSceneComponentBatch.IsNull()) {
        WWWLoaderBatch::ClearBatch(mSceneComponentBatch);
        mSceneComponentBatch = nullptr;
    }
    auto notFound = [sceneName](WWWLoaderBatchHandle, const std::string& url) {
        QLog::LogError("[key-path] [ChangeScene] 2.1.1 Load Scene Asset not found, scene:{0}, asset:{1}", sceneName, url);
    };
    const WWWLoaderBatchHandle batch = BatchManager::Instance()->CreateBatchLoader(
        [](WWWLoaderBatchHandle b) { SceneLoadManager::Instance()->LoadSceneAssetComplete(b); }, notFound, false);
    if (batch.IsNull()) return;
    batch.SetBatchFailedEvent(ForgetOnFailure("[key-path] [ChangeScene] 2.1.1 Load Scene Asset not found, scene:{0}, asset:{1}",
                                              sceneName, &SceneLoadManager::mSceneBatch));
    batch.SetBatchName("LoadSceneAsset");
    // Stored before a loader is added, so that the failure and completion handlers, which compare
    // their batch with this member, can recognise it.
    mSceneBatch = batch;
    const std::string path = Util::GetAssetPath(TerrainHelper::GetSceneFileBundle(sceneName));
    if (auto entry = BatchManager::Instance()->AddDependentLoaderToBatch(batch, path, nullptr, nullptr,
                                                                         AssetPRI::DownloadPRI_Necessary, false)) {
        if (WWWLoader* loader = entry->GetMainAssetLoader()) {
            // The scene's name must be entry 0: LoadSceneComponentAssetComplete compares that
            // entry with loadingSceneName before it starts the engine scene. Clearing first
            // removes what an earlier request left on the loader.
            loader->assetParams().clear();
            loader->assetParams().emplace_back(sceneName);
        }
    }
    // A batch with no loader has nothing to complete, so it is cleared and the member emptied
    // instead of being submitted.
    if (batch.totalDependentAssetNumInQueue() > 0) {
        batch.CmpInsertElementToBatch();
    } else {
        WWWLoaderBatch::ClearBatch(batch);
        mSceneBatch = nullptr;
    }
}

void SceneLoadManager::LoadSceneAssetComplete(const WWWLoaderBatchHandle& batch) {
    QLog::Log("[key-path] [ChangeScene] 2.1.2 - Load Scene Asset End, Time:{0}, frameCount:{1}, batchId:{2}", Now(), Frame(),
              batch.miBatchID());
    if (!WWWLoaderBatch::CheckBatchValid(batch)) {
        QLog::Log("[key-path] [ChangeScene] 2.1.2 - Load Scene Asset failed, invalid batch, Time:{0}", Now());
        return;
    }
    WWWLoader* loader = FirstLoader(batch);
    if (loader != nullptr && !loader->assetParams().empty()) {
        // On success the batch is deliberately not released here: the component step reads the
        // scene name from its loader, and LoadSceneTask gives the reference back once the engine
        // scene has loaded.
        if (TerrainHelper* t = Helper()) t->mLoadOrvelSceneComplete = true;
        return;
    }
    Release(batch);
    if (mSceneBatch == batch) mSceneBatch = nullptr;
    QLog::LogError("LoadSceneAssetComplete Fail{0} ", loadingSceneName);
}

// ---- the component bundles ----

void SceneLoadManager::LoadSceneComponentAsset() {
    QLog::Log("[key-path] [ChangeScene] 4.1 - Load Scene Component Asset Begin {0}, Time:{1}, frameCount:{2}",
              loadingSceneName, Now(), Frame());
    // The scene batch must still be held, since the final check of this step reads the scene's
    // name from its loader. A call before LoadSceneAsset, or after the scene has finished loading,
    // ends here.
    if (mSceneBatch.IsNull() || mSceneBatch.Peek() == nullptr) {
        QLog::LogError("[key-path] [ChangeScene] 4.1.1 - Load Scene Component Asset invalid sceneBatch {0}, Time:{1}",
                       loadingSceneName, Now());
        return;
    }
    if (!mSceneComponentBatch.IsNull()) {
        WWWLoaderBatch::ClearBatch(mSceneComponentBatch);
        mSceneComponentBatch = nullptr;
    }
    // A copy for the callbacks: loadingSceneName changes with the next LoadSceneAsset, while the
    // messages of this batch must name the scene it was made for.
    const std::string scene = loadingSceneName;
    auto notFound = [scene](WWWLoaderBatchHandle, const std::string& url) {
        QLog::LogError("[key-path] [ChangeScene] 4.1.1 Load Scene Component Asset not found, scene:{0}, asset:{1}", scene, url);
    };
    const WWWLoaderBatchHandle batch = BatchManager::Instance()->CreateBatchLoader(
        [](WWWLoaderBatchHandle b) { SceneLoadManager::Instance()->LoadSceneComponentAssetComplete(b); }, notFound, false);
    if (batch.IsNull()) return;
    batch.SetBatchFailedEvent(ForgetOnFailure(
        "[key-path] [ChangeScene] 4.1.1 Load Scene Component Asset not found, scene:{0}, asset:{1}", scene,
        &SceneLoadManager::mSceneComponentBatch));
    batch.SetBatchName("LoadSceneComponentAsset");
    mSceneComponentBatch = batch;
    if (scene.empty() || !CreateSceneAsset(scene, batch)) {
        QLog::LogError("[key-path] [ChangeScene] 4.1.3 - Load Scene Component Asset CreateSceneAsset {0}, Time:{1}", scene, Now());
        return;
    }
    const int count = batch.totalDependentAssetNumInQueue();
    QLog::Log("[key-path] [ChangeScene] 4.1 - Load Scene Component Asset {0}, dependent asset number:{1}, Time:{2}", scene,
              count, Now());
    if (count > 0) {
        batch.CmpInsertElementToBatch();
        return;
    }
    // Nothing to load besides the scene shaders (or no manifest): the engine scene is all that is
    // left, so it loads now rather than waiting on a batch that has nothing to complete.
    WWWLoaderBatch::ClearBatch(batch);
    // LoadSceneTask later releases both members, so this one has to be empty before LoadScene; a
    // cleared batch must not be released again.
    mSceneComponentBatch = nullptr;
    LoadScene();
}

bool SceneLoadManager::CreateSceneAsset(const std::string& sceneName, const WWWLoaderBatchHandle& batch) {
    std::vector<std::string> deps;
    // Having no manifest counts as success with nothing added; the caller then sees a queue of
    // zero and goes straight to the engine scene.
    if (!GetDependencies(sceneName, deps)) return true;
    const std::string os = ClientInfo::GetOsTypeForAssetBundle();
    for (std::size_t i = 0; i < deps.size(); ++i) {
        const std::string& dep = deps[i];
        // The two shader bundles are not loaded with the scene. For the dependencies "sceneshader"
        // and "rocks" only "assetbundle/<os>/map/rocks" is queued, and it is logged with index 1,
        // its place in the manifest's list.
        if (dep == "sceneshader" || dep == "sceneshader_old") continue;
        const std::string path = "assetbundle/" + os + "/map/" + dep;
        QLog::Log("CreateSceneAsset {0} {1}", i, path);
        auto entry = BatchManager::Instance()->AddDependentLoaderToBatch(batch, path, nullptr, nullptr,
                                                                         AssetPRI::DownloadPRI_Superlative, false);
        if (WWWLoader* loader = entry ? entry->GetMainAssetLoader() : nullptr) {
            // The name doubles as a mark: the completion handler turns down the whole batch if any
            // loader has no parameters.
            loader->assetParams().clear();
            loader->assetParams().emplace_back(dep);
        }
    }
    return true;
}

void SceneLoadManager::LoadSceneComponentAssetComplete(const WWWLoaderBatchHandle& batch) {
    QLog::Log("[key-path] [ChangeScene] 4.2 - Load Scene Component Asset End {0}, Time:{1}, frameCount:{2}, batchId:{3}",
              loadingSceneName, Now(), Frame(), batch.miBatchID());
    if (!WWWLoaderBatch::CheckBatchValid(batch)) {
        QLog::LogError("[key-path] [ChangeScene] 4.2.1 - Load Scene Component Asset Asset failed");
        return;
    }
    // Every dependency has to pass before the engine scene may start. The first entry without a
    // loader or without parameters ends the step and gives the component batch back.
    for (const auto& entry : batch.dependentLoaderQueue()) {
        WWWLoader* loader = entry ? entry->GetMainAssetLoader() : nullptr;
        if (loader == nullptr || loader->assetParams().empty()) {
            Release(batch);
            if (mSceneComponentBatch == batch) mSceneComponentBatch = nullptr;
            QLog::LogError("[key-path] [ChangeScene] 4.2.2 - LoadSceneComponentAssetComplete Asset failed");
            return;
        }
    }
    // The engine scene starts only if the scene batch now held was loaded for the scene now
    // wanted. The name on its loader must equal loadingSceneName, so bundles of one scene are not
    // used to open another.
    WWWLoader* sceneLoader = FirstLoader(mSceneBatch);
    const std::string* first = sceneLoader ? TextParam(sceneLoader->assetParams(), 0) : nullptr;
    if (first != nullptr && *first == loadingSceneName) {
        LoadScene();
        return;
    }
    QLog::LogError("[key-path] [ChangeScene] 4.2.3 - LoadSceneComponentAssetComplete Asset failed, mainAssetLoader:{0}, "
                   "assetParams[0]:{1}",
                   sceneLoader != nullptr ? "exists" : "null", first != nullptr ? *first : std::string("null"));
}

// ---- the engine scene ----

void SceneLoadManager::LoadScene() {
    QLog::Log("[key-path] [ChangeScene] 5 - Load Scene Begin, Time:{0}", Now());
    StartSceneTask(LoadSceneTask(loadingSceneName));
    SceneReport::MemMark("[ChangeScene]  LoadOrvelScene End: ");
}

// The name is taken by value because the coroutine outlives the call; a reference to
// loadingSceneName could change during the waits.
engine::Task SceneLoadManager::LoadSceneTask(std::string sceneName) {
    std::shared_ptr<engine::SceneLoadOperation> op = engine::SceneManager::LoadSceneAsync(sceneName);
    while (!op->isDone()) co_await engine::NextFrame{};
    if (op->failed()) {
        // The engine has logged why; the bundles are let go and the change goes no further.
        QLog::LogError("[key-path] [ChangeScene] 5 - Load Scene Async failed, scene:{0}, Time:{1}", sceneName, Now());
    } else if (mOnSceneLoad) {
        // Runs while both batches are still held, so the callback can still rely on the scene's
        // bundles.
        mOnSceneLoad();
    }
    if (!op->failed()) QLog::Log("[key-path] [ChangeScene] 5 - Load Scene Async End, Time:{0}", Now());
    // Reached on success and on failure alike, and not before the load operation is done, so the
    // bundles stay referenced for as long as the engine is loading from them.
    Release(mSceneBatch);
    Release(mSceneComponentBatch);
    mSceneBatch = nullptr;
    mSceneComponentBatch = nullptr;
    // Raised last: code that waits for this flag finds the callback already run and both members
    // empty.
    if (!op->failed())
        if (TerrainHelper* t = Helper()) t->mLoadSceneFinish = true;
}

// ---- static batching ----

void SceneLoadManager::CombineMesh() {
    // The scene must hold an object with the same name as the scene itself; its direct children
    // are the groups to combine.
    engine::SceneObject* root = engine::SceneObject::Find(loadingSceneName);
    if (root == nullptr) {
        QLog::LogError("root {0} not exist ", loadingSceneName);
        return;
    }
    const bool instancing = engine::SystemInfo::Current().supportsInstancing;
    std::vector<engine::Ref<engine::SceneObject>> groups;
    for (int i = 0; i < root->childCount(); ++i) {
        engine::SceneObject* child = root->GetChild(i);
        // The tag counts only where the device supports instancing. Elsewhere tagged groups are
        // combined like the rest, so they still get some form of batching.
        if (instancing && child->tag() == "NoStaticBatch") continue;
        groups.emplace_back(child);
    }
    StartSceneTask(CombineMeshTask(std::move(groups)));
}

engine::Task SceneLoadManager::CombineMeshTask(std::vector<engine::Ref<engine::SceneObject>> groups) {
    QLog::Log("[key-path] [ChangeScene] CombineMeshCoroutine begin, Time:{0}", Now());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // One group is combined per frame to spread the cost. With three groups the work falls on
        // three successive frames, and the wait after the loop puts the unload in a fourth.
        if (i > 0) co_await engine::NextFrame{};
        // A group may be destroyed during the waits between frames, so its reference is resolved
        // only now and a null one is passed over.
        if (engine::SceneObject* group = groups[i].Get()) engine::StaticBatchingUtility::Combine(group);
    }
    co_await engine::NextFrame{};
    QLog::Log("[key-path] [ChangeScene] CombineMeshCoroutine done, Time:{0}", Now());
    std::shared_ptr<engine::AsyncOperation> unload = engine::Resources::UnloadUnusedAssets();
    while (unload && !unload->isDone()) co_await engine::NextFrame{};
    QLog::Log("[key-path] [ChangeScene] UnloadUnusedAssets done, Time:{0}", Now());
}

// ---- the scene configuration ----

void SceneConfigLoadManager::LoadSceneConfig(const std::string& sceneName, const std::string& mapDataName, bool isUIScene) {
    if (isUIScene)
        QLog::Log("[key-path] [LoadUIScene] Load Scene Config {0}, Time:{1}", sceneName, Now());
    else
        QLog::Log("[key-path] [ChangeScene] 2.2.1 - Load Scene Config Begin {0} {1}, Time:{2}", sceneName, mapDataName, Now());
    TerrainHelper* helper = Helper();
    if (helper != nullptr) {
        const bool cached = isUIScene ? helper->UISceneConfigFile.count(sceneName) > 0
                                      : helper->SceneConfigFile.count(mapDataName) > 0;
        // With a cached configuration the callback runs before this function returns, and no batch
        // is made. Callers must therefore have set it, and be ready for it, before they call.
        if (cached) {
            if (isUIScene ? static_cast<bool>(OnUISceneConfigLoad) : static_cast<bool>(OnSceneConfigLoad))
                isUIScene ? OnUISceneConfigLoad() : OnSceneConfigLoad();
            return;
        }
    }
    SceneReport::MemMark("[ChangeScene]  LoadSceneConfig Begin: ");
    const WWWLoaderBatchHandle batch = BatchManager::Instance()->CreateBatchLoader(
        [](WWWLoaderBatchHandle b) { SceneConfigLoadManager::Instance()->LoadSceneConfigComplete(b); }, nullptr, false);
    if (batch.IsNull()) return;
    batch.SetBatchFailedEvent(
        ForgetOnFailure("[key-path] [ChangeScene] 2.2.1 Load Scene Config not found, scene:{0}, asset:{1}", sceneName, nullptr));
    batch.SetBatchName("SceneConfigLoad");
    if (!sceneName.empty()) {
        const std::string path = Util::GetAssetPath(TerrainHelper::GetSceneDataFileBundle(sceneName));
        if (auto entry = BatchManager::Instance()->AddDependentLoaderToBatch(batch, path, nullptr, nullptr,
                                                                             AssetPRI::DownloadPRI_Necessary, false)) {
            if (WWWLoader* loader = entry->GetMainAssetLoader()) {
                // A loader is shared: this batch reads its own three from where they start.
                std::vector<std::any>& params = loader->assetParams();
                // The start is read before the three values are appended. If the loader already
                // carries three from another request, 3 is recorded and this batch later reads
                // entries 3, 4 and 5. It is stored as int because the reader casts to exactly that
                // type.
                batch.batchParams().emplace_back(static_cast<int>(params.size()));
                params.emplace_back(sceneName);
                params.emplace_back(mapDataName);
                params.emplace_back(isUIScene);
            }
        }
    }
    if (batch.totalDependentAssetNumInQueue() > 0)
        batch.CmpInsertElementToBatch();
    else
        WWWLoaderBatch::ClearBatch(batch);
}

void SceneConfigLoadManager::LoadSceneConfigComplete(const WWWLoaderBatchHandle& batch) {
    // The reading goes into a coroutine so that it can be spread over frames; the handle is copied
    // into it, as the callback's reference does not last.
    StartSceneTask(LoadConfigTask(batch));
}

engine::Task SceneConfigLoadManager::LoadConfigTask(WWWLoaderBatchHandle batch) {
    QLog::Log("[key-path] [ChangeScene] 2.2.2 - Load Scene Config End, Start Coroutine LoadAsset, Time:{0}", Now());
    if (TerrainHelper* t = Helper()) t->NotifyTips("terrain_init_config");
    if (!WWWLoaderBatch::CheckBatchValid(batch)) co_return;
    const int n = batch.totalDependentAssetNumInQueue();
    for (int i = 0; i < n; ++i) {
        // The integer quotient is 0 for every loader: Lua has always seen 0 here.
        if (TerrainHelper* t = Helper()) t->NotifyStage("CoroutineLoadSceneConfig", (i / n) * 10);
        co_await engine::NextFrame{};
        // The batch may have been let go during the wait, so it is tested after each resumption,
        // and the queue is fetched again instead of being kept across frames.
        if (batch.Peek() == nullptr) co_return;
        const auto& entries = batch.dependentLoaderQueue();
        WWWLoader* loader = static_cast<std::size_t>(i) < entries.size() && entries[static_cast<std::size_t>(i)]
                                ? entries[static_cast<std::size_t>(i)]->GetMainAssetLoader()
                                : nullptr;
        // Leaves the loop and not the coroutine, so the release at the end still happens.
        if (loader == nullptr || loader->assetParams().empty()) break;
        const auto& batchParams = batch.batchParams();
        const int* startPtr = static_cast<std::size_t>(i) < batchParams.size() ? std::any_cast<int>(&batchParams[static_cast<std::size_t>(i)]) : nullptr;
        const std::size_t start = startPtr ? static_cast<std::size_t>(*startPtr) : 0;
        const std::vector<std::any>& params = loader->assetParams();
        const std::string* sceneName = TextParam(params, start);
        const std::string* mapDataName = TextParam(params, start + 1);
        const bool* uiFlag = start + 2 < params.size() ? std::any_cast<bool>(&params[start + 2]) : nullptr;
        // All three values are needed, each with the exact type it was stored with; one missing or
        // of another type ends the loop.
        if (sceneName == nullptr || mapDataName == nullptr || uiFlag == nullptr) break;
        const std::string scene = *sceneName, mapData = *mapDataName;
        const bool ui = *uiFlag;
        ConfigData data;
        // Each text is optional. One that is not found leaves its key absent, and the entry is
        // stored all the same, so readers must check for the key. For a scene "a1" the other names
        // are "a1_effect_info", "a1_prefab_info" and "a1_navmesh".
        if (auto text = TextOf(*loader, mapData)) data.map_config_dic["map_data"] = text;
        if (!XDevice::GetInstance()->IsIos512M())
            if (auto text = TextOf(*loader, scene + "_effect_info")) data.map_config_dic["map_effect_info"] = text;
        if (auto text = TextOf(*loader, scene + "_prefab_info")) data.map_config_dic["map_prefab_info"] = text;
        if (auto text = TextOf(*loader, scene + "_navmesh")) data.map_config_dic["map_navmesh"] = text;
        if (TerrainHelper* t = Helper()) {
            if (ui) {
                // Keeps the UI table small by emptying it whole. With four entries present,
                // storing another leaves just the new one, which survives because the clearing
                // comes first. The table of ordinary scenes is not trimmed here.
                if (t->UISceneConfigFile.size() > 3) t->UISceneConfigFile.clear();
                t->UISceneConfigFile[mapData] = std::move(data);
                if (OnUISceneConfigLoad) OnUISceneConfigLoad();
            } else {
                t->SceneConfigFile[mapData] = std::move(data);
                // Called after the entry is stored, so the callback can read the configuration
                // from the table.
                if (OnSceneConfigLoad) OnSceneConfigLoad();
            }
        }
        co_await engine::NextFrame{};
    }
    Release(batch);
    SceneReport::MemMark("[ChangeScene]  LoadSceneConfig End: ");
}

// ---- the walk map alone ----

void SceneObstacleLoadManager::LoadSceneObstacle(const std::string& sceneName, const std::string& mapDataName) {
    TerrainHelper* helper = Helper();
    // The table is shared with the full configuration load, so an entry from either manager is
    // enough and the callback runs at once.
    if (helper != nullptr && helper->SceneConfigFile.count(mapDataName) > 0) {
        if (OnSceneObstacleLoad) OnSceneObstacleLoad();
        return;
    }
    const WWWLoaderBatchHandle batch = BatchManager::Instance()->CreateBatchLoader(
        [](WWWLoaderBatchHandle b) { SceneObstacleLoadManager::Instance()->LoadSceneObstacleComplete(b); }, nullptr, true);
    if (batch.IsNull()) return;
    batch.SetBatchFailedEvent(
        ForgetOnFailure("[key-path] [ChangeScene] Load Scene Obstacle not found, map:{0}, asset:{1}", mapDataName, nullptr));
    batch.SetBatchName("SceneObstacleLoad");
    if (!sceneName.empty()) {
        const std::string path = Util::GetAssetPath(TerrainHelper::GetSceneDataFileBundle(sceneName));
        if (auto entry = BatchManager::Instance()->AddDependentLoaderToBatch(batch, path, nullptr, nullptr,
                                                                             AssetPRI::DownloadPRI_Superlative_Sync, false)) {
            if (WWWLoader* loader = entry->GetMainAssetLoader()) {
                // One value is appended here, where the full load appends three. Both use the
                // scene's data bundle, so the loader may already carry entries: after three of
                // them the start is 3 and the map name is read from entry 3.
                batch.batchParams().emplace_back(static_cast<int>(loader->assetParams().size()));
                loader->assetParams().emplace_back(mapDataName);
            }
        }
    }
    if (batch.totalDependentAssetNumInQueue() > 0)
        batch.CmpInsertElementToBatch();
    else
        WWWLoaderBatch::ClearBatch(batch);
}

// Does its work inside the callback instead of a coroutine, so the table entry is in place and the
// listener has been told by the time this returns.
void SceneObstacleLoadManager::LoadSceneObstacleComplete(const WWWLoaderBatchHandle& batch) {
    if (!WWWLoaderBatch::CheckBatchValid(batch)) return;
    WWWLoader* loader = FirstLoader(batch);
    const auto& batchParams = batch.batchParams();
    const int* startPtr = batchParams.empty() ? nullptr : std::any_cast<int>(&batchParams.front());
    // Without a recorded start the name is looked for at entry 0. No loader, or no text at that
    // place, gives null, and then nothing is stored and the listener is not called.
    const std::string* name = loader ? TextParam(loader->assetParams(), startPtr ? static_cast<std::size_t>(*startPtr) : 0) : nullptr;
    if (name != nullptr) {
        ConfigData data;
        if (auto text = TextOf(*loader, *name)) data.map_config_dic["map_data"] = text;
        if (TerrainHelper* t = Helper()) t->SceneConfigFile[*name] = std::move(data);
        if (OnSceneObstacleLoad) OnSceneObstacleLoad();
    }
    // Outside the test above, so the reference is given back whether or not a name was found.
    Release(batch);
}
