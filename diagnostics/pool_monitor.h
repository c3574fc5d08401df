#pragma once
// The pool monitor: every object pool registers with it (through PoolRegistry) as it is first set
// up, so a developer can look at the pools' sizes, read them again, ask for one pool's limits or
// empty every pool of its idle objects. Nothing in the client reads the figures.
// Lives on the scene object "ObjectPoolMonitor", kept across scene changes. Main thread only.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "foundation/pool_registry.h"

class PoolMonitor : public engine::Component {
public:
    // The monitor, made with its scene object on first use. Null when there is no current Player.
    static PoolMonitor* GetInstance();

    // Appends the pool and its figures as they are now (a pool registers before it is set up, so
    // its first entry reads an empty name and zeros). A pool already registered stays as it is.
    void AddObjectPoolIns(IMonitoredPool* pool);
    // Called by a pool that goes away; does nothing when there is no monitor.
    static void RemoveObjectPoolIns(IMonitoredPool* pool);
    // Makes the monitor the listener of PoolRegistry (created with the first pool that is set up).
    static void InstallRegistryListener();

    // Reads every registered pool's figures again into its entry.
    void GetLastPoolInfo();
    // "最小池大小{0},收缩值{1}" with the minimum and the shrink point of the first pool of that
    // type name; none when no pool has it.
    std::optional<std::string> GetPoolInfo(std::string_view pool_name) const;
    // Every registered pool destroys its idle objects, in the order they registered.
    void ForceShrinkMin();

    // The members a developer may read or call by name: "PoolTypeName", "IdleObjCount",
    // "TotalObjCount", "ShrinkPoint", "MinObjCount" as text; "ForceShrinkMin". Other names read
    // none and call nothing (answering false).
    static std::optional<std::string> GetValueByReflection(std::string_view fieldName, const IMonitoredPool& instance);
    static bool CallMethodByReflection(std::string_view MethodName, IMonitoredPool& instance);

    // One entry per registered pool, in the order they registered.
    std::vector<IMonitoredPool*> mObjectPoolList;
    std::vector<std::string> mObjectPoolName;
    std::vector<int> mObjectPoolIdleCnt;
    std::vector<int> mObjectPoolTotalCnt;
    std::vector<int> mObjectPoolUsedCnt;
    std::vector<int> MObjectPoolShrinkPoint;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void ReadEntry(std::size_t i);
};
