#include "diagnostics/pool_monitor.h"

#include <algorithm>

#include "engine/player.h"

namespace {

engine::Ref<PoolMonitor>& Instance() {
    static engine::Ref<PoolMonitor> instance;
    return instance;
}

}  // namespace

PoolMonitor* PoolMonitor::GetInstance() {
    if (PoolMonitor* m = Instance().Get()) return m;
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

PoolMonitor::PoolRecord PoolMonitor::Read(const IMonitoredPool& pool) {
    PoolRecord r;
    r.PoolTypeName = pool.PoolTypeName();
    r.IdleObjCount = pool.IdleObjCount();
    r.TotalObjCount = pool.TotalObjCount();
    r.UsedObjCount = r.TotalObjCount - r.IdleObjCount;
    r.ShrinkPoint = pool.ShrinkPoint();
    return r;
}

void PoolMonitor::AddObjectPoolIns(IMonitoredPool* pool) {
    if (!pool) return;
    auto it = std::find(pools_.begin(), pools_.end(), pool);
    if (it != pools_.end()) {
        records_[static_cast<std::size_t>(it - pools_.begin())] = Read(*pool);
        return;
    }
    pools_.push_back(pool);
    records_.push_back(Read(*pool));
}

void PoolMonitor::RemoveObjectPoolIns(IMonitoredPool* pool) {
    PoolMonitor* m = Instance().Get();
    if (!m) return;
    auto it = std::find(m->pools_.begin(), m->pools_.end(), pool);
    if (it == m->pools_.end()) return;
    m->records_.erase(m->records_.begin() + (it - m->pools_.begin()));
    m->pools_.erase(it);
}

void PoolMonitor::InstallRegistryListener() {
    PoolRegistry::SetListeners(
        [](IMonitoredPool* pool) {
            if (PoolMonitor* monitor = GetInstance()) monitor->AddObjectPoolIns(pool);
        },
        &PoolMonitor::RemoveObjectPoolIns);
}

void PoolMonitor::RefreshRecords() {
    // Every frame: the counts move, a pool's name does not once it has one (a pool registers
    // before it gets its type), so the name is not copied again.
    for (std::size_t i = 0; i < pools_.size(); ++i) {
        const IMonitoredPool& pool = *pools_[i];
        PoolRecord& r = records_[i];
        if (r.PoolTypeName.empty()) r.PoolTypeName = pool.PoolTypeName();
        r.IdleObjCount = pool.IdleObjCount();
        r.TotalObjCount = pool.TotalObjCount();
        r.UsedObjCount = r.TotalObjCount - r.IdleObjCount;
        r.ShrinkPoint = pool.ShrinkPoint();
    }
}

void PoolMonitor::OnDestroy() {
    pools_.clear();
    records_.clear();
}
