/*
 * Keeps free scene objects in per-key queues and passes the ones it no longer wants to a release
 * callback. Objects enter through AddCache and leave through TryHitCache, which stamps the key's
 * weight; Update later shrinks the keys whose stamp has grown old. The map and the key array hold
 * the same keys and must change together, because loops over the array use the map's result
 * without checking it. Callbacks can reach the pool again, so the order of removing, copying and
 * calling matters throughout.
 */
#include "model/object_cache_pool.h"

#include <algorithm>

#include "core/hard_ware_quality.h"
#include "core/xclient_proxy.h"
#include "engine/time.h"

namespace {

double Now() { return engine::Time::realtimeSinceStartup(); }

constexpr int kShrinkUnloadWeight = 1;
constexpr int kDestroyAllUnloadWeight = 10;

}  // namespace

// ---- CachedObjectInfo ----

bool ObjectCachePool::CachedObjectInfo::InitCache(std::string_view key, ReleaseCacheHandle releaser) {
    if (key.empty()) {
        Weight = -1.0f;
        return false;
    }
    Key.assign(key);
    mReleaser = std::move(releaser);
    Weight = 0.0f;
    return true;
}

// Compares stored ids, so an entry whose object has since been destroyed still matches its id.
bool ObjectCachePool::CachedObjectInfo::ContainsObj(int instanceId) const {
    return std::any_of(mHashTableObjects.begin(), mHashTableObjects.end(),
                       [instanceId](const Entry& e) { return e.id == instanceId; });
}

void ObjectCachePool::CachedObjectInfo::AddToCache(engine::SceneObject* object) {
    if (object == nullptr || ContainsObj(object->GetInstanceID())) return;
    mHashTableObjects.push_back({object->GetInstanceID(), engine::Ref<engine::SceneObject>(object)});
}

engine::SceneObject* ObjectCachePool::CachedObjectInfo::TryHitCache() {
    // Objects destroyed while cached go to the callback as null, so a live one is handed out.
    while (!mHashTableObjects.empty()) {
        engine::SceneObject* o = mHashTableObjects.front().object.Get();
        if (o != nullptr) {
            // No callback here: the object now belongs to the caller, and the record forgets it.
            mHashTableObjects.pop_front();
            return o;
        }
        Drop(1);
    }
    return nullptr;
}

// The emptiness test is repeated at each step because a callback may take objects out as well. The
// fixed n keeps objects added meanwhile from prolonging the loop; they stay queued.
void ObjectCachePool::CachedObjectInfo::Drop(std::size_t n) {
    for (std::size_t i = 0; i < n && !mHashTableObjects.empty(); ++i) {
        // Out of the list before the callback, which may reach the pool again.
        engine::Ref<engine::SceneObject> o = std::move(mHashTableObjects.front().object);
        mHashTableObjects.pop_front();
        if (mReleaser) mReleaser(o.Get());
    }
}

int ObjectCachePool::CachedObjectInfo::Shrink(int count) {
    // Returning here also skips the unload request, so a shrink by zero costs nothing. A positive
    // count on an empty record still makes the request.
    if (count <= 0) return 0;
    const int n = std::min(count, GetFreeCacheCount());
    Drop(static_cast<std::size_t>(n));
    xClientProxy::UnloadUnusedAssets(kShrinkUnloadWeight);
    return n;
}

void ObjectCachePool::CachedObjectInfo::DestroyAllCache() {
    Drop(mHashTableObjects.size());
    xClientProxy::UnloadUnusedAssets(kDestroyAllUnloadWeight);
}

// ---- ObjectCachePool ----

ObjectCachePool::ObjectCachePool(ReleaseCacheHandle releaser, int maxCacheCount)
    : releaseHandle(std::move(releaser)), mCacheBlockMaxCount(maxCacheCount), mLastUpdateTime(Now()) {
    poolKeyArray.reserve(20);
    pool.reserve(20);
    shrinkSpeed.reserve(10);
    shrinkList.reserve(10);
}

// Records sit behind shared pointers, so the returned pointer survives a rehash of the map and
// ends only with the key's removal.
ObjectCachePool::CachedObjectInfo* ObjectCachePool::GetCacheInfo(std::string_view key) const {
    auto it = pool.find(key);
    return it == pool.end() ? nullptr : it->second.get();
}

ObjectCachePool::CachedObjectInfo* ObjectCachePool::AddCacheInfo(std::string_view key) {
    if (key.empty()) return nullptr;
    if (CachedObjectInfo* existing = GetCacheInfo(key)) return existing;
    auto record = std::make_shared<CachedObjectInfo>();
    record->InitCache(key, releaseHandle);
    CachedObjectInfo* raw = record.get();
    pool.emplace(std::string(key), std::move(record));
    poolKeyArray.emplace_back(key);
    return raw;
}

int ObjectCachePool::GetAllCacheCount() const {
    int n = 0;
    for (const auto& [key, record] : pool) n += record->GetFreeCacheCount();
    return n;
}

