#pragma once
// Free (unused) scene objects kept by a text key, so the next request for the key reuses one
// instead of instantiating its template again. The pool decides when free objects go: a soft
// limit over all keys together, trimmed at once when an add reaches it, and a timed shrink of
// keys nobody has taken from for a while, at most about CommonConst::MaxSceneObjectReleaseOneFrame
// objects a frame. It destroys nothing itself: every object it drops goes to the owner's release
// callback (as null when the object was destroyed while pooled).
//
// Objects are known by their instance id; a key hands its objects out oldest first. Times are the
// engine's real time since start (not scaled game time); the shrink interval and the idle limit
// are those of the current quality level (HardWareQuality). Main thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "model/string_key_map.h"
#include "foundation/object_pool.h"

// A first-in first-out list that keeps its storage: taking from the front moves a start index,
// and the slots before it are given back to use once the list empties or half of it is taken.
// A key taken from and given back to over and over allocates nothing.
template <class T>
class FifoList {
public:
    void push_back(T value) { items_.push_back(std::move(value)); }
    T& front() { return items_[head_]; }
    void pop_front() {
        items_[head_] = T{};
        if (++head_ == items_.size()) {
            clear();
        } else if (head_ >= 16 && head_ * 2 >= items_.size()) {
            items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    }
    bool empty() const { return head_ == items_.size(); }
    std::size_t size() const { return items_.size() - head_; }
    auto begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
    auto end() const { return items_.end(); }
    void clear() {
        items_.clear();
        head_ = 0;
    }

private:
    std::vector<T> items_;
    std::size_t head_ = 0;
};

class KeyedObjectPool {
public:
    using ReleaseCacheHandle = std::function<void(engine::SceneObject*)>;

    // The free objects of one key. Records are rented from one process-wide record pool and given
    // back to it, never freed one by one.
    class CachedKeyInfo : public Systool::IPooledObjSupporter {
    public:
        static std::shared_ptr<CachedKeyInfo> Create();
        static void InitPool();
        // Gives a record back (its Reset empties it); null is ignored.
        static void InPool(const std::shared_ptr<CachedKeyInfo>& record);
        static Systool::ObjectPool<CachedKeyInfo>& RecordPool();

        // False for an empty key (the last-use time becomes -1).
        bool InitCache(std::string_view key, ReleaseCacheHandle releaser);
        // Appends the object unless it is there already.
        void AddToCache(engine::SceneObject* object);
        // With repeatTimes 0 or less the oldest free object, taken out; null when there is none.
        // A positive repeatTimes asks for an object that has played that often, which none has.
        engine::SceneObject* TryHitCache(int repeatTimes);
        // Hands the oldest `count` objects (at most all) to the release callback; the number.
        int Shrink(int count);
        // Hands every object, oldest first, to the release callback.
        void DestroyAllCache();
        // DestroyAllCache, then back to the record pool.
        void Release();
        bool ContainsObj(int instanceId) const;
        int GetFreeCacheCount() const { return static_cast<int>(mObjects.size()); }
        double GetLastUseTime() const { return mLastUseTime; }
        void UpdateLastUseTime(double time) { mLastUseTime = time; }
        // 1 up to 6 free objects, then one more for every two, up to the per-frame budget.
        int GetShrinkSpeedByFreeCount() const;
        bool CheckEffectHasRightRepeatTimes(engine::SceneObject* object, int repeatTimes) const;
        const std::string& Key() const { return mKey; }

        void Reset() override;

    private:
        friend class KeyedObjectPool;
        struct Entry {
            int id;
            engine::Ref<engine::SceneObject> object;
        };
        void Drop(std::size_t n);
        void Count(int delta) {
            if (mCountSink) *mCountSink += delta;
        }

        std::string mKey;
        double mLastUseTime = -1.0;
        FifoList<Entry> mObjects;  // oldest first
        ReleaseCacheHandle mReleaser;
        int* mCountSink = nullptr;  // the owning pool's running total of free objects
    };

    KeyedObjectPool(ReleaseCacheHandle releaser, int maxCacheCount);
    // Gives every record back without calling the release callback: the owner goes first.
    ~KeyedObjectPool();
    KeyedObjectPool(const KeyedObjectPool&) = delete;
    KeyedObjectPool& operator=(const KeyedObjectPool&) = delete;

    // Gives a free object to the pool: false for an empty key, a null object or an object the
    // key holds already. At the limit every key drops a third of its objects first; the object is
    // always taken. Adding does not count as using the key.
    bool AddCache(std::string_view key, engine::SceneObject* object);
    // The key's oldest free object, or null (empty or unknown key, none free, or a positive
    // repeatTimes); taking one marks the key used now.
    engine::SceneObject* TryHitCache(std::string_view key, int repeatTimes);
    // The timed shrink pass; the owner calls it every frame.
    void Update();
    void ClearAllCache();
    void ClearCacheByKey(std::string_view key);
    // The key's shrink speed from the number of its objects in use: free / in use, 1 at least,
    // the per-frame budget at most. Nothing for 0 in use or an unknown key.
    void CalShrinkSpeed(std::string_view key, int objectCount);
    // Every key drops a third of its free objects (rounded down), oldest first. The argument is
    // not used.
    void TryFixPool(int unused);
    int GetAllCacheCount() const { return mFreeCount; }
    int GetCacheCountByKey(std::string_view key) const;
    CachedKeyInfo* GetCacheInfo(std::string_view key) const;
    bool IsContainCacheInfo(std::string_view key) const { return GetCacheInfo(key) != nullptr; }
    // The key's record, made when missing (null for an empty key).
    CachedKeyInfo* AddCacheInfo(std::string_view key);
    // The keys in the order they were first added (the list itself).
    const std::vector<std::string>& GetPoolKeyList() const { return poolKeyArray; }

private:
    template <class V>
    using KeyMap = StringKeyMap<V>;

    void RemoveKey(std::string_view key);

    ReleaseCacheHandle releaseHandle;
    int mCacheBlockMaxCount;
    double mLastUpdateTime;
    bool mImmediateCheck = false;
    int mFreeCount = 0;
    std::vector<std::string> poolKeyArray;
    KeyMap<std::shared_ptr<CachedKeyInfo>> pool;
    KeyMap<int> shrinkSpeed;
    std::vector<std::pair<std::string, double>> shrinkList;  // scratch of one pass, in key order
};
