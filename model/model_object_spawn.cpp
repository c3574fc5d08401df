/*
 * Loads one model's look, made of a root template, the bundles it depends on and its animations,
 * and hands out scene objects of it. CreateWithConfig takes what the cache has and queues the rest
 * in one batch; the finished batch goes through Complete to a direct or a coroutine loader, and
 * both end in AllAssetsLoadComplete. Models with the same template key share a factory, whose
 * status says whether the look can be produced. Until assets arrive, a model may stand on a dummy.
 * Batch callbacks carry a Job, because the spawner may be gone when they run.
 */
#include "model/model_object_spawn.h"

#include <algorithm>
#include <any>
#include <cctype>
#include <exception>

#include "core/common_proxy.h"
#include "engine/animator.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/game_object_template.h"
#include "engine/clone.h"
#include "engine/rendering.h"
#include "engine/safe_path.h"
#include "foundation/qlog.h"
#include "model/model_object.h"
#include "model/model_object_manager.h"
#include "model/template_factory.h"
#include "resources/batch_manager.h"

namespace {

using ResCacheType = ModelResourceManager::ResCacheType;
using Assets = std::vector<std::shared_ptr<engine::Asset>>;

// The sizes are compared first, because the subtraction would wrap around for a string shorter
// than the ending.
bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

const char* StatusName(TemplateFactory::FactoryStatus s) {
    switch (s) {
        case TemplateFactory::FactoryStatus::EMPTY: return "EMPTY";
        case TemplateFactory::FactoryStatus::LOADING: return "LOADING";
        case TemplateFactory::FactoryStatus::READY: return "READY";
        case TemplateFactory::FactoryStatus::Created: return "Created";
    }
    return "Unknown";
}

// Gives up one reference on the batch. A handle whose batch is gone is passed over, so callers
// need not test it.
void ReleaseBatch(const WWWLoaderBatchHandle& batch) {
    if (batch.Peek() != nullptr) batch.SetBatchRefCount(batch.BatchRefCount() - 1);
}

ModelResourceManager* Cache() { return ModelResourceManager::GetInstance(); }

std::vector<std::string>& DependencyScratch() {
    // Never destroyed: a spawner released late in the exit may still ask.
    static auto* deps = new std::vector<std::string>();
    return *deps;
}

}  // namespace

// Cuts the folders and the last extension: "model/hero.v2.prefab" gives "hero.v2". A name whose
// only dot comes first, such as ".cfg", stays whole, and a path that ends in a slash gives an
// empty name.
std::string ModelObjectSpawn::AssetNameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot != 0) name = name.substr(0, dot);
    return std::string(name);
}

// Ready here means that a factory for the shared dummy exists; with no factory manager yet the
// answer is false.
bool ModelObjectSpawn::CheckDependencyLoadComplete() {
    TemplateFactoryManager* m = TemplateFactoryManager::Existing();
    return m != nullptr && m->GetTemplateFactory(CircleShadowResPath) != nullptr;
}

ModelObjectSpawn::ModelObjectSpawn(int id, int sceneKey, EntityType eType, bool rapidCreate,
                                   const std::string& resName, const std::string& animName) {
    Reset();
    mId = id;
    mSceneKey = sceneKey;
    mEntityType = eType;
    mRapidCreate = rapidCreate;
    if (!resName.empty()) mResName = resName;
    if (!animName.empty()) mAnimName = animName;
    mDependResKeyList.reserve(5);
}

ModelObjectSpawn::~ModelObjectSpawn() = default;

// Only forgets: scene objects are not destroyed and resource references are not given back. That
// is the work of Destroy, which must come first for a spawner that has loaded something.
void ModelObjectSpawn::Reset() {
    mId = 0;
    mSceneKey = 0;
    mEntityType = EntityType::Invalid;
    mRapidCreate = false;
    mHaveCreatedRes = false;
    mSceneObject = nullptr;
    mReplacedDummy = nullptr;
    mAlreadyDestroyed = false;
    mResName.clear();
    mAnimName.clear();
    mIsChangedElement = false;
    mIsUsingDummy = false;
    mTemplateKey.clear();
    mDependResKeyList.clear();
    mLoadCompleteHandle = nullptr;
    LoadPartCompleteEvent = nullptr;
    mFinishedLoadAsset = false;
    mAlreadyAddAnimDependList.clear();
}

void ModelObjectSpawn::SetTemplateKey(const std::string& key) { mTemplateKey = key; }

// The factory is looked up by key each time: it may expire and be made again under the same key
// while this spawner lives.
TemplateFactory* ModelObjectSpawn::FactoryOf(const std::string& key) {
    // Null stands for an empty key, no manager or an expired factory. Callers must handle it, and
    // mostly fall back on state kept in the spawner itself.
    TemplateFactoryManager* m = TemplateFactoryManager::Existing();
    return m != nullptr && !key.empty() ? m->GetTemplateFactory(key) : nullptr;
}

TemplateFactory* ModelObjectSpawn::Factory() { return FactoryOf(mTemplateKey); }

