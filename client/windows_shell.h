#pragma once
// The client run as the Windows build runs it (xclient --windows-shell): a platform shell whose
// platform address is the platform configuration's "plat_url"; at start-up it fetches the
// platform configuration (as GetPlatformConfig chooses it) and puts it in force; once Lua "start"
// has run it looks up the game window, takes window reports into Lua and polls the window every
// frame. The fetch runs off the main thread: the start-up's frames wait for it (its configuration
// wait), at most the fetch's time-out on the player's clock, and then go on with the packaged
// script.
//
// Dormant unless InstallWindowsShell is called: client::Install creates none of it.
#include <memory>
#include <string>

#include "services/platform_win.h"

namespace client {

struct WindowsShellSettings {
    // The platform script the shell asks for (a plain file name).
    std::string platformLuaName = "platform.lua";
    // SHA-256 a fetched platform script must have; empty: none is accepted.
    std::string platformSha256;
};

class WindowsShell : public PlatformWin {
public:
    explicit WindowsShell(WindowsShellSettings settings);

    std::string GetPlatUrl() override;
    std::string GetPlatformLuaName() override { return settings_.platformLuaName; }
    // Runs the platform configuration in place of the one read before, or starts its fetch.
    void Init() override;
    // The start-up's wait: true once no fetch is under way. A fetch that answered, or whose time
    // is up (it is then cancelled), has its script (or the packaged fallback) put in force.
    bool ConfigReady();
    // Lua takes window reports from now on; the game window is looked up.
    void OnStartLuaDone() override;
    // The window's visibility, minimised state and focus, once the window is known.
    void Update() override;

private:
    void PutInForce(const Bytes& config);

    WindowsShellSettings settings_;
    std::unique_ptr<PlatformConfigFetch> fetch_;
    double fetchStarted_ = 0;  // on the player's clock
};

// Creates the shell and adds its start-up, frame, Lua-start and quit steps beside the platform
// SDK's. Call after client::Install.
void InstallWindowsShell(WindowsShellSettings settings);
// The installed shell; null in the ordinary client.
WindowsShell* InstalledWindowsShell();
// Drops the shell (client::Install does, so every install starts dormant).
void RemoveWindowsShell();

}  // namespace client
