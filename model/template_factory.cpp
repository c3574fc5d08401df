/*
 * Holds one template object per key, hands out copies of it and lets unused ones go. Models
 * waiting for a look queue in its factory; the manager's OnUpdate completes them once the factory
 * is ready, then removes the factories that CheckNeedDestroy picks. The manager's list owns the
 * factories while the map only points at them, so both must change together. Factories requested
 * during the walk wait in a pending list until its end. Used instances are pooled under the same
 * key as their factory.
 */
#include "model/template_factory.h"

#include <algorithm>

#include "core/common_const.h"
#include "engine/clone.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "model/model_hierarchy_manager.h"
#include "model/model_object_manager.h"

namespace {

double Now() { return engine::Time::realtimeSinceStartup(); }

// The spawner of a waiting model that is still there, or null when the model left.
ModelObjectSpawn* LiveSpawner(int id) {
    ModelObject* model = ModelObjectManager::Instance()->GetModelObject(id);
    return model != nullptr ? model->GetSpawner() : nullptr;
}

}  // namespace

// ---- TemplateFactory ----

TemplateFactory::TemplateFactory(std::string key) : mLastUseTime(Now()), mTemplateKey(std::move(key)) {}

// Holders are a set of ids: adding one twice counts once, and a single SubRefCount removes it.
void TemplateFactory::AddRefCount(int id) {
    if (std::find(mRefEntityIdList.begin(), mRefEntityIdList.end(), id) == mRefEntityIdList.end())
        mRefEntityIdList.push_back(id);
}

void TemplateFactory::SubRefCount(int id) {
    auto it = std::find(mRefEntityIdList.begin(), mRefEntityIdList.end(), id);
    if (it == mRefEntityIdList.end()) return;
    mRefEntityIdList.erase(it);
    // Idle time starts when the last holder leaves; an unknown id returns earlier and doesn't
    // restart it.
    if (mRefEntityIdList.empty()) mLastUseTime = Now();
}

void TemplateFactory::ClearDependResKey() {
    // Without a cache there is nothing left to hold.
    if (ModelResourceManager* cache = ModelResourceManager::Existing())
        for (const ResKey& key : mDependResKeyList) cache->SubResRefCount(key);
    mDependResKeyList.clear();
}

void TemplateFactory::DestroyTemplate() {
    if (engine::SceneObject* old = mSceneObject.Get()) engine::Destroy(old);
    mSceneObject = nullptr;
}

bool TemplateFactory::SetTemplateSceneObject(engine::SceneObject* object) {
    // A live template with holders is not replaced. On false the factory has not taken the object,
    // which remains the caller's concern. If the old template has died, a new one is accepted even
    // with holders.
    if (GetRefCount() > 0 && mSceneObject.Get() != nullptr) {
        QLog::LogWarning("Try to set an already exit template to an another!! templateKey = {0}", {mTemplateKey});
        return false;
    }
    // Setting the same object again must not destroy it. Null destroys the present template and
    // leaves the factory without one.
    if (mSceneObject.Get() != object) DestroyTemplate();
    mSceneObject = object;
    if (object != nullptr) {
        object->SetName(mTemplateKey);
        ModelHierarchyManager::Instance()->AddToObjectTemplateRoot(object);
    }
    return true;
}

// A missing template or a failed copy yields a new empty scene object instead of null, so callers
// still have something to attach to.
engine::SceneObject* TemplateFactory::Produce() {
    engine::SceneObject* original = mSceneObject.Get();
    if (original == nullptr) {
        QLog::LogWarning("Template game object is still null when try to produce game object from template!!!", {});
        return engine::SceneObject::Create();
    }
    engine::SceneObject* copy = engine::Instantiate(original);
    if (copy == nullptr) return engine::SceneObject::Create();
    copy->SetActive(true);
    return copy;
}

bool TemplateFactory::TrySetFactoryReady() {
    if (!mFinishedLoadAsset) return false;
    mStatus = FactoryStatus::READY;
    return true;
}

