/*
 * Keeps free scene objects in one record per key and decides when they leave. AddCache files an
 * object under its key, TryHitCache takes the oldest one out again, and trimming, clearing and the
 * timed pass in Update all end in Drop, which hands objects to the release callback. The map and
 * the key list hold the same keys, so walks over the list use the map's result unchecked. Records
 * report every change in their size to the pool's running total through a pointer. A release
 * callback may call back into the pool, so lists, maps and keys are detached or copied before
 * callbacks run.
 */
#include "model/keyed_object_pool.h"

#include <algorithm>
#include <typeindex>

#include "core/common_const.h"
#include "core/hard_ware_quality.h"
#include "engine/time.h"

namespace {

double Now() { return engine::Time::realtimeSinceStartup(); }

// Must be at least 1: CalShrinkSpeed uses it as the upper bound of a std::clamp whose lower bound
// is 1.
int Budget() { return CommonConst::MaxSceneObjectReleaseOneFrame; }

}  // namespace

// ---- CachedKeyInfo ----

Systool::ObjectPool<KeyedObjectPool::CachedKeyInfo>& KeyedObjectPool::CachedKeyInfo::RecordPool() {
    // Made once and never torn down: records may go back to it while statics are destroyed.
    static auto* records = new Systool::ObjectPool<CachedKeyInfo>();
    return *records;
}

void KeyedObjectPool::CachedKeyInfo::InitPool() { RecordPool().Initialize(typeid(CachedKeyInfo), {}, 10, 30); }

std::shared_ptr<KeyedObjectPool::CachedKeyInfo> KeyedObjectPool::CachedKeyInfo::Create() {
    InitPool();
    return RecordPool().RentObject();
}

void KeyedObjectPool::CachedKeyInfo::InPool(const std::shared_ptr<CachedKeyInfo>& record) {
    if (!record) return;
    RecordPool().GiveBackObject(RecordPool().GetObjKey(record.get()));
}

bool KeyedObjectPool::CachedKeyInfo::InitCache(std::string_view key, ReleaseCacheHandle releaser) {
    if (key.empty()) {
        mLastUseTime = -1.0;
        return false;
    }
    mKey.assign(key);
    mReleaser = std::move(releaser);
    // A new key starts as just used, so it gets the full warm time before Update may shrink it.
    mLastUseTime = Now();
    return true;
}

// Compares the ids stored at adding time, so an entry whose object has since been destroyed still
// matches.
bool KeyedObjectPool::CachedKeyInfo::ContainsObj(int instanceId) const {
    // A key holds a few dozen objects at most: the pool trims them at its limit.
    return std::any_of(mObjects.begin(), mObjects.end(), [instanceId](const Entry& e) { return e.id == instanceId; });
}

void KeyedObjectPool::CachedKeyInfo::AddToCache(engine::SceneObject* object) {
    if (object == nullptr || ContainsObj(object->GetInstanceID())) return;
    mObjects.push_back({object->GetInstanceID(), engine::Ref<engine::SceneObject>(object)});
    Count(1);
}

bool KeyedObjectPool::CachedKeyInfo::CheckEffectHasRightRepeatTimes(engine::SceneObject*, int) const { return false; }

// Taking an object lowers the count without calling the releaser, as the object goes back into
// use. The loop tests the list afresh each turn because Drop runs the callback, which may change
// it.
engine::SceneObject* KeyedObjectPool::CachedKeyInfo::TryHitCache(int repeatTimes) {
    if (repeatTimes > 0) {
        for (const Entry& e : mObjects)
            if (CheckEffectHasRightRepeatTimes(e.object.Get(), repeatTimes)) return e.object.Get();
        return nullptr;
    }
    // Objects destroyed while pooled leave as drops, so a live one is handed out when there is one.
    while (!mObjects.empty()) {
        engine::SceneObject* o = mObjects.front().object.Get();
        if (o != nullptr) {
            mObjects.pop_front();
            Count(-1);
            return o;
        }
        Drop(1);
    }
    return nullptr;
}

void KeyedObjectPool::CachedKeyInfo::Drop(std::size_t n) {
    for (std::size_t i = 0; i < n && !mObjects.empty(); ++i) {
        // Out of the list before the callback, which may reach the pool again.
        engine::Ref<engine::SceneObject> o = std::move(mObjects.front().object);
        mObjects.pop_front();
        Count(-1);
        if (mReleaser) mReleaser(o.Get());
    }
}

