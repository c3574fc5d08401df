/*
 * Hands out effect instances by name and takes them back, pooling their scene objects. A request
 * is served from the main role slots, then the keyed pool, then a clone of a loaded template;
 * failing all three, the instance gets a placeholder object and waits in LoadSuccessDic while the
 * template loads. Loads arrive through StoreLoadedTemplate or ResourcesModeLoad, which register
 * the template, run the preload callback and then serve the waiters. Released objects return to a
 * slot or pool or join the destroy queue, which OnUpdate works off one per frame. Clone counts and
 * clone times kept with the templates decide when they are dropped.
 */
#include "fx/fx_manager.h"

#include <algorithm>
#include <any>
#include <exception>
#include <typeindex>
#include <utility>

#include "core/client_info.h"
#include "core/common_const.h"
#include "core/effect_switches.h"
#include "core/hard_ware_quality.h"
#include "core/object_common.h"
#include "core/util.h"
#include "core/xclient_proxy.h"
#include "engine/assets/asset.h"
#include "engine/assets/game_object_template.h"
#include "engine/clone.h"
#include "engine/particle_system.h"
#include "engine/player.h"
#include "engine/task.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "fx/particle_instance.h"
#include "fx/scene_fx.h"
#include "model/model_object_manager.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"

using engine::SceneObject;
using engine::Vector3;

namespace {

// The manager that load callbacks and coroutines report to. They look it up when they run, not
// when they are made, because a load can finish after the manager that began it has gone.
FxManager* sLive = nullptr;

// The one clock for clone times and the clean-up interval; the two are subtracted from each other,
// so both must come from here.
double Now() { return engine::Time::realtimeSinceStartup(); }

bool StartsWith(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(0, p.size()) == p; }

// Effects of these families are bundled by their folder; "\" separates like "/" in their names.
bool IsFolderBundled(std::string_view name) {
    return StartsWith(name, "modeleffect") || StartsWith(name, "juqingeffect") || StartsWith(name, "actioneffect");
}

std::string WithSlashes(std::string_view name) {
    std::string s(name);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// The placeholder name as a std::string, built once, for calls that take a string reference.
const std::string& FakeName() {
    static const std::string name(FxManager::FakeObjectName);
    return name;
}

}  // namespace

FxManager::FxManager() {
    sLive = this;
    Init();
}

FxManager::~FxManager() {
    // A manager made later has already put itself here, and the older one must not clear that
    // entry when it goes.
    if (sLive == this) sLive = nullptr;
    // The keyed pool's records go back without calling out: this manager is going.
    mFxObjectPool.reset();
}

void FxManager::Init() {
    // A repeated call keeps the pools and maps as they are and only makes the roots that are
    // missing.
    if (mIsInited) {
        EnsureRoots();
        return;
    }
    mIsInited = true;
    mParticleInstancePool.Initialize(typeid(ParticleInstance), {}, kInstancePoolMin, kInstancePoolShrinkPoint);
    // Objects the pool lets go are queued for destruction, not destroyed on the spot, so that
    // DestroyObject can lower the clone count of their template.
    mFxObjectPool = std::make_unique<KeyedObjectPool>([this](SceneObject* o) { ReleaseFxObject(o); }, kFxObjectPoolLimit);
    mAllParticleInstance.reserve(40);
    LoadSuccessDic.reserve(10);
    mLoadingFxMap.reserve(10);
    mHashCodeEffectMap.reserve(20);
    tmpList.reserve(8);
    mLastClearTime = Now();
    EnsureRoots();
}

SceneObject* FxManager::MakeRoot(const char* name) {
    SceneObject* o = SceneObject::Create(name);
    engine::DontDestroyOnLoad(o);
    return o;
}

// The roots are made once a player runs; a player made again (a restart in one process) gets
// new ones.
void FxManager::EnsureRoots() {
    // Without a player no root can be made yet. Creation, preloading and template storing call
    // this again for that reason, before they parent anything.
    if (engine::Player::Current() == nullptr) return;
    if (!mFxPoolTransform) mFxPoolTransform = MakeRoot("FxInstancePool");
    if (!mSceneFxRootTransform) mSceneFxRootTransform = MakeRoot("SceneFxInstaceRoot");
    if (!mFxTemplateTransform) mFxTemplateTransform = MakeRoot("FxTemplatePool");
    if (!mMainRoleEffecTransform) mMainRoleEffecTransform = MakeRoot("PreInstanceMainRoleEffectRoot");
}

// ---- names ----

std::string FxManager::GetFileName(std::string_view path) {
    // Only "/" separates here: "a/b.prefab" gives "b.prefab", and a name with no slash gives an
    // empty string, not the name itself.
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(slash + 1));
}

bool FxManager::CheckEffectName(std::string_view name, const char* operation) {
    // Folder-bundled names are checked in their slashed form, so "actioneffect\hit" passes or
    // fails as "actioneffect/hit" does. Other names are checked as given, backslashes included.
    const std::string checked = IsFolderBundled(name) ? WithSlashes(name) : std::string(name);
    std::string why;
    if (Util::CheckAssetName(checked, &why)) return true;
    QLog::LogWarning("FxManager {0} refused the effect name {1}: {2}", operation, name, why);
    return false;
}

std::string FxManager::EffectBundlePath(const std::string& name) {
    std::string bundle;
    // A folder-bundled effect shares the bundle of its folder: "actioneffect\hit\a" gives the
    // bundle "actioneffect/hit". Any other effect has a bundle of its own, named like the effect.
    if (IsFolderBundled(name)) {
        const std::string slashed = WithSlashes(name);
        const std::size_t slash = slashed.rfind('/');
        bundle = slash == std::string::npos ? std::string() : slashed.substr(0, slash);
    } else {
        bundle = name;
    }
    return Util::GetAssetPath("model_and_effect/effect/" + bundle);
}

std::string FxManager::EffectAssetName(const std::string& name) {
    // The asset name inside the bundle, without folder and extension: "actioneffect/hit/a.prefab"
    // gives "a". Only the last extension goes, so "a.b.c" gives "a.b", and a dot at the very start
    // is kept.
    const std::size_t slash = name.find_last_of("/\\");
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    if (dot != std::string::npos && dot != 0) file.resize(dot);
    return file;
}

