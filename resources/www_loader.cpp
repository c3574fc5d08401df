/*
 * Takes one bundle path from request to result. StartLoadRes tries the cache, may then ask for a
 * download that answers through downloadDelegate, and otherwise goes to LoadResThroughLFF, which
 * reads the local file at once or in a coroutine. These routes end in SetLoadResult, which records
 * the outcome, takes a cache reference and runs the callbacks. Awaits and callbacks can reset or
 * destroy the loader, so the coroutine and the completion loops keep an engine::Ref and the
 * mLoadSerial they began with, and stop when either no longer fits.
 */
#include "resources/www_loader.h"

#include <array>
#include <exception>
#include <optional>

#include "foundation/log_redact.h"
#include "core/asset_bundle_config.h"
#include "core/client_info.h"
#include "core/util.h"
#include "core/common_proxy.h"
#include "engine/assets/game_object_template.h"
#include "foundation/qlog.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "resources/download_types.h"
#include "resources/file_helper_ex.h"
#include "resources/res_service.h"

namespace {

WWWLoader::TaskRunner& Runner() {
    static WWWLoader::TaskRunner runner;
    return runner;
}

// An unset start falls back to the main-loop component. StopTask chooses for itself in the same
// way, so a runner has to set both functions or its handles reach a host that did not start them.
engine::TaskHandle StartTask(engine::Task task) {
    const WWWLoader::TaskRunner& r = Runner();
    return r.start ? r.start(std::move(task)) : CommonProxy::StartCoroutineFunc(std::move(task));
}

void StopTask(const engine::TaskHandle& handle) {
    if (!handle) return;
    const WWWLoader::TaskRunner& r = Runner();
    if (r.stop)
        r.stop(handle);
    else
        CommonProxy::StopCoroutineFunc(handle);
}

BundleCacheManager::ABCacheManager* BundleCache() { return BundleCacheManager::GetInstance()->ABCache(); }

// Callbacks belong to the users; one that throws must not keep the others from running.
template <class F>
void Guarded(const char* what, const std::string& url, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        QLog::LogError("WWWLoader {0} failed: {1}, url={2}", what, e.what(), RedactUrl(url));
    } catch (...) {
        QLog::LogError("WWWLoader {0} failed, url={1}", what, RedactUrl(url));
    }
}

bool IsEmptyPath(const std::string& url) { return url.empty() || url == "/"; }

}  // namespace

// ---- DependentWWWAssetLoader ----

bool DependentWWWAssetLoader::IsCompleted() const {
    WWWLoader* loader = MainLoader.Get();
    return loader == nullptr || loader->isDone();
}

bool DependentWWWAssetLoader::_ContainLoadFail() const {
    WWWLoader* loader = MainLoader.Get();
    return loader == nullptr || !loader->error().empty();
}

// ---- set-up ----

void WWWLoader::SetTaskRunner(TaskRunner runner) { Runner() = std::move(runner); }

// Stops the load and raises the serial before the fields are cleared, so late answers no longer
// find their own number. The bundle pointer is merely dropped: nothing is unloaded and the cache
// reference stays taken, so UnLoad has to run first, while mAssetBundle and mAssetUrl still hold
// their values.
void WWWLoader::Reset() {
    StopTask(mLoadTask);
    mLoadTask = {};
    ++mLoadSerial;
    mAssetBundle.reset();
    mBundleCreateRequest.reset();
    mBundleRequest.reset();
    mLoadObjects.clear();
    mAssetUrl.clear();
    mRefCount = 0;
    mLoaded = false;
    mIsDone = false;
    mUnLoaded = false;
    mLoadAllAfterSelfComplete = false;
    mLoadResult = AssetResult::Result_Succeed;
    mLoadError.clear();
    mPRIType = AssetPRI::DownloadPRI_Common;
    mAssetType = AssetType::AssetType_AssetBundle;
    mParams.clear();
    mLoadCompleteCallBack_UpLayer.clear();
    mResourceNotFoundCallBack.clear();
    // mNextCheckId is left as it is. Ids go on rising over reuse, so an id kept by an earlier user
    // cannot remove a check of the next one.
    mCurrLoadComplete_InvokeBatchCB.clear();
    mDownloaded = false;
    mNotifying = false;
}