// The names are copied into the job, so a load can finish for the factory and the cache after the
// spawner is gone. The raw self pointer is to be followed only through Live or Taker; mAlive
// travels along so that the end of the spawner can be noticed.
ModelObjectSpawn::Job ModelObjectSpawn::MakeJob() const {
    return Job{mAlive, const_cast<ModelObjectSpawn*>(this), mResName, mAnimName, mTemplateKey, mEntityType,
               mIsChangedElement};
}

std::string ModelObjectSpawn::_GetResPath(const std::string& name) {
    // Built with the "/" the bundle name starts with, so the name is made in place.
    std::string bundle = "/model_and_effect/" + name;
    // Names come from Lua and from the manifest; neither may reach outside the bundle tree.
    const std::string_view rel = std::string_view(bundle).substr(1);
    // The check sees the path without its leading slash: the name "model/hero" is tested as
    // "model_and_effect/model/hero". A refused name gives an empty path, which _AddLoader skips.
    if (const engine::SafePath::Problem p = engine::SafePath::Check(rel); p != engine::SafePath::Problem::None) {
        QLog::LogWarning("ModelObjectSpawn refused the resource name {0}: {1}", name, engine::SafePath::Describe(p));
        return {};
    }
    // The name is rewritten in place, so rel, a view into the same string, must not be used after
    // this call.
    ModelObjectManager::ToAssetBundleName(bundle);
    return CommonProxy::GetAssetPath(bundle).value_or(std::string());
}

// ---- start ----

void ModelObjectSpawn::CreateWithConfig() {
    if (mResName.empty()) {
        QLog::LogWarning("ModelObjectSpawn CreateWithConfig failed, Missing RootPart");
        return;
    }
    mHaveCreatedRes = true;
    // One job for the batch's three callbacks: each holds a pointer to it, not a copy of its names.
    const std::shared_ptr<const Job> job = std::make_shared<const Job>(MakeJob());
    BatchManager* manager = BatchManager::Instance();
    // A finished batch is passed on even without its spawner, since the factory may still be
    // LOADING with other models waiting for the look. A missing asset matters only to a living
    // model, which then gets its dummy.
    const WWWLoaderBatchHandle batch = manager->CreateBatchLoader(
        [job](WWWLoaderBatchHandle b) {
            if (ModelObjectSpawn* s = job->Live()) s->_AssetLoadingComplete(b, *job);
            else Complete(*job, b);
        },
        [job](WWWLoaderBatchHandle b, const std::string& url) {
            if (ModelObjectSpawn* s = job->Live()) s->_AssetNotFoundHandle(b, url);
        },
        mRapidCreate);
    if (batch.IsNull()) return;
    // A bundle that fails to load fails the whole batch, which then never completes: the look
    // goes back to EMPTY so the next request loads it again.
    // The model that asked, still there, stands on the dummy meanwhile: its look cannot be had.
    batch.SetBatchFailedEvent([job](WWWLoaderBatchHandle b, const std::string& url, const std::string& why) {
        QLog::LogError("ModelObjectSpawn load failed {0}: {1}", url, why);
        // Only a factory that is still LOADING goes back, so a look that another load has made
        // ready meanwhile is not undone.
        if (TemplateFactory* f = FactoryOf(job->templateKey); f != nullptr && f->IsLoading())
            f->SetFactoryStatus(TemplateFactory::FactoryStatus::EMPTY);
        if (ModelObjectSpawn* s = job->Taker(); s != nullptr && !s->mIsUsingDummy) s->_AssetNotFoundHandle(b, url);
    });
    batch.SetBatchName("ModelObjectSpawn");
    // ReadLoader pairs parameter i with queue entry i, so the list has to start empty.
    batch.batchParams().clear();
    const int priority = static_cast<int>(mRapidCreate ? AssetPRI::DownloadPRI_High : AssetPRI::DownloadPRI_Common);

    // The root goes in ahead of its dependencies, so its object normally exists when the
    // animations are handled. The other order works too: _LoadRoot picks up an animation set that
    // is already in the cache.
    _TryLoadRoot(batch, AssetType::RootAsset, priority);
    _TryLoadDependencies(batch, priority);

    TemplateFactory* factory = Factory();
    // The finished flag is cleared before the batch is closed for more entries; cleared
    // afterwards, it would overwrite the true set by a completion that ran inside that call.
    if (batch.totalDependentAssetNumInQueue() > 0) {
        if (mIsChangedElement || factory == nullptr) mFinishedLoadAsset = false;
        else factory->SetFinishedLoadAsset(false);
        batch.CmpInsertElementToBatch();
        return;
    }
    // Nothing had to be queued, so the load ends within this call. Without a factory the complete
    // handler runs from here, so it must be set before CreateWithConfig is called.
    WWWLoaderBatch::ClearBatch(batch);
    _SetFinishedLoadAsset(true);
    _SetTemplateFactoryReady();
}

