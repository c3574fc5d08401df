/*
 * Caches loaded model resources by type and name, counts their users and releases those left idle
 * too long. Entries sit in a dense list, mResMap, with mIndex mapping a key to its position;
 * mIdleCount follows how many entries have no user, so a check with nothing idle ends at once.
 * Lookups do not count as use: a caller that keeps a resource pairs AddResRefCount with
 * SubResRefCount, and the last release starts the idle clock. OnUpdate then frees overdue entries
 * in small batches. The records themselves are rented from a pool and given back.
 */
#include "model/model_resource_manager.h"

#include <algorithm>
#include <typeindex>

#include "core/common_const.h"
#include "core/hash_util.h"
#include "engine/clone.h"
#include "engine/mesh.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "model/model_hierarchy_manager.h"
#include "resources/sync_res_loader.h"

namespace {

// One clock for both the stamps and the age checks; a lastUseTime taken from another clock would
// make the ages meaningless.
double Now() { return engine::Time::realtimeSinceStartup(); }

}  // namespace

// Gives fixed text for log messages; a value outside the enum falls through to "Unknown".
const char* ModelResourceManager::ResCacheTypeName(ResCacheType type) {
    switch (type) {
        case ResCacheType::MaterialType: return "MaterialType";
        case ResCacheType::TextureType: return "TextureType";
        case ResCacheType::AnimationType: return "AnimationType";
        case ResCacheType::SceneObjectType: return "SceneObjectType";
        case ResCacheType::MeshType: return "MeshType";
        case ResCacheType::ObjectType: return "ObjectType";
    }
    return "Unknown";
}

// Goes through the view's hash so that both key forms hash alike. mIndex stores ResKey but is
// searched with ResKeyView, and a differing hash would make stored entries impossible to find.
int ModelResourceManager::ResKey::GetHashCode() const { return ResKeyView{resType, resName}.GetHashCode(); }

// Type and name both feed the hash, so a texture and a material of the same name are separate
// entries.
int ModelResourceManager::ResKeyView::GetHashCode() const {
    int hash = HashUtil::cHash;
    HashUtil::HashCode(hash, static_cast<int>(resType));
    HashUtil::HashCode(hash, resName);
    return hash;
}

// ---- records ----

void ModelResourceManager::ResValue::Reset() {
    // Every field is cleared, because a rented record is reused: a leftover asset pointer would
    // keep that asset alive, and a leftover refCount would upset the idle count.
    obj.reset();
    objs.clear();
    sceneObject = nullptr;
    refCount = 0;
    lastUseTime = 0;
    extraCacheTime = 0;
}

Systool::ObjectPool<ModelResourceManager::ResValue>& ModelResourceManager::ResValue::Pool() {
    // Made once and never torn down: records may come back while statics are destroyed.
    static auto* pool = [] {
        auto* p = new Systool::ObjectPool<ResValue>();
        p->Initialize(typeid(ResValue), {}, 20, 50);
        return p;
    }();
    return *pool;
}

// Returns null when the pool has no record to lend. A new record has no user yet, so its stamp is
// set to now; otherwise the next check would see a huge age and free it before anyone could claim
// it.
ModelResourceManager::ResValuePtr ModelResourceManager::CreateValue(std::shared_ptr<engine::Asset> asset,
                                                                    double extraTime) {
    ResValuePtr value = ResValue::Pool().RentObject();
    if (!value) return nullptr;
    value->obj = std::move(asset);
    value->lastUseTime = Now();
    value->extraCacheTime = extraTime;
    return value;
}

ModelResourceManager::ResValuePtr ModelResourceManager::CreateValue(std::vector<std::shared_ptr<engine::Asset>> assets,
                                                                    double extraTime) {
    // The typed null pointer picks the single-asset overload, which does the renting and stamping;
    // the list is then added to that record.
    ResValuePtr value = CreateValue(std::shared_ptr<engine::Asset>(), extraTime);
    if (value) value->objs = std::move(assets);
    return value;
}

// The pool takes records back by key, so the key is looked up from the address first. With key 0
// there is none to hand back by, and the record is merely emptied. Callers must have removed the
// entry from mResMap, or be about to clear it, since the record may be lent again.
void ModelResourceManager::GiveBack(const ResValuePtr& value) {
    if (!value) return;
    Systool::ObjectPool<ResValue>& pool = ResValue::Pool();
    const int key = pool.GetObjKey(value.get());
    if (key != 0)
        pool.GiveBackObject(key);
    else
        value->Reset();
}

