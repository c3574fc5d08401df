// The deferred unload of unused assets, the collections, the immediate cache clear under memory
// pressure and the memory figures of the main-loop component.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "core/common_const.h"
#include "core/lua_script_mgr.h"
#include "core/scene_state.h"
#include "core/xclient_proxy.h"
#include "engine/assets/asset.h"
#include "engine/profiler.h"
#include "engine/task.h"
#include "engine/time.h"
#include "foundation/format.h"
#include "foundation/qlog.h"

namespace {

constexpr std::int64_t kMB = 1048576;

// Integer division drops the fraction: 1572864 bytes (1.5 MB) give 1, and anything under 1 MB
// gives 0.
int ToMB(std::int64_t bytes) { return static_cast<int>(bytes / kMB); }

// LuaGCCount counts in KB, so one division by 1024 gives MB: 51200 becomes 50. Without a running
// Lua host the figure is 0.
int LuaHeapMB() {
    LuaScriptMgr* lua = LuaScriptMgr::Current();
    return lua ? lua->LuaGCCount() / 1024 : 0;
}

// Runs over several frames, because the engine's unload is asynchronous. The collection comes
// last, once the unload has reported that it is done.
engine::Task IUnloadUnusedAssets() {
    QLog::Log("KeyPath: xClientProxy IUnloadUnusedAssets begin");
    std::shared_ptr<engine::AsyncOperation> op = engine::Resources::UnloadUnusedAssets();
    // The loop yields before it tests, so at least one frame passes even when no operation was
    // returned or it has already finished.
    do {
        co_await engine::NextFrame{};
    } while (op && !op->isDone());
    QLog::Log("KeyPath: xClientProxy IUnloadUnusedAssets done");
    xClientProxy::DoGCCollect();
}

}  // namespace

void xClientProxy::UnloadUnusedAssets(int weight) {
    // Dropped, not deferred: the scene change unloads on its own.
    if (SceneState::IsLoadingScene()) return;
    // Requests merge: however many arrive before the delay is over, one unload serves them and
    // their weights add up. Weights 5 and 7 leave one pending request of weight 12.
    mNeedUnloadUnusedAssets = true;
    mNeedUnloadUnusedAssetsWeight += weight;
}

void xClientProxy::CheckUnloadUnusedAssets() {
    if (!mNeedUnloadUnusedAssets) return;
    // The delay counts from the last unload or collection, not from the request. With a delay of
    // 3600 s and the last one at 100 s, a request made at 200 s is carried out by the first check
    // at or after 3700 s, and one made at 5000 s by the next check.
    const double elapsed = engine::Time::realtimeSinceStartup() - static_cast<double>(mLastGcTime);
    if (elapsed < mGCDelayTime) return;
    QLog::LogWarning(
        "KeyPath: xClientProxy update do UnloadUnusedAssets and GC, mNeedUnloadUnusedAssetsWeight = {0}, deltaTime = "
        "{1} s",
        mNeedUnloadUnusedAssetsWeight, elapsed);
    // Must come after the warning above, since this call sets the collected weight back to 0.
    DoUnloadUnusedAssets(false);
}

void xClientProxy::DoUnloadUnusedAssets(bool OnlyDoGcCollect) {
    // The request is cleared before the work starts, so one that arrives while the coroutine is
    // still unloading counts as new and waits for the next delay instead of being lost.
    mNeedUnloadUnusedAssets = false;
    mNeedUnloadUnusedAssetsWeight = 0;
    mLastGcTime = static_cast<float>(engine::Time::realtimeSinceStartup());
    if (OnlyDoGcCollect)
        DoGCCollect();
    else
        StartCoroutineFunc(IUnloadUnusedAssets());
}

void xClientProxy::DoGCCollect() {
    QLog::Log("KeyPath: xClientProxy DoGCCollect begin");
    engine::GC::Collect();
    QLog::Log("KeyPath: xClientProxy DoGCCollect done");
}

// Collects the Lua heap only; DoGCCollect handles the engine's side. Without a Lua host only the
// log line is written.
void xClientProxy::DoLuaGCCollect() {
    QLog::Log("KeyPath: xClientProxy DoLuaGCCollect");
    if (LuaScriptMgr* lua = LuaScriptMgr::Current()) lua->LuaGC();
}

