/*
 * Keeps one row per registered pool, spread over six parallel vectors that share an index. Pools
 * arrive through the listener given to PoolRegistry, which creates the monitor on demand, and
 * leave through a static call that does not. ReadEntry is the one place that fills a row, so the
 * figures are snapshots that age until GetLastPoolInfo runs. The pools are not owned: a pool must
 * be removed before it dies, since the methods here call through the stored pointers.
 */
#include "diagnostics/pool_monitor.h"

#include <algorithm>

#include "engine/player.h"
#include "foundation/format.h"

namespace {

engine::Ref<PoolMonitor>& Instance() {
    static engine::Ref<PoolMonitor> instance;
    return instance;
}

// The members that may be read by name; nothing else of a pool is reachable that way.
struct Field {
    std::string_view name;
    // A plain function pointer is enough because the readers capture nothing; that is also what
    // lets the table be constexpr.
    std::string (*read)(const IMonitoredPool&);
};

constexpr Field kFields[] = {
    {"PoolTypeName", [](const IMonitoredPool& p) { return p.PoolTypeName(); }},
    {"IdleObjCount", [](const IMonitoredPool& p) { return ToText(p.IdleObjCount()); }},
    {"TotalObjCount", [](const IMonitoredPool& p) { return ToText(p.TotalObjCount()); }},
    {"ShrinkPoint", [](const IMonitoredPool& p) { return ToText(p.ShrinkPoint()); }},
    {"MinObjCount", [](const IMonitoredPool& p) { return ToText(p.MinObjCount()); }},
};

}  // namespace

PoolMonitor* PoolMonitor::GetInstance() {
    if (PoolMonitor* m = Instance().Get()) return m;
    // Nothing is cached on this path, so a later call, once a Player exists, can still create the
    // monitor.
    if (!engine::Player::Current()) return nullptr;
    engine::SceneObject* go = engine::SceneObject::Find("ObjectPoolMonitor");
    PoolMonitor* m = go ? go->GetComponent<PoolMonitor>() : nullptr;
    if (!m) {
        if (!go) {
            go = engine::SceneObject::Create("ObjectPoolMonitor");
            engine::DontDestroyOnLoad(go);
        }
        m = go->AddComponent<PoolMonitor>();
    }
    Instance() = m;
    return m;
}

void PoolMonitor::Awake() {
    for (auto* list : {&mObjectPoolIdleCnt, &mObjectPoolTotalCnt, &mObjectPoolUsedCnt, &MObjectPoolShrinkPoint})
        list->reserve(5);
    mObjectPoolList.reserve(5);
    mObjectPoolName.reserve(5);
}

void PoolMonitor::AddObjectPoolIns(IMonitoredPool* pool) {
    // A second row for the same pool would outlive it, because RemoveObjectPoolIns erases only the
    // first match and the other pointer would dangle.
    if (!pool || std::find(mObjectPoolList.begin(), mObjectPoolList.end(), pool) != mObjectPoolList.end()) return;
    mObjectPoolList.push_back(pool);
    // Every vector grows by one before ReadEntry, which assigns by index and never extends them.
    mObjectPoolName.emplace_back();
    mObjectPoolIdleCnt.push_back(0);
    mObjectPoolTotalCnt.push_back(0);
    mObjectPoolUsedCnt.push_back(0);
    MObjectPoolShrinkPoint.push_back(0);
    ReadEntry(mObjectPoolList.size() - 1);
}

void PoolMonitor::ReadEntry(std::size_t i) {
    const IMonitoredPool& pool = *mObjectPoolList[i];
    mObjectPoolName[i] = pool.PoolTypeName();
    mObjectPoolIdleCnt[i] = pool.IdleObjCount();
    mObjectPoolTotalCnt[i] = pool.TotalObjCount();
    // Derived from the two counts just stored: 12 in total with 5 idle gives 7 used.
    mObjectPoolUsedCnt[i] = mObjectPoolTotalCnt[i] - mObjectPoolIdleCnt[i];
    MObjectPoolShrinkPoint[i] = pool.ShrinkPoint();
}

void PoolMonitor::RemoveObjectPoolIns(IMonitoredPool* pool) {
    PoolMonitor* m = Instance().Get();
    if (!m) return;
    auto it = std::find(m->mObjectPoolList.begin(), m->mObjectPoolList.end(), pool);
    if (it == m->mObjectPoolList.end()) return;
    // Taken before the erase, which invalidates the iterator; the other vectors need the same
    // position to keep the rows aligned.
    const auto i = it - m->mObjectPoolList.begin();
    m->mObjectPoolList.erase(it);
    m->mObjectPoolName.erase(m->mObjectPoolName.begin() + i);
    for (auto* list : {&m->mObjectPoolIdleCnt, &m->mObjectPoolTotalCnt, &m->mObjectPoolUsedCnt, &m->MObjectPoolShrinkPoint})
        list->erase(list->begin() + i);
}

void PoolMonitor::InstallRegistryListener() {
    PoolRegistry::SetListeners(
        [](IMonitoredPool* pool) {
            if (PoolMonitor* monitor = GetInstance()) monitor->AddObjectPoolIns(pool);
        },
        &PoolMonitor::RemoveObjectPoolIns);
}

void PoolMonitor::GetLastPoolInfo() {
    for (std::size_t i = 0; i < mObjectPoolList.size(); ++i) ReadEntry(i);
}

std::optional<std::string> PoolMonitor::GetPoolInfo(std::string_view pool_name) const {
    // Asks the pools themselves, not the rows, so a pool recorded with an empty name is found once
    // it has its real one.
    for (const IMonitoredPool* pool : mObjectPoolList)
        if (pool->PoolTypeName() == pool_name)
            return Format("最小池大小{0},收缩值{1}", {ToText(pool->MinObjCount()), ToText(pool->ShrinkPoint())});
    return std::nullopt;
}

void PoolMonitor::ForceShrinkMin() {
    // A pool must not register or unregister from within this call, as that would invalidate the
    // loop's iterator.
    for (IMonitoredPool* pool : mObjectPoolList) pool->ForceShrinkMin();
}

std::optional<std::string> PoolMonitor::GetValueByReflection(std::string_view fieldName, const IMonitoredPool& instance) {
    for (const Field& f : kFields)
        if (f.name == fieldName) return f.read(instance);
    return std::nullopt;
}

bool PoolMonitor::CallMethodByReflection(std::string_view MethodName, IMonitoredPool& instance) {
    if (MethodName != "ForceShrinkMin") return false;
    instance.ForceShrinkMin();
    return true;
}

void PoolMonitor::OnDestroy() {
    mObjectPoolList.clear();
    mObjectPoolName.clear();
    mObjectPoolIdleCnt.clear();
    mObjectPoolTotalCnt.clear();
    mObjectPoolUsedCnt.clear();
    MObjectPoolShrinkPoint.clear();
}
