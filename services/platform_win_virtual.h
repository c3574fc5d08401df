#pragma once
// The Windows build's platform shell. Its virtual operations mirror the platform SDK of the phone
// (PlatformSDK) and do nothing here; a Windows build derives from PlatformWin and fills what it
// needs. Its helpers wrap Win32 (platform/win32): the game process's window, polling that
// window's visibility, minimised state and focus with reports to Lua, maximising and minimising
// it, finding a process by its executable name, and fetching the platform configuration script.
//
// On the phone nothing creates these classes: the shell stays dormant. Main thread only;
// GetPlatformConfig blocks its caller for up to the fetch's time-out, PlatformConfigFetch runs the
// same fetch on a worker thread.
//
// The configuration fetch runs only what it can vouch for: a packaged script, or a script that
// came over verified https and whose SHA-256 equals the digest setting `platformConfigSha256`.
// Such a script is kept under the writable folder ("platform/<name>"), never in the package.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/lua/reference.h"
#include "platform/win32/win32.h"

class PlatformWinVirtual {
public:
    using HWND = win32::HWND;
    using LuaFunction = engine::lua::LuaFunction;
    using LuaValues = std::vector<engine::lua::LuaValue>;
    using Dictionary = std::map<std::string, std::string>;
    using Bytes = std::vector<std::uint8_t>;

    // ---- nested types ----
    using GetAncestorFlags = win32::GetAncestorFlags;
    using enum win32::GetAncestorFlags;
    using COPYDATASTRUCT = win32::COPYDATASTRUCT;
    using WNDENUMPROC = win32::WNDENUMPROC;
    using HttpDelegate =
        std::function<void(std::int32_t resultCode, const std::string& responseString, std::int32_t length, bool isSuccess)>;
    using GetDelegate = std::function<void(const std::string& url, HttpDelegate callback)>;
    using PostDelegate = std::function<void(const std::string& url, const Dictionary& parameters, HttpDelegate callback)>;
    // Calls a global Lua function; nothing when there was none to call.
    using CallLuaFunctionDelegate = std::function<std::optional<LuaValues>(const std::string& name, const LuaValues& args)>;

    // ---- constants (their Win32 values) ----
    static constexpr int SW_HIDE = win32::SW_HIDE, SW_NORMAL = win32::SW_NORMAL, SW_MAXIMIZE = win32::SW_MAXIMIZE,
                         SW_SHOWNOACTIVATE = win32::SW_SHOWNOACTIVATE, SW_SHOW = win32::SW_SHOW,
                         SW_MINIMIZE = win32::SW_MINIMIZE, SW_RESTORE = win32::SW_RESTORE,
                         SW_SHOWDEFAULT = win32::SW_SHOWDEFAULT;
    static constexpr int WM_CLOSE = static_cast<int>(win32::WM_CLOSE), WM_COPYDATA = static_cast<int>(win32::WM_COPYDATA);

    // ---- fields ----
    GetDelegate getDelegate;    // HTTP GET service of the embedding build
    PostDelegate postDelegate;  // HTTP POST service
    CallLuaFunctionDelegate callLuaFunctionDelegate;

    static inline std::string browser_tool_path;
    static inline std::string browser_process_name = "WebBrowserTool.exe";
    static inline std::string parameters;  // the client's command-line parameters
    static inline std::string plat_extra;
    static inline std::map<std::uint32_t, HWND> wnd_dict;  // the window found per process
    static inline HWND game_wnd = 0;
    // game_wnd_init: the game window was looked up. lua_init: Lua takes window reports. The last
    // three: the states last seen.
    static inline bool game_wnd_init = false, lua_init = false, isGameWindowVisible = false, isGameWindowIconic = false,
                       isGameWindowFocus = false;

    // ---- settings of the configuration fetch ----
    // SHA-256 (hexadecimal) a fetched platform script must have; empty: none is accepted.
    static inline std::string platformConfigSha256;
    // The whole request, connection included.
    static inline long platformConfigTimeoutMs = 10000;
    // A larger answer is refused.
    static constexpr std::size_t kMaxPlatformConfigBytes = 1 << 20;

    // ---- virtual operations, in slot order ----
    virtual void Init() {}
    virtual void OpenLogin() {}
    virtual void OpenPay(const std::string& /*chargeId*/, std::int32_t /*amount*/, std::int32_t /*price*/,
                         std::int32_t /*pid*/, std::int32_t /*sid*/, std::int32_t /*rid*/,
                         const std::string& /*platformUserId*/, const std::string& /*platformUserName*/,
                         const std::string& /*serverName*/, const std::string& /*moneyName*/, float /*exchange*/,
                         const std::string& /*roleName*/, const std::string& /*extra*/, const std::string& /*ext1*/,
                         const std::string& /*ext2*/, const std::string& /*ext3*/) {}
    virtual void SetUserInfo(std::int32_t /*pid*/, std::int32_t /*sid*/, std::int32_t /*rid*/,
                             const std::string& /*platformUserId*/, const std::string& /*platformUserName*/,
                             const std::string& /*serverName*/, const std::string& /*roleName*/,
                             std::int32_t /*roleLevel*/, const std::string& /*extraInfo*/) {}
    virtual void SendStatistic(std::int32_t /*type*/, const std::string& /*message*/) {}
    virtual void OpenUserPanel() {}
    virtual void Logout(const std::string& /*userName*/) {}
    virtual void QuitGame() {}
    virtual void Update() {}
    virtual void OnStartLuaDone() {}
    virtual std::string CallPlatformFunc(const std::string& /*key*/, const std::string& /*data*/,
                                         const LuaFunction& /*callback*/) {
        return {};
    }
    // Through callLuaFunctionDelegate; nothing without one.
    virtual std::optional<LuaValues> CallLuaFunction(const std::string& name, const LuaValues& args);
    virtual bool CanUsePlatformBySelf() { return false; }
    virtual std::string GetPlatformLuaName() { return "platform.lua"; }
    virtual std::string GetPlatUrl() { return {}; }