void ModelObjectSpawn::_AddLoader(const WWWLoaderBatchHandle& batch, const std::string& path, AssetType type,
                                  const std::string& name, int priority) {
    // An empty path comes from a refused or unknown name; that one entry is left out and the rest
    // of the batch goes on.
    if (path.empty()) return;
    auto entry = BatchManager::Instance()->AddDependentLoaderToBatch(batch, path, nullptr, nullptr,
                                                                     static_cast<AssetPRI>(priority), false);
    WWWLoader* loader = entry ? entry->GetMainAssetLoader() : nullptr;
    if (loader == nullptr) return;
    // Loaders are shared between batches: each batch records where its own entries start.
    std::vector<std::any>& params = loader->assetParams();
    // The start index is taken before the two values are added. If a shared loader already holds 4
    // values from two other batches, this batch records 4 and its type and name land at 4 and 5,
    // where ReadLoader looks for them.
    batch.batchParams().emplace_back(static_cast<int>(params.size()));
    params.emplace_back(type);
    params.emplace_back(name);
}

void ModelObjectSpawn::_TryLoadRoot(const WWWLoaderBatchHandle& batch, AssetType, int priority) {
    if (mResName.empty()) {
        QLog::LogWarning("ModelObjectSpawn _TryLoadRoot failed, Missing RootPart");
        return;
    }
    // A cached root is instantiated on the spot and adds nothing to the queue.
    if (std::shared_ptr<engine::Asset> cached = Cache()->TryGetCacheObject(mResName)) {
        _LoadRoot(cached, mResName);
        return;
    }
    _AddLoader(batch, _GetResPath(mResName), AssetType::RootAsset, mResName, priority);
}

void ModelObjectSpawn::_TryLoadDependencies(const WWWLoaderBatchHandle& batch, int priority) {
    if (mResName.empty()) {
        QLog::LogWarning("ModelObjectSpawn _TryLoadDependencies failed, Missing RootPart");
        return;
    }
    // The list's storage is kept for the next model's; a request made meanwhile from inside
    // this one finds it taken and makes its own.
    std::vector<std::string> deps = std::move(DependencyScratch());
    if (ModelObjectManager::Instance()->GetAllDependencies(mResName, deps)) {
        for (const std::string& dep : deps) {
            // An "_anim" dependency stands for the animations in general and is replaced by the
            // set this model asked for. With no animation name it is loaded like any other
            // dependency.
            if (!mAnimName.empty() && EndsWith(dep, "_anim")) {
                _TryLoadAnim(batch, mAnimName, priority);
                continue;
            }
            const std::string path = _GetResPath(dep);
            // The completion loops do nothing with a DependAsset entry; it is queued only so that
            // its bundle is loaded along with the others.
            _AddLoader(batch, path, AssetType::DependAsset, path, priority);
        }
    }
    DependencyScratch() = std::move(deps);
}

void ModelObjectSpawn::_TryLoadAnim(const WWWLoaderBatchHandle& batch, const std::string& animName, int priority) {
    if (animName.empty()) {
        QLog::LogWarning("ModelObjectSpawn _LoadAnim failed");
        return;
    }
    // With no object yet, only the reference on the cached set is taken; _LoadRoot attaches the
    // set once it has made the object.
    if (const Assets* cached = Cache()->TryGetCacheAnim(animName)) {
        if (mSceneObject.Get() != nullptr) _AddAnimClip(mSceneObject.Get(), cached, animName);
        else _AddAnimDependResKey(animName);
        return;
    }
    _AddLoader(batch, _GetResPath(animName), AssetType::AnimAsset, animName, priority);
}

// ---- completion ----

void ModelObjectSpawn::_AssetLoadingComplete(const WWWLoaderBatchHandle& batch) { Complete(MakeJob(), batch); }

void ModelObjectSpawn::_AssetLoadingComplete(const WWWLoaderBatchHandle& batch, const Job& requested) {
    // The request's job is this spawner's as it is now unless its names changed meanwhile.
    if (requested.self == this && requested.resName == mResName && requested.animName == mAnimName &&
        requested.templateKey == mTemplateKey && requested.eType == mEntityType &&
        requested.changeElement == mIsChangedElement)
        Complete(requested, batch);
    else
        _AssetLoadingComplete(batch);
}

// Decides what a finished batch is still good for. It is static and works from the job, so it also
// serves a load whose spawner is gone.
void ModelObjectSpawn::Complete(const Job& job, const WWWLoaderBatchHandle& batch) {
    TemplateFactory* factory = FactoryOf(job.templateKey);
    // With no taker, and a factory that is gone or already has the look, the assets are of no use
    // here and only the batch reference is given back. A factory still waiting lets the load go on
    // without the spawner.
    if (job.Taker() == nullptr && (factory == nullptr || factory->IsReadyOrCreated())) {
        ReleaseBatch(batch);
        return;
    }
    // An invalid batch brings no assets, so the factory returns to EMPTY and a later request can
    // load again.
    if (!WWWLoaderBatch::CheckBatchValid(batch)) {
        if (factory != nullptr) factory->SetFactoryStatus(TemplateFactory::FactoryStatus::EMPTY);
        return;
    }
    ModelObjectSpawn* live = job.Live();
    const bool rapid = live != nullptr && live->mRapidCreate;
    // The task slot is the main loop's; without it the work is done now rather than never.
    if (rapid || !CommonProxy::StartCoroutineFuncFun) {
        HandleLoadingComplete(job, batch);
        return;
    }
    CommonProxy::StartCoroutineFunc(TaskHandleLoadingComplete(job, batch));
}

