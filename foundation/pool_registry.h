#pragma once
// Every object pool announces itself here as it is set up and as it goes away, so that the pool
// monitor (diagnostics, above this layer) can watch the pools' sizes. The composition root makes
// the monitor the listener at start-up; until then nobody listens. Main thread only.
#include <string>

// What the monitor reads of a registered pool.
class IMonitoredPool {
public:
    virtual ~IMonitoredPool() = default;
    virtual std::string PoolTypeName() const = 0;
    virtual int IdleObjCount() const = 0;
    virtual int TotalObjCount() const = 0;
    virtual int ShrinkPoint() const = 0;
    virtual int MinObjCount() const = 0;
    virtual void ForceShrinkMin() = 0;
};

class PoolRegistry {
public:
    using Listener = void (*)(IMonitoredPool* pool);

    static void SetListeners(Listener added, Listener removed) {
        added_ = added;
        removed_ = removed;
    }
    static void Added(IMonitoredPool* pool) {
        if (added_) added_(pool);
    }
    static void Removed(IMonitoredPool* pool) {
        if (removed_) removed_(pool);
    }

private:
    static inline Listener added_ = nullptr;
    static inline Listener removed_ = nullptr;
};
