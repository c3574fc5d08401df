#pragma once
// Pools of objects created and dropped at a high rate (loader batches, effects, model records).
//
// A pool owns every object it made, idle or rented, under an int key, and keeps the keys of the
// idle ones on a stack, so the object given back last is rented first. Keys come from a counter
// of the pool, so two objects never share one; a caller gives back by the key (GetObjKey finds
// the key of a rented object). Every pool registers with the pool monitor. Main thread only.
#include <algorithm>
#include <any>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <cxxabi.h>

#include "engine/debug.h"
#include "foundation/pool_registry.h"
#include "foundation/qlog.h"

namespace Systool {

// Objects that want to be told when they come back to a pool.
class IPooledObjSupporter {
public:
    virtual ~IPooledObjSupporter() = default;
    virtual void Reset() = 0;
};

// A record that is handed out beyond its pool (to Lua, to components) and may be rented again by
// someone else once it came back. Its serial rises at every rent, so a holder keeps (record,
// serial) in a PooledRef and reads the record as gone from the moment it goes back to the pool,
// never as its next user. A record made outside any pool is live for as long as it exists.
template <class T>
class PooledRecord : public std::enable_shared_from_this<T> {
public:
    std::uint32_t RentSerial() const { return mRentSerial; }
    bool IsIdle() const { return mIdle; }
    void OnPoolRented() {
        ++mRentSerial;
        mIdle = false;
    }
    void OnPoolIdle() { mIdle = true; }

private:
    std::uint32_t mRentSerial = 0;
    bool mIdle = false;
};

// The weak form of a pooled record for C++ holders: null once the record went back to its pool,
// was rented again or was freed.
template <class T>
class PooledRef {
public:
    PooledRef() = default;
    // The record as it is rented now; empty for null or a record no shared pointer owns.
    static PooledRef Of(T* record) {
        PooledRef r;
        if (record == nullptr) return r;
        r.mRecord = record->weak_from_this();
        if (!r.mRecord.expired()) r.mRaw = record;
        r.mSerial = record->RentSerial();
        return r;
    }
    // Lock without taking a share: for per-frame steps on the main thread that neither keep the
    // record nor run code that could free it while they use it.
    T* Peek() const {
        return mRaw != nullptr && !mRecord.expired() && !mRaw->IsIdle() && mRaw->RentSerial() == mSerial ? mRaw : nullptr;
    }
    // Whether this names the rent of a record the caller knows is alive (its owner stepping it).
    bool Names(const T& record) const {
        return mRaw == &record && !record.IsIdle() && record.RentSerial() == mSerial;
    }
    std::shared_ptr<T> Lock() const {
        std::shared_ptr<T> p = mRecord.lock();
        return p && !p->IsIdle() && p->RentSerial() == mSerial ? p : nullptr;
    }
    std::uint32_t Serial() const { return mSerial; }

private:
    std::weak_ptr<T> mRecord;
    T* mRaw = nullptr;
    std::uint32_t mSerial = 0;
};

// The pool contract. Handle is what renting gives (shared_ptr<T> for plain objects, a component
// pointer for the component pool).
template <class Handle>
class IObjectPool {
public:
    virtual ~IObjectPool() = default;
    // objType names the pooled type; cArgs are kept, objects are made with no arguments.
    virtual bool Initialize(std::type_index objType, const std::vector<std::any>& cArgs, int minNum,
                            int shrinkPoint) = 0;
    virtual Handle RentObject() = 0;
    virtual void GiveBackObject(int key) = 0;
    virtual void Dispose() = 0;
};

// "ns::Foo<ns::Bar>" for a type; plain text when it cannot be demangled.
inline std::string TypeText(std::type_index type) {
    int status = 0;
    char* s = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && s) ? s : type.name();
    std::free(s);
    return out;
}