void WWWLoader::SetUrl(std::string_view url) {
    // Every start of a load sets its own url again: already normalised, it costs no copy.
    if (PathRoots::IsNormalized(url)) {
        // StartLoadRes passes mAssetUrl itself, so url can be a view into this very string. The
        // two are equal then, and the string is not assigned from its own buffer.
        if (url != mAssetUrl) mAssetUrl.assign(url);
        return;
    }
    std::string normalized = Util::NormalizePath(url);
    if (normalized != mAssetUrl) mAssetUrl = std::move(normalized);
}

// Empty functions are dropped here, so a batch can pass its optional callbacks on without testing
// them.
void WWWLoader::AddLoadCompleteCallBack_UpLayer(LoadCompleteCallBack_UpLayer callback) {
    if (callback) mLoadCompleteCallBack_UpLayer.push_back(std::move(callback));
}

void WWWLoader::AddResourceNotFoundCallBack(ResourceNotFoundCallBack_UpLayer callback) {
    if (callback) mResourceNotFoundCallBack.push_back(std::move(callback));
}

int WWWLoader::AddBatchCompleteCheck(LoadCompleteCallBack_BatchLayer check) {
    // The id rises even when the check is empty and not stored. On a new loader a check, an empty
    // one and another check get 1, 2 and 3; only 1 and 3 are stored, and removing 2 changes
    // nothing.
    const int id = ++mNextCheckId;
    if (check) mCurrLoadComplete_InvokeBatchCB.emplace_back(id, std::move(check));
    return id;
}

void WWWLoader::RemoveBatchCompleteCheck(int id) {
    std::erase_if(mCurrLoadComplete_InvokeBatchCB, [id](const auto& c) { return c.first == id; });
}

// ---- loading ----

std::shared_ptr<engine::AssetBundle> WWWLoader::FromCache(const std::string& path) {
    BundleCacheManager::ABCacheManager* cache = BundleCache();
    std::shared_ptr<engine::AssetBundle> bundle;
    if (!cache || !cache->GetCache(path, bundle)) return nullptr;
    // A cache entry can outlast its bundle. One that was unloaded elsewhere counts as a miss, so
    // the caller loads the file again.
    return bundle && !bundle->isUnloaded() ? bundle : nullptr;
}

// The bundle is set first because SetLoadResult turns a success without one into an error. That
// call also takes a cache reference, so each loader sharing the bundle holds its own.
void WWWLoader::TakeCached(std::shared_ptr<engine::AssetBundle> bundle) {
    mAssetBundle = std::move(bundle);
    SetLoadResult(AssetResult::Result_Succeed);
}

void WWWLoader::StartLoadRes() {
    SetUrl(mAssetUrl);
    if (std::shared_ptr<engine::AssetBundle> cached = FromCache(mAssetUrl)) {
        TakeCached(std::move(cached));
        return;
    }
    ResService* service = ResService::Instance();
    // mDownloaded breaks the circle of download and restart. When downloadDelegate leads back here
    // and CheckIsNeedUpdate still says true, the flag sends the loader on to the local file
    // instead of a second quest.
    if (ClientInfo::bPlayResDownload && !mDownloaded && service->CheckIsNeedUpdate(mAssetUrl)) {
        const std::vector<ResourceNotFoundCallBack_UpLayer> notFound = mResourceNotFoundCallBack;
        for (const auto& callback : notFound) Guarded("not-found callback", mAssetUrl, [&] { callback(mAssetUrl); });
        // Counted before the quest exists, so an answer given inside CreateNewLoadQuest finds its
        // slot taken. With 2 downloads running the count goes to 3, and the answer brings it back
        // to 2 through either branch.
        if (BatchManager* manager = BatchManager::Existing())
            manager->SetWwwDownloadingAssetCnt(manager->wwwDownloadingAssetCnt() + 1);
        engine::Ref<WWWLoader> self(this);
        const std::uint64_t serial = mLoadSerial;
        service->CreateNewLoadQuest(mAssetUrl, ToInt(mPRIType), [self, serial](const DownResInfo& info) {
            WWWLoader* loader = self.Get();
            // The quest can outlive this use of the loader. If a reset has moved the serial from 4
            // to 5, an answer that captured 4 must not touch the path served now.
            if (loader && loader->mLoadSerial == serial) {
                loader->downloadDelegate(info);
            } else if (BatchManager* manager = BatchManager::Existing()) {
                // Nobody waits for it any more; the slot count still has to come right.
                manager->SetWwwDownloadingAssetCnt(manager->wwwDownloadingAssetCnt() - 1);
            }
        });
        return;
    }
    LoadResThroughLFF();
}