// ---- budget and statistics ----

FxHideStrategy FxManager::GetHideAdvanceEffect() {
    // Only the High quality level shows everything; each other level hides the high-level parts.
    return HardWareQuality::mPlayerQualityLevel == HardWareQuality::QualityLevelType::High ? FxHideStrategy::NotHide
                                                                                            : FxHideStrategy::HideHighLevel;
}

int FxManager::GetTotalActiveEffectCount() const {
    int n = 0;
    // Counts instances whose object is active in the scene. Registered ones that have no object or
    // an inactive one are left out, so this can be lower than the size of the registry.
    for (const auto& [hash, instance] : mAllParticleInstance) {
        SceneObject* o = instance != nullptr ? instance->InstanceObject() : nullptr;
        if (o != nullptr && o->activeInHierarchy()) ++n;
    }
    return n;
}

bool FxManager::IsSystemLeisure() const {
    // The limit itself still counts as leisure: with a balance count of 20, a request made at 20
    // active effects gets a real object, and one made at 21 gets a placeholder.
    return GetTotalActiveEffectCount() <= HardWareQuality::GetParticleBalanceCount();
}

int FxManager::GetTotalActiveParticleSystemCount() const {
    int n = 0;
    for (const auto& [hash, instance] : mAllParticleInstance) {
        SceneObject* o = instance != nullptr ? instance->InstanceObject() : nullptr;
        if (o == nullptr || !o->activeInHierarchy()) continue;
        // Within an active effect only the systems playing now are counted; a stopped or destroyed
        // one adds nothing.
        for (const auto& ps : instance->ParticleSystems())
            if (ps && ps->isPlaying()) ++n;
    }
    return n;
}

int FxManager::GetTotalActiveParticleNumCount() const {
    int n = 0;
    for (const auto& [hash, instance] : mAllParticleInstance) {
        SceneObject* o = instance != nullptr ? instance->InstanceObject() : nullptr;
        if (o == nullptr || !o->activeInHierarchy()) continue;
        for (const auto& ps : instance->ParticleSystems())
            if (ps && ps->isPlaying()) n += ps->particleCount();
    }
    return n;
}

void FxManager::PrintInfo() const {
    QLog::Log("SceneFx num {0}", mSceneFxList.size());
    // The five numbers are, in order, live particles, active effects, playing particle systems,
    // total effects and registered effects that are not placeholders.
    QLog::Log("{0} {1} {2} {3} {4} ", GetTotalActiveParticleNumCount(), GetTotalActiveEffectCount(),
              GetTotalActiveParticleSystemCount(), GetTotalEffectCount(), mTotalNonFakeEffectCount);
    for (SceneFx* fx : mSceneFxList)
        QLog::Log("SceneFx {0}", fx->FX != nullptr ? fx->FX->PSName() : std::string("(none)"));
}

int FxManager::HashOf(const ParticleInstance* instance) const {
    // The key the instance pool knows the instance by. It links the registry, the waiter lists and
    // the return to the pool; 0 stands for no instance.
    return instance == nullptr ? 0 : mParticleInstancePool.GetObjKey(instance);
}

int FxManager::GetNonFakeCountOf(const std::string& poolName) const {
    auto it = mNonFakeEffectDic.find(poolName);
    return it == mNonFakeEffectDic.end() ? 0 : it->second;
}

// ---- creation ----

ParticleInstance* FxManager::CreateParticleInstance(const std::string& name, Vector3 position, FxWeight weight,
                                                    engine::lua::LuaFunction callback, bool forceCreate,
                                                    FxHideStrategy /*strategy*/, bool /*fitScale*/, AssetPRI priority) {
    // Refused before anything is rented, so a bad name leaves no instance behind and its callback
    // is not kept.
    if (name.empty() || !CheckEffectName(name, "CreateParticleInstance")) return nullptr;
    EnsureRoots();
    const bool debug = QLog::m_open_log_debug;
    if (debug) QLog::LogDebug("CreateParticleInstance name {0}  begin ", name);
    std::shared_ptr<ParticleInstance> rented = mParticleInstancePool.RentObject();
    ParticleInstance* instance = rented.get();
    if (instance == nullptr) return nullptr;

    instance->SetHideAdvanceEffect(GetHideAdvanceEffect());
    instance->RegisterLuaSucCB(std::move(callback));
    instance->SetPSPoolName(name);

    SceneObject* object = nullptr;
    // Hiding all effects overrules everything, forced and UI effects included. Otherwise UI and
    // forced effects skip the budget check. A placeholder chosen here is final: the instance is
    // completed at once and no load is started.
    if (EffectSwitches::m_hide_all_effect || (weight != FxWeight::UI && !forceCreate && !IsSystemLeisure())) {
        object = RentFakeObject(position);
        instance->SetIsUsingFakeObject(true);
        if (debug) QLog::LogDebug("CreateParticleInstance name {0}  Get gameobject from fake pool ", name);
    } else {
        bool reused = true;
        // The object set aside for the main role goes first, then a pooled one, and a new clone is
        // made only when both are absent. Only a fresh clone, or a failed attempt at one, leaves
        // the reuse flag unset.
        object = GetMainRoleObjectFromPool(name);
        if (object == nullptr) object = GetObjectFromPool(name);
        if (object == nullptr) {
            reused = false;
            object = CloneFromTemplate(name);
        }
        if (reused) instance->SetReUseFromPool(true);
        if (debug)
            QLog::LogDebug("CreateParticleInstance name {0}  Get gameobject from cache and GameObejct exist: {1}   ", name,
                           object != nullptr ? "True" : "False");
    }

    // The first weight given to a name stays; later requests do not change it. A preload, by
    // contrast, overwrites it.
    mFxWeightMap.try_emplace(name, weight);
    if (weight == FxWeight::UI) instance->SetIsUIEffect(true);

    if (object != nullptr) {
        RecoverObject(object, position);
        instance->Cast(object, true);
        instance->SetIsCreateComplete(true);
        // The object's own name is passed, not the requested one, so an instance on a placeholder
        // is registered but left out of the non-fake counts.
        AddActiveParticleCount(object->name(), instance);
        if (debug) QLog::LogDebug("CreateParticleInstance name {0}  recovert gameobject ", name);
        instance->SetPos(position);
        instance->SetPSName(name);
        return instance;
    }

    // The template is not in yet: a placeholder until the load delivers.
    const int psKey = instance->PsKey();
    // Pool key and PsKey together identify the waiter. Both are compared when the load delivers,
    // so an instance returned and rented again meanwhile is not mistaken for the one that asked.
    const int hash = HashOf(instance);
    // This path does not register the instance in mAllParticleInstance. SubActiveParticleCount
    // therefore accepts a placeholder that is not registered and says nothing, as when the effect
    // is released before its load is done.
    SceneObject* placeholder = RentFakeObject(position);
    RecoverObject(placeholder, position);
    instance->SetIsUsingFakeObject(true);
    instance->Cast(placeholder, true);
    instance->SetPos(position);
    instance->SetPSName(name);
    const LoadingEffectInfo waiter{hash, psKey, &FxManager::LoadBundleSuccess};
    auto it = LoadSuccessDic.find(name);
    // The first waiter starts the load and later ones join its list. The waiter must be listed
    // before CreateLoaderBatch runs, because in Resources mode the load finishes inside that call
    // and looks for its waiters there.
    if (it == LoadSuccessDic.end()) {
        LoadSuccessDic[name].push_back(waiter);
        CreateLoaderBatch(name, std::string(), priority);
    } else {
        it->second.push_back(waiter);
    }
    // The way back from instance to name, by which RemoveEffectAtLoadSuccessDic finds the list to
    // leave. If the key is still taken, the new name replaces the old one.
    auto [slot, added] = mHashCodeEffectMap.try_emplace(hash, name);
    if (!added) {
        QLog::LogWarning("mHashCodeEffectMap contain the same hascode {0} {1}", hash, name);
        slot->second = name;
    }
    return instance;
}