// The name without its namespaces: "Bar" for "ns::Bar", "Foo<ns::Bar>" for "ns::Foo<ns::Bar>".
inline std::string TypeShortName(std::type_index type) {
    std::string full = TypeText(type);
    std::size_t stop = std::min(full.find('<'), full.size());
    std::size_t cut = full.rfind("::", stop);
    return cut == std::string::npos || cut >= stop ? full : full.substr(cut + 2);
}

template <class T>
class ObjectPool : public IObjectPool<std::shared_ptr<T>>, public IMonitoredPool {
public:
    ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    ~ObjectPool() override { PoolRegistry::Removed(this); }

    bool Initialize(std::type_index objType, const std::vector<std::any>& cArgs, int minNum,
                    int shrinkPoint) override {
        if (mInited) return false;
        // Before any field is set: the monitor's first record shows an empty pool.
        PoolRegistry::Added(this);
        mDestType = objType;
        mTypeName = TypeShortName(objType);
        mCtorArgs = cArgs;
        mInited = true;
        mMinObjCount = std::max(minNum, 1);
        mShrinkPoint = std::max(shrinkPoint, 1);
        mSupportReset = std::is_base_of_v<IPooledObjSupporter, T>;
        for (int i = 0; i < mMinObjCount; ++i)
            if (auto obj = CreateOneObject()) {
                if constexpr (kCountsRents) obj->OnPoolIdle();
                mIdleKeyStack.push_back(GetObjKey(obj.get()));
            }
        return true;
    }

    // An idle object, else a new one (not put on the idle stack); null when creation fails.
    std::shared_ptr<T> RentObject() override {
        while (!mIdleKeyStack.empty()) {
            int key = mIdleKeyStack.back();
            mIdleKeyStack.pop_back();
            if (auto it = mObjMap.find(key); it != mObjMap.end() && it->second) return Rented(it->second);
        }
        return Rented(CreateOneObject());
    }

    void GiveBackObject(int key) override {
        if (std::find(mIdleKeyStack.begin(), mIdleKeyStack.end(), key) != mIdleKeyStack.end()) {
            QLog::LogWarning(
                "ObjectPool GiveBackObject failed, check object had been destroyed multiply times or not. key={0}, type={1}",
                key, TypeName());
            QLog::Log("GiveBackObject lua stack track as follow:");
            return;
        }
        auto it = mObjMap.find(key);
        if (it == mObjMap.end() || !it->second) return;
        mIdleKeyStack.push_back(key);
        if constexpr (kCountsRents) it->second->OnPoolIdle();
        if constexpr (std::is_base_of_v<IPooledObjSupporter, T>) {
            if (mSupportReset) {
                try {
                    static_cast<IPooledObjSupporter&>(*it->second).Reset();
                } catch (const std::exception& e) {
                    QLog::LogWarning("ObjectPool: Reset of {0} failed, ex = {1}", TypeName(), e.what());
                }
            }
        }
        if (IdleObjCount() > mShrinkPoint) Shrink();
    }

    // Destroys every object, rented ones too. The pool stays initialised and makes new ones.
    void Dispose() override {
        std::vector<int> keys;
        keys.reserve(mObjMap.size());
        for (const auto& [key, obj] : mObjMap) keys.push_back(key);
        for (int key : keys) DestroyOneObject(key);
        mObjMap.clear();
        mObjKeys.clear();
        mIdleKeyStack.clear();
    }

    // The object owned under the key, rented or idle; null when none.
    std::shared_ptr<T> GetObjByKey(int key) const {
        auto it = mObjMap.find(key);
        return it == mObjMap.end() ? nullptr : it->second;
    }
    // The key of an object this pool owns; 0 (never a key) otherwise.
    int GetObjKey(const T* obj) const {
        auto it = mObjKeys.find(obj);
        return it == mObjKeys.end() ? 0 : it->second;
    }

    bool CanShrink() const { return IdleObjCount() > mShrinkPoint; }