// Closes a batch that cannot be read. It gives back the batch reference itself, so after a false
// from ReadLoader the callers must return without releasing again.
void ModelObjectSpawn::Unusable(const Job& job, const WWWLoaderBatchHandle& batch) {
    ReleaseBatch(batch);
    // A factory left LOADING would keep every later model of the look waiting for good.
    TemplateFactory* f = FactoryOf(job.templateKey);
    if (f != nullptr && f->IsLoading()) f->SetFactoryStatus(TemplateFactory::FactoryStatus::EMPTY);
}

bool ModelObjectSpawn::ReadLoader(const Job& job, const WWWLoaderBatchHandle& batch, std::size_t i,
                                  WWWLoader*& loader, AssetType& type, const std::string*& name) {
    const auto& entries = batch.dependentLoaderQueue();
    loader = i < entries.size() && entries[i] ? entries[i]->GetMainAssetLoader() : nullptr;
    const auto& batchParams = batch.batchParams();
    const int* start = i < batchParams.size() ? std::any_cast<int>(&batchParams[i]) : nullptr;
    const std::vector<std::any>* params = loader != nullptr ? &loader->assetParams() : nullptr;
    const AssetType* t = nullptr;
    const std::string* n = nullptr;
    // Both values must lie inside the list: a start of 4 needs at least 6 entries. The pointer
    // form of any_cast used below gives null for a wrong type instead of throwing, so bad entries
    // end in the warning.
    if (params != nullptr && start != nullptr && *start >= 0 && static_cast<std::size_t>(*start) + 2 <= params->size()) {
        t = std::any_cast<AssetType>(&(*params)[*start]);
        n = std::any_cast<std::string>(&(*params)[*start + 1]);
    }
    if (t == nullptr || n == nullptr) {
        QLog::LogWarning("ModelObjectSpawn unusable loader {0} in batch {1}", loader ? loader->url() : "null",
                         batch.GetBatchName());
        Unusable(job, batch);
        return false;
    }
    type = *t;
    // Points into the loader's parameter list and is good only until that list changes; whoever
    // needs the name longer must copy it.
    name = n;
    return true;
}

// The direct form, used for rapid creation or when there is no task slot. Changes to the order of
// steps belong in TaskHandleLoadingComplete as well, which does the same work across frames.
void ModelObjectSpawn::HandleLoadingComplete(const Job& job, const WWWLoaderBatchHandle& batch) {
    const std::size_t count = batch.dependentLoaderQueue().size();
    for (std::size_t i = 0; i < count; ++i) {
        WWWLoader* loader = nullptr;
        AssetType type{};
        const std::string* name = nullptr;
        if (!ReadLoader(job, batch, i, loader, type, name)) return;
        if (type == AssetType::AnimAsset) _LoadAnimAsset(job, loader);
        // Only the root reads its name: a copy, since the load it starts may reach the loader's
        // parameters.
        else if (type == AssetType::RootAsset) _LoadRootAsset(job, loader, std::string(*name));
    }
    // The loop is done with the loaders here; the completion that follows may run the model's
    // handler and does not need the batch.
    ReleaseBatch(batch);
    AllAssetsLoadComplete(job);
}

// Job and handle are taken by value so that they live in the coroutine's frame; references to the
// caller's variables would dangle after the first suspension.
engine::Task ModelObjectSpawn::TaskHandleLoadingComplete(Job job, WWWLoaderBatchHandle batch) {
    // The normal form leaves the batch callback's frame first.
    co_await engine::NextFrame{};
    // The batch may have gone while the task was suspended, so the handle is tested after a wait
    // before the queue is read. In that case there is no reference left to give back.
    if (batch.Peek() == nullptr) co_return;
    const std::size_t count = batch.dependentLoaderQueue().size();
    for (std::size_t i = 0; i < count; ++i) {
        WWWLoader* loader = nullptr;
        AssetType type{};
        const std::string* name = nullptr;
        if (!ReadLoader(job, batch, i, loader, type, name)) co_return;
        if (type == AssetType::RootAsset) {
            _LoadRootAsset(job, loader, std::string(*name));
        } else if (type == AssetType::AnimAsset) {
            // Another load may have cached the set in the meantime; then the bundle is not read
            // again.
            if (const Assets* cached = Cache()->TryGetCacheAnim(job.animName)) {
                StoreAnim(job, *cached, "_LoadAnimAssetAsync Fail, controller not exists {0}");
                continue;
            }
            std::shared_ptr<engine::AssetBundle> bundle = loader->assetBundle();
            if (bundle != nullptr) {
                // The request is awaited only to let the loading happen without blocking; the
                // assets themselves are fetched by LoadAll afterwards.
                if (std::shared_ptr<engine::AssetBundleRequest> request = bundle->LoadAllAssetsAsync()) co_await request;
            }
            if (batch.Peek() == nullptr) co_return;
            // The loader found before the wait may no longer be in the queue, so entry i is looked
            // up again. If it is gone, an empty set is passed on and StoreAnim logs the failure.
            WWWLoader* again = batch.dependentLoaderQueue().size() > i && batch.dependentLoaderQueue()[i]
                                   ? batch.dependentLoaderQueue()[i]->GetMainAssetLoader()
                                   : nullptr;
            StoreAnim(job, again ? again->LoadAll() : Assets{}, "_LoadAnimAssetAsync Fail, controller not exists {0}");
        }
    }
    ReleaseBatch(batch);
    AllAssetsLoadComplete(job);
}