// ---- placeholders and pools ----

SceneObject* FxManager::RentFakeObject(Vector3 position) {
    // A pooled placeholder is moved to the live root and placed; a new one is made inactive and
    // set up the same way.
    if (SceneObject* hit = mFxObjectPool->TryHitCache(FakeObjectName, 0)) {
        RecoverObject(hit, position);
        return hit;
    }
    SceneObject* o = SceneObject::Create(FakeName());
    o->SetActive(false);
    o->SetParent(mSceneFxRootTransform.Get(), true);
    o->SetPosition(position);
    return o;
}

void FxManager::RecoverObject(SceneObject* object, Vector3 position) {
    if (object == nullptr) return;
    // Parent first, then position, so that the object ends at the requested place whatever root it
    // came from.
    object->SetParent(mSceneFxRootTransform.Get(), true);
    object->SetPosition(position);
}

SceneObject* FxManager::GetObjectFromPool(const std::string& poolName) { return mFxObjectPool->TryHitCache(poolName, 0); }

SceneObject* FxManager::GetMainRoleObjectFromPool(const std::string& name) {
    auto it = mMainRoleEffectObjects.find(name);
    if (it == mMainRoleEffectObjects.end()) return nullptr;
    SceneObject* o = it->second.Get();
    // Only the reference is emptied; the key stays. DestroyParticleInstance looks for that key to
    // bring the object back to its slot, so erasing it here would send the object to the ordinary
    // pool.
    it->second.Reset();
    return o;
}

bool FxManager::AddMainRoleObjectToPool(const std::string& key, SceneObject* object, Vector3 angles) {
    // A false return leaves the object with the caller, who must pool or destroy it. Here that
    // happens for an empty key, a null object or a name containing "_temp".
    if (key.empty() || object == nullptr || object->name().find("_temp") != std::string::npos) return false;
    auto it = mMainRoleEffectObjects.find(key);
    if (it != mMainRoleEffectObjects.end()) {
        SceneObject* held = it->second.Get();
        // One live object per slot. A different one is refused, while the same object, or a slot
        // whose object was taken or has died, is simply written again.
        if (held != nullptr && held->GetInstanceID() != object->GetInstanceID()) return false;
        it->second = object;
    } else {
        mMainRoleEffectObjects.emplace(key, object);
    }
    object->SetParent(mMainRoleEffecTransform.Get(), false);
    // Scale and angles are reset so that the next user does not inherit what the last one did to
    // them.
    object->SetLocalScale(Vector3::one());
    object->SetLocalEulerAngles(angles);
    return true;
}

void FxManager::ClearMainRoleObjectsPool() {
    // The live objects are gathered and the keys cleared before anything is destroyed. With the
    // keys gone, effects of these names still in use go to the keyed pool when released.
    std::vector<SceneObject*> live;
    for (auto& [key, ref] : mMainRoleEffectObjects)
        if (SceneObject* o = ref.Get()) live.push_back(o);
    mMainRoleEffectObjects.clear();
    for (SceneObject* o : live) DestroyObject(o);
}

void FxManager::AddToFxPoolRoot(SceneObject* object, Vector3 angles) {
    if (object == nullptr) return;
    object->SetParent(mFxPoolTransform.Get(), false);
    object->SetLocalScale(Vector3::one());
    object->SetLocalEulerAngles(angles);
}

void FxManager::AddObjectToPool(const std::string& key, SceneObject* object, Vector3 angles) {
    if (key.empty() || object == nullptr) return;
    AddToFxPoolRoot(object, angles);
    // The pool may turn the object down; it is then queued for destruction, or nobody would own
    // it.
    if (!mFxObjectPool->AddCache(key, object)) PushObjectToDestroy(object);
}

void FxManager::AddFakeObjectToPool(SceneObject* placeholder) {
    // Accepts nothing but placeholders, so a real effect cannot land under the shared placeholder
    // key and be handed out as one.
    if (placeholder == nullptr || placeholder->name() != FakeObjectName) return;
    AddToFxPoolRoot(placeholder, Vector3{});
    if (!mFxObjectPool->AddCache(FakeObjectName, placeholder)) PushObjectToDestroy(placeholder);
}

// ---- destroy queue ----