void WWWLoader::downloadDelegate(const DownResInfo& info) {
    BatchManager* manager = BatchManager::Existing();
    if (manager) manager->SetWwwDownloadingAssetCnt(manager->wwwDownloadingAssetCnt() - 1);
    if (info.Result == DownloadResult::SUCCESS) {
        mDownloaded = true;
        if (std::shared_ptr<engine::AssetBundle> cached = FromCache(Util::NormalizePath(info.Path))) {
            TakeCached(std::move(cached));
            return;
        }
        if (manager)
            manager->OnOneWWWLoaderDownloadComplete(this);
        else
            StartLoadRes();
        return;
    }
    QLog::Log("Download Resource Failed: {0}", RedactUrl(mAssetUrl));
    SetLoadResult(AssetResult::Result_Error, std::string("the download failed: ") + DownloadResultName(info.Result));
}

void WWWLoader::LoadResThroughLFF() {
    if (IsEmptyPath(mAssetUrl)) {
        QLog::LogError("LoadFromFile: Assetbundle path is null!!");
        SetLoadResult(AssetResult::Result_Error, "the bundle path is empty");
        return;
    }
    // Something is left from an earlier load. Its task is stopped and the serial raised before
    // UnLoad, so its coroutine, should it still resume, sees that it lost the loader.
    if (mBundleCreateRequest || mLoadTask) {
        StopTask(mLoadTask);
        mLoadTask = {};
        ++mLoadSerial;
        UnLoad(false);
        // This loader loads again; its next bundle is unloaded in its turn.
        mUnLoaded = false;
        // UnLoad returns early on a loader that is already unloaded, so the old requests are
        // dropped here as well. Otherwise assetBundle() could deliver the bundle of the earlier
        // load.
        mBundleCreateRequest.reset();
        mBundleRequest.reset();
    }
    if (std::shared_ptr<engine::AssetBundle> cached = FromCache(mAssetUrl)) {
        TakeCached(std::move(cached));
        return;
    }
    // The coroutine gives the engine a file path and has no decrypting step, so encrypted bundles
    // must be loaded at once. Loads with DownloadPRI_Superlative_Sync go the same way and have
    // their result before this call returns.
    if (AssetBundleConfig::NeedDecrypt() || mPRIType == AssetPRI::DownloadPRI_Superlative_Sync) {
        LoadFromFile();
        return;
    }
    const std::uint64_t serial = mLoadSerial;
    engine::TaskHandle handle = StartTask(CoroutineLoadResThroughLFF());
    // The task may run and finish inside StartTask, for example when the file is missing, and its
    // callbacks may have started another load. Storing the handle then would put a finished task
    // into mLoadTask.
    if (mLoadSerial != serial || mIsDone) return;
    if (!handle) {
        // Without a task host the load would never end.
        QLog::LogWarning("WWWLoader: no task host for the load over frames, loading at once; url:{0}", RedactUrl(mAssetUrl));
        LoadFromFile();
        return;
    }
    mLoadTask = handle;
}

