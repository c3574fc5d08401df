// StatHelper in Lua. The switches and timers are class-wide in C++; Lua reaches the switches as
// methods and fields of the instance, as scripts have always written them, and the alert, report,
// upload and timer operations as functions of the class.
#include <string>

#include "core/main_loop_switches.h"
#include "diagnostics/diagnostics_lua.h"
#include "diagnostics/stat_helper.h"
#include "engine/lua/lua.h"

namespace {

using SH = StatHelper;

// A class-wide switch as a field of the instance.
template <bool* Switch>
auto Get() {
    // The flag's address is the template argument, so the lambda captures nothing and each flag
    // gets its own stateless reader. The instance parameter is there only to fit the property's
    // call shape: with m_enable_gui true, a read through any instance answers true. Only a plain
    // bool has the needed bool* address, which is why the two atomic switches and the integer
    // mPSCnt are bound with their own lambdas further down.
    return [](const SH&) { return *Switch; };
}
// The write counterpart stores the value and does nothing else, so a field assignment is not the
// same as calling the setter method of that switch. Assigning enableFpsPanel = true flips the flag
// that StaticPanel::OnPostRender tests, but puts no graph on a camera; that is the work of the
// setEnableFpsPanel method. Use this helper only where a bare store is enough.
template <bool* Switch>
auto Set() {
    // This is a plain, unsynchronised store. A flag that other threads read has to be atomic and
    // go through store, as mErrorPrint and m_upload_lua_error do.
    return [](SH&, bool v) { *Switch = v; };
}

}  // namespace