// The clock is not restarted. If 100 s have passed since the last unload and the delay drops from
// 3600 to 60, a pending request is due at the next check.
void xClientProxy::SetGCDelayTime(double time) {
    mGCDelayTime = time;
    QLog::Log("KeyPath: SetGCDelayTime {0}", mGCDelayTime);
}

void xClientProxy::SetGCWeightThreshold(int threshold) { mNeedUnloadUnusedAssetsThreshold = threshold; }

void xClientProxy::ImmediateClearCache() {
    QLog::Log("KeyPath: xClientProxy ImmediateClearCache {0}", mClearCacheHalfConsted);
    for (const ClientStep& step : Steps().memoryClear) step.run();
    // The release steps above run on every call, but the limits below are tightened once per
    // process. Without this flag repeated calls would keep halving the cache times: 60 becomes 30
    // and stays there, instead of going on to 15.
    if (mClearCacheHalfConsted) return;
    mClearCacheHalfConsted = true;
    CommonConst::TemplateFactoryCacheTime /= 2;
    CommonConst::ModelResCacheTime /= 2;
    CommonConst::SceneTileResMaxCacheCnt = std::min(CommonConst::SceneTileResMaxCacheCnt, 40);
    CommonConst::SceneTileResMinCacheCnt = std::min(CommonConst::SceneTileResMaxCacheCnt, 20);
}

void xClientProxy::OnMemoryWarning() {
    // Counted before the callback runs, so the script receives 1 for the first warning.
    ++mOnMemoryWarningCounter;
    QLog::LogWarning("KeyPath: OnMemoryWarning {0}", mOnMemoryWarningCounter);
    // A Lua error in the callback is logged by the Lua layer and goes on to the relay.
    if (mOnMemoryWarningCallBack.IsAlive()) mOnMemoryWarningCallBack.Call({engine::lua::LuaValue(mOnMemoryWarningCounter)});
}

// Holds one callback at a time: a new one replaces the last.
void xClientProxy::SetOnMemoryWarningCallback(engine::lua::LuaFunction callback) {
    QLog::Log("KeyPath: xClientProxy SetOnMemoryWarningCallback");
    mOnMemoryWarningCallBack = std::move(callback);
}

void xClientProxy::GetMemoryStatus(int& totalHeapMemoryInMB, int& unallocatedHeapMemoryInMB, int& luaMemoryInMB) {
    totalHeapMemoryInMB = 0;
    unallocatedHeapMemoryInMB = 0;
    luaMemoryInMB = LuaHeapMB();
}

void xClientProxy::GetMemoryReserved(int& monoHeapReservedInMB, int& nativeReservedInMB) {
    const engine::MemoryFigures f = engine::Profiler::Read();
    monoHeapReservedInMB = ToMB(f.monoHeapSize);
    nativeReservedInMB = ToMB(f.totalReservedMemory);
}

// The text is built up first and logged as one entry, so other log lines cannot fall between the
// figures. The profiler is read once, which makes its five figures belong to the same moment; the
// Lua line is added in both modes.
void xClientProxy::LogMemoryStatus(bool detailed) {
    std::string text;
    if (detailed) {
        const engine::MemoryFigures f = engine::Profiler::Read();
        text += "-------------Profiler------------\n";
        text += Format("MonoHeapReserved {0}MB\n", ToMB(f.monoHeapSize));
        text += Format("MonoHeapUsed {0}MB\n", ToMB(f.monoUsedSize));
        text += Format("NativeReserved {0}MB\n", ToMB(f.totalReservedMemory));
        text += Format("NativeUnused {0}MB\n", ToMB(f.totalUnusedReservedMemory));
        text += Format("NativeAllocated {0}MB\n", ToMB(f.totalAllocatedMemory));
    }
    text += "-------------Lua------------\n";
    text += Format("Used {0}MB\n", LuaHeapMB());
    QLog::LogWarning("KeyPath: Memory :\n" + text);
}
