#pragma once
// A timed cache of shared items keyed by path. An entry that somebody holds stays; an entry that
// nobody holds is freed by the sweep once its due time (unscaled time) has passed. The sweep runs
// at most once per interval of scaled game time, so with the time scale at 0 nothing is swept.
// Holders are counted by number, or, in a listing cache, kept as a list of users told apart by
// identity. Main thread only.
#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/time.h"
#include "foundation/qlog.h"
#include "foundation/ui_list_pool.h"
#include "resources/ui_resource_user.h"

namespace bundle_cache {

// Due time of a held entry.
inline constexpr float kMaxCacheTime = std::numeric_limits<float>::max();

// One entry.
template <class T>
class Cache {
public:
    using UserList = std::vector<UI::IUIResourceUser*>;

    Cache() = default;
    // The pooled user list goes with a moved entry.
    Cache(Cache&& o) noexcept { *this = std::move(o); }
    Cache& operator=(Cache&& o) noexcept {
        if (this == &o) return *this;
        Dispose();
        isIntCounter = o.isIntCounter;
        refCount = o.refCount;
        userReferences = std::exchange(o.userReferences, nullptr);
        item = std::move(o.item);
        cacheTime = o.cacheTime;
        o.isIntCounter = true;
        return *this;
    }
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;
    ~Cache() { Dispose(); }

    void Init(bool intCounter) {
        isIntCounter = intCounter;
        refCount = 0;
        if (!intCounter) {
            if (!userReferences) userReferences = UILib::ListPool<UI::IUIResourceUser*>::Get();
            userReferences->clear();
        }
    }

    // Gives a listing entry's user list back to the shared pool.
    void Dispose() {
        if (isIntCounter) return;
        isIntCounter = true;
        if (userReferences) UILib::ListPool<UI::IUIResourceUser*>::Release(std::exchange(userReferences, nullptr));
    }

    void IncreaseReference() {
        if (!isIntCounter) throw std::logic_error("Cache does not use int counter");
        ++refCount;
    }
    void IncreaseReference(UI::IUIResourceUser* user) {
        if (isIntCounter) throw std::logic_error("Cache use string counter");
        if (!user) {
            QLog::LogWarning("Cache: a null user cannot hold an entry");
            return;
        }
        if (std::find(userReferences->begin(), userReferences->end(), user) == userReferences->end())
            userReferences->push_back(user);
    }
    void DecreaseReference() {
        if (!isIntCounter) throw std::logic_error("Cache does not use int counter");
        if (refCount <= 0) {
            QLog::LogWarning("try to decrease cache reference, but its reference is already 0.");
            return;
        }
        --refCount;
    }
    void DecreaseReference(UI::IUIResourceUser* user) {
        if (isIntCounter) throw std::logic_error("Cache use int counter");
        auto it = std::find(userReferences->begin(), userReferences->end(), user);
        if (it == userReferences->end()) {
            QLog::LogWarning("try to decrease cache reference, but target reference does not exists.");
            return;
        }
        userReferences->erase(it);
    }

    bool HasReference() const { return isIntCounter ? refCount > 0 : !userReferences->empty(); }
    bool CanBeDelete() const { return !HasReference() && cacheTime < engine::Time::unscaledTime(); }

    bool isIntCounter = true;
    int refCount = 0;
    // From the shared list pool while the entry lists its users; null otherwise.
    UserList* userReferences = nullptr;
    std::shared_ptr<T> item;
    // Unscaled time after which an unheld entry may be swept. Kept in double: entry ages are
    // compared against a clock that may run for days.
    double cacheTime = 0;
};

template <class T>
class CacheManager {
public:
    CacheManager() = default;
    CacheManager(const CacheManager&) = delete;
    CacheManager& operator=(const CacheManager&) = delete;
    virtual ~CacheManager() = default;

    // True: holders are counted by number.
    virtual bool isIntCounterCache() const { return true; }
    // Frees one swept item.
    virtual void UnloadCache(const std::string& key, const std::shared_ptr<T>& item) = 0;

    // A new key gets an unheld entry due after the unload time; an existing key keeps its item and
    // only gets a new due time.
    virtual void AddCache(const std::string& key, std::shared_ptr<T> ab) {
        const double due = engine::Time::unscaledTime() + cacheUnloadTime_;
        auto it = cacheMap.find(key);
        if (it != cacheMap.end()) {
            it->second.cacheTime = due;
            return;
        }
        Cache<T> entry;
        entry.Init(isIntCounterCache());
        entry.item = std::move(ab);
        entry.cacheTime = due;
        cacheMap.emplace(key, std::move(entry));
    }