int ObjectCachePool::GetCacheCountByKey(std::string_view key) const {
    const CachedObjectInfo* record = GetCacheInfo(key);
    return record ? record->GetFreeCacheCount() : 0;
}

bool ObjectCachePool::AddCache(std::string_view key, engine::SceneObject* object) {
    if (key.empty() || object == nullptr) return false;
    CachedObjectInfo* record = AddCacheInfo(key);
    // Duplicates are looked for under this key only; the same object under another key is not
    // noticed.
    if (record == nullptr || record->ContainsObj(object->GetInstanceID())) return false;
    // The limit is soft, since keys with fewer than three objects give nothing up. With a limit of
    // 10 and keys holding 8 and 2, the pass drops 2 and 0, and the new object makes 9.
    if (GetAllCacheCount() >= mCacheBlockMaxCount) TryFixPool();
    record->AddToCache(object);
    return true;
}

engine::SceneObject* ObjectCachePool::TryHitCache(std::string_view key) {
    CachedObjectInfo* record = key.empty() ? nullptr : GetCacheInfo(key);
    if (record == nullptr) return nullptr;
    engine::SceneObject* o = record->TryHitCache();
    // A miss stamps the key too, so mere requests keep it from counting as idle.
    record->UpdateWeight(static_cast<float>(Now()));
    return o;
}

void ObjectCachePool::CalShrinkSpeed(std::string_view key, int objectCount) {
    if (objectCount == 0) return;
    const CachedObjectInfo* record = GetCacheInfo(key);
    if (record == nullptr) return;
    // Integer division: 10 free objects over a count of 4 give 2 per pass, while 3 over 4 give 0,
    // which is raised to 1. The value stays until the next call for the key.
    const int speed = std::max(record->GetFreeCacheCount() / objectCount, 1);
    shrinkSpeed.insert_or_assign(std::string(key), speed);
}

void ObjectCachePool::TryFixPool() {
    // By record, not by key: a release callback may add or clear keys meanwhile.
    std::vector<std::shared_ptr<CachedObjectInfo>> records;
    records.reserve(poolKeyArray.size());
    for (const std::string& key : poolKeyArray) records.push_back(pool.find(key)->second);
    for (const auto& record : records) record->Shrink(record->GetFreeCacheCount() / 3);
}

void ObjectCachePool::RemoveKey(std::string_view view) {
    const std::string key(view);  // the caller's text may be one of the keys this removes
    auto it = pool.find(key);
    if (it == pool.end()) return;
    // The local pointer keeps the record alive while its callbacks run. With the key already gone
    // from both containers, a callback that adds under it gets a new record.
    std::shared_ptr<CachedObjectInfo> record = std::move(it->second);
    pool.erase(it);
    std::erase(poolKeyArray, key);
    record->DestroyAllCache();
}

void ObjectCachePool::ClearCacheByKey(std::string_view key) { RemoveKey(key); }

void ObjectCachePool::ClearAllCache() {
    // Both containers are emptied before any callback runs, so keys added meanwhile land in the
    // new ones and don't disturb this loop.
    KeyMap<std::shared_ptr<CachedObjectInfo>> records;
    records.swap(pool);
    std::vector<std::string> keys;
    keys.swap(poolKeyArray);
    for (const std::string& key : keys) records.find(key)->second->DestroyAllCache();
}

void ObjectCachePool::Update() {
    const HardWareQuality::QualityInfo& quality = HardWareQuality::GetQualityInfo();
    const double now = Now();
    if (now - mLastUpdateTime < quality.mUpdateFrequency) return;
    mLastUpdateTime = now;
    shrinkList.clear();
    // Idle keys are copied out first, because shrinking runs callbacks that may change the key
    // array under a walk.
    for (const std::string& key : poolKeyArray) {
        const double idle = now - pool.find(key)->second->GetWeight();
        if (idle >= quality.mWarmTime) shrinkList.emplace_back(key, idle);
    }
    for (const auto& [key, idle] : shrinkList) {
        CachedObjectInfo* record = GetCacheInfo(key);
        if (record == nullptr) continue;  // cleared by a release callback of this pass
        int speed = 0;
        if (auto it = shrinkSpeed.find(key); it != shrinkSpeed.end()) speed = it->second;
        // Zero means no speed was set, as stored speeds are at least 1. The longer the idle time,
        // the more goes: with a warm time of 60, a key idle for 150 seconds loses 2 objects in
        // this pass.
        if (speed == 0) speed = quality.mWarmTime > 0 ? static_cast<int>(idle / quality.mWarmTime) : 1;
        record->Shrink(speed);
        if (GetCacheInfo(key) == record && record->GetFreeCacheCount() == 0) {
            // Emptied by the shrink: forget the key without a second unload request.
            pool.erase(pool.find(key));
            std::erase(poolKeyArray, key);
        }
    }
}