// Example: count 5 with 3 free drops 3 and returns 3; a zero or negative count drops nothing.
int KeyedObjectPool::CachedKeyInfo::Shrink(int count) {
    if (count <= 0) return 0;
    const int n = std::min(count, GetFreeCacheCount());
    Drop(static_cast<std::size_t>(n));
    return n;
}

void KeyedObjectPool::CachedKeyInfo::DestroyAllCache() { Drop(mObjects.size()); }

// The caller must hold a reference to the record, as RemoveKey and ClearAllCache do, because
// callbacks run before it goes back to the record pool.
void KeyedObjectPool::CachedKeyInfo::Release() {
    DestroyAllCache();
    RecordPool().GiveBackObject(RecordPool().GetObjKey(this));
}

// Example: 9 free gives e = 6 and a speed of 3; 4 free gives e = 1 and the minimum of 1.
int KeyedObjectPool::CachedKeyInfo::GetShrinkSpeedByFreeCount() const {
    const int e = GetFreeCacheCount() - 3;
    if (e < 2) return 1;
    return std::min(e / 2, Budget());
}

void KeyedObjectPool::CachedKeyInfo::Reset() {
    // Comes before the list and the sink are cleared, since it needs both. Otherwise objects still
    // held here would stay in the owner's total for good.
    Count(-GetFreeCacheCount());
    mKey.clear();
    mObjects.clear();
    mReleaser = nullptr;
    mCountSink = nullptr;
}

// ---- KeyedObjectPool ----

KeyedObjectPool::KeyedObjectPool(ReleaseCacheHandle releaser, int maxCacheCount)
    : releaseHandle(std::move(releaser)), mCacheBlockMaxCount(maxCacheCount), mLastUpdateTime(Now()) {
    poolKeyArray.reserve(20);
    pool.reserve(20);
    shrinkSpeed.reserve(10);
    shrinkList.reserve(10);
}

KeyedObjectPool::~KeyedObjectPool() {
    // Done in the body, while mFreeCount still exists, because Reset subtracts from it through the
    // sink.
    for (auto& [key, record] : pool) CachedKeyInfo::InPool(record);
}

KeyedObjectPool::CachedKeyInfo* KeyedObjectPool::GetCacheInfo(std::string_view key) const {
    auto it = pool.find(key);
    return it == pool.end() ? nullptr : it->second.get();
}

KeyedObjectPool::CachedKeyInfo* KeyedObjectPool::AddCacheInfo(std::string_view key) {
    if (key.empty()) return nullptr;
    if (CachedKeyInfo* existing = GetCacheInfo(key)) return existing;
    std::shared_ptr<CachedKeyInfo> record = CachedKeyInfo::Create();
    if (!record) return nullptr;
    record->InitCache(key, releaseHandle);
    // Set before any object is added; an object added without the sink would be missed in the
    // total but subtracted when it leaves.
    record->mCountSink = &mFreeCount;
    CachedKeyInfo* raw = record.get();
    pool.emplace(std::string(key), std::move(record));
    // Goes with the map insertion above: TryFixPool and Update look up each listed key without
    // testing the result.
    poolKeyArray.emplace_back(key);
    return raw;
}

bool KeyedObjectPool::AddCache(std::string_view key, engine::SceneObject* object) {
    if (key.empty() || object == nullptr) return false;
    CachedKeyInfo* record = AddCacheInfo(key);
    if (record == nullptr || record->ContainsObj(object->GetInstanceID())) return false;
    // Trimming before the add keeps the new object out of this trim. The limit can still be
    // passed, since keys with fewer than three objects drop none.
    if (GetAllCacheCount() >= mCacheBlockMaxCount) TryFixPool(0);
    record->AddToCache(object);
    return true;
}

engine::SceneObject* KeyedObjectPool::TryHitCache(std::string_view key, int repeatTimes) {
    if (key.empty()) return nullptr;
    CachedKeyInfo* record = GetCacheInfo(key);
    if (record == nullptr) return nullptr;
    engine::SceneObject* o = record->TryHitCache(repeatTimes);
    // Only a hit renews the time, so a key that is asked for but has nothing to give keeps ageing.
    if (o != nullptr) record->UpdateLastUseTime(Now());
    return o;
}

