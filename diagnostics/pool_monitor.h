#pragma once
// The pool monitor: every object pool registers with it (through PoolRegistry), so the pools'
// sizes can be watched.
// Lives on the scene object "ObjectPoolMonitor", kept across scene changes. Main thread only.
#include <string>
#include <vector>

#include "engine/object.h"
#include "foundation/pool_registry.h"

class PoolMonitor : public engine::Component {
public:
    struct PoolRecord {
        std::string PoolTypeName;
        int IdleObjCount = 0;
        int TotalObjCount = 0;
        int UsedObjCount = 0;  // total minus idle
        int ShrinkPoint = 0;
    };

    // The monitor, made with its scene object on first use. Null when there is no current Player.
    static PoolMonitor* GetInstance();

    // Adds the pool and records its counts as they are now. A pool already added is read again.
    void AddObjectPoolIns(IMonitoredPool* pool);
    // Called by a pool that goes away; does nothing when there is no monitor.
    static void RemoveObjectPoolIns(IMonitoredPool* pool);
    // Makes the monitor the listener of PoolRegistry (created with the first pool that is set up).
    static void InstallRegistryListener();

    // Reads every pool again (also once per frame).
    void RefreshRecords();
    // One record per pool, in the order they were added.
    const std::vector<PoolRecord>& records() const { return records_; }

protected:
    void Update() override { RefreshRecords(); }
    void OnDestroy() override;

private:
    static PoolRecord Read(const IMonitoredPool& pool);

    std::vector<IMonitoredPool*> pools_;
    std::vector<PoolRecord> records_;
};