// Picks one of three sources: a packaged file read and decrypted in memory when EncryptSeed is not
// 0, a packaged file opened by path at the configured offset, or, outside the package, the bytes
// that info carries. The callbacks have run before it returns.
void WWWLoader::LoadFromFile() {
    ResService::ResLoadInfo info = ResService::Instance()->GetResLoadInfo(mAssetUrl);
    if (!info.Exist()) {
        QLog::LogError("File NOT FOUND :{0} ..", RedactUrl(mAssetUrl));
        SetLoadResult(AssetResult::Result_Error, "the file is missing");
        return;
    }
    std::shared_ptr<engine::AssetBundle> bundle;
    std::string reason = "the file cannot be read";
    if (info.IsStreamingAssets()) {
        if (AssetBundleConfig::EncryptSeed != 0) {
            // Held in memory only for this load.
            std::optional<FileHelperEx::Bytes> bytes = FileHelperEx::Instance()->ReadAllBytesInStreamingAsset(mAssetUrl);
            if (bytes) {
                AssetBundleConfig::DecryptDataRaw(*bytes);
                bundle = engine::AssetBundle::LoadFromMemory(std::move(*bytes), 0, &reason);
            }
        } else if (const std::optional<std::string>& path = info.GetPathForLoadfromfile()) {
            bundle = engine::AssetBundle::LoadFromFile(*path, 0, AssetBundleConfig::Offset, &reason);
        }
    } else if (info.GetData() != nullptr) {
        bundle = engine::AssetBundle::LoadFromMemory(std::move(*info.m_data), 0, &reason);
    }
    mAssetBundle = bundle;
    if (!bundle) QLog::LogError("WWWLoader: {0} cannot be loaded: {1}", RedactUrl(mAssetUrl), reason);
    SetLoadResult(bundle ? AssetResult::Result_Succeed : AssetResult::Result_Error, bundle ? std::string() : reason);
}

engine::Task WWWLoader::CoroutineLoadResThroughLFF() {
    const engine::Ref<WWWLoader> self(this);
    const std::uint64_t serial = mLoadSerial;
    ResService::ResLoadInfo info = ResService::Instance()->GetResLoadInfo(mAssetUrl);
    if (!info.Exist()) {
        QLog::LogError("File NOT FOUND :{0}", RedactUrl(mAssetUrl));
        SetLoadResult(AssetResult::Result_Error, "the file is missing");
        co_return;
    }
    static const std::string kNoPath;
    // info lives in this frame until the end: the path is read in place.
    const std::optional<std::string>& found = info.GetPathForLoadfromfile();
    const std::string& path = found ? *found : kNoPath;
    const std::uint64_t offset = info.IsStreamingAssets() ? AssetBundleConfig::Offset : 0;
    std::shared_ptr<engine::AssetBundleCreateRequest> request = engine::AssetBundle::LoadFromFileAsync(path, 0, offset);
    mBundleCreateRequest = request;
    co_await request;

    // self is tested first, because reading mLoadSerial needs a living loader. Until mine is known
    // to be true, the code after the await may use only locals such as request and info.
    const bool mine = self.Get() != nullptr && mLoadSerial == serial;
    std::shared_ptr<engine::AssetBundle> bundle = request->isDone() ? request->assetBundle() : nullptr;
    if (!mine) {
        // The loader moved on; a bundle nobody took would stay open under its name.
        if (bundle && BundleCacheManager::GetInstance()->ABCache() &&
            !BundleCacheManager::GetInstance()->ABCache()->IsCached(Util::NormalizePath(info.m_name)))
            bundle->Unload(false);
        co_return;
    }
    if (bundle) {
        mAssetBundle = bundle;
        if (mLoadAllAfterSelfComplete) {
            if (std::shared_ptr<engine::AssetBundleRequest> all = LoadAllAsync()) {
                mBundleRequest = all;
                // The loader counts as done only after this second wait. The assets are not stored
                // here; the first LoadAll takes them from the finished mBundleRequest.
                co_await all;
                if (self.Get() == nullptr || mLoadSerial != serial) co_return;
            }
        }
        SetLoadResult(AssetResult::Result_Succeed);
        co_return;
    }
    // A finished request without a bundle gets one more try, and LoadFromFile reports that result
    // itself. A request that is not done, because the wait ended early, becomes an error below.
    if (request->isDone()) {
        QLog::Log("WWWLoader::CoroutineLoadResThroughLFF Failed, try LoadFromFile; url:{0} path:{1}", RedactUrl(mAssetUrl), path);
        LoadFromFile();
        co_return;
    }
    QLog::Log(
        ">>> WWWLoader::CoroutineLoadResThroughLFF4 Result_Error, url:{0}, resLoadInfo:{1}, CanLoadWithPath:{2}, "
        "IsStreamingAssets:{3}, path:{4}, isDone:{5}",
        mAssetUrl, info.ToString(), info.CanLoadWithPath(), info.IsStreamingAssets(), path, request->isDone());
    SetLoadResult(AssetResult::Result_Error, "the load over frames did not finish");
}