// ---- the instance ----

ModelResourceManager* ModelResourceManager::GetInstance() {
    // Created on first use, on an object of its own that survives scene changes, so the cache
    // outlives the scene that first asked for it.
    if (_Instance) return _Instance;
    engine::SceneObject* go = engine::SceneObject::Create("ModelResourceManager");
    engine::DontDestroyOnLoad(go);
    _Instance = go->AddComponent<ModelResourceManager>();
    return _Instance;
}

// The idle limit starts at the shared constant; ImmediateReleaseAllUnUsedCache changes it only for
// the length of one call.
ModelResourceManager::ModelResourceManager() : mCacheUnUsedTime(CommonConst::ModelResCacheTime) {}

void ModelResourceManager::OnDestroy() {
    // The assets go with the engine; the records go back for the next manager.
    for (Entry& e : mResMap) GiveBack(e.value);
    mResMap.clear();
    mIndex.clear();
    mIdleCount = 0;
    // Cleared only if this is the registered manager, so destroying a second one does not drop the
    // live instance.
    if (_Instance == this) _Instance = nullptr;
}

// ---- entries ----

ModelResourceManager::ResValue* ModelResourceManager::Find(const ResKeyView& key) const {
    // mIndex holds positions, not pointers, so the result is read through mResMap. The record
    // stays where it is when entries shift, but it is good only until its entry is removed.
    auto it = mIndex.find(key);
    return it != mIndex.end() ? mResMap[it->second].value.get() : nullptr;
}

// The key must not be stored yet, which the callers check with Find first: emplace would keep the
// old position while the list gained a second entry. A null value is ignored, so a failed rental
// simply leaves the resource uncached.
void ModelResourceManager::Store(ResKey key, ResValuePtr value) {
    if (!value) return;
    if (value->refCount <= 0) ++mIdleCount;
    // The position is the size before push_back, and the key is copied here before the next line
    // moves it away.
    mIndex.emplace(key, mResMap.size());
    mResMap.push_back({std::move(key), std::move(value)});
}

// Removes in constant time by moving the last entry into the gap. With entries A, B, C, D,
// removing index 1 puts D there, sets D's index to 1 and leaves A, D, C. Order is not kept, and
// positions at or after the removed one may change, while lower ones stay valid.
void ModelResourceManager::RemoveAt(std::size_t index) {
    if (mResMap[index].value && mResMap[index].value->refCount <= 0) --mIdleCount;
    mIndex.erase(mResMap[index].key);
    if (index + 1 != mResMap.size()) {
        mResMap[index] = std::move(mResMap.back());
        mIndex[mResMap[index].key] = index;
    }
    mResMap.pop_back();
}

// The first asset stored under a key wins; a later one is ignored and stays with the caller. A new
// entry starts with no users, so it can be released once the idle limit passes.
void ModelResourceManager::SetResCache(std::shared_ptr<engine::Asset> res, ResCacheType resType,
                                       const std::string& resName, EntityType eType) {
    if (!res || resName.empty()) return;
    ResKey key{resType, resName};
    if (Find(key)) return;
    Store(std::move(key), CreateValue(std::move(res), GetExtraCacheTimeByType(eType, resType)));
}

void ModelResourceManager::SetResCache(engine::SceneObject* res, ResCacheType resType, const std::string& resName,
                                       EntityType eType) {
    if (res == nullptr || resName.empty()) return;
    ResKey key{resType, resName};
    if (Find(key)) return;
    ResValuePtr value = CreateValue(std::shared_ptr<engine::Asset>(), GetExtraCacheTimeByType(eType, resType));
    if (!value) return;
    value->sceneObject = res;
    // Only a stored object is renamed and moved under the bone template root. When the key is
    // already taken, the function has returned and the passed object is left untouched.
    if (resType == ResCacheType::SceneObjectType) {
        res->SetName(resName);
        ModelHierarchyManager::Instance()->AddToBoneTemplateRoot(res);
    }
    Store(std::move(key), std::move(value));
}

