#pragma once
// The client run as the Windows build runs it (xclient --windows-shell): a platform shell whose
// platform address is the platform configuration's "plat_url"; at start-up it fetches the
// platform configuration (GetPlatformConfig) and puts it in force; once Lua "start" has run it
// looks up the game window, takes window reports into Lua and polls the window every frame.
//
// Dormant unless InstallWindowsShell is called: client::Install creates none of it.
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
    // Fetches the platform configuration and runs it in place of the one read before.
    void Init() override;
    // Lua takes window reports from now on; the game window is looked up.
    void OnStartLuaDone() override;
    // The window's visibility, minimised state and focus, once the window is known.
    void Update() override;

private:
    WindowsShellSettings settings_;
};

// Creates the shell and adds its start-up, frame, Lua-start and quit steps beside the platform
// SDK's. Call after client::Install.
void InstallWindowsShell(WindowsShellSettings settings);
// The installed shell; null in the ordinary client.
WindowsShell* InstalledWindowsShell();
// Drops the shell (client::Install does, so every install starts dormant).
void RemoveWindowsShell();

}  // namespace client