void FxManager::PushObjectToDestroy(SceneObject* object) {
    if (object == nullptr) return;
    const int id = object->GetInstanceID();
    // An object queued twice would be destroyed, and its template's clone count lowered, twice.
    if (mQueuedIds.count(id) != 0) {
        for (const QueuedObject& q : mObjectToDestroy)
            if (q.id == id && q.object) return;
        // The id is queued but its object is already gone, so the entry is stale. It is removed
        // and the object now bearing the id is queued afresh.
        EraseQueued(id);
    }
    // The queue and mQueuedIds change together: an id missing from the set would let a second
    // entry in, and one left behind forces a needless search.
    mObjectToDestroy.push_back({id, engine::Ref<SceneObject>(object)});
    mQueuedIds.insert(id);
}

void FxManager::EraseQueued(int id) {
    mQueuedIds.erase(id);
    std::erase_if(mObjectToDestroy, [id](const QueuedObject& q) { return q.id == id; });
}

SceneObject* FxManager::PopObjectToDestroy() {
    // Entries whose object died while waiting are passed over, so null means the queue is empty,
    // not that one entry was dead.
    while (!mObjectToDestroy.empty()) {
        QueuedObject q = std::move(mObjectToDestroy.front());
        mObjectToDestroy.pop_front();
        mQueuedIds.erase(q.id);
        if (SceneObject* o = q.object.Get()) return o;
    }
    return nullptr;
}

void FxManager::DestroyObject(SceneObject* object) {
    if (object == nullptr) return;
    // The template is found by the object's name, but the count drops only if the object's id is
    // among its clones. An object that merely shares the name, such as a spare loaded copy or a
    // clone of an earlier template since dropped, leaves the count alone.
    auto it = mFxTemplateMap.find(object->name());
    if (it != mFxTemplateMap.end() && it->second.go && it->second.clones.erase(object->GetInstanceID()) != 0)
        --it->second.refCount;
    engine::Destroy(object);
}

void FxManager::ReleaseFxObject(SceneObject* object) {
    if (object != nullptr) PushObjectToDestroy(object);
}

// ---- counting ----

void FxManager::AddActiveParticleCount(const std::string& name, ParticleInstance* instance) {
    if (name.empty()) return;
    if (instance == nullptr) {
        QLog::LogWarning("Warning: AddActiveParticleCount failed, psName={0}", name);
        return;
    }
    const int hash = HashOf(instance);
    auto it = mAllParticleInstance.find(hash);
    // An instance is registered once. A second registration is refused before any counter moves,
    // so the later release still balances.
    if (it != mAllParticleInstance.end()) {
        QLog::LogWarning(
            "Warning: AddActiveParticleCount failed, instance already in dictionary. createPsName={0}, existPsName={1}, "
            "instanceEqual={2}",
            name, it->second != nullptr ? it->second->PSName() : std::string(), it->second == instance ? "True" : "False");
        return;
    }
    // Map nodes taken out by SubActiveParticleCount are used again, which spares an allocation per
    // effect. The key of a node may be changed only while it is outside the map, as here.
    if (mSpareRegistryNodes.empty()) {
        mAllParticleInstance.emplace(hash, instance);
    } else {
        auto node = std::move(mSpareRegistryNodes.back());
        mSpareRegistryNodes.pop_back();
        node.key() = hash;
        node.mapped() = instance;
        mAllParticleInstance.insert(std::move(node));
    }
    if (name == FakeObjectName) return;
    ++mTotalNonFakeEffectCount;
    // Counted by pool name, the same key SubActiveParticleCount uses. The new number of effects in
    // use goes to the keyed pool, which takes it into its shrink speed.
    int& count = mNonFakeEffectDic[instance->PSPoolName()];
    ++count;
    mFxObjectPool->CalShrinkSpeed(instance->PSPoolName(), count);
}

void FxManager::SubActiveParticleCount(const std::string& name, bool isFake, ParticleInstance* instance) {
    if (instance == nullptr) {
        QLog::LogWarning("Warning: SubActiveParticleCount failed, psName={0}", name);
        return;
    }
    auto it = mAllParticleInstance.find(HashOf(instance));
    if (it == mAllParticleInstance.end()) {
        if (!isFake)
            QLog::LogWarning("Warning: SubActiveParticleCount failed, instance already not in dictionary. psName={0}", name);
        return;
    }
    // The node is kept for the next registration, not freed.
    mSpareRegistryNodes.push_back(mAllParticleInstance.extract(it));
    if (isFake) return;
    if (--mTotalNonFakeEffectCount < 0) {
        QLog::LogWarning("Warning: Active particleCount small than zero, something wrong!!!! psName = {0}", name);
        mTotalNonFakeEffectCount = 0;
    }
    auto c = mNonFakeEffectDic.find(instance->PSPoolName());
    if (c != mNonFakeEffectDic.end()) {
        // The per-name count stops at 0 and its entry stays, so the pool hears of the drop to 0 as
        // well.
        c->second = std::max(0, c->second - 1);
        mFxObjectPool->CalShrinkSpeed(c->first, c->second);
    }
}

// ---- release ----

void FxManager::DestroyParticleInstance(ParticleInstance* instance) {
    if (instance == nullptr) return;
    const int hash = HashOf(instance);
    if (SceneObject* object = instance->InstanceObject()) {
        // Told by the object's name, the same test AddActiveParticleCount applied, so both sides
        // agree on whether the effect was counted.
        const bool fake = object->name() == FakeObjectName;
        SubActiveParticleCount(instance->PSName(), fake, instance);
        instance->UnCast();
        const std::string& poolName = instance->PSPoolName();
        // An effect with a main role slot tries that first. If the slot already holds another live
        // object, this one goes on to the keyed pool like any other.
        if (!(mMainRoleEffectObjects.count(poolName) != 0 &&
              AddMainRoleObjectToPool(poolName, object, instance->OriginAngle()))) {
            AddToFxPoolRoot(object, instance->OriginAngle());
            const std::string& key = fake ? FakeName() : poolName;
            // An object that must not be cached skips the pool; a cacheable one is queued for
            // destruction only when the pool refuses it.
            if (!instance->ObjectCanBeCache() || !mFxObjectPool->AddCache(key, object)) PushObjectToDestroy(object);
        }
    } else {
        SubActiveParticleCount(instance->PSName(), false, instance);
    }
    // Leaves the waiter list, so a load that finishes later does not deliver to a released
    // instance.
    RemoveEffectAtLoadSuccessDic(hash);
    // Last, because the name, angle and flags used above are read from the instance, which may be
    // rented again once it is back.
    if (hash != 0) mParticleInstancePool.GiveBackObject(hash);
}