// State is written and the bundle cached before the callbacks run, because they may read isDone,
// error and the bundle, and may reset the loader.
void WWWLoader::SetLoadResult(AssetResult result, std::string reason) {
    // A success without a bundle would hand users nothing to read.
    if (result == AssetResult::Result_Succeed && !mAssetBundle) {
        result = AssetResult::Result_Error;
        reason = "no bundle was loaded";
    }
    // Cleared before the callbacks. This can run inside the task itself, and a callback that calls
    // Reset would otherwise stop the task it is running in.
    mLoadTask = {};
    mIsDone = true;
    mLoadResult = result;
    // A failure never keeps an empty text, since _ContainLoadFail knows a failed loader by its
    // non-empty error().
    mLoadError = result == AssetResult::Result_Error ? (reason.empty() ? std::string("error") : std::move(reason)) : std::string();
    if (result == AssetResult::Result_Succeed) {
        if (BundleCacheManager::ABCacheManager* cache = BundleCache()) {
            cache->AddCache(mAssetUrl, mAssetBundle);
            // Each successful load takes one reference here, and UnLoad gives it back with
            // SubCacheRef.
            cache->AddCacheRef(mAssetUrl);
        }
    }
    WWWLoaderCallbacks();
}

void WWWLoader::WWWLoaderCallbacks() {
    const engine::Ref<WWWLoader> self(this);
    const std::uint64_t serial = mLoadSerial;
    mNotifying = true;
    if (BatchManager* manager = BatchManager::Existing()) manager->OnOneWWWLoaderComplete(this);
    // The manager may have reset or restarted the loader. The remaining callbacks then belong to
    // another use and must not hear of this result.
    if (!self || mLoadSerial != serial) return;
    if (!mLoadCompleteCallBack_UpLayer.empty()) WWWLoaderUpLayerCB();
    if (!self || mLoadSerial != serial) return;
    // Copied because a check may change the list. One removed during the loop is still called in
    // this round.
    const auto checks = mCurrLoadComplete_InvokeBatchCB;
    for (const auto& [id, check] : checks) {
        Guarded("batch check", mAssetUrl, check);
        if (!self || mLoadSerial != serial) return;
    }
    mNotifying = false;
}

void WWWLoader::WWWLoaderUpLayerCB() {
    const DependentWWWAssetLoader entry(this);
    const auto callbacks = mLoadCompleteCallBack_UpLayer;
    const engine::Ref<WWWLoader> self(this);
    const std::uint64_t serial = mLoadSerial;
    for (const auto& callback : callbacks) {
        Guarded("completion callback", mAssetUrl, [&] { callback(entry); });
        if (!self || mLoadSerial != serial) return;
    }
}

void WWWLoader::UpdatePriority(AssetPRI newPriority) {
    mPRIType = newPriority;
    if (!IsEmptyPath(mAssetUrl)) ResService::Instance()->UpdateExistRequestPriority(mAssetUrl, ToInt(newPriority));
}

// Repeated calls do nothing until mUnLoaded is cleared again, so one reference is not given back
// twice. The bundle is closed directly only when there is no cache or SubCacheRef returns false.
void WWWLoader::UnLoad(bool unloadAllLoadedObjects) {
    if (mUnLoaded) return;
    if (mAssetBundle) {
        BundleCacheManager::ABCacheManager* cache = BundleCache();
        if (!cache || !cache->SubCacheRef(mAssetUrl)) mAssetBundle->Unload(unloadAllLoadedObjects);
    }
    mAssetBundle.reset();
    mBundleCreateRequest.reset();
    mBundleRequest.reset();
    mLoaded = false;
    mUnLoaded = true;
}

