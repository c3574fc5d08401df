#pragma once
// A simpler relative of KeyedObjectPool: free scene objects kept by a text key, every request
// taking the key's oldest object, and a timed shrink with no per-frame budget. Each shrink of a
// key asks the main loop for a light unload of unused assets (weight 1), destroying a key's
// whole cache a heavier one (weight 10). Records are plain objects, not pooled. Nothing in the
// client creates this pool; it is kept for game code that wants the simpler policy.
//
// A key's weight is the time (engine real time, seconds) an object was last taken from it: 0 for
// a new key, so a key nobody has taken from counts as idle since the start.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "model/string_key_map.h"

class ObjectCachePool {
public:
    using ReleaseCacheHandle = std::function<void(engine::SceneObject*)>;

    class CachedObjectInfo {
    public:
        // False for an empty key, whose weight becomes -1.
        bool InitCache(std::string_view key, ReleaseCacheHandle releaser);
        void AddToCache(engine::SceneObject* object);
        // The oldest live free object, taken out; null when there is none.
        engine::SceneObject* TryHitCache();
        // Hands the oldest `count` objects (at most all) to the callback, then asks for an unload;
        // the number handed.
        int Shrink(int count);
        void DestroyAllCache();
        bool ContainsObj(int instanceId) const;
        int GetFreeCacheCount() const { return static_cast<int>(mHashTableObjects.size()); }
        void UpdateWeight(float weight) { Weight = weight; }
        float GetWeight() const { return Weight; }
        const std::string& GetKey() const { return Key; }

    private:
        struct Entry {
            int id;
            engine::Ref<engine::SceneObject> object;
        };
        void Drop(std::size_t n);

        std::string Key;
        float Weight = 0.0f;
        std::deque<Entry> mHashTableObjects;  // oldest first
        ReleaseCacheHandle mReleaser;
    };

    ObjectCachePool(ReleaseCacheHandle releaser, int maxCacheCount);

    // False for an empty key, a null object or one the key holds; at the limit every key drops
    // a third of its objects first.
    bool AddCache(std::string_view key, engine::SceneObject* object);
    // The key's oldest free object (null when none); the key's weight becomes now.
    engine::SceneObject* TryHitCache(std::string_view key);
    // Once the quality level's interval has passed: shrinks every key idle for the idle limit or
    // more and forgets keys left empty.
    void Update();
    // Every object of every key through the callback; no key is left.
    void ClearAllCache();
    void ClearCacheByKey(std::string_view key);
    // free / objectCount, at least 1, no upper limit. Nothing for 0 or an unknown key.
    void CalShrinkSpeed(std::string_view key, int objectCount);
    void TryFixPool();
    int GetAllCacheCount() const;
    int GetCacheCountByKey(std::string_view key) const;
    CachedObjectInfo* GetCacheInfo(std::string_view key) const;
    CachedObjectInfo* AddCacheInfo(std::string_view key);
    const std::vector<std::string>& GetPoolKeyList() const { return poolKeyArray; }

private:
    template <class V>
    using KeyMap = StringKeyMap<V>;

    void RemoveKey(std::string_view key);

    ReleaseCacheHandle releaseHandle;
    int mCacheBlockMaxCount;
    double mLastUpdateTime;
    std::vector<std::string> poolKeyArray;
    KeyMap<std::shared_ptr<CachedObjectInfo>> pool;
    KeyMap<int> shrinkSpeed;
    std::vector<std::pair<std::string, double>> shrinkList;  // scratch of one pass, in key order
};
