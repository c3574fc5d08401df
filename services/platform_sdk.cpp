#include "services/platform_sdk.h"

#include "core/lua_script_mgr.h"
#include "foundation/qlog.h"
#include "platform/host/host_activity.h"
#include "platform/host/network_interfaces.h"
#include "platform/host/pakx_helper.h"
#include "services/http_manager.h"

namespace {

using platform::HostValue;

void Host(std::string_view method, std::vector<HostValue> args = {}) { platform::Host()->Call(method, std::move(args)); }

HostValue Int(std::int32_t v) { return std::int64_t{v}; }

// Calls a stored Lua function when it is live; a missing one is no failure.
// A copy is called: the function may replace the stored one while it runs.
void CallIfLive(engine::lua::LuaFunction f) {
    if (f.IsAlive()) f.Call({});
}

}  // namespace

void PlatformSDK::OpenLogin(LuaFunction callback) {
    mCallback = std::move(callback);
    Host("OpenLogin");
}

void PlatformSDK::OpenYYBLogin(std::int32_t type, LuaFunction callback) {
    QLog::Log("OpenYYBLogin type = {0}", type);
    mCallback = std::move(callback);
    Host("OpenYYBLogin", {Int(type)});
}

void PlatformSDK::OpenPay(const std::string& chargeId, std::int32_t amount, std::int32_t price, std::int32_t pid,
                          std::int32_t sid, std::int32_t rid, const std::string& platformUserId,
                          const std::string& platformUserName, const std::string& serverName,
                          const std::string& moneyName, float exchange, const std::string& roleName,
                          const std::string& extra, const std::string& ext1, const std::string& ext2,
                          const std::string& ext3) {
    Host("OpenPay", {chargeId, Int(amount), Int(price), Int(pid), Int(sid), Int(rid), platformUserId, platformUserName,
                     serverName, moneyName, static_cast<double>(exchange), roleName, extra, ext1, ext2, ext3});
}

void PlatformSDK::setUserInfo(std::int32_t pid, std::int32_t sid, std::int32_t rid, const std::string& platformUserId,
                              const std::string& platformUserName, const std::string& serverName,
                              const std::string& roleName, std::int32_t roleLevel, const std::string& extraInfo) {
    Host("setUserInfo", {Int(pid), Int(sid), Int(rid), platformUserId, platformUserName, serverName, roleName,
                         Int(roleLevel), extraInfo});
}

void PlatformSDK::SendStatistic(std::int32_t type, const std::string& msg) { Host("SendStatistic", {Int(type), msg}); }
void PlatformSDK::OpenUserPanel() { Host("OpenUserPanel"); }
void PlatformSDK::Logout(const std::string& username) { Host("Logout", {username}); }

void PlatformSDK::nativeLoginCallback(const std::string& message) {
    const LuaFunction callback = mCallback;
    if (callback.IsAlive()) callback.Call({message});
}

void PlatformSDK::ShowLoadCircle(bool isShow) {
    if (isShow)
        PakxHelper::showProgress("Loading...");
    else
        PakxHelper::closeProgress();
}

std::string PlatformSDK::GetUserIPAddress() {
    std::string address;
    for (const platform::NetworkInterface& n : platform::ListNetworkInterfaces()) {
        if (!n.supportsIPv4 || n.unicastAddresses.empty()) continue;
        for (const platform::UnicastAddress& a : n.unicastAddresses)
            if (a.family == platform::AddressFamily::IPv4) address = a.text;
    }
    return address;
}

std::string PlatformSDK::CallPlatformFunc(std::string_view key, std::string_view data, std::string_view lua_callback) {
    return platform::Host()->CallPlatformFunc(std::string(key), std::string(data), std::string(lua_callback));
}

std::string PlatformSDK::CallPlatformFunc(std::string_view, std::string_view, const LuaFunction&) { return {}; }

void PlatformSDK::CallPauseEvent() { CallIfLive(PauseCallback); }
void PlatformSDK::CallReBackEvent() { CallIfLive(RebackCallback); }

void PlatformSDK::CallScriptFunc(const std::string& message) {
    LuaScriptMgr* lua = LuaScriptMgr::Current();
    if (lua == nullptr) {
        QLog::LogError("PlatformSDK CallScriptFunc: no Lua host");
        return;
    }
    lua->CallLuaFunction("PlatformInterface.CallScriptFunc", {engine::lua::LuaValue(message)});
}

void PlatformSDK::ReStartResourceUpdate() {
    const RestartHooks& h = mRestartHooks;
    if (h.setReConnect == nullptr || h.openLoadPanel == nullptr || h.toShowPanel == nullptr) {
        QLog::LogError("PlatformSDK ReStartResourceUpdate: no update flow in this client");
        return;
    }
    h.setReConnect();
    if (LuaScriptMgr* lua = LuaScriptMgr::Current()) {
        lua->SetLuaUpdateFun("");
        lua->SetLuaLateUpdateFun("");
    }
    h.openLoadPanel();
    h.toShowPanel();
}

// Both are sent for their effect: the callback is not handed to the request.
void PlatformSDK::DoGetRequest(const std::string& url, const HttpDelegate&) {
    QLog::Log("PlatformSDK DoGetRequest");
    HttpManager http(false);
    http.SetUrl(url);
    http.SetConnectTimeOut(10);
    http.SetRetryCount(3);
    http.SetIsPost(false);
    http.AsyncHttpGetRequest();
}

void PlatformSDK::DoPostRequest(const std::string& url, const std::optional<Params>& param, const HttpDelegate&) {
    QLog::Log("PlatformSDK DoPostRequest");
    HttpManager http(false);
    http.SetUrl(url);
    if (param)
        for (const auto& [key, value] : *param) http.SetParams(key, value);
    http.SetConnectTimeOut(10);
    http.SetRetryCount(3);
    http.SetIsPost(true);
    http.AsyncHttpRequest();
}

void PlatformSDK::RebootApplication() { Host("RebootApplication"); }