void ModelObjectSpawn::_LoadRootAsset(const Job& job, WWWLoader* loader, const std::string& rootName) {
    std::shared_ptr<engine::Asset> asset = Cache()->TryGetCacheObject(rootName);
    if (!asset) {
        // Inside its bundle the asset goes by its bare name: "model/hero" is loaded as "hero".
        const std::string abName = AssetNameOf(rootName);
        asset = loader->Load(abName, engine::AssetType::GameObjectTemplate);
        if (!asset) {
            std::shared_ptr<engine::AssetBundle> bundle = loader->assetBundle();
            QLog::LogError("_LoadRootAsset is null, rootName={0}, abName={1}, loader={2}, assetBundle={3}", rootName,
                           abName, loader->url(), bundle ? bundle->name() : std::string("null"));
            // The bundle's contents are logged to show what it holds instead, for example an asset
            // under a different name.
            if (bundle) {
                const Assets all = bundle->LoadAllAssets();
                for (std::size_t i = 0; i < all.size(); ++i)
                    QLog::LogError("_LoadRootAsset AllAssets[{0}] = {1}, {2}", i, all[i]->name(),
                                   engine::AssetTypeName(all[i]->type()));
                const std::vector<std::string> names = bundle->GetAllAssetNames();
                for (std::size_t i = 0; i < names.size(); ++i)
                    QLog::LogError("_LoadRootAsset AllAssetNames[{0}] = {1}", i, names[i]);
                // Bundles of this engine hold no scenes: the scene path list is always empty.
            }
            return;
        }
        // Cached whether or not the asking model still exists, so a later request for the look
        // finds it without loading.
        Cache()->SetResCache(asset, ResCacheType::ObjectType, rootName, job.eType);
    }
    if (ModelObjectSpawn* s = job.Taker()) s->_LoadRoot(asset, rootName);
}

// Makes the scene object from the template asset. A destroyed spawner is turned away first, as the
// new object would have nobody to destroy it. An asset that is not a GameObjectTemplate leaves
// everything as it was.
void ModelObjectSpawn::_LoadRoot(const std::shared_ptr<engine::Asset>& asset, const std::string& rootName) {
    if (mAlreadyDestroyed) return;
    auto tpl = std::dynamic_pointer_cast<engine::GameObjectTemplate>(asset);
    engine::SceneObject* copy = tpl ? engine::Instantiate(tpl) : nullptr;
    if (copy == nullptr) return;
    copy->SetName(asset->name());
    bool taken = false;
    if (!mIsChangedElement) {
        // If the factory takes the copy as its template, the copy keeps the asset's name.
        // Otherwise it belongs to this model alone and is named after it, such as "model/hero_12"
        // for scene key 12. A changed element is not offered to the factory.
        if (TemplateFactory* f = Factory()) taken = f->SetTemplateSceneObject(copy);
    }
    // The dummy the model shows stays until the model has taken the look and moved over what
    // was hung on it; the completion (or the release) destroys it then.
    if (engine::SceneObject* held = mSceneObject.Get()) {
        // Only one replaced object is remembered, so an earlier one is destroyed before its place
        // is taken.
        if (engine::SceneObject* older = mReplacedDummy.Get(); older != nullptr && older != held)
            engine::Destroy(older);
        mReplacedDummy = held;
    }
    mSceneObject = copy;
    if (!taken) copy->SetName(rootName + "_" + std::to_string(mSceneKey));
    if (!mAnimName.empty()) {
        if (const Assets* set = Cache()->TryGetCacheAnim(mAnimName)) _AddAnimClip(copy, set, mAnimName);
    }
    _AddDependResKey(ResCacheType::ObjectType, rootName);
}

void ModelObjectSpawn::_LoadAnimAsset(const Job& job, WWWLoader* loader) {
    if (const Assets* cached = Cache()->TryGetCacheAnim(job.animName)) {
        StoreAnim(job, *cached, "_LoadAnimAsset Fail, controller not exists {0}");
        return;
    }
    StoreAnim(job, loader->LoadAll(), "_LoadAnimAsset Fail, controller not exists {0}");
}