int KeyedObjectPool::GetCacheCountByKey(std::string_view key) const {
    const CachedKeyInfo* record = GetCacheInfo(key);
    return record ? record->GetFreeCacheCount() : 0;
}

// Example: 12 free with 5 in use gives 2; 3 free with 5 in use gives 0, raised to 1. Update
// prefers this stored speed to the one worked out from the free count.
void KeyedObjectPool::CalShrinkSpeed(std::string_view key, int objectCount) {
    if (objectCount == 0) return;
    const CachedKeyInfo* record = GetCacheInfo(key);
    if (record == nullptr) return;
    const int speed = std::clamp(record->GetFreeCacheCount() / objectCount, 1, Budget());
    auto it = shrinkSpeed.find(key);
    if (it == shrinkSpeed.end())
        shrinkSpeed.emplace(std::string(key), speed);
    else
        it->second = speed;
}

void KeyedObjectPool::TryFixPool(int /*unused*/) {
    // By record, not by key: a release callback may add or clear keys meanwhile.
    std::vector<std::shared_ptr<CachedKeyInfo>> records;
    records.reserve(poolKeyArray.size());
    for (const std::string& key : poolKeyArray) records.push_back(pool.find(key)->second);
    // Integer division: 10 free objects lose 3, while 2 lose none.
    for (const auto& record : records) record->Shrink(record->GetFreeCacheCount() / 3);
}

void KeyedObjectPool::RemoveKey(std::string_view view) {
    // The caller's text may be one of the keys this removes.
    const std::string key(view);
    auto it = pool.find(key);
    if (it == pool.end()) return;
    // The record leaves the map and the key list before its callbacks run, so a callback that adds
    // under the same key gets a new record. The local pointer keeps the old one alive until
    // Release is done.
    std::shared_ptr<CachedKeyInfo> record = std::move(it->second);
    pool.erase(it);
    std::erase(poolKeyArray, key);
    record->Release();
}

void KeyedObjectPool::ClearCacheByKey(std::string_view key) { RemoveKey(key); }

void KeyedObjectPool::ClearAllCache() {
    // Both containers are emptied first, so keys that callbacks add meanwhile go into the fresh
    // ones and survive this call.
    KeyMap<std::shared_ptr<CachedKeyInfo>> records;
    records.swap(pool);
    std::vector<std::string> keys;
    keys.swap(poolKeyArray);
    for (const std::string& key : keys) records.find(key)->second->Release();
}

void KeyedObjectPool::Update() {
    const HardWareQuality::QualityInfo& quality = HardWareQuality::GetQualityInfo();
    const double now = Now();
    // A pass cut short by the budget sets mImmediateCheck, which lets the next call carry on
    // without waiting for the interval.
    if (!mImmediateCheck && now - mLastUpdateTime < quality.mUpdateFrequency) return;
    mImmediateCheck = false;
    shrinkList.clear();
    mLastUpdateTime = now;
    // Idle keys are copied into a list first, because the shrinking below can change poolKeyArray
    // through RemoveKey or a callback.
    for (const std::string& key : poolKeyArray) {
        const double idle = now - pool.find(key)->second->GetLastUseTime();
        if (idle >= quality.mWarmTime) shrinkList.emplace_back(key, idle);
    }
    // The keys first added drain first; the budget spreads the owners' destroys over frames.
    int total = 0;
    for (const auto& [key, idle] : shrinkList) {
        CachedKeyInfo* record = GetCacheInfo(key);
        if (record == nullptr) continue;  // cleared by a release callback of this pass
        int speed = 0;
        if (auto it = shrinkSpeed.find(key); it != shrinkSpeed.end()) speed = it->second;
        // Stored speeds are at least 1, so 0 means that none was stored for this key.
        if (speed == 0) speed = record->GetShrinkSpeedByFreeCount();
        record->Shrink(speed);
        // The record must still be the one under this key, as a callback may have cleared it. An
        // idle key that is empty is removed here, even if it had nothing to drop.
        if (GetCacheInfo(key) == record && record->GetFreeCacheCount() == 0) RemoveKey(key);
        // Charges the speed, not the number dropped: a key with 1 object left and a speed of 4
        // uses up 4 of the budget.
        total += speed;
        if (total >= Budget()) {
            mImmediateCheck = true;
            break;
        }
    }
}