    virtual ~PlatformWinVirtual() = default;

    // ---- window polling and reports ----
    // Each compares the window's state with the last one seen; a change is stored, logged and
    // reported. A zero handle is logged and skipped.
    void CheckGameWindowVisibleChange(HWND gameWnd);
    void CheckGameWindowIconicChange(HWND gameWnd);
    void CheckGameWindowFocusChange(HWND gameWnd);
    // To the Lua function of the same name, once lua_init is set; before that, nothing.
    void OnGameWindowVisibleChange(bool visible);
    void OnGameWindowIconicChange(bool iconic);
    void OnGameWindowFocusChange(bool focus);
    // Walks from the window up through its parents.
    bool IsWindowHiddenInHierarchy(HWND wnd);
    bool IsWindowIconicInHierarchy(HWND wnd);
    bool IsWindowFocusInHierarchy(HWND wnd);

    // The local clock's seconds since 1970-01-01 on that same clock, rounded to the nearest whole
    // second (halves to the even one).
    std::int64_t GetTimestamp();
    static std::int64_t GetTimestamp(std::chrono::system_clock::time_point now);

    // The platform configuration script as text: the packaged "platform/<GetPlatformLuaName()>",
    // else a verified copy kept under the writable folder, else a verified fetch (then kept), else
    // the packaged "platform/platform.lua". No bytes (logged) when even that is missing.
    Bytes GetPlatformConfig();
    // The script from GetPlatUrl(); no bytes unless the address is https, the answer is 200 and
    // its SHA-256 matches the setting.
    Bytes GetPlatformConfigFromUrl();

    // The first two choices of GetPlatformConfig (or its fallback, for a name that is no plain
    // file name); nothing when only a fetch can tell.
    std::optional<Bytes> LocalPlatformConfig();
    // The last two: a fetched script is kept and answered, no bytes give the fallback.
    Bytes SettlePlatformConfig(Bytes fetched);

    // GetPlatformConfigFromUrl on a worker thread, so that the caller's frames go on while the
    // server answers. Made on the main thread, which polls Done() and then takes Finish(); the
    // fetch keeps the time-out of the settings, and Cancel (or the destructor) ends it at once.
    class PlatformConfigFetch {
    public:
        explicit PlatformConfigFetch(PlatformWinVirtual& shell);
        ~PlatformConfigFetch();
        PlatformConfigFetch(const PlatformConfigFetch&) = delete;
        PlatformConfigFetch& operator=(const PlatformConfigFetch&) = delete;

        bool Done() const;
        void Cancel();
        // Waits for the worker (at once after Done or Cancel) and answers what
        // SettlePlatformConfig makes of its bytes.
        Bytes Finish();

        struct State;

    private:
        PlatformWinVirtual& shell_;
        std::shared_ptr<State> state_;
        std::thread worker_;
    };

    void SetWindowMaximize();
    void SetWindowMinimize();
    void DoGetRequest(const std::string& /*url*/, const Dictionary& /*param*/, const HttpDelegate& /*call_back*/) {}
    void DoPostRequest(const std::string& /*url*/, const Dictionary& /*param*/, const HttpDelegate& /*call_back*/) {}
    std::string ConvertDictToJson(const Dictionary& /*map*/) { return {}; }
    // The members of a JSON object, scalar values as text (null as ""); malformed text, another
    // kind of document or a nested value gives an empty dictionary (logged).
    Dictionary ConvertJsonToDict(std::string_view json);

    // ---- static operations ----
    static void LoginResult(const std::string& /*uid*/, const std::string& /*sid*/, const std::string& /*login_data*/) {}
    static void ShowMandatoryExitDialog(const std::string& /*message*/) {}
    static void LoadClientCmdArguments() {}
    static void OpenWebBrowser(const std::string& /*url*/, const std::string& /*title*/, std::int32_t /*width*/,
                               std::int32_t /*height*/) {}
    static std::string Md5(const std::string& /*str*/) { return {}; }
    static std::string HttpBuildQuery(const Dictionary& /*keyvalues*/) { return {}; }
    static std::string GetClientCmdArguments(const std::string& /*key*/) { return {}; }
    static std::string GetParameters() { return parameters; }
    static bool CloseWebBrowser() { return false; }
    // Logs "GetBrowserPath: " and the path.
    static std::string GetBrowserPath();

    // The current process's window, also kept in game_wnd.
    static HWND GetProcessWnd();
    // From wnd_dict once found (even after the window closed), else the first top-level window
    // the process owns; 0 when it has none.
    static HWND GetProcessWnd(std::uint32_t pid);
    static bool StaticEnumProc(HWND hwnd, std::uint32_t lParam);
    // The first process whose executable name equals processName, case aside.
    static bool GetProcessByName(std::string_view processName, std::uint32_t& processId);

    // Every static field back to its value at process start.
    static void ResetStatics();

private:
    static std::optional<Bytes> ReadPackaged(const std::string& name);
    std::optional<Bytes> ReadKept(const std::string& path);
};