// Puts a loaded set into the cache if it is not there yet, then attaches it to the model if that
// has an object. With no taker or no object, the cached set waits for a later _LoadRoot.
void ModelObjectSpawn::StoreAnim(const Job& job, const Assets& assets, const char* failText) {
    if (assets.empty()) {
        QLog::LogError(failText, job.animName);
        return;
    }
    const Assets* set = Cache()->TryGetCacheAnim(job.animName);
    if (set == nullptr) {
        Cache()->SetResCache(&assets, ResCacheType::AnimationType, job.animName, job.eType, true);
        // Read back from the cache because assets may be a temporary of the caller, while set
        // points to the cached copy.
        set = Cache()->TryGetCacheAnim(job.animName);
    }
    ModelObjectSpawn* s = job.Taker();
    if (s != nullptr && s->mSceneObject.Get() != nullptr && set != nullptr) s->_AddAnimClip(s->mSceneObject.Get(), set, job.animName);
}

void ModelObjectSpawn::_AddAnimClip(engine::SceneObject* object, const Assets* assets, const std::string& animName) {
    if (mAlreadyDestroyed) return;
    if (object == nullptr || assets == nullptr) {
        // Written out, not formatted: the text ends in a lone "}".
        QLog::LogWarning("{0}", "AddAnimClip failed, mAlreadyDestroyed=" + std::string(mAlreadyDestroyed ? "True" : "False") +
                                    ", animName=" + animName + "}");
        return;
    }
    engine::Animator* animator = object->GetComponentInChildren<engine::Animator>(true);
    if (animator == nullptr) animator = object->AddComponent<engine::Animator>();
    std::shared_ptr<engine::AnimatorController> controller;
    // The first controller in the set wins. If there is none, the pointer stays null, and null is
    // what is compared and set below.
    for (const auto& a : *assets) {
        if (a && a->type() == engine::AssetType::AnimatorController) {
            controller = std::static_pointer_cast<engine::AnimatorController>(a);
            break;
        }
    }
    if (animator->runtimeAnimatorController() != controller) animator->SetRuntimeAnimatorController(controller);
    _AddAnimDependResKey(animName);
}

// Takes one reference in the cache and notes the key with whoever will give it back: the factory
// for a shared look, this spawner for a changed element or when there is no factory. A key the
// cache does not count is not noted, so it is not given back either.
void ModelObjectSpawn::_AddDependResKey(ResCacheType kind, const std::string& name) {
    if (mAlreadyDestroyed || name.empty()) return;
    ResKey key = ModelResourceManager::CreateKey(kind, name);
    if (!Cache()->AddResRefCount(key)) return;
    TemplateFactory* f = Factory();
    if (f != nullptr && !mIsChangedElement) f->AddDependResKey(std::move(key));
    else mDependResKeyList.push_back(std::move(key));
}

// _TryLoadAnim, _LoadRoot and StoreAnim can all arrive here for the same set. The name list makes
// sure that one spawner counts a set once.
void ModelObjectSpawn::_AddAnimDependResKey(const std::string& name) {
    if (std::find(mAlreadyAddAnimDependList.begin(), mAlreadyAddAnimDependList.end(), name) !=
        mAlreadyAddAnimDependList.end())
        return;
    mAlreadyAddAnimDependList.push_back(name);
    _AddDependResKey(ResCacheType::AnimationType, name);
}

// ---- finish ----

void ModelObjectSpawn::AllAssetsLoadComplete(const Job& job) {
    if (ModelObjectSpawn* s = job.Live()) {
        s->_AllAssetsLoadComplete(job.changeElement);
        return;
    }
    // The spawner is gone: the look is in the cache, and the factory's next tick reloads it for
    // the next waiter.
    if (TemplateFactory* f = FactoryOf(job.templateKey)) {
        f->SetFinishedLoadAsset(true);
        f->TrySetFactoryReady();
    }
}

// The flag lives with the owner of the load: the factory for a shared look, the spawner for a
// changed element or when there is no factory.
void ModelObjectSpawn::_SetFinishedLoadAsset(bool flag) {
    TemplateFactory* f = Factory();
    if (mIsChangedElement || f == nullptr) mFinishedLoadAsset = flag;
    else f->SetFinishedLoadAsset(flag);
}

void ModelObjectSpawn::_AllAssetsLoadComplete(bool changeElement) {
    _SetFinishedLoadAsset(true);
    // A part change reports through its own event and leaves the factory's status alone, since the
    // shared look has not changed.
    if (changeElement) {
        _CallLoadPartCompleteEvent();
        return;
    }
    _SetTemplateFactoryReady();
}

void ModelObjectSpawn::_SetTemplateFactoryReady() {
    TemplateFactory* f = Factory();
    // Without a factory nobody else waits for the look, so the model's handler is called directly.
    if (f == nullptr) {
        CallLoadCompleteEvent();
        return;
    }
    // The dummy flag is dropped before the factory is made ready, so that whatever runs from that
    // call already sees this model on its real look.
    if (f->AllDependAssetAreReady()) mIsUsingDummy = false;
    f->TrySetFactoryReady();
}

void ModelObjectSpawn::_TrySetIsUsingDummyFalse() {
    TemplateFactory* f = Factory();
    if (f != nullptr && f->AllDependAssetAreReady()) mIsUsingDummy = false;
}

void ModelObjectSpawn::_CallLoadPartCompleteEvent() {
    if (!LoadPartCompleteEvent) return;
    // Emptied before the call, so the event fires at most once and the handler may set a new one
    // for the next change.
    const LoadPartCompleteHandle handler = std::exchange(LoadPartCompleteEvent, nullptr);
    try {
        handler();
    } catch (const std::exception& e) {
        QLog::LogWarning("{0}", e.what());
    }
}