ModelResourceManager::ResValue* ModelResourceManager::SetResCache(const std::vector<std::shared_ptr<engine::Asset>>* res,
                                                                  ResCacheType resType, const std::string& resName,
                                                                  EntityType eType, bool completed) {
    // A null list means two things: with completed set, the load gave nothing and no entry is
    // made; without it, an entry with an empty list is stored so the key can already be found and
    // counted. An existing record is returned as it stands, without res being put into it.
    if (res == nullptr && completed) return nullptr;
    ResKey key{resType, resName};
    if (ResValue* existing = Find(key)) return existing;
    ResValuePtr value = CreateValue(res ? *res : std::vector<std::shared_ptr<engine::Asset>>{},
                                    GetExtraCacheTimeByType(eType, resType));
    // Taken before the move, which empties value; it is null if no record could be rented.
    ResValue* raw = value.get();
    Store(std::move(key), std::move(value));
    return raw;
}

ModelResourceManager::ResValue* ModelResourceManager::GetResCache(ResCacheType kind, const std::string& name) const {
    return Find(ResKeyView{kind, name});
}

bool ModelResourceManager::FindResValue(const ResKey& key, ResValue*& record) const {
    // On a miss, record is overwritten with null, so an earlier value does not survive the call.
    record = Find(key);
    return record != nullptr;
}

bool ModelResourceManager::FindResValue(ResCacheType kind, ResValue*& record, const std::string& name) const {
    return FindResValue({kind, name}, record);
}

// The shared pointer does not raise refCount. The manager may still release the asset once it
// counts as idle, so a caller that keeps it must also call AddResRefCount.
std::shared_ptr<engine::Asset> ModelResourceManager::TryGetCacheObject(const std::string& name) const {
    ResValue* v = Find(ResKeyView{ResCacheType::ObjectType, name});
    return v ? v->obj : nullptr;
}

const std::vector<std::shared_ptr<engine::Asset>>* ModelResourceManager::TryGetCacheAnim(const std::string& name) const {
    ResValue* v = Find(ResKeyView{ResCacheType::AnimationType, name});
    // Points into the record: null means no entry, an empty list means an entry without clips.
    // Don't hold it past the entry's removal, as the record is then reset or reused.
    return v ? &v->objs : nullptr;
}

namespace {

template <class T>
std::shared_ptr<T> AssetOf(ModelResourceManager::ResValue* v) {
    // The type must equal T::kType exactly before the unchecked cast, so an entry holding another
    // kind of asset gives null.
    if (v == nullptr || !v->obj || v->obj->type() != T::kType) return nullptr;
    return std::static_pointer_cast<T>(v->obj);
}

}  // namespace

std::shared_ptr<engine::Texture2D> ModelResourceManager::TryGetCacheTexture2D(const std::string& name) const {
    return AssetOf<engine::Texture2D>(Find(ResKeyView{ResCacheType::TextureType, name}));
}

std::shared_ptr<engine::Material> ModelResourceManager::TryGetCacheMaterial(const std::string& name) const {
    return AssetOf<engine::Material>(Find(ResKeyView{ResCacheType::MaterialType, name}));
}

std::shared_ptr<engine::Mesh> ModelResourceManager::TryGetCacheMesh(const std::string& name) const {
    return AssetOf<engine::Mesh>(Find(ResKeyView{ResCacheType::MeshType, name}));
}

// Callers get a fresh, active copy each time and never the cached original, which stays as the
// template. The copy is theirs to manage; the cache neither tracks nor counts it. Null comes back
// when there is no entry or the original has been destroyed.
engine::SceneObject* ModelResourceManager::TryGetCacheSceneObject(const std::string& name) const {
    ResValue* v = Find(ResKeyView{ResCacheType::SceneObjectType, name});
    engine::SceneObject* original = v ? v->sceneObject.Get() : nullptr;
    if (original == nullptr) return nullptr;
    engine::SceneObject* copy = engine::Instantiate(original);
    if (copy != nullptr) copy->SetActive(true);
    return copy;
}