// Serves the models queued when the call starts. The result is true when the queue was processed,
// and false when there was nothing to do or the load was started again.
bool TemplateFactory::UpdateWaitingList() {
    if (mWaitingEntityIdList.empty() || !IsReadyOrCreated()) return false;
    // Completions may ask for this look again; those requests wait for the next tick.
    const std::size_t count = mWaitingEntityIdList.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (ModelObjectSpawn* spawn = LiveSpawner(mWaitingEntityIdList[i])) {
            spawn->CallLoadCompleteEvent();
            continue;
        }
        // The first waiter loaded the look; with it gone before anyone took a copy, the next
        // live waiter loads it again.
        if (i != 0 || !IsReady()) continue;
        DestroyTemplate();
        for (std::size_t j = 1; j < mWaitingEntityIdList.size(); ++j) {
            ModelObjectSpawn* next = LiveSpawner(mWaitingEntityIdList[j]);
            if (next == nullptr) continue;
            // Status and queue are settled before the load starts, so it finds the factory loading
            // with its own model in front. With waiters 5, 8 and 9, of which 5 and 8 have left,
            // the queue becomes just 9, and 9 counts as the first waiter next time.
            mStatus = FactoryStatus::LOADING;
            mWaitingEntityIdList.erase(mWaitingEntityIdList.begin(),
                                       mWaitingEntityIdList.begin() + static_cast<std::ptrdiff_t>(j));
            next->CreateWithConfig();
            return false;
        }
        // Nobody is left to load for; the break leads to the erase below, which clears the queue.
        mStatus = FactoryStatus::EMPTY;
        break;
    }
    // Only the entries seen at the start go: if 3 joins while 1 and 2 are completed, 3 remains.
    // The minimum guards against a queue that became shorter during the callbacks.
    mWaitingEntityIdList.erase(mWaitingEntityIdList.begin(),
                               mWaitingEntityIdList.begin() +
                                   static_cast<std::ptrdiff_t>(std::min(count, mWaitingEntityIdList.size())));
    return true;
}

bool TemplateFactory::CheckNeedDestroy(double maxCacheTime) const { return CheckNeedDestroy(maxCacheTime, Now()); }

void TemplateFactory::SubCacheTimeAfterChangeScene() {
    // Moving the start back makes the factory look older: if 30 seconds are subtracted, one idle
    // for 10 counts as idle for 40. Factories in use keep their time.
    if (mRefEntityIdList.empty()) mLastUseTime -= CommonConst::FactorySubTimeAfterChangeScene;
}

void TemplateFactory::Destroy() {
    DestroyTemplate();
    ClearDependResKey();
}

// ---- TemplateFactoryManager ----

TemplateFactoryManager* TemplateFactoryManager::GetInstance() {
    if (_instance) return _instance;
    engine::SceneObject* go = engine::SceneObject::Create("TemplateFactoryManager");
    engine::DontDestroyOnLoad(go);
    _instance = go->AddComponent<TemplateFactoryManager>();
    return _instance;
}

// The cache time is copied into a member because ImmediateReleaseAllUnUsedFactory lowers it for
// one pass.
TemplateFactoryManager::TemplateFactoryManager()
    : mModelInstacePool(std::make_unique<KeyedObjectPool>(&TemplateFactoryManager::ReleaseModelInstance, 60)),
      mMaxCacheTime(CommonConst::TemplateFactoryCacheTime) {}

void TemplateFactoryManager::OnDestroy() {
    // Pending factories may hold references into the resource cache as well, so both lists give
    // theirs back.
    for (auto& f : mFactories) f->ClearDependResKey();
    for (auto& f : mTmpTemplateFactoryList) f->ClearDependResKey();
    if (_instance == this) _instance = nullptr;
}

TemplateFactory* TemplateFactoryManager::FindPending(std::string_view key) const {
    for (const auto& f : mTmpTemplateFactoryList)
        if (f->GetTemplateKey() == key) return f.get();
    return nullptr;
}

TemplateFactory* TemplateFactoryManager::CreateTemplateFactory(std::string_view key) {
    if (key.empty()) return nullptr;
    if (TemplateFactory* existing = GetTemplateFactory(key)) return existing;
    auto factory = std::make_unique<TemplateFactory>(std::string(key));
    TemplateFactory* raw = factory.get();
    // Growing the owning list during the walk would invalidate its iterators. The raw pointer
    // stays good when the factory moves over later, since only the unique_ptr moves.
    if (mIsUpdating) {
        mTmpTemplateFactoryList.push_back(std::move(factory));
    } else {
        mTemplateFactoryMap.emplace(std::string(key), raw);
        mFactories.push_back(std::move(factory));
    }
    return raw;
}

TemplateFactory* TemplateFactoryManager::GetTemplateFactory(std::string_view key) const {
    auto it = mTemplateFactoryMap.find(key);
    // Pending factories are searched too, so one made during the walk is found at once and not
    // created twice.
    return it != mTemplateFactoryMap.end() ? it->second : FindPending(key);
}

engine::SceneObject* TemplateFactoryManager::GetTemplateSceneObject(std::string_view key) const {
    TemplateFactory* f = GetTemplateFactory(key);
    return f ? f->GetTemplateSceneObject() : nullptr;
}

engine::SceneObject* TemplateFactoryManager::ProduceFromFactory(std::string_view key) {
    TemplateFactory* f = GetTemplateFactory(key);
    // An unknown key gives null, unlike a known factory without a template, which gives an empty
    // object.
    return f ? f->Produce() : nullptr;
}

