#pragma once
// One wrapper per host-activity method the client calls, plus the few device answers that need
// no host (connection type, platform word). Each wrapper makes its own host call and keeps nothing
// of the host between calls; a failing host call reaches the caller (only getOAId catches).
// Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/win32.h"

class PakxHelper {
public:
    // ---- cached answers ----
    static inline std::string macAddress;  // kept once the host gave a non-empty one
    static inline std::string deviceid;    // kept once non-empty
    static inline std::string deviceModel;  // kept once non-empty
    static inline std::string oaid;
    static inline bool oaidInitialized = false;  // the host was asked for the advertising id

    // Whether the user accepted the privacy terms; the device id waits for it. Filled by the
    // composition root (the consent is kept by the host-message receiver, above this layer);
    // unset counts as not accepted.
    static inline bool (*privacyConfirmed)() = nullptr;
    // Where this class's log lines go (the client log); unset: the engine log.
    static inline void (*log)(std::string_view line) = nullptr;

    // ---- host methods ----
    static void showProgress(const std::string& msg);
    static void closeProgress();
    static void openCrashReport();
    static std::int32_t _ClearCache(const std::string& path);
    static std::int32_t getNumberOfCPUCores();
    static std::int32_t getCPUMaxFreqKHz();
    static std::string getDeviceModel();
    // "" before the privacy consent, without asking the host.
    static std::string getDeviceId();
    // Asked once per process, consent or not; a failing host gives "" for good.
    static std::string getOAId();
    static std::string getPackageName();
    static std::string getManufacturer();
    static void copyToClipBoard(const std::string& text);
    static std::string getTextFormClipBoard();
    static void RestartApp();
    // Megabytes: the host's byte counts / 1024 / 1024.
    static float getNativeHeapAllocateSize();
    static float getNativeHeapSize();
    static float getNativeHeapFreeSize();
    static std::int64_t getSDCardAvailaleSize();
    static bool checkSDCardUsable();
    // Available system memory in megabytes.
    static float memory_vail();
    static std::string getMacAddress();
    static std::string getSdkVersion();
    static void popUpdateAlertView(const std::string& title, const std::string& message, const std::string& okString,
                                   const std::string& cancelString, const std::string& url);
    static std::int32_t getBatteryLevel();
    static void OpenBowser(const std::string& url);
    static void UpdateLibrary(const std::string& fileName);
    // The application's package id.
    static std::string GetBundleID();
    // The bytes of a packaged file by its stored name (no leading "/"); nothing when the package
    // lacks it.
    static std::optional<std::vector<std::uint8_t>> readBytesFromAssets(std::string_view path);
    static std::string getSdcardRootPath();
    static float getScreenWidth();
    static float getScreenHeight();
    static float getScreenMetricsWidth();
    static float getScreenMetricsHeight();
    static std::string getAndroidVersion();
    static void Vibrate(std::int32_t ms);

    // ---- built on the above ----
    // Logs "ClearCache"; empties the writable data folder, then the temporary cache folder.
    static void ClearCache();
    static void VibrateShort() { Vibrate(15); }
    static void VibrateLong() { Vibrate(400); }

    // ---- answered without the host ----
    static bool isWifiConnected();
    // Any carrier data connection counts, whatever its generation.
    static bool isMobileConnected();
    static bool is2GConnected() { return isMobileConnected(); }
    static bool is3GConnected() { return isMobileConnected(); }
    static bool is4GConnected() { return isMobileConnected(); }
    static bool is5GConnected() { return isMobileConnected(); }
    static std::string getDeviceSystemInfo() { return "android"; }
    // Not on the phone: both throw std::logic_error.
    static std::string getIPv6(const std::string& host);
    static std::string DoGetRequest(const std::string& url);

    // The Windows build's system entry points (process memory and times, device contexts, system
    // information), with their records in the Win32 field order. Nothing on the phone calls them;
    // they answer from the desktop stand-in (platform/win32) and are not offered to Lua.
    using PROCESS_MEMORY_COUNTERS = win32::PROCESS_MEMORY_COUNTERS;
    using FILETIME = win32::FILETIME;
    using LARGE_INTEGER = win32::LARGE_INTEGER;
    using SYSTEM_INFO = win32::SYSTEM_INFO;
    static win32::HANDLE GetCurrentProcess() { return win32::GetCurrentProcess(); }
    static bool GetProcessMemoryInfo(win32::HANDLE process, PROCESS_MEMORY_COUNTERS* counters, std::int32_t size) {
        return size >= 0 && win32::GetProcessMemoryInfo(process, counters, static_cast<std::uint32_t>(size));
    }
    static win32::HDC GetDC(win32::HWND hwnd) { return win32::GetDC(hwnd); }
    static std::intptr_t ReleaseDC(win32::HWND hwnd, win32::HDC hdc) { return win32::ReleaseDC(hwnd, hdc); }
    static win32::HDC GetWindowDC(win32::HWND hwnd) { return win32::GetWindowDC(hwnd); }
    static win32::HWND GetForegroundWindow() { return win32::GetForegroundWindow(); }
    static std::int32_t GetDeviceCaps(win32::HDC hdc, std::int32_t index) { return win32::GetDeviceCaps(hdc, index); }
    static void GetSystemInfo(SYSTEM_INFO* info) { win32::GetSystemInfo(info); }
    static void GetSystemTimeAsFileTime(FILETIME* time) { win32::GetSystemTimeAsFileTime(time); }
    static bool GetProcessTimes(win32::HANDLE process, FILETIME* creation, FILETIME* exit, FILETIME* kernel,
                                FILETIME* user) {
        return win32::GetProcessTimes(process, creation, exit, kernel, user);
    }

private:
    static void Log(std::string_view line);
};