void FxManager::RemoveEffectAtLoadSuccessDic(int hashCode) {
    auto it = mHashCodeEffectMap.find(hashCode);
    if (it == mHashCodeEffectMap.end()) return;
    if (!it->second.empty()) {
        auto list = LoadSuccessDic.find(it->second);
        if (list != LoadSuccessDic.end()) {
            // Only this waiter goes. The list stays even when empty, so an effect of the same name
            // asked for while the load is running joins it and does not begin another.
            auto& waiters = list->second;
            auto w = std::find_if(waiters.begin(), waiters.end(),
                                  [hashCode](const LoadingEffectInfo& i) { return i.hashCode == hashCode; });
            if (w != waiters.end()) waiters.erase(w);
        }
    }
    mHashCodeEffectMap.erase(it);
}

// ---- per frame ----

void FxManager::AddSceneFx(SceneFx* fx) {
    // The list holds plain pointers and does not own them. An effect must be removed before it
    // dies, or OnUpdate would call into a dead object; one added twice is updated twice and needs
    // two removals.
    if (fx != nullptr) mSceneFxList.push_back(fx);
}

bool FxManager::RemoveSceneFx(SceneFx* fx) {
    auto it = std::find(mSceneFxList.begin(), mSceneFxList.end(), fx);
    if (it == mSceneFxList.end()) return false;
    mSceneFxList.erase(it);
    return true;
}

void FxManager::OnUpdate(float /*deltaTime*/) {
    // By index: an effect that removes itself shifts the list, and the one behind it waits a frame.
    for (std::size_t i = 0; i < mSceneFxList.size(); ++i) mSceneFxList[i]->Update();
    // One live object per frame, which spreads the cost: ten queued objects take ten frames.
    if (SceneObject* o = PopObjectToDestroy()) DestroyObject(o);
}

void FxManager::PoolUpdate() {
    mFxObjectPool->Update();
    // The flag, which Lua can set, turns off the timed clearing of templates. ClearAllCache still
    // clears them while it is set.
    if (!mIsOnlyChangeSceneRelease) TryClearOutDataTemplate(false);
}

void FxManager::ClearAllCache(bool clearHighWeightResource) {
    if (clearHighWeightResource) ClearMainRoleObjectsPool();
    mFxObjectPool->ClearAllCache();
    // Names are collected first because the second loop erases from the map walked here. A
    // template qualifies only with no clones counted; DontDestroyOnLoad ones also need
    // clearHighWeightResource.
    std::vector<std::string> names;
    for (const auto& [name, weight] : mFxWeightMap) {
        auto t = mFxTemplateMap.find(name);
        if (t == mFxTemplateMap.end() || !t->second.go || t->second.refCount != 0) continue;
        if (clearHighWeightResource || weight != FxWeight::DontDestroyOnLoad) names.push_back(name);
    }
    for (const std::string& name : names) {
        auto t = mFxTemplateMap.find(name);
        // The object is queued before its entry is erased, since the entry holds the reference.
        // With the entry gone, DestroyObject finds no count to lower and just destroys it.
        PushObjectToDestroy(t->second.go.Get());
        mFxWeightMap.erase(name);
        mFxTemplateMap.erase(t);
        mFxTemplateLastCloneTimeMap.erase(name);
        // Waiters of the name go with its template, and the bundle references taken for it are
        // given back.
        LoadSuccessDic.erase(name);
        DependenciesRemoveCache(name);
    }
    while (SceneObject* o = PopObjectToDestroy()) DestroyObject(o);
    // The queue has to be emptied first: destroying the clones lowers their templates' counts, so
    // a template whose last clone was queued is dropped in this pass as well. Forcing skips only
    // the one-second spacing.
    TryClearOutDataTemplate(true);
}

// ---- preloads ----

bool FxManager::PreInstanceMainRoleFx(const std::string& name, engine::lua::LuaFunction callback, FxWeight weight,
                                      FxHideStrategy /*strategy*/, AssetPRI priority) {
    // The effect's own name serves as the main role key, so once the template is in, a clone is
    // put in the slot that CreateParticleInstance looks in first.
    return PreLoadFxTemplateInternal(name, std::move(callback), weight, name, priority);
}

bool FxManager::PreInstanceMainRoleFx(const std::string& name, engine::lua::LuaFunction callback, FxWeight weight,
                                      bool /*flag1*/, bool /*flag2*/, AssetPRI priority) {
    return PreLoadFxTemplateInternal(name, std::move(callback), weight, name, priority);
}

bool FxManager::PreLoadFxTemplate(const std::string& name, engine::lua::LuaFunction callback, FxWeight weight,
                                  bool /*flag*/, AssetPRI priority) {
    // The empty key asks for the template alone; no clone is set aside.
    return PreLoadFxTemplateInternal(name, std::move(callback), weight, std::string(), priority);
}

bool FxManager::PreLoadFxTemplateInternal(const std::string& name, engine::lua::LuaFunction callback, FxWeight weight,
                                          const std::string& mainRoleKey, AssetPRI priority) {
    if (name.empty() || !CheckEffectName(name, "PreLoadFxTemplate")) return false;
    EnsureRoots();
    // The weight is updated even if the call then returns false, so a repeated preload can change
    // how long a loaded template is kept.
    mFxWeightMap[name] = weight;
    // False means no new preload was begun: the template is there already or a preload is pending.
    // The callback passed in is then dropped without being called.
    if (mFxTemplateMap.count(name) != 0 || mPreLoadCallBackMap.count(name) != 0) return false;
    // Stored before the load begins, because in Resources mode the template is registered, and
    // this callback run, before CreateLoaderBatch returns.
    mPreLoadCallBackMap.emplace(name, std::move(callback));
    CreateLoaderBatch(name, mainRoleKey, priority);
    return true;
}

// ---- loads ----