    // Destroys every idle object, also below the minimum.
    void ForceShrinkMin() override {
        engine::Debug::Log("ForceShrinkMin Systool::ObjectPool<" + TypeName() + ">");
        while (!mIdleKeyStack.empty()) {
            int key = mIdleKeyStack.back();
            mIdleKeyStack.pop_back();
            DestroyOneObject(key);
        }
    }

    void PrintPoolStatus() const {
        QLog::Log("Object Type:{0} -> (Current:{1} /Idle:{2})", TypeName(), TotalObjCount(), IdleObjCount());
    }

    // Named once, when the pool gets its type: the monitor reads it every frame.
    std::string PoolTypeName() const override { return mTypeName; }
    int MinObjCount() const override { return mMinObjCount; }
    int TotalObjCount() const override { return static_cast<int>(mObjMap.size()); }
    int IdleObjCount() const override { return static_cast<int>(mIdleKeyStack.size()); }
    int ShrinkPoint() const override { return mShrinkPoint; }
    const std::vector<std::any>& ctorArgs() const { return mCtorArgs; }

protected:
    virtual std::shared_ptr<T> CreateOneObject() {
        std::shared_ptr<T> obj;
        try {
            obj = std::make_shared<T>();
        } catch (const std::exception& e) {
            PrintPoolStatus();
            QLog::LogWarning("ObjectPool: {0} create instance failed!!!!!, ex = {1}", TypeName(), e.what());
            return nullptr;
        }
        int key = NextKey();
        mObjKeys[obj.get()] = key;
        mObjMap[key] = obj;
        return obj;
    }

    // Holders of a rented object keep it alive; it is disposed of and leaves the pool.
    virtual void DestroyOneObject(int key) {
        auto it = mObjMap.find(key);
        if (it == mObjMap.end()) return;
        std::shared_ptr<T> obj = std::move(it->second);
        mObjMap.erase(it);
        if (!obj) return;
        mObjKeys.erase(obj.get());
        // A holder outside the pool may keep the record's memory; it still reads as gone.
        if constexpr (kCountsRents) obj->OnPoolIdle();
        if constexpr (requires(T& t) { t.Dispose(); }) {
            try {
                obj->Dispose();
            } catch (const std::exception& e) {
                QLog::LogWarning("ObjectPool: Dispose of {0} failed, ex = {1}", TypeName(), e.what());
            }
        }
    }

private:
    static constexpr bool kCountsRents = requires(T& t) {
        t.OnPoolRented();
        t.OnPoolIdle();
    };

    static std::shared_ptr<T> Rented(std::shared_ptr<T> obj) {
        if constexpr (kCountsRents)
            if (obj) obj->OnPoolRented();
        return obj;
    }

    std::string TypeName() const { return mDestType ? TypeText(*mDestType) : TypeText(typeid(T)); }

    void Shrink() {
        const int half = mShrinkPoint / 2;
        while (!mIdleKeyStack.empty()) {
            int key = mIdleKeyStack.back();
            mIdleKeyStack.pop_back();
            DestroyOneObject(key);
            if (IdleObjCount() < half || TotalObjCount() <= mMinObjCount) break;
        }
    }

    int NextKey() {
        // Skips keys still in use once the counter wraps.
        do {
            mNextKey = mNextKey == INT_MAX ? 1 : mNextKey + 1;
        } while (mObjMap.count(mNextKey));
        return mNextKey;
    }

    bool mInited = false;
    std::optional<std::type_index> mDestType;
    std::string mTypeName;
    std::vector<std::any> mCtorArgs;
    int mMinObjCount = 0;
    int mShrinkPoint = 0;
    bool mSupportReset = false;
    std::unordered_map<int, std::shared_ptr<T>> mObjMap;
    std::unordered_map<const T*, int> mObjKeys;
    std::vector<int> mIdleKeyStack;
    int mNextKey = 0;
};

}  // namespace Systool
