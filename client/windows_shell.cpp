/*
 * Creates the one WindowsShell and hooks it into the client's step tables. Init either applies a
 * local configuration at once or starts a fetch, which the configuration wait then polls through
 * ConfigReady until PutInForce can run. OnStartLuaDone looks the window up, and only if that
 * succeeds does the per-frame Update do anything. The steps capture nothing and go through gShell,
 * so they turn into no-ops once the shell is removed.
 */
#include "client/windows_shell.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/client_info.h"
#include "core/lua_script_mgr.h"
#include "core/xclient_proxy.h"
#include "engine/time.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"

namespace client {

namespace {

std::unique_ptr<WindowsShell> gShell;

// Inserts `step` right after the entry named `after` (at the end when there is none).
void InsertAfter(std::vector<ClientStep>& table, std::string_view after, ClientStep step) {
    auto it = std::find_if(table.begin(), table.end(), [&](const ClientStep& s) { return s.name == after; });
    // The position is advanced only when the name was found, because end() + 1 is not a valid
    // iterator.
    table.insert(it == table.end() ? table.end() : it + 1, step);
}

void Run(void (WindowsShell::*operation)(), const char* name) {
    if (!gShell) return;
    GuardCall([&] { (gShell.get()->*operation)(); }, "PlatformWin {0} failed: {1}", name);
}

}  // namespace

WindowsShell::WindowsShell(WindowsShellSettings settings) : settings_(std::move(settings)) {
    // The script manager is looked up on every call, not captured, so a call made while there is
    // none yields nullopt.
    callLuaFunctionDelegate = [](const std::string& name, const LuaValues& args) -> std::optional<LuaValues> {
        LuaScriptMgr* lua = LuaScriptMgr::Current();
        if (lua == nullptr) return std::nullopt;
        return lua->CallLuaFunction(name, args);
    };
}

std::string WindowsShell::GetPlatUrl() { return ClientInfo::PlatUrl; }

void WindowsShell::Init() {
    if (std::optional<Bytes> local = LocalPlatformConfig()) {
        PutInForce(*local);
        return;
    }
    fetch_ = std::make_unique<PlatformConfigFetch>(*this);
    fetchStarted_ = engine::Time::realtimeSinceStartup();
}

// Polled until it returns true. The clock counts seconds and the limit milliseconds: with a limit
// of 5000, a wait of 4.9 s gives 4900 and keeps waiting, while 5.0 s cancels the fetch and goes
// on.
bool WindowsShell::ConfigReady() {
    if (!fetch_) return true;
    if (!fetch_->Done()) {
        const double waited = engine::Time::realtimeSinceStartup() - fetchStarted_;
        if (waited * 1000.0 < static_cast<double>(platformConfigTimeoutMs)) return false;
        QLog::LogWarning("PlatformWin Init: the platform configuration did not arrive in {0} ms", platformConfigTimeoutMs);
        fetch_->Cancel();
    }
    const Bytes config = fetch_->Finish();
    // Dropped before the script runs, so an exception from PutInForce leaves no fetch that could
    // be finished a second time.
    fetch_.reset();
    PutInForce(config);
    return true;
}

void WindowsShell::PutInForce(const Bytes& config) {
    // Tested before the table is cleared, so the old configuration stays whole.
    if (config.empty()) {
        QLog::LogError("PlatformWin Init: no platform configuration, the one read at start-up stays");
        return;
    }
    LuaScriptMgr* lua = LuaScriptMgr::GetInstance();
    // Cleared first, so keys the new script does not set cannot survive from the old one.
    lua->ClearTable("PlatformTable");
    lua->DoFile(std::optional<std::string_view>(std::string_view(reinterpret_cast<const char*>(config.data()), config.size())),
                "platform/" + GetPlatformLuaName());
    ClientInfo::ReadPlatformConfig();
    QLog::Log("PlatformWin Init: platform configuration {0} in force, plat_name {1}", GetPlatformLuaName(),
              ClientInfo::PlatName);
}

void WindowsShell::OnStartLuaDone() {
    lua_init = true;
    game_wnd_init = GetProcessWnd() != 0;
}

void WindowsShell::Update() {
    if (!game_wnd_init) return;
    CheckGameWindowVisibleChange(game_wnd);
    CheckGameWindowIconicChange(game_wnd);
    CheckGameWindowFocusChange(game_wnd);
}

void InstallWindowsShell(WindowsShellSettings settings) {
    PlatformWinVirtual::ResetStatics();
    // Copied before the next line moves `settings` away.
    PlatformWinVirtual::platformConfigSha256 = settings.platformSha256;
    gShell = std::make_unique<WindowsShell>(std::move(settings));

    ClientSteps& s = xClientProxy::Steps();
    InsertAfter(s.awake, "PlatformSDK.Init", {"PlatformWin.Init", [] { Run(&WindowsShell::Init, "Init"); }});
    s.configWaits.push_back({"PlatformWin.Config",
                             [] {
                                 // No shell, or an exception, counts as ready, so start-up cannot
                                 // hang on this wait.
                                 return !gShell ||
                                        Guard(true, [] { return gShell->ConfigReady(); }, "PlatformWin {0} failed: {1}", "ConfigReady");
                             },
                             nullptr});
    InsertAfter(s.frameEnd, "PlatformSDK.Update", {"PlatformWin.Update", [] { Run(&WindowsShell::Update, "Update"); }});
    InsertAfter(s.afterLuaStart, "PlatformSDK.OnStartLuaDone",
                {"PlatformWin.OnStartLuaDone", [] { Run(&WindowsShell::OnStartLuaDone, "OnStartLuaDone"); }});
    InsertAfter(s.quit, "PlatformSDK.QuitGame", {"PlatformWin.QuitGame", [] { Run(&WindowsShell::QuitGame, "QuitGame"); }});
}

WindowsShell* InstalledWindowsShell() { return gShell.get(); }

void RemoveWindowsShell() {
    gShell.reset();
    PlatformWinVirtual::ResetStatics();
}

}  // namespace client