void FxManager::CreateLoaderBatch(const std::string& name, const std::string& mainRoleKey, AssetPRI priority) {
    // Mode 1 loads at once within this call; any other value goes through asset bundles and
    // finishes later.
    if (ClientInfo::effectLoadMode == 1) {
        ResourcesModeLoad(name, mainRoleKey);
        return;
    }
    // One bundle load per name at a time. The mark is removed by TryCallPreLoadCompleteCallBack
    // and TryLoadSuccessCallBack.
    if (mLoadingFxMap.count(name) != 0) return;
    mLoadingFxMap[name] = true;
    BundleModeLoad(name, mainRoleKey, priority);
}

void FxManager::ResourcesModeLoad(const std::string& name, const std::string& mainRoleKey) {
    auto asset = engine::Resources::Load<engine::GameObjectTemplate>("Effect/" + name);
    if (!asset) return;
    SceneObject* copy = engine::Instantiate(asset, nullptr);
    if (copy == nullptr) return;
    // Named before AddTemplate, which registers the object under the name it bears.
    copy->SetName(name);
    ObjectCommon::SetObjectAndChildrenLayer(copy, CommonConst::EffectLayer, -1);
    // False means a template of this name is already registered; the copy is then kept as a ready
    // object in the pool.
    if (!AddTemplate(copy, EffectDecodeLevel::end, mainRoleKey)) AddObjectToPool(name, copy, copy->localEulerAngles());
    TryLoadSuccessCallBack(name);
}

bool FxManager::GetAllDependencies(const std::string& name, std::vector<std::string>& dependencies) const {
    // Dependencies are listed under "effect/" with forward slashes for folder-bundled names:
    // "actioneffect\a" is looked up as "effect/actioneffect/a".
    const std::string res = "effect/" + (IsFolderBundled(name) ? WithSlashes(name) : name);
    return ModelObjectManager::Instance()->GetAllDependencies(res, dependencies);
}

void FxManager::BundleModeLoad(const std::string& name, const std::string& mainRoleKey, AssetPRI priority) {
    std::vector<std::string> deps;
    // Without the model manifest nothing loads, and the name keeps its loading mark: a failing
    // load is not retried in this run.
    if (!GetAllDependencies(name, deps)) return;
    const std::string mainPath = EffectBundlePath(name);
    BatchManager* batches = BatchManager::Instance();
    const WWWLoaderBatchHandle batch = batches->CreateBatchLoader(
        mainPath, &deps,
        [](WWWLoaderBatchHandle b) {
            if (sLive != nullptr) sLive->DelegateAddTemplete(b);
        },
        nullptr, false);
    if (batch.IsNull()) return;
    // A bundle that fails fails the batch, which then never completes: handled as an invalid one.
    batch.SetBatchFailedEvent([name](WWWLoaderBatchHandle b, const std::string& url, const std::string& why) {
        QLog::LogWarning("FxManager cannot load {0} for {1}: {2}", url, name, why);
        if (sLive == nullptr) return;
        // The preload still ends on a failure: the empty key asks for no clone, the loading mark
        // is removed and the callback runs.
        WWWLoaderBatch::CheckBatchValid(b);
        sLive->TryCallPreLoadCompleteCallBack(name, std::string());
    });
    batch.SetBatchName(name);
    // The order is fixed: the effect name is parameter 0 and the main role key parameter 1. Both
    // must be stored as std::string, since the readers use any_cast to exactly that type and get
    // null for another.
    batch.batchParams().emplace_back(name);
    batch.batchParams().emplace_back(mainRoleKey);
    // The effect's own bundle is added before its dependencies, because the readers take the first
    // entry of the queue as the one that holds the asset.
    batches->AddDependentLoaderToBatch(batch, mainPath, nullptr, nullptr, priority, false);
    const std::string os = ClientInfo::GetOsTypeForAssetBundle();
    for (const std::string& dep : deps) {
        const std::string path = "/assetbundle/" + os + "/model_and_effect/" + dep;
        auto entry = batches->AddDependentLoaderToBatch(batch, path, nullptr, nullptr, priority, false);
        if (WWWLoader* loader = entry ? entry->GetMainAssetLoader() : nullptr) loader->assetParams().emplace_back(dep);
    }
    // Submitted only after the event, the parameters and all the loaders are in place.
    batch.CmpInsertElementToBatch();
}

void FxManager::DelegateAddTemplete(const WWWLoaderBatchHandle& batch) {
    // Normally the task does the loading over several frames and this function is done.
    if (xClientProxy::StartCoroutineFunc(TemplateTask(batch))) return;
    // No main loop to run the task on: the load is finished now rather than never.
    if (!WWWLoaderBatch::CheckBatchValid(batch)) {
        BatchInvalid(batch);
        return;
    }
    const auto& params = batch.batchParams();
    const std::string* name = params.empty() ? nullptr : std::any_cast<std::string>(&params[0]);
    const std::string* key = params.size() > 1 ? std::any_cast<std::string>(&params[1]) : nullptr;
    const auto& entries = batch.dependentLoaderQueue();
    WWWLoader* loader = !entries.empty() && entries[0] ? entries[0]->GetMainAssetLoader() : nullptr;
    if (name != nullptr && loader != nullptr) {
        // Copies, so that the strings do not depend on the batch's parameter list while callbacks
        // run.
        const std::string n = *name;
        const std::string k = key != nullptr ? *key : std::string();
        StoreLoadedTemplate(n, k, loader->Load(EffectAssetName(n), engine::AssetType::GameObjectTemplate));
    }
    // Lowers the batch's count by one after the asset has been used, just as the task does at its
    // end.
    batch.SetBatchRefCount(batch.BatchRefCount() - 1);
}

void FxManager::BatchInvalid(const WWWLoaderBatchHandle& batch) {
    if (batch.Peek() == nullptr) return;
    const auto& params = batch.batchParams();
    if (params.empty()) return;
    // No main role clone can be made without a template, so the key passed on is empty; the
    // callback still runs.
    if (const std::string* name = std::any_cast<std::string>(&params[0]))
        TryCallPreLoadCompleteCallBack(*name, std::string());
}