void TemplateFactoryManager::OnUpdate() {
    // A completion that asks for a tick of its own would walk the map under the running walk.
    if (mIsUpdating) return;
    mDelKey.clear();
    if (!mFactories.empty()) {
        mIsUpdating = true;
        const double now = Now();
        // Completions only add pending factories, so the list stays as it is during the walk.
        for (const auto& f : mFactories) {
            // Waiters come before the expiry check, so a reference taken by a completion in this
            // tick already counts.
            if (!f->GetWaitingEntityIdList().empty()) f->UpdateWaitingList();
            if (f->CheckNeedDestroy(mMaxCacheTime, now)) mDelKey.push_back(f->GetTemplateKey());
        }
        mIsUpdating = false;
    }
    if (!mDelKey.empty()) {
        for (const std::string& key : mDelKey) {
            auto it = mTemplateFactoryMap.find(key);
            if (it == mTemplateFactoryMap.end()) continue;
            TemplateFactory* f = it->second;
            // Unmapped before anything is destroyed, so a look-up made meanwhile cannot return the
            // dying factory. The factory itself lives until the list is cleaned below.
            mTemplateFactoryMap.erase(it);
            mModelInstacePool->ClearCacheByKey(key);
            f->Destroy();
        }
        // Comparing the pointer as well as the key matters if the key was registered anew during
        // the destruction: the new factory stays and the old one goes.
        std::erase_if(mFactories, [this](const std::unique_ptr<TemplateFactory>& f) {
            auto it = mTemplateFactoryMap.find(f->GetTemplateKey());
            return it == mTemplateFactoryMap.end() || it->second != f.get();
        });
        mDelKey.clear();
    }
    for (auto& pending : mTmpTemplateFactoryList) {
        // A key registered meanwhile keeps its factory.
        if (mTemplateFactoryMap.count(pending->GetTemplateKey())) continue;
        mTemplateFactoryMap.emplace(pending->GetTemplateKey(), pending.get());
        mFactories.push_back(std::move(pending));
    }
    // Frees the factories skipped above; those taken over have left only empty pointers here.
    mTmpTemplateFactoryList.clear();
}

void TemplateFactoryManager::PoolUpdate() { mModelInstacePool->Update(); }

void TemplateFactoryManager::AddInstaceToPool(std::string_view key, engine::SceneObject* object) {
    // Checking through a Ref also catches an object that the engine has already destroyed. In
    // these cases nothing is taken over.
    if (key.empty() || engine::Ref<engine::SceneObject>(object).Get() == nullptr) return;
    // From here the object is no longer the caller's: it is either parked under the pool root or,
    // if the pool refuses it, destroyed.
    if (mModelInstacePool->AddCache(key, object))
        ModelHierarchyManager::Instance()->AddToInstancePoolRoot(object);
    else
        engine::Destroy(object);
}

engine::SceneObject* TemplateFactoryManager::GetInstaceFromPool(std::string_view key) {
    engine::SceneObject* object = mModelInstacePool->TryHitCache(key, 0);
    if (object == nullptr) return nullptr;
    // Undoes the parking, so the instance no longer hangs under the pool root and is active when
    // handed out.
    object->SetParent(nullptr);
    object->SetActive(true);
    return object;
}

void TemplateFactoryManager::ClearInstancePoolByKey(std::string_view key) { mModelInstacePool->ClearCacheByKey(key); }

void TemplateFactoryManager::ReleaseModelInstance(engine::SceneObject* object) {
    if (object != nullptr) engine::Destroy(object);
}

void TemplateFactoryManager::SubCacheTimeAfterChangeScene() {
    for (const auto& f : mFactories) f->SubCacheTimeAfterChangeScene();
    // Runs a pass at once, so factories pushed past the limit go now instead of at the next tick.
    OnUpdate();
}

void TemplateFactoryManager::ImmediateReleaseAllUnUsedFactory() {
    const double limit = mMaxCacheTime;
    // With a limit of zero, one ordinary pass does the work, including the completion of waiting
    // models; the old limit is back afterwards.
    mMaxCacheTime = 0;
    OnUpdate();
    mMaxCacheTime = limit;
}

void TemplateFactoryManager::PrintWarningInfo() {
    bool warned = false;
    for (const auto& f : mFactories) {
        // A count equal to the threshold already warns. The total of live models is logged once at
        // the end, and only if some factory was reported.
        if (f->GetRefCount() < CommonConst::TemplateFactoryWarningCount) continue;
        QLog::LogWarning(
            "TemplateFacotry reference count is too big, may be have object leak, check it!! refCount = {0}, "
            "templateKey = {1}",
            {std::to_string(f->GetRefCount()), f->GetTemplateKey()});
        warned = true;
    }
    if (warned)
        QLog::LogWarning("Currently have {0} ModelObject Instance in use.",
                         {std::to_string(ModelObjectManager::Instance()->GetModelObjectCount())});
}

// Pending factories are left out. The pointers are borrowed and may end with the next OnUpdate, so
// they should not be kept.
std::vector<TemplateFactory*> TemplateFactoryManager::GetAllTemplateFactory() const {
    std::vector<TemplateFactory*> all;
    all.reserve(mFactories.size());
    for (const auto& f : mFactories) all.push_back(f.get());
    return all;
}
