/*
 * Measures bracketed calls and folds them into one record per name. Begin stores the clock and the
 * allocated memory in static fields; End takes the differences, drops calls below its thresholds
 * and hands the rest to UpdateData. The records stay in memory until ExportStatisticalData writes
 * them as text or Clear drops them.
 */
#include "diagnostics/hook_util.h"

#include <algorithm>

#include "core/util.h"
#include "engine/atomic_file.h"
#include "engine/profiler.h"
#include "engine/time.h"
#include "foundation/format.h"
#include "foundation/qlog.h"

namespace {

std::uint32_t AllocatedNow() {
    // The figure is kept in 32 bits, as the table's readers expect; larger heaps wrap.
    return static_cast<std::uint32_t>(engine::Profiler::GetTotalAllocatedMemoryLong());
}

}  // namespace

// The first call seeds both maxima instead of comparing with zero, because useMemory can be
// negative when memory was freed: calls of -4096 and then -1024 bytes give a maximum of -1024, not
// 0. totalCall must therefore be raised after the test.
void HookUtil::StatisticalData::UpdateData(float realtime, std::uint32_t totalAllocated, float useTime,
                                           int useMemory) {
    newRealtimeTime = realtime;
    newTotalAllocatedMemory = totalAllocated;
    newUseTime = useTime;
    newUseMemory = useMemory;
    if (totalCall == 0) {
        maxUseTime = useTime;
        maxUseMemory = useMemory;
    } else {
        maxUseTime = std::max(maxUseTime, useTime);
        maxUseMemory = std::max(maxUseMemory, useMemory);
    }
    ++totalCall;
    totalUseTime += useTime;
    totalUseMemory += useMemory;
}

std::string HookUtil::StatisticalData::ToString() const {
    return Format("{0},{1},{2},{3},{4},{5},{6},{7},{8},{9}", name, newRealtimeTime, newTotalAllocatedMemory >> 20,
                  newUseTime * 1000.0f, newUseMemory / 1024.0f, maxUseTime * 1000.0f, maxUseMemory / 1024.0f,
                  totalCall, totalUseTime, static_cast<double>(totalUseMemory) / 1048576.0);
}

// The id is fixed by whichever thread calls this first, so the main thread has to make the first
// call to Begin, End or MainThread.
std::thread::id HookUtil::MainThread() {
    static const std::thread::id first = std::this_thread::get_id();
    return first;
}

void HookUtil::Begin(std::string_view) {
    if (!OnMainThread()) return;
    _frontRealtimeTime = static_cast<float>(engine::Time::realtimeSinceStartup());
    _frontMemory = AllocatedNow();
}

void HookUtil::End(std::string_view name) {
    if (!OnMainThread()) return;
    const float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    const std::uint32_t memory = AllocatedNow();
    // Compares for equality only, so a call that ends with less memory than it began with is still
    // recorded.
    if (memory == _frontMemory) return;
    const float used = now - _frontRealtimeTime;
    if (used < _filterUseTime) return;
    // Widened before subtracting so that a shrinking heap gives a negative number: 1000 after 5000
    // is -4000, where unsigned arithmetic would wrap.
    const int allocated = static_cast<int>(static_cast<std::int64_t>(memory) - static_cast<std::int64_t>(_frontMemory));
    auto it = std::find_if(StatisticaList.begin(), StatisticaList.end(),
                           [&](const StatisticalData& d) { return d.GetName() == name; });
    if (it == StatisticaList.end()) it = StatisticaList.insert(StatisticaList.end(), StatisticalData(std::string(name)));
    it->UpdateData(now, memory, used, allocated);
}

std::string HookUtil::ExportText() {
    std::string text = std::string(kExportHeader) + "\n";
    for (const StatisticalData& d : StatisticaList) text += d.ToString() + "\n";
    return text;
}

bool HookUtil::ExportStatisticalData() {
    const std::optional<std::string> path = Util::CheckedWritablePath(kExportFileName);
    if (!path) {
        QLog::LogWarning("HookUtil: no writable folder for {0}", kExportFileName);
        return false;
    }
    const engine::AtomicWriteResult r = engine::WriteFileAtomic(*path, ExportText());
    if (!r) {
        QLog::LogWarning("HookUtil: cannot write {0}: {1}", *path, r.Message());
        return false;
    }
    return true;
}

// Also drops the mark left by Begin, so a new Begin has to come before the next End.
void HookUtil::Clear() {
    StatisticaList.clear();
    _frontRealtimeTime = 0;
    _frontMemory = 0;
}