engine::Task FxManager::TemplateTask(WWWLoaderBatchHandle batch) {
    if (!WWWLoaderBatch::CheckBatchValid(batch)) {
        if (sLive != nullptr) sLive->BatchInvalid(batch);
        co_return;
    }
    // Name and key are copied out before the wait below, so what follows it does not rely on the
    // batch's parameters still being there.
    std::string name;
    std::string key;
    {
        const auto& params = batch.batchParams();
        if (const std::string* n = params.empty() ? nullptr : std::any_cast<std::string>(&params[0])) name = *n;
        if (const std::string* k = params.size() > 1 ? std::any_cast<std::string>(&params[1]) : nullptr) key = *k;
    }
    const auto& entries = batch.dependentLoaderQueue();
    WWWLoader* loader = !entries.empty() && entries[0] ? entries[0]->GetMainAssetLoader() : nullptr;
    std::shared_ptr<engine::AssetBundleRequest> request =
        loader != nullptr ? loader->LoadAsync(EffectAssetName(name), engine::AssetType::GameObjectTemplate) : nullptr;
    if (request) co_await request;
    // sLive is read again after the wait, during which the manager may have gone or been replaced.
    // Without a request the asset is null, which StoreLoadedTemplate logs.
    if (sLive != nullptr) sLive->StoreLoadedTemplate(name, key, request ? request->asset() : nullptr);
    // The batch may have gone during the wait as well, so the handle is checked before its count
    // is lowered.
    if (batch.Peek() != nullptr) batch.SetBatchRefCount(batch.BatchRefCount() - 1);
}

void FxManager::StoreLoadedTemplate(const std::string& name, const std::string& key,
                                    const std::shared_ptr<engine::Asset>& asset) {
    // A null asset and one of another type end the same way, before the static cast below, which
    // relies on this check.
    if (!asset || asset->type() != engine::AssetType::GameObjectTemplate) {
        QLog::LogWarning("Error: Effect Prefab Gameobject is null!!: {0}", name);
        return;
    }
    auto tmpl = std::static_pointer_cast<engine::GameObjectTemplate>(asset);
    EnsureRoots();
    SceneObject* copy = engine::Instantiate(tmpl, nullptr);
    if (copy == nullptr) {
        QLog::LogWarning("Error: Effect Prefab Gameobject is null!!: {0}", name);
        return;
    }
    copy->SetName(tmpl->name());
    ParticleInstance::DisableAllAnimation(copy);
    // From here on the copy bears the requested name, the key for the registry, the pool and the
    // waiters, whatever the asset itself is called.
    copy->SetName(name);
    ObjectCommon::SetObjectAndChildrenLayer(copy, CommonConst::EffectLayer, -1);
    if (!AddTemplate(copy, EffectDecodeLevel::end, key)) AddObjectToPool(name, copy, copy->localEulerAngles());
    // Waiters are served only after the template is registered; without one,
    // TryLoadSuccessCallBack returns and leaves them waiting.
    TryLoadSuccessCallBack(name);
    DependenciesAddCache(name);
}

// ---- the registry ----

void FxManager::AddToFxTemplateRoot(SceneObject* object) {
    // Templates are kept inactive under their own root, so they serve as sources for clones and do
    // not play themselves.
    object->SetActive(false);
    object->SetParent(mFxTemplateTransform.Get(), false);
}

bool FxManager::AddTemplate(SceneObject* object, EffectDecodeLevel level, const std::string& mainRoleKey) {
    // The first template of a name wins. On false the object is untouched and remains the
    // caller's.
    if (object == nullptr || mFxTemplateMap.count(object->name()) != 0) return false;
    EnsureRoots();
    AddToFxTemplateRoot(object);
    const std::string name = object->name();
    TemplateEffectInfo info;
    info.go = object;
    info.decodedLevel = level;
    info.mainRoleInstanceKey = mainRoleKey;
    mFxTemplateMap.emplace(name, std::move(info));
    // Comes after the entry is stored, since a main role preload clones from it at once. Entries
    // not yet decoded to the end do not complete a preload.
    if (level == EffectDecodeLevel::end) TryCallPreLoadCompleteCallBack(name, mainRoleKey);
    return true;
}

const FxManager::TemplateEffectInfo* FxManager::GetTemplateInfo(const std::string& name) const {
    // The pointer leads into the registry, so it must not be kept across anything that can drop
    // the template.
    auto it = mFxTemplateMap.find(name);
    return it == mFxTemplateMap.end() ? nullptr : &it->second;
}

const std::vector<FxManager::LoadingEffectInfo>* FxManager::GetWaiters(const std::string& name) const {
    auto it = LoadSuccessDic.find(name);
    return it == LoadSuccessDic.end() ? nullptr : &it->second;
}

SceneObject* FxManager::GetMainRoleObject(const std::string& key) const {
    auto it = mMainRoleEffectObjects.find(key);
    // Null both for an unknown key and for a slot whose object is out in use.
    return it == mMainRoleEffectObjects.end() ? nullptr : it->second.Get();
}

const std::vector<std::string>* FxManager::GetDependencyRefs(const std::string& name) const {
    auto it = mDependencyRefs.find(name);
    return it == mDependencyRefs.end() ? nullptr : &it->second;
}

void FxManager::TryCallPreLoadCompleteCallBack(const std::string& name, const std::string& mainRoleKey) {
    mLoadingFxMap.erase(name);
    auto it = mPreLoadCallBackMap.find(name);
    if (it == mPreLoadCallBackMap.end()) return;
    if (!mainRoleKey.empty()) {
        if (SceneObject* clone = CloneFromTemplate(name)) {
            // A refused clone is queued, not forgotten, so that its destruction lowers the
            // template's count again.
            if (!AddMainRoleObjectToPool(mainRoleKey, clone, clone->localEulerAngles()))
                PushObjectToDestroy(clone);
            else if (GetHideAdvanceEffect() == FxHideStrategy::HideHighLevel)
                ParticleInstance::HideHighLevelEffect(clone);
        }
    }
    // Taken out of the map before it is called: the script may preload the same name again, which
    // a remaining entry would block, and the iterator is not needed after that.
    engine::lua::LuaFunction callback = std::move(it->second);
    mPreLoadCallBackMap.erase(it);
    if (callback) {
        // A script error is logged and goes no further, so the waiters of the same load are still
        // served and the callback is still disposed of.
        try {
            callback.Call({});
        } catch (const std::exception& e) {
            QLog::LogError("FxManager preload callback of {0} failed: {1}", name, e.what());
        }
        callback.Dispose();
    }
}

