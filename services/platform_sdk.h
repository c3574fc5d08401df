#pragma once
// The platform's account, payment and statistics services, reached through the host activity:
// every operation is one named host call with plain arguments. What the host reports later comes
// back as messages on "GameMain" (PlatformMsgHandler), which hand the login results here. A failed
// host call reaches the caller; for a Lua caller that is a Lua error. Main thread only.
//
// Init, Update, QuitGame, OnStartLuaDone and Free have nothing to do on this platform; the main
// loop calls the first four at fixed points all the same.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/lua/reference.h"
#include "foundation/singleton.h"
#include "services/platform_win_virtual.h"

// The main loop's reconnect flag, the loading panel (opened, then initialised) and the update
// flow's panel state.
struct ResourceUpdateRestartHooks {
    void (*setReConnect)() = nullptr;
    void (*openLoadPanel)() = nullptr;
    void (*toShowPanel)() = nullptr;
};

class PlatformSDK : public Singleton<PlatformSDK> {
public:
    using LuaFunction = engine::lua::LuaFunction;

    // Receives login results; written by OpenLogin and OpenYYBLogin, which share it.
    LuaFunction mCallback;
    // The application went to the background / came back.
    LuaFunction PauseCallback;
    LuaFunction RebackCallback;

    // What ReStartResourceUpdate reaches above this layer, filled by the composition root.
    using RestartHooks = ResourceUpdateRestartHooks;
    static inline RestartHooks mRestartHooks;

    // ---- lifecycle ----
    void Init() {}
    void Update() {}
    void QuitGame() {}
    void OnStartLuaDone() {}
    void Free() {}

    // ---- account, payment, statistics ----
    void OpenLogin(LuaFunction callback);
    void OpenYYBLogin(std::int32_t type, LuaFunction callback);
    void OpenPay(const std::string& chargeId, std::int32_t amount, std::int32_t price, std::int32_t pid,
                 std::int32_t sid, std::int32_t rid, const std::string& platformUserId,
                 const std::string& platformUserName, const std::string& serverName, const std::string& moneyName,
                 float exchange, const std::string& roleName, const std::string& extra, const std::string& ext1,
                 const std::string& ext2, const std::string& ext3);
    void setUserInfo(std::int32_t pid, std::int32_t sid, std::int32_t rid, const std::string& platformUserId,
                     const std::string& platformUserName, const std::string& serverName, const std::string& roleName,
                     std::int32_t roleLevel, const std::string& extraInfo);
    void SendStatistic(std::int32_t type, const std::string& msg);
    void OpenUserPanel();
    void Logout(const std::string& username);
    // The host's login result: to mCallback when one is stored.
    void nativeLoginCallback(const std::string& message);
    bool GetPlatForm() const { return true; }
    // The host's progress circle with "Loading...", or closes it.
    void ShowLoadCircle(bool isShow);
    // The last IPv4 unicast address of the device's interfaces; "" when there is none.
    std::string GetUserIPAddress();

    // ---- generic channel, callbacks, control ----
    // The host's "CallPlatformFunc"(key, data, callback name) and its answer.
    std::string CallPlatformFunc(std::string_view key, std::string_view data, std::string_view lua_callback);
    // With a Lua function as the callback: no host call, "".
    std::string CallPlatformFunc(std::string_view key, std::string_view data, const LuaFunction& lua_callback);
    void SetPauseCallback(LuaFunction callback) { PauseCallback = std::move(callback); }
    void SetRebackCallback(LuaFunction callback) { RebackCallback = std::move(callback); }
    void CallPauseEvent();
    void CallReBackEvent();
    // Lua "PlatformInterface.CallScriptFunc"(message).
    void CallScriptFunc(const std::string& message);
    // Runs the resource update again while the game runs: the Lua game stops being ticked at once
    // and the update starts over from its panel state.
    void ReStartResourceUpdate();

    // Requests sent for their effect: no answer reaches the caller (the callback is not used).
    using HttpDelegate = PlatformWinVirtual::HttpDelegate;
    void DoGetRequest(const std::string& url, const HttpDelegate& callback = {});
    // The parameters go in their order.
    using Params = std::vector<std::pair<std::string, std::string>>;
    void DoPostRequest(const std::string& url, const std::optional<Params>& param, const HttpDelegate& callback = {});

    // The host's "RebootApplication".
    void RebootApplication();
};
