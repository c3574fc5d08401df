/*
 * Gives Lua scripts two singletons, SmoothModule and CSSleepManager: a script takes the object
 * from GetInstance and then uses the bound methods and, for the second class, the properties on
 * it.
 */
#include "client/client_lua.h"
#include "client/smooth_module.h"
#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"

// Both specialisations have to come before the binding function, since a template must be
// specialised ahead of the first use that would instantiate it.
template <>
struct LuaSingletonHandle<SmoothModule> : std::true_type {};
template <>
struct LuaSingletonHandle<CSSleepManager> : std::true_type {};

void BindSmoothModuleLua(lua_State* L) {
    // SetPlayerQualityLevel is a static member, so its lambda takes the object and ignores it;
    // scripts can then call it on the instance like the methods beside it.
    engine::lua::ClassBuilder<SmoothModule>(L, "SmoothModule")
        .StaticFunction("GetInstance", [] { return SmoothModule::GetInstance(); })
        .StaticFunction("getMicroseconds", &SmoothModule::getMicroseconds)
        .Method("SetSmoothFpsConfig", &SmoothModule::SetSmoothFpsConfig)
        .Method("GetSmoothLevel", &SmoothModule::GetSmoothLevel)
        .Method("SetPlayerQualityLevel", [](SmoothModule&, int level) { SmoothModule::SetPlayerQualityLevel(level); });
    engine::lua::ClassBuilder<CSSleepManager>(L, "CSSleepManager")
        .StaticFunction("GetInstance", [] { return CSSleepManager::GetInstance(); })
        .Method("StartSleepManager", &CSSleepManager::StartSleepManager)
        .Method("StopSleepManager", &CSSleepManager::StopSleepManager)
        .Method("SetLight", &CSSleepManager::SetLight)
        .Method("ResetLight", &CSSleepManager::ResetLight)
        .Method("OnWakeUp", &CSSleepManager::OnWakeUp)
        .Method("OnSleep", &CSSleepManager::OnSleep)
        .Property("IsWakeUp", &CSSleepManager::IsWakeUp)
        .Property("canCheck", &CSSleepManager::canCheck)
        .Property("idelCount", &CSSleepManager::idelCount)
        .Property("maxIdelCount", &CSSleepManager::maxIdelCount)
        .Property("checkDeltaTime", &CSSleepManager::checkDeltaTime);
}
