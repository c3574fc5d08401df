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

    // Records of the Windows build's system entry points, in the Win32 field order; the Windows
    // shell answers those calls, nothing on the phone makes them.
    struct PROCESS_MEMORY_COUNTERS {
        std::uint32_t cb, PageFaultCount, PeakWorkingSetSize, WorkingSetSize, QuotaPeakPagedPoolUsage,
            QuotaPagedPoolUsage, QuotaPeakNonPagedPoolUsage, QuotaNonPagedPoolUsage, PagefileUsage, PeakPagefileUsage;
    };
    struct FILETIME {
        std::int32_t dwLowDateTime, dwHighDateTime;
    };
    struct LARGE_INTEGER {
        std::int64_t QuadPart;
        std::int32_t LowPart, HighPart;
    };
    struct SYSTEM_INFO {
        std::uint32_t dwOemId, dwPageSize, lpMinimumApplicationAddress, lpMaximumApplicationAddress,
            dwActiveProcessorMask, dwNumberOfProcessors, dwProcessorType, dwAllocationGranularity, dwProcessorLevel,
            dwProcessorRevision;
    };

private:
    static void Log(std::string_view line);
};