// Method entries take the instance first and mostly ignore it, forwarding to a class-wide
// function; GetNowFPS, count_Fps, count_frame and start_count really read or write the object.
// StaticFunction and StaticProperty entries need no instance, so alerts and timers can be used
// from scripts before the component exists. Nothing here switches threads: CreateInstance,
// upLoadError and UploadFile keep their main-thread rule, so scripts calling them must run there.
void BindStatHelperLua(lua_State* L) {
    // The quoted names are what scripts depend on, so a C++ member can be renamed freely while its
    // string stays. mLuaMgrUpdate and mXClientUpdate appear as StatHelper fields although their
    // storage is in MainLoopSwitches. BeginSample, EndSample and OKCancleWindow have empty bodies
    // but remain bound, so that scripts calling them find a function.
    engine::lua::ClassBuilder<SH>(L, "StatHelper")
        .StaticFunction("CreateInstance", [] { return SH::CreateInstance(); })
        .StaticFunction("Instance", [] { return SH::Instance(); })
        .Method("setLuaMgrUpdate", [](SH&, bool v) { SH::setLuaMgrUpdate(v); })
        .Method("setXClientUpdate", [](SH&, bool v) { SH::setXClientUpdate(v); })
        .Method("SetEnableGUI", [](SH&, bool v) { SH::SetEnableGUI(v); })
        .Method("GetEnableGUI", [](SH&) { return SH::GetEnableGUI(); })
        .Method("SetEnableGUIDetail", [](SH&, bool v) { SH::SetEnableGUIDetail(v); })
        .Method("GetEnableGUIDetail", [](SH&) { return SH::GetEnableGUIDetail(); })
        .Method("SetEnableDisplayPerformance", [](SH&, bool v) { SH::SetEnableDisplayPerformance(v); })
        .Method("SetEnableDisplayFpsOnly", [](SH&, bool v) { SH::SetEnableDisplayFpsOnly(v); })
        .Method("SetEnableDisplayMemOnly", [](SH&, bool v) { SH::SetEnableDisplayMemOnly(v); })
        .Method("SetEnablePrintStatSpf", [](SH&, bool v) { SH::SetEnablePrintStatSpf(v); })
        .Method("SetHideAllEffect", [](SH&, bool v) { SH::SetHideAllEffect(v); })
        .Method("GetHideAllEffect", [](SH&) { return SH::GetHideAllEffect(); })
        .Method("SetHideMainRoleEffect", [](SH&, bool v) { SH::SetHideMainRoleEffect(v); })
        .Method("GetHideMainRoleEffect", [](SH&) { return SH::GetHideMainRoleEffect(); })
        .Method("SetHideOtherRoleEffect", [](SH&, bool v) { SH::SetHideOtherRoleEffect(v); })
        .Method("GetHideOtherRoleEffect", [](SH&) { return SH::GetHideOtherRoleEffect(); })
        .Method("SetHideSceneEffect", [](SH&, bool v) { SH::SetHideSceneEffect(v); })
        .Method("GetHideSceneEffect", [](SH&) { return SH::GetHideSceneEffect(); })
        .Method("SetOpenLogDebug", [](SH&, bool v) { SH::SetOpenLogDebug(v); })
        .Method("GetOpenLogDebug", [](SH&) { return SH::GetOpenLogDebug(); })
        .Method("SetOpenLogModelDebug", [](SH&, bool v) { SH::SetOpenLogModelDebug(v); })
        .Method("GetOpenLogModelDebug", [](SH&) { return SH::GetOpenLogModelDebug(); })
        .Method("SetOpenLogEffectDebug", [](SH&, bool v) { SH::SetOpenLogEffectDebug(v); })
        .Method("GetOpenLogEffectDebug", [](SH&) { return SH::GetOpenLogEffectDebug(); })
        .Method("getEnableFpsPanel", [](SH&) { return SH::getEnableFpsPanel(); })
        .Method("setEnableFpsPanel", [](SH&, bool v) { SH::setEnableFpsPanel(v); })
        .Method("GetNowFPS", &SH::GetNowFPS)
        .Method("GetFXCreateCount", [](SH&) { SH::GetFXCreateCount(); })
        .Method("GetModelRootNodeAllInfo", [](SH&) { SH::GetModelRootNodeAllInfo(); })
        .Method("GetModelTemplatePoolNodeAllInfo", [](SH&) { SH::GetModelTemplatePoolNodeAllInfo(); })
        .Method("ShowTextureList", [](SH&) { SH::ShowTextureList(); })
        .Method("PrintMemPerformanceLog", [](SH&) { SH::PrintMemPerformanceLog(); })
        .Property("m_enable_gui", Get<&SH::m_enable_gui>(), Set<&SH::m_enable_gui>())
        .Property("m_enable_gui_detail", Get<&SH::m_enable_gui_detail>(), Set<&SH::m_enable_gui_detail>())
        .Property("m_display_stats_performance", Get<&SH::m_display_stats_performance>(),
                  Set<&SH::m_display_stats_performance>())
        .Property("enableFpsPanel", Get<&SH::enableFpsPanel>(), Set<&SH::enableFpsPanel>())
        .Property("mLuaMgrUpdate", Get<&MainLoopSwitches::mLuaMgrUpdate>(), Set<&MainLoopSwitches::mLuaMgrUpdate>())
        .Property("mXClientUpdate", Get<&MainLoopSwitches::mXClientUpdate>(), Set<&MainLoopSwitches::mXClientUpdate>())
        .Property("count_Fps", &SH::count_Fps)
        .Property("count_frame", &SH::count_frame)
        .Property("start_count", &SH::start_count)
        .Property("mPSCnt", [](const SH&) { return SH::mPSCnt; }, [](SH&, int v) { SH::mPSCnt = v; })
        .StaticProperty(
            "mErrorPrint", [] { return SH::mErrorPrint.load(); }, [](bool v) { SH::mErrorPrint.store(v); })
        .StaticProperty(
            "m_upload_lua_error", [] { return SH::m_upload_lua_error.load(); },
            [](bool v) { SH::m_upload_lua_error.store(v); })
        .StaticFunction("AlertWindow", &SH::AlertWindow)
        .StaticFunction("upLoadError", &SH::upLoadError)
        .StaticFunction("StrToMD5", &SH::StrToMD5)
        .StaticFunction("UploadFile", &SH::UploadFile)
        .StaticFunction("BeginTimer", &SH::BeginTimer)
        .StaticFunction("EndTimer", &SH::EndTimer)
        .StaticFunction("LogTime", &SH::LogTime)
        .StaticFunction("LogTimeMS", &SH::LogTimeMS)
        .StaticFunction("BeginSample", &SH::BeginSample)
        .StaticFunction("EndSample", &SH::EndSample)
        .StaticFunction("OKCancleWindow", &SH::OKCancleWindow);
}

// All three binders fill the same Lua state, so one call here makes the diagnostics classes
// available to its scripts.
void BindDiagnosticsLua(lua_State* L) {
    BindStatHelperLua(L);
    BindLuaDebugToolLua(L);
    BindPerformanceModuleLua(L);
}