    // Takes the key out without freeing the item; true when it was there.
    virtual bool RemoveCache(const std::string& key) { return cacheMap.erase(key) > 0; }

    // Applies to releases from now on; entries already due keep their due time.
    void SetCacheTime(float time) {
        cacheUnloadTime_ = time;
        QLog::Log("BundleCacheManager::CacheManager SetCacheTime: {0}", time);
    }

    bool IsCached(const std::string& key) const { return cacheMap.count(key) != 0; }

    bool GetCache(const std::string& key, std::shared_ptr<T>& item) { return GetCache<T>(key, item); }

    // True when the key is there; item is set only when the cached item is a U.
    template <class U>
    bool GetCache(const std::string& key, std::shared_ptr<U>& item) {
        ++cacheRequestCount_;
        item.reset();
        auto it = cacheMap.find(key);
        if (it == cacheMap.end()) return false;
        ++cacheHitCount_;
        if constexpr (std::is_same_v<U, T>)
            item = it->second.item;
        else
            item = std::dynamic_pointer_cast<U>(it->second.item);
        return true;
    }

    // The two forms throw std::logic_error when used on a cache of the other counting kind.
    void AddCacheRef(const std::string& cacheKey) {
        auto it = cacheMap.find(cacheKey);
        if (it == cacheMap.end()) return;
        it->second.IncreaseReference();
        it->second.cacheTime = kMaxCacheTime;
    }
    void AddCacheRef(const std::string& cacheKey, UI::IUIResourceUser* user) {
        auto it = cacheMap.find(cacheKey);
        if (it == cacheMap.end()) return;
        it->second.IncreaseReference(user);
        it->second.cacheTime = kMaxCacheTime;
    }

    // False when the key is not cached.
    bool SubCacheRef(const std::string& cacheKey) {
        auto it = cacheMap.find(cacheKey);
        if (it == cacheMap.end()) return false;
        it->second.DecreaseReference();
        if (!it->second.HasReference()) it->second.cacheTime = engine::Time::unscaledTime() + cacheUnloadTime_;
        return true;
    }
    bool SubCacheRef(const std::string& cacheKey, UI::IUIResourceUser* user) {
        auto it = cacheMap.find(cacheKey);
        if (it == cacheMap.end()) return false;
        it->second.DecreaseReference(user);
        if (!it->second.HasReference()) it->second.cacheTime = engine::Time::unscaledTime() + cacheUnloadTime_;
        return true;
    }

    std::vector<std::string> GetAllCacheKeys() const {
        std::vector<std::string> keys;
        keys.reserve(cacheMap.size());
        for (const auto& [key, entry] : cacheMap) keys.push_back(key);
        return keys;
    }

    // The sweep timer, on scaled game time.
    void OnUpdate() {
        const double now = engine::Time::time();
        if (now < lastClearCacheTime_ + clearCacheInterval_) return;
        lastClearCacheTime_ = now;
        ClearCache();
    }

    // Frees every entry that nobody holds and whose due time has passed.
    void ClearCache() {
        for (const auto& [key, entry] : cacheMap)
            if (entry.CanBeDelete()) cacheDeleteList.push_back(key);
        for (const std::string& key : cacheDeleteList) {
            auto it = cacheMap.find(key);
            if (it == cacheMap.end()) continue;
            std::shared_ptr<T> item = it->second.item;
            try {
                UnloadCache(key, item);
            } catch (const std::exception& e) {
                QLog::LogError("BundleCacheManager: unloading {0} failed: {1}", key, e.what());
            }
            // The unload may have changed the map.
            it = cacheMap.find(key);
            if (it == cacheMap.end()) continue;
            it->second.Dispose();
            cacheMap.erase(it);
        }
        cacheDeleteList.clear();
    }

    float cacheUnloadTime() const { return cacheUnloadTime_; }
    int cacheRequestCount() const { return cacheRequestCount_; }
    int cacheHitCount() const { return cacheHitCount_; }
    int count() const { return static_cast<int>(cacheMap.size()); }
    // The entry of a key, or null.
    const Cache<T>* Find(const std::string& key) const {
        auto it = cacheMap.find(key);
        return it == cacheMap.end() ? nullptr : &it->second;
    }

protected:
    std::unordered_map<std::string, Cache<T>> cacheMap;
    std::vector<std::string> cacheDeleteList;

private:
    float cacheUnloadTime_ = 15;
    int cacheRequestCount_ = 0;
    int cacheHitCount_ = 0;
    float clearCacheInterval_ = 1;
    double lastClearCacheTime_ = 0;
};

}  // namespace bundle_cache
