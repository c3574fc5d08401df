// Util's pass-throughs: scripts reach the Lua host, memory, downloads, video, screen effects and
// reflections through one table. Each finds its service and forwards; a missing service makes
// the call do nothing.
#include "core/client_info.h"
#include "core/common_proxy.h"
#include "core/lua_object_stats.h"
#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "core/xclient_proxy.h"
#include "engine/lua/bind.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/registrar.h"
#include "resources/async_res_loader.h"
#include "resources/download_manager.h"
#include "resources/res_service.h"

// ---- Lua host and Lua objects ----

void Util::DoLuaString(const std::string& chunk) {
    if (LuaScriptMgr::Instance) LuaScriptMgr::Instance->DoString(chunk);
}

bool Util::ObjectIsExisted(engine::SceneObject* obj) { return LuaScriptMgr::ObjectIsExist(obj); }

void Util::OpenLuaIdeDebuger() {
    if (LuaScriptMgr::Instance) LuaScriptMgr::Instance->OpenLuaIdeDebuger();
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

// ---- downloads and loading ----

void Util::DownloadManagerPause() { DownloadManager::Instance()->Pause(); }
void Util::DownloadManagerResume() { DownloadManager::Instance()->Resume(); }
void Util::SetMaxUnHandleResNum(int n) { DownloadManager::Instance()->SetMaxUnHandleResNum(n); }
void Util::SetMaxReqNumPerSecond(int n) { DownloadManager::Instance()->SetMaxReqNumPerSecond(n); }
void Util::SetSaveTmpDownloadPerReqNum(int n) { DownloadManager::Instance()->SetSaveTmpDownloadPerReqNum(n); }
void Util::SetDownloadNormaThreadNum(int n) { ResService::Instance()->SetNormalThreadNum(n); }

void Util::SetDownloadBackThreadNum(int threadNum, int downloadEveryFrameNum, int downloadCheckNumPerFrame) {
    ResService::Instance()->SetBackThreadNum(threadNum, downloadEveryFrameNum, downloadCheckNumPerFrame);
}

void Util::SetBackDownloadDiffNumPerFrame(int n) { ResService::Instance()->SetBackDownloadDiffNumPerFrame(n); }

void Util::UpdateBackDownloadFlag(bool wifiFlag, bool mobileFlag) {
    ResService::Instance()->UpdateBackDownloadFlag(wifiFlag, mobileFlag);
}

std::vector<float> Util::GetDownloadProgress() {
    ResService* s = ResService::Instance();
    return {static_cast<float>(s->GetBackToDownloadSize()), static_cast<float>(s->GetBackDownloadedSize())};
}

void Util::CheckNeedUpdate(const std::string& assetPath, int priority) {
    // Given without a leading "/"; the key is taken as written.
    const std::string path = "/assetbundle/android/" + assetPath;
    if (!ClientInfo::bPlayResDownload) return;
    ResService* s = ResService::Instance();
    if (s->CheckIsNeedUpdate(path)) s->CreateNewLoadQuest(path, priority, nullptr);
}

void Util::AsyncLoadCommTexture2D(const std::string& texPath, const engine::lua::LuaFunction& func) {
    AsyncResLoader::AsyncLoadCommTexture2D(texPath, func);
}

void Util::DestroyCommTexture2D(const std::string& texPath) { AsyncResLoader::DestroyCommTexture2D(texPath); }

// ---- video, screen effects and reflections ----
// The video player, the wet-weather and post-render effects, the plane reflection and the water
// reflection are not part of this build; with their service absent each call does nothing.

bool Util::PlayVideo(engine::SceneObject*, const std::string&, bool, bool) { return true; }
bool Util::PlayVideoMisc(engine::SceneObject*, const std::string&, bool, bool) { return true; }
bool Util::PreloadVideo(const std::string&, int, int, bool) { return false; }
void Util::ClearPreloadedVideo() {}
bool Util::SetVideoStand(engine::SceneObject*, const std::string&, bool) { return false; }
void Util::SetWetSetting(bool) {}
void Util::SetWetEffectIndex(int) {}
void Util::OpenWetEffect() {}
void Util::CloseWetEffect() {}
void Util::OpenRippleEffect() {}
void Util::CloseRippleEffect() {}
void Util::ForceSetWeatherState(bool, bool) {}
void Util::SetShadowMapFormat(bool, bool) {}
void Util::SetShadowMapTargetFPS(int) {}
void Util::SetBloomScale(bool) {}
void Util::OpenPlaneReflection(bool, int, const std::string&) {}
void Util::SetSceneWaterReflectionOffset(float) {}
void Util::SetSceneWaterReflectionLayers(int) {}

// ---- Lua ----

XC_LUA_REGISTER(UtilPassThrough) {
    using engine::lua::LuaFunction;
    using engine::SceneObject;
    engine::lua::ClassBuilder<Util>(L, "Util")
        .StaticFunction("DoLuaString", [](const std::string& s) { Util::DoLuaString(s); })
        .StaticFunction("ObjectIsExisted", [](SceneObject* o) { return Util::ObjectIsExisted(o); })
        .StaticFunction("OpenLuaIdeDebuger", &Util::OpenLuaIdeDebuger)
        .StaticFunction("GetLuaObjectCount", &Util::GetLuaObjectCount)
        .StaticFunction("GetLuaNullObjectCount", &Util::GetLuaNullObjectCount)
        .StaticFunction("OpenLuaObjectStatistic", &Util::OpenLuaObjectStatistic)
        .StaticFunction("PrintLuaObject", &Util::PrintLuaObject)
        .StaticFunction("PrintNullObjectName", &Util::PrintNullObjectName)
        .StaticFunction("DoLuaGCCollect", &Util::DoLuaGCCollect)
        .StaticFunction("DoGCCollect", &Util::DoGCCollect)
        .StaticFunction("ClearLuaPak", &Util::ClearLuaPak)
        .StaticFunction("LogMemoryStatus", [](bool detailed) { Util::LogMemoryStatus(detailed); })
        .StaticFunction("SetOnMemoryWarningCallback", [](LuaFunction fn) { Util::SetOnMemoryWarningCallback(fn); })
        .StaticFunction("GetMemoryStatus", &Util::GetMemoryStatus)
        .StaticFunction("GetMemoryReserved", &Util::GetMemoryReserved)
        .StaticFunction("SetGCDelayTime", [](int s) { Util::SetGCDelayTime(s); })
        .StaticFunction("ImmediateClearCache", &Util::ImmediateClearCache)
        .StaticFunction("DoUnloadUnusedAssets", &Util::DoUnloadUnusedAssets)
        .StaticFunction("GetMemoryVail", &Util::GetMemoryVail)
        .StaticFunction("DownloadManagerPause", &Util::DownloadManagerPause)
        .StaticFunction("DownloadManagerResume", &Util::DownloadManagerResume)
        .StaticFunction("SetMaxUnHandleResNum", [](int n) { Util::SetMaxUnHandleResNum(n); })
        .StaticFunction("SetMaxReqNumPerSecond", [](int n) { Util::SetMaxReqNumPerSecond(n); })
        .StaticFunction("SetSaveTmpDownloadPerReqNum", [](int n) { Util::SetSaveTmpDownloadPerReqNum(n); })
        .StaticFunction("SetDownloadNormaThreadNum", [](int n) { Util::SetDownloadNormaThreadNum(n); })
        .StaticFunction("SetDownloadBackThreadNum",
                        [](int a, int b, int c) { Util::SetDownloadBackThreadNum(a, b, c); })
        .StaticFunction("SetBackDownloadDiffNumPerFrame", [](int n) { Util::SetBackDownloadDiffNumPerFrame(n); })
        .StaticFunction("UpdateBackDownloadFlag", [](bool w, bool m) { Util::UpdateBackDownloadFlag(w, m); })
        .StaticFunction("GetDownloadProgress", &Util::GetDownloadProgress)
        .StaticFunction("CheckNeedUpdate", [](const std::string& p, int pri) { Util::CheckNeedUpdate(p, pri); })
        .StaticFunction("AsyncLoadCommTexture2D",
                        [](const std::string& p, LuaFunction fn) { Util::AsyncLoadCommTexture2D(p, fn); })
        .StaticFunction("DestroyCommTexture2D", [](const std::string& p) { Util::DestroyCommTexture2D(p); })
        .StaticFunction("PlayVideo", [](SceneObject* o, const std::string& u, bool s, bool l) { return Util::PlayVideo(o, u, s, l); })
        .StaticFunction("PlayVideoMisc",
                        [](SceneObject* o, const std::string& u, bool s, bool l) { return Util::PlayVideoMisc(o, u, s, l); })
        .StaticFunction("PreloadVideo", [](const std::string& u, int w, int h, bool s) { return Util::PreloadVideo(u, w, h, s); })
        .StaticFunction("ClearPreloadedVideo", &Util::ClearPreloadedVideo)
        .StaticFunction("SetVideoStand", [](SceneObject* o, const std::string& u, bool s) { return Util::SetVideoStand(o, u, s); })
        .StaticFunction("SetWetSetting", [](bool f) { Util::SetWetSetting(f); })
        .StaticFunction("SetWetEffectIndex", [](int i) { Util::SetWetEffectIndex(i); })
        .StaticFunction("OpenWetEffect", &Util::OpenWetEffect)
        .StaticFunction("CloseWetEffect", &Util::CloseWetEffect)
        .StaticFunction("OpenRippleEffect", &Util::OpenRippleEffect)
        .StaticFunction("CloseRippleEffect", &Util::CloseRippleEffect)
        .StaticFunction("ForceSetWeatherState", [](bool r, bool i) { Util::ForceSetWeatherState(r, i); })
        .StaticFunction("SetShadowMapFormat", [](bool h, bool m) { Util::SetShadowMapFormat(h, m); })
        .StaticFunction("SetShadowMapTargetFPS", [](int f) { Util::SetShadowMapTargetFPS(f); })
        .StaticFunction("SetBloomScale", [](bool b) { Util::SetBloomScale(b); })
        .StaticFunction("OpenPlaneReflection",
                        [](bool o, int s, const std::string& n) { Util::OpenPlaneReflection(o, s, n); })
        .StaticFunction("SetSceneWaterReflectionOffset", [](float f) { Util::SetSceneWaterReflectionOffset(f); })
        .StaticFunction("SetSceneWaterReflectionLayers", [](int m) { Util::SetSceneWaterReflectionLayers(m); });
}