// ---- properties and asset access ----

std::shared_ptr<engine::AssetBundle> WWWLoader::assetBundle() {
    if (!mAssetBundle && mBundleCreateRequest && mBundleCreateRequest->isDone())
        mAssetBundle = mBundleCreateRequest->assetBundle();
    return mAssetBundle;
}

std::string WWWLoader::_name() {
    if (!error().empty()) return {};
    std::shared_ptr<engine::AssetBundle> bundle = assetBundle();
    if (!bundle) return {};
    std::shared_ptr<engine::Asset> main = bundle->mainAsset();
    return main ? main->name() : std::string();
}

std::shared_ptr<engine::Asset> WWWLoader::Load(std::string_view name) {
    std::shared_ptr<engine::AssetBundle> bundle = assetBundle();
    return bundle ? bundle->LoadAsset(name) : nullptr;
}

std::shared_ptr<engine::Asset> WWWLoader::Load(std::string_view name, engine::AssetType type) {
    std::shared_ptr<engine::AssetBundle> bundle = assetBundle();
    return bundle ? bundle->LoadAsset(name, type) : nullptr;
}

std::shared_ptr<engine::AssetBundleRequest> WWWLoader::LoadAsync(std::string_view name) {
    std::shared_ptr<engine::AssetBundle> bundle = assetBundle();
    return bundle ? bundle->LoadAssetAsync(name) : nullptr;
}

std::shared_ptr<engine::AssetBundleRequest> WWWLoader::LoadAsync(std::string_view name, engine::AssetType type) {
    std::shared_ptr<engine::AssetBundle> bundle = assetBundle();
    return bundle ? bundle->LoadAssetAsync(name, type) : nullptr;
}

WWWLoader::Assets WWWLoader::LoadAll() {
    if (mLoaded) return mLoadObjects;
    if (mBundleRequest) {
        // The list of a request still running is handed out but not cached. Setting mLoaded now
        // would freeze it, and later calls would not see the full one.
        if (!mBundleRequest->isDone()) return mBundleRequest->allAssets();
        CacheLoadAllResult(mBundleRequest->allAssets());
        return mLoadObjects;
    }
    std::shared_ptr<engine::AssetBundle> bundle = assetBundle();
    if (!bundle) return {};
    CacheLoadAllResult(bundle->LoadAllAssets());
    return mLoadObjects;
}

std::shared_ptr<engine::AssetBundleRequest> WWWLoader::LoadAllAsync() {
    if (mLoaded) return nullptr;
    if (mBundleRequest) return mBundleRequest;
    std::shared_ptr<engine::AssetBundle> bundle = assetBundle();
    if (!bundle) return nullptr;
    mBundleRequest = bundle->LoadAllAssetsAsync();
    return mBundleRequest;
}

void WWWLoader::CacheLoadAllResult(Assets assets) {
    mLoadObjects = std::move(assets);
    mLoaded = true;
    mUnLoaded = false;
}

engine::SceneObject* WWWLoader::Instantiate() {
    std::shared_ptr<engine::AssetBundle> bundle = assetBundle();
    if (!bundle) return nullptr;
    std::shared_ptr<engine::Asset> main = bundle->mainAsset();
    // The type is tested first because the static cast below checks nothing.
    if (!main || main->type() != engine::AssetType::GameObjectTemplate) return nullptr;
    engine::SceneObject* copy = engine::Instantiate(std::static_pointer_cast<engine::GameObjectTemplate>(main));
    if (copy) copy->SetName(main->name());
    return copy;
}

bool WWWLoader::IsNeedLoadFromMemory(std::string_view Filename) {
    static constexpr std::array<std::string_view, 10> kNames = {
        "loading_music", "shaderex", "model_shader", "effect_shader",      "sceneshader",
        "mainfont",      "simhei",   "simkai",       "first_loading_view", "first_loading_tex"};
    // Matches any part of the name, with case: "ui/mainfont_big" contains "mainfont" and gives
    // true, "MainFont" gives false.
    for (std::string_view n : kNames)
        if (Filename.find(n) != std::string_view::npos) return true;
    return false;
}
