// Util's pass-throughs to the Lua host and the memory policy of the main loop.
#include "core/client_info.h"
#include "core/common_proxy.h"
#include "core/lua_object_stats.h"
#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "core/xclient_proxy.h"

// ---- Lua host and Lua objects ----

void Util::DoLuaString(const std::string& chunk) {
    if (LuaScriptMgr::Current()) LuaScriptMgr::Current()->DoString(chunk);
}

bool Util::ObjectIsExisted(engine::SceneObject* obj) { return LuaScriptMgr::ObjectIsExist(obj); }

void Util::OpenLuaIdeDebuger() {
    if (LuaScriptMgr::Current()) LuaScriptMgr::Current()->OpenLuaIdeDebuger();
}

int Util::GetLuaObjectCount() { return LuaObjectStats::GetObjCnt(LuaScriptMgr::_translator); }

int Util::GetLuaNullObjectCount() { return LuaObjectStats::GetNullObjCnt(LuaScriptMgr::_translator); }

void Util::OpenLuaObjectStatistic() { LuaObjectStats::OpenLuaObjectStatistic(); }

void Util::PrintLuaObject() {
    if (LuaScriptMgr::_translator) LuaObjectStats::PrintLuaObject(*LuaScriptMgr::_translator);
}

void Util::PrintNullObjectName() {
    if (LuaScriptMgr::_translator) LuaObjectStats::PrintNullObjectName(*LuaScriptMgr::_translator);
}

void Util::DoLuaGCCollect() { xClientProxy::DoLuaGCCollect(); }

void Util::DoGCCollect() { CommonProxy::DoGCCollect(); }

void Util::ClearLuaPak() { CommonProxy::ClearLuaPak(); }

// ---- memory and unloading ----

void Util::LogMemoryStatus(bool detailed) { xClientProxy::LogMemoryStatus(detailed); }

void Util::SetOnMemoryWarningCallback(const engine::lua::LuaFunction& func) {
    xClientProxy::SetOnMemoryWarningCallback(func);
}

std::tuple<int, int, int> Util::GetMemoryStatus() {
    int total = 0, unallocated = 0, lua = 0;
    xClientProxy::GetMemoryStatus(total, unallocated, lua);
    return {total, unallocated, lua};
}

std::tuple<int, int> Util::GetMemoryReserved() {
    int heap = 0, native = 0;
    xClientProxy::GetMemoryReserved(heap, native);
    return {heap, native};
}

void Util::SetGCDelayTime(int seconds) { xClientProxy::SetGCDelayTime(static_cast<double>(seconds)); }

void Util::ImmediateClearCache() { xClientProxy::ImmediateClearCache(); }

void Util::DoUnloadUnusedAssets() { xClientProxy::DoUnloadUnusedAssets(false); }

float Util::GetMemoryVail() { return CommonProxy::memory_vail(); }