void FxManager::TryLoadSuccessCallBack(const std::string& name) {
    if (name.empty()) return;
    mLoadingFxMap.erase(name);
    auto t = mFxTemplateMap.find(name);
    // Without a live template the waiters stay listed.
    if (t == mFxTemplateMap.end() || !t->second.go) return;
    auto list = LoadSuccessDic.find(name);
    if (list == LoadSuccessDic.end()) return;
    // Served from a copy: a waiter's completion may create or release effects of this name.
    const std::vector<LoadingEffectInfo> waiters = std::move(list->second);
    LoadSuccessDic.erase(list);
    for (const LoadingEffectInfo& w : waiters) {
        std::shared_ptr<ParticleInstance> instance = mParticleInstancePool.GetObjByKey(w.hashCode);
        // Skips a waiter whose instance has been returned, or returned and rented again under the
        // same key, which the PsKey comparison shows.
        if (!instance || instance->PsKey() != w.psKey || w.loadCallBack == nullptr) continue;
        // Looked up anew for each waiter, because the previous completion may have removed the
        // template; the rest are then not served.
        auto live = mFxTemplateMap.find(name);
        if (live == mFxTemplateMap.end() || !live->second.go) break;
        live->second.go->SetPosition(instance->Pos());
        w.loadCallBack(instance.get());
    }
}

void FxManager::LoadBundleSuccess(ParticleInstance* instance) { ParticleInstance::LoadResourceComplete(instance); }

SceneObject* FxManager::CloneFromTemplate(const std::string& name) {
    if (name.empty()) return nullptr;
    auto it = mFxTemplateMap.find(name);
    // Null tells the caller that no clone can be made yet: the template is unknown, destroyed or
    // still at the begin level.
    if (it == mFxTemplateMap.end() || !it->second.go || it->second.decodedLevel == EffectDecodeLevel::begin) return nullptr;
    SceneObject* copy = engine::Instantiate(it->second.go.Get(), nullptr);
    if (copy == nullptr) return nullptr;
    RecoverObject(copy, Vector3{});
    // DestroyObject finds the template through this name, so a clone must keep it for the count to
    // go down again.
    copy->SetName(name);
    // The count and the id set move together, one id per counted clone; the time noted below keeps
    // the template from ageing out.
    ++it->second.refCount;
    it->second.clones.insert(copy->GetInstanceID());
    mFxTemplateLastCloneTimeMap[name] = Now();
    return copy;
}

bool FxManager::IsDontDestroyOnLoad(const std::string& name) const {
    auto it = mFxWeightMap.find(name);
    // A name with no recorded weight is not protected.
    return it != mFxWeightMap.end() && it->second == FxWeight::DontDestroyOnLoad;
}

void FxManager::TryClearOutDataTemplate(bool force) {
    const double liveTime = HardWareQuality::GetQualityInfo().mFxTemplateLiveTime;
    const double now = Now();
    // Unforced passes run at most about once a second, since PoolUpdate may call this far more
    // often.
    if (!force && now - mLastClearTime <= 1.0) return;
    mLastClearTime = now;
    tmpList.clear();
    for (auto& [name, info] : mFxTemplateMap) {
        if (IsDontDestroyOnLoad(name)) continue;
        auto c = mFxTemplateLastCloneTimeMap.find(name);
        const double lastClone = c == mFxTemplateLastCloneTimeMap.end() ? 0.0 : c->second;
        // A template stays only if it has clones and was cloned recently. With a live time of 60,
        // one with two clones, last cloned 30 seconds ago, stays; at 61 seconds it goes, and with
        // no clones it goes at the next pass. Clones still out remain and are later destroyed
        // without touching a count.
        if (info.refCount >= 1 && now - lastClone <= liveTime) continue;
        if (SceneObject* o = info.go.Get()) engine::Destroy(o);
        // Noted now and erased below, because erasing here would disturb the loop. The weight of
        // the name is kept, so it still applies when the template is loaded again.
        tmpList.push_back(name);
    }
    for (const std::string& name : tmpList) {
        mFxTemplateMap.erase(name);
        mFxTemplateLastCloneTimeMap.erase(name);
        DependenciesRemoveCache(name);
    }
    tmpList.clear();
}

// ---- bundle-cache references ----

void FxManager::DependenciesAddCache(const std::string& name) {
    std::vector<std::string> deps;
    if (!GetAllDependencies(name, deps) || deps.empty()) return;
    BundleCacheManager::ABCacheManager* cache = BundleCacheManager::Instance()->ABCache();
    if (cache == nullptr) return;
    // A second load of the same name appends to the list, and all its references are given back
    // together.
    std::vector<std::string>& taken = mDependencyRefs[name];
    std::shared_ptr<engine::AssetBundle> bundle;
    for (const std::string& dep : deps) {
        const std::string key = Util::GetAssetPath("model_and_effect/" + dep);
        // Only a reference really taken is given back later: one given back unasked would drop
        // somebody else's and let a bundle in use go.
        if (!cache->GetCache(key, bundle)) continue;
        cache->AddCacheRef(key);
        // The exact key is recorded, so that DependenciesRemoveCache returns what was taken and
        // need not ask the manifest again.
        taken.push_back(key);
    }
    if (taken.empty()) mDependencyRefs.erase(name);
}

void FxManager::DependenciesRemoveCache(const std::string& name) {
    auto it = mDependencyRefs.find(name);
    if (it == mDependencyRefs.end()) return;
    // The list is moved out and its entry erased before any reference is returned, so a second
    // call for the name finds nothing and cannot return them twice.
    const std::vector<std::string> keys = std::move(it->second);
    mDependencyRefs.erase(it);
    BundleCacheManager::ABCacheManager* cache = BundleCacheManager::Instance()->ABCache();
    if (cache == nullptr) return;
    for (const std::string& key : keys) cache->SubCacheRef(key);
}
