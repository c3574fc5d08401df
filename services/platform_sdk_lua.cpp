#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "services/platform_sdk.h"
#include "services/services_lua.h"

template <>
struct LuaSingletonHandle<PlatformSDK> : std::true_type {};

namespace {

using engine::lua::LuaFunction;
using engine::lua::LuaValue;

PlatformSDK& Sdk() { return *PlatformSDK::GetInstance(); }

// Scripts call these on the class table (PlatformSDK.OpenLogin(fn)) or on the instance
// (PlatformSDK.GetInstance():OpenLogin(fn)); both reach the one instance.
struct Ops {
    static void Init() { Sdk().Init(); }
    static void Update() { Sdk().Update(); }
    static void OnStartLuaDone() { Sdk().OnStartLuaDone(); }
    static void QuitGame() { Sdk().QuitGame(); }
    static void Free() { Sdk().Free(); }
    static void OpenLogin(LuaFunction f) { Sdk().OpenLogin(std::move(f)); }
    static void OpenYYBLogin(std::int32_t type, LuaFunction f) { Sdk().OpenYYBLogin(type, std::move(f)); }
    static void OpenPay(std::string chargeId, std::int32_t amount, std::int32_t price, std::int32_t pid,
                        std::int32_t sid, std::int32_t rid, std::string platformUserId, std::string platformUserName,
                        std::string serverName, std::string moneyName, float exchange, std::string roleName,
                        std::string extra, std::string ext1, std::string ext2, std::string ext3) {
        Sdk().OpenPay(chargeId, amount, price, pid, sid, rid, platformUserId, platformUserName, serverName, moneyName,
                      exchange, roleName, extra, ext1, ext2, ext3);
    }
    static void setUserInfo(std::int32_t pid, std::int32_t sid, std::int32_t rid, std::string platformUserId,
                            std::string platformUserName, std::string serverName, std::string roleName,
                            std::int32_t roleLevel, std::string extraInfo) {
        Sdk().setUserInfo(pid, sid, rid, platformUserId, platformUserName, serverName, roleName, roleLevel, extraInfo);
    }
    static void SendStatistic(std::int32_t type, std::string msg) { Sdk().SendStatistic(type, msg); }
    static void OpenUserPanel() { Sdk().OpenUserPanel(); }
    static void Logout(std::string username) { Sdk().Logout(username); }
    static void nativeLoginCallback(std::string message) { Sdk().nativeLoginCallback(message); }
    static bool GetPlatForm() { return Sdk().GetPlatForm(); }
    static void ShowLoadCircle(bool isShow) { Sdk().ShowLoadCircle(isShow); }
    static std::string GetUserIPAddress() { return Sdk().GetUserIPAddress(); }
    // The overload follows the third argument's Lua type.
    static std::string CallPlatformFunc(std::string key, std::string data, LuaValue callback) {
        if (const std::string* name = callback.AsStringPtr()) return Sdk().CallPlatformFunc(key, data, *name);
        if (const LuaFunction* f = callback.AsFunction()) return Sdk().CallPlatformFunc(key, data, *f);
        throw std::invalid_argument("CallPlatformFunc: the third argument must be a string or a function");
    }
    static void SetPauseCallback(LuaFunction f) { Sdk().SetPauseCallback(std::move(f)); }
    static void SetRebackCallback(LuaFunction f) { Sdk().SetRebackCallback(std::move(f)); }
    static void CallPauseEvent() { Sdk().CallPauseEvent(); }
    static void CallReBackEvent() { Sdk().CallReBackEvent(); }
    static void CallScriptFunc(std::string message) { Sdk().CallScriptFunc(message); }
    static void ReStartResourceUpdate() { Sdk().ReStartResourceUpdate(); }
};

template <class R, class... A>
void Both(engine::lua::ClassBuilder<PlatformSDK>& b, const char* name, R (*f)(A...)) {
    b.StaticFunction(name, f);
    b.Method(name, [f](PlatformSDK&, A... a) -> R { return f(std::move(a)...); });
}

}  // namespace

void BindPlatformSDKLua(lua_State* L) {
    engine::lua::ClassBuilder<PlatformSDK> b(L, "PlatformSDK");
    b.StaticFunction("GetInstance", [] { return PlatformSDK::GetInstance(); });
    Both(b, "Init", &Ops::Init);
    Both(b, "Update", &Ops::Update);
    Both(b, "OnStartLuaDone", &Ops::OnStartLuaDone);
    Both(b, "QuitGame", &Ops::QuitGame);
    Both(b, "Free", &Ops::Free);
    Both(b, "OpenLogin", &Ops::OpenLogin);
    Both(b, "OpenYYBLogin", &Ops::OpenYYBLogin);
    Both(b, "OpenPay", &Ops::OpenPay);
    Both(b, "setUserInfo", &Ops::setUserInfo);
    Both(b, "SendStatistic", &Ops::SendStatistic);
    Both(b, "OpenUserPanel", &Ops::OpenUserPanel);
    Both(b, "Logout", &Ops::Logout);
    Both(b, "nativeLoginCallback", &Ops::nativeLoginCallback);
    Both(b, "GetPlatForm", &Ops::GetPlatForm);
    Both(b, "ShowLoadCircle", &Ops::ShowLoadCircle);
    Both(b, "GetUserIPAddress", &Ops::GetUserIPAddress);
    Both(b, "CallPlatformFunc", &Ops::CallPlatformFunc);
    Both(b, "SetPauseCallback", &Ops::SetPauseCallback);
    Both(b, "SetRebackCallback", &Ops::SetRebackCallback);
    Both(b, "CallPauseEvent", &Ops::CallPauseEvent);
    Both(b, "CallReBackEvent", &Ops::CallReBackEvent);
    Both(b, "CallScriptFunc", &Ops::CallScriptFunc);
    Both(b, "ReStartResourceUpdate", &Ops::ReStartResourceUpdate);
}
