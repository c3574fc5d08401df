// The main loop's class-wide switches and operations in Lua: pause, quit and restart, and the
// unload, collection and memory policy. The component itself is not handed to scripts.
#include <optional>
#include <string>
#include <tuple>

#include "core/core_lua.h"
#include "core/xclient_proxy.h"
#include "engine/lua/lua.h"

// Hands the switches over as addresses of the class's static members, so scripts and the main loop
// work on the same storage and a change on one side shows on the other. The memory warning
// callback is not among the properties: scripts can only replace it through
// SetOnMemoryWarningCallback.
void BindXClientProxyLua(lua_State* L) {
    using X = xClientProxy;
    // OnQuitGame goes through a lambda because a default argument is not part of a function
    // pointer's type. The optional lets a script leave the argument out, which becomes an empty
    // string, and the temporary string lives until the call has returned, so the string_view made
    // from it stays valid.
    engine::lua::ClassBuilder<X>(L, "xClientProxy")
        .StaticProperty("mPaused", &X::mPaused)
        .StaticProperty("m_upload_csharp_error", &X::m_upload_csharp_error)
        .StaticProperty("IsReConnect", &X::IsReConnect)
        .StaticProperty("mLoadMainLua", &X::mLoadMainLua)
        .StaticProperty("mGCDelayTime", &X::mGCDelayTime)
        .StaticProperty("mNeedUnloadUnusedAssetsThreshold", &X::mNeedUnloadUnusedAssetsThreshold)
        .StaticProperty("mNeedUnloadUnusedAssetsWeight", &X::mNeedUnloadUnusedAssetsWeight)
        .StaticProperty("mNeedUnloadUnusedAssets", &X::mNeedUnloadUnusedAssets)
        .StaticProperty("mLastGcTime", &X::mLastGcTime)
        .StaticProperty("mOnMemoryWarningCounter", &X::mOnMemoryWarningCounter)
        .StaticProperty("mClearCacheHalfConsted", &X::mClearCacheHalfConsted)
        .StaticFunction("Pause", &X::Pause)
        .StaticFunction("Resume", &X::Resume)
        .StaticFunction("OnQuitGame", [](std::optional<std::string> p) { X::OnQuitGame(p.value_or("")); })
        .StaticFunction("OnCancleGameStart", &X::OnCancleGameStart)
        .StaticFunction("Restart", &X::Restart)
        .StaticFunction("IsSetForceCancelQuit", &X::IsSetForceCancelQuit)
        .StaticFunction("UnloadUnusedAssets", &X::UnloadUnusedAssets)
        .StaticFunction("DoUnloadUnusedAssets", &X::DoUnloadUnusedAssets)
        .StaticFunction("DoGCCollect", &X::DoGCCollect)
        .StaticFunction("DoLuaGCCollect", &X::DoLuaGCCollect)
        .StaticFunction("SetGCDelayTime", &X::SetGCDelayTime)
        .StaticFunction("SetGCWeightThreshold", &X::SetGCWeightThreshold)
        .StaticFunction("ImmediateClearCache", &X::ImmediateClearCache)
        .StaticFunction("SetOnMemoryWarningCallback", [](engine::lua::LuaFunction f) { X::SetOnMemoryWarningCallback(f); })
        .StaticFunction("GetMemoryStatus",
                        [] {
                            // The C++ function writes through references, which a script cannot
                            // pass, so the locals take the figures and go back as a tuple. Its
                            // order is what scripts rely on: total, unallocated, Lua.
                            int total = 0, unallocated = 0, lua = 0;
                            X::GetMemoryStatus(total, unallocated, lua);
                            return std::make_tuple(total, unallocated, lua);
                        })
        .StaticFunction("GetMemoryReserved",
                        [] {
                            // Same conversion of reference parameters into results, here in the
                            // order mono, native, both in whole MB.
                            int mono = 0, native = 0;
                            X::GetMemoryReserved(mono, native);
                            return std::make_tuple(mono, native);
                        })
        .StaticFunction("LogMemoryStatus", &X::LogMemoryStatus);
}