void ModelObjectSpawn::_ChangeAssetLoadingComplete(const WWWLoaderBatchHandle& batch) {
    Job job = MakeJob();
    // The job is marked as a change whatever mIsChangedElement says, so the end of the load goes
    // to the part event. An invalid batch is simply dropped here, without touching the factory as
    // Complete does.
    job.changeElement = true;
    if (!WWWLoaderBatch::CheckBatchValid(batch)) return;
    if (!CommonProxy::StartCoroutineFuncFun) {
        HandleLoadingComplete(job, batch);
        return;
    }
    CommonProxy::StartCoroutineFunc(TaskHandleLoadingComplete(job, batch));
}

// Only logs: the model goes on showing its current element, and no dummy is made.
void ModelObjectSpawn::_AssetNotFoundHandle2(const WWWLoaderBatchHandle& batch, const std::string& url) {
    QLog::LogWarning("ChangeElement Resource not found !!! Wait for download!! {0}, {1}", batch.GetBatchName(), url);
}

// ---- dummies ----

void ModelObjectSpawn::_AssetNotFoundHandle(const WWWLoaderBatchHandle&, const std::string& url) {
    if (!url.empty())
        QLog::Log("ObjectSpawn Asset not found {0}, using dummy asset instead !!! scenekey = {1}", url, mSceneKey);
    // A changed element keeps what it already shows, so it needs no dummy.
    if (mIsChangedElement) return;
    std::string lower = url;
    // Lower-casing makes both tests below ignore case: a url such as "Model/Characters/A_Anim"
    // counts as a character's animation. The unsigned char matters, because tolower is undefined
    // for negative values other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // A character's animations missing: the model stands in its look without them.
    if (lower.find("characters") != std::string::npos && EndsWith(lower, "_anim")) return;
    mIsUsingDummy = true;
    CreateDummy();
}

void ModelObjectSpawn::CreateDummy() {
    mIsUsingDummy = true;
    TemplateFactoryManager* factories = TemplateFactoryManager::GetInstance();
    mSceneObject = factories->ProduceFromFactory(CircleShadowResPath);
    // The handler is told at once so the model can appear on the dummy while its own look is still
    // loading. It stays set and is called again for the real look.
    if (mSceneObject.Get() != nullptr) {
        CallLoadCompleteEvent();
        return;
    }
    // With no factory for the dummy yet, the dummy is loaded here and now, and the factory made
    // from it serves later models.
    if (factories->GetTemplateFactory(CircleShadowResPath) == nullptr) {
        _SyncLoadingDummyAsset();
        CallLoadCompleteEvent();
    }
}

void ModelObjectSpawn::_SyncLoadingDummyAsset() {
    try {
        CommonProxy::TemplatePtr tpl = CommonProxy::LoadSceneObjectFromBundle(CircleShadowResPath);
        engine::SceneObject* copy = tpl ? engine::Instantiate(tpl) : nullptr;
        if (copy != nullptr) {
            TemplateFactory* f = TemplateFactoryManager::GetInstance()->CreateTemplateFactory(CircleShadowResPath);
            // Once the factory holds the copy as its template, the model gets a produced one
            // instead of the template itself. A copy the factory does not take is destroyed, and
            // an empty object stands in.
            if (f != nullptr && f->SetTemplateSceneObject(copy)) {
                // Id 0 is no model's: the dummy template never expires.
                f->AddRefCount(0);
                mSceneObject = f->Produce();
                return;
            }
            engine::DestroyImmediate(copy);
        }
        mSceneObject = engine::SceneObject::Create("Empty_DummyObj");
    } catch (const std::exception& e) {
        // After an exception no new object is assigned, yet CreateDummy still calls the handler;
        // _GenerateDummy then makes an empty object if none is held.
        QLog::LogWarning("SyncDummyAssetLoading Exception: {0}", e.what());
    }
}

// Can deliver twice to the same handler, first for the dummy and later for the real look, so the
// handler is kept until a call made off the dummy has returned.
void ModelObjectSpawn::CallLoadCompleteEvent() {
    if (!mLoadCompleteHandle) return;
    // The real look arrived for a model on a dummy (another model's load made it ready): the
    // dummy object goes and the handler takes the look.
    if (mIsUsingDummy) {
        TemplateFactory* f = Factory();
        if (f != nullptr && f->IsReadyOrCreated() && f->AllDependAssetAreReady()) {
            mIsUsingDummy = false;
            if (engine::SceneObject* dummy = mSceneObject.Get()) engine::Destroy(dummy);
            mSceneObject = nullptr;
        }
    }
    // A copy is called, because the handler may reset this spawner, and with it the member, while
    // it runs.
    const LoadCompleteHandle handler = mLoadCompleteHandle;
    const std::weak_ptr<int> alive = mAlive;
    try {
        handler();
    } catch (const std::exception& e) {
        QLog::LogWarning("{0}", e.what());
        return;
    }
    // The handler may have deleted the spawner; no member may be touched after that, and the weak
    // pointer is a local that can still be asked.
    if (alive.expired()) return;
    if (!mIsUsingDummy) {
        mLoadCompleteHandle = nullptr;
        // Destroyed only after the handler has returned, by which time the model has moved its
        // attachments to the new look.
        if (engine::SceneObject* replaced = mReplacedDummy.Get()) engine::Destroy(replaced);
        mReplacedDummy = nullptr;
    }
}