double ModelResourceManager::GetExtraCacheTimeByType(EntityType eType, ResCacheType resType) {
    // Tested before the entity type, so textures get the same value whoever uses them.
    if (resType == ResCacheType::TextureType) return -CommonConst::ModelResCacheTime;
    switch (eType) {
        case EntityType::MainRole: return CommonConst::MainRoleResExtraCacheTime;
        case EntityType::OtherRole: return CommonConst::PlayerResExtraCacheTime;
        case EntityType::Pet: return CommonConst::PetResExtraCacheTime;
        case EntityType::Mount:
        case EntityType::Yujian: return CommonConst::MountResExtraCacheTime;
        case EntityType::Wing: return CommonConst::WingResExtraCacheTime;
        default: return 0;
    }
}

// ---- references ----

bool ModelResourceManager::AddResRefCount(const ResKey& key) {
    ResValue* v = Find(key);
    if (v == nullptr) {
        QLog::LogWarning(
            "ModelResourceManager AddResRefCount failed, reskey not in cache nor resvalue is null, resType={0}, "
            "resName={1}, resValue={2}",
            {ResCacheTypeName(key.resType), key.resName, ""});
        return false;
    }
    // A first user takes the entry off the idle count. Later users must not, or mIdleCount would
    // fall too low and OnUpdate would stop looking for entries to free.
    if (v->refCount <= 0) {
        v->refCount = 0;
        --mIdleCount;
    }
    ++v->refCount;
    return true;
}

void ModelResourceManager::AddResRefCount(ResCacheType kind, const std::string& name) {
    ResKey key{kind, name};
    // Looks first so that a missing entry is passed over quietly, where the key overload logs a
    // warning.
    if (Find(key)) AddResRefCount(key);
}

void ModelResourceManager::SubResRefCount(const ResKey& key) {
    ResValue* v = Find(key);
    if (v == nullptr) return;
    // Remembered before the decrement so that a surplus release does not count the entry as idle
    // twice. From 1 the count drops to 0 and mIdleCount rises; from 0 it reaches -1, is set back
    // to 0, and only the stamp is renewed.
    const bool wasHeld = v->refCount > 0;
    --v->refCount;
    if (v->refCount <= 0) {
        v->refCount = 0;
        v->lastUseTime = Now();
        if (wasHeld) ++mIdleCount;
    }
}

void ModelResourceManager::SubResRefCount(ResCacheType kind, const std::string& name) { SubResRefCount({kind, name}); }

// ---- release ----

void ModelResourceManager::ReleaseAsset(ResCacheType kind, ResValue& value) {
    // An asset its bundle already took (unloaded with its objects) is left alone: it is gone.
    switch (kind) {
        // Meshes are not unloaded here; the cache just lets go of its shared pointer when the
        // record is reset.
        case ResCacheType::MeshType: return;
        case ResCacheType::MaterialType:
            if (engine::IsAlive(value.obj)) engine::Resources::UnloadAsset(value.obj);
            return;
        case ResCacheType::AnimationType:
            for (const auto& asset : value.objs)
                if (engine::IsAlive(asset)) engine::Resources::UnloadAsset(asset);
            return;
        case ResCacheType::TextureType:
        case ResCacheType::SceneObjectType:
        case ResCacheType::ObjectType:
            // Such an entry holds either an asset or a scene object, depending on which
            // SetResCache made it, so both are tried.
            if (engine::IsAlive(value.obj)) engine::DestroyAsset(value.obj.get());
            if (engine::SceneObject* o = value.sceneObject.Get()) engine::DestroyImmediate(o);
            return;
    }
}

void ModelResourceManager::OnUpdate() {
    mCurDeltaTime += engine::Time::deltaTime();
    // A check runs once per interval, or on the very next call when the last batch was cut short.
    if (!mImmediateCheck && mCurDeltaTime < mCheckIntervalTime) return;
    mCurDeltaTime = 0;
    mImmediateCheck = false;
    if (mIdleCount <= 0) return;
    const double now = Now();
    mTmpDelList.clear();
    for (std::size_t i = 0; i < mResMap.size(); ++i) {
        ResValue& v = *mResMap[i].value;
        // Held entries are skipped whatever their age; an idle one is due when its age reaches the
        // limit.
        if (v.refCount > 0 || now - v.lastUseTime < mCacheUnUsedTime) continue;
        mTmpDelList.push_back(i);
        ReleaseAsset(mResMap[i].key.resType, v);
        // Caps the work of one frame. With mCheckTickCount at 3 and seven entries due, this call
        // frees three, the next three, and the one after that the last. A limit of zero or less
        // lifts the cap.
        if (mCacheUnUsedTime > 0 && static_cast<int>(mTmpDelList.size()) >= mCheckTickCount) {
            mImmediateCheck = true;
            break;
        }
    }
    // From the back, so the entries that move into a freed place were already looked at.
    for (auto it = mTmpDelList.rbegin(); it != mTmpDelList.rend(); ++it) {
        // Copied out first, because RemoveAt overwrites or pops the entry that holds it.
        ResValuePtr value = mResMap[*it].value;
        RemoveAt(*it);
        GiveBack(value);
    }
    mTmpDelList.clear();
}

void ModelResourceManager::ImmediateReleaseAllUnUsedCache() {
    mImmediateCheck = true;
    const double limit = mCacheUnUsedTime;
    // A negative limit makes every idle entry due, even one released this instant, and also lifts
    // the batch cap, so a single OnUpdate clears them all. Entries with users stay. The old limit
    // must be put back, or normal checks would go on freeing at once.
    mCacheUnUsedTime = -1000;
    OnUpdate();
    mCacheUnUsedTime = limit;
}

// Ages idle entries by moving their stamps back. With a limit of 60 and a shift of 30, an entry
// idle for 35 seconds counts as 65 and goes at the next check. Held entries need no shift, since
// their stamp is renewed on release.
void ModelResourceManager::SubCacheTimeAfterChangeScene() {
    for (Entry& e : mResMap)
        if (e.value->refCount <= 0) e.value->lastUseTime -= CommonConst::ModelResSubTimeAfterChangeScene;
}

void ModelResourceManager::ReleaseAllIdleMeshHolder() {
    const double now = Now();
    // Walks backwards because RemoveAt fills the gap with the last entry, which this loop has
    // already passed.
    for (std::size_t i = mResMap.size(); i-- > 0;) {
        const Entry& e = mResMap[i];
        if (e.key.resType != ResCacheType::ObjectType || e.value->refCount > 0) continue;
        // Here the entry's extra time is added to the limit: with 60 and 30, one idle for 80
        // seconds stays and one idle for 90 goes.
        if (now - e.value->lastUseTime < mCacheUnUsedTime + e.value->extraCacheTime) continue;
        // After RemoveAt, e refers to another entry or to none, so the record is kept first.
        // ReleaseAsset is not called; the cache only drops its own share of the asset.
        ResValuePtr value = e.value;
        RemoveAt(i);
        GiveBack(value);
    }
}

// ---- shared tables ----

std::shared_ptr<engine::Texture2D> ModelResourceManager::GetCommTexture2D(const std::string& name) const {
    // This and the calls below forward to CommonAssetTables. Those assets are not in mResMap, so
    // reference counts and idle checks here do not touch them.
    return CommonAssetTables::GetCommTexture2D(name);
}
void ModelResourceManager::AddCommTexture2D(const std::string& name, std::shared_ptr<engine::Texture2D> texture) {
    CommonAssetTables::AddCommTexture2D(name, std::move(texture));
}
void ModelResourceManager::DestroyCommTexture2D(const std::string& name) { CommonAssetTables::DestroyCommTexture2D(name); }
std::shared_ptr<engine::Texture2D> ModelResourceManager::GetCommTexture2D2(const std::string& name) const {
    return CommonAssetTables::GetCommTexture2D2(name);
}
void ModelResourceManager::AddCommTexture2D2(const std::string& name, std::shared_ptr<engine::Texture2D> texture) {
    CommonAssetTables::AddCommTexture2D2(name, std::move(texture));
}
void ModelResourceManager::UnloadAllCommonTexture2D() { CommonAssetTables::UnloadAllCommonTexture2D(); }
std::shared_ptr<engine::Material> ModelResourceManager::GetCommMaterial(const std::string& name) const {
    return CommonAssetTables::GetCommMaterial(name);
}
void ModelResourceManager::AddCommMaterial(const std::string& name, std::shared_ptr<engine::Material> material) {
    // A null or already destroyed material is not entered in the table.
    if (!engine::IsAlive(material)) return;
    CommonAssetTables::AddCommMaterial(name, std::move(material));
}