// ---- objects for the model ----

engine::SceneObject* ModelObjectSpawn::Generate(bool notFromTemplate) {
    // The dummy goes first, even when the caller asks for an object outside the template: until
    // the look is there, nothing else can be shown.
    if (mIsUsingDummy) return _GenerateDummy();
    if (notFromTemplate) return mSceneObject.Get();
    return _GetObjectFromTemplateFactory();
}

engine::SceneObject* ModelObjectSpawn::_GenerateDummy() {
    if (engine::SceneObject* held = mSceneObject.Get()) {
        held->SetEulerAngles({ModelObject::AdjustAngleFor2D, 0, 0});
        return held;
    }
    // The empty object is not kept in mSceneObject, so Destroy does not reach it; it belongs to
    // the caller.
    engine::SceneObject* empty = engine::SceneObject::Create("Empty_DummyObj");
    empty->AddComponent<engine::SkinnedMeshRenderer>();
    return empty;
}

// Gets the model's object from the shared look. A Created factory is asked for a pooled one first.
// A READY factory is being used for the first time: it becomes Created if its template exists, or
// goes back to EMPTY so that the look can be loaded again.
engine::SceneObject* ModelObjectSpawn::_GetObjectFromTemplateFactory() {
    TemplateFactory* f = Factory();
    if (f == nullptr) return mSceneObject.Get();
    TemplateFactoryManager* factories = TemplateFactoryManager::GetInstance();
    engine::SceneObject* object = nullptr;
    if (f->IsCreated()) {
        object = factories->GetInstaceFromPool(mTemplateKey);
    } else if (f->IsReady()) {
        if (f->GetTemplateSceneObject() != nullptr) {
            f->SetFactoryStatus(TemplateFactory::FactoryStatus::Created);
        } else {
            f->SetFactoryStatus(TemplateFactory::FactoryStatus::EMPTY);
            QLog::LogWarning("TemplateFactory create template failed, templateKey = {0}, templateObject = {1}",
                             mTemplateKey, "null");
        }
    } else {
        QLog::LogWarning("TemplateFactory status invalid, status = {0}, templateKey = {1}",
                         StatusName(f->GetFactoryStatus()), mTemplateKey);
    }
    // Also the normal way for a first use, and the fallback when the pool has nothing to give.
    if (object == nullptr) object = f->Produce();
    if (object == nullptr) return nullptr;
    object->SetName(mTemplateKey + "_" + std::to_string(mSceneKey));
    // The earlier reference is overwritten, not destroyed: after _LoadRoot it may be the very
    // template the factory took over. From here on Destroy works on the object handed out.
    mSceneObject = object;
    return object;
}

// isRealRaw tells where the copy came from, not whether there is one: it is true for a fresh
// object from the factory, even if that is null, and false for a copy of a changed element. Test
// the pointer as well.
engine::SceneObject* ModelObjectSpawn::GetRawSceneObjectCopy(bool& isRealRaw) {
    isRealRaw = false;
    engine::SceneObject* held = mSceneObject.Get();
    if (held == nullptr) return nullptr;
    if (mIsChangedElement) return engine::Instantiate(held);
    TemplateFactory* f = Factory();
    if (f == nullptr) return nullptr;
    isRealRaw = true;
    return f->Produce();
}

engine::SceneObject* ModelObjectSpawn::GetCurrentSceneObjectCopy() {
    engine::SceneObject* held = mSceneObject.Get();
    if (held == nullptr) return nullptr;
    engine::SceneObject* copy = engine::Instantiate(held);
    // The copy starts without the rotation of the object shown, such as the tilt given to a dummy.
    if (copy != nullptr) copy->SetRotation(engine::Quaternion::identity());
    return copy;
}

// ---- release ----

void ModelObjectSpawn::Destroy() {
    // Set first, so load steps that arrive later, such as _LoadRoot, _AddAnimClip and
    // _AddDependResKey, return without making objects or taking references.
    mAlreadyDestroyed = true;
    if (TemplateFactory* f = Factory()) f->SubRefCount(mId);
    // Asks for an existing cache only, as it may be gone at exit. The list holds just the keys
    // this spawner counted itself; keys noted with the factory are not given back here.
    if (ModelResourceManager* cache = ModelResourceManager::Existing())
        for (const ResKey& key : mDependResKeyList) cache->SubResRefCount(key);
    mDependResKeyList.clear();
    if (engine::SceneObject* held = mSceneObject.Get()) engine::Destroy(held);
    mSceneObject = nullptr;
    if (engine::SceneObject* replaced = mReplacedDummy.Get()) engine::Destroy(replaced);
    mReplacedDummy = nullptr;
}
