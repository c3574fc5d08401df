#pragma once
// The client configuration: switches read from the platform and engine configuration scripts at
// start-up, typed readers of single configuration keys, and the values the update server sends.
// Main thread only.
//
// Keys address the Lua table ConfigTable; a dotted key reads a sub-table ("EngineModule.gc_time"
// reads gc_time of ConfigTable.EngineModule). Booleans are true only for the value 1; numbers
// keep the caller's value when the entry is 0 or missing.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client_steps.h"

namespace engine::lua {
class LuaValue;
}

class ClientInfo {
public:
    using ReadAllConfigCallback = std::function<void(bool succ)>;

    // ---- server configuration (written by the start-up update) ----
    static inline std::string resRoot;     // empty when the server gives none
    static inline std::string resRootBak;  // empty when the server gives none
    static inline std::int32_t remoteResVersion = 0;
    static inline std::string forceUpdateUrl;
    static inline std::string error_url;
    static inline bool is_open_testin = false;
    static inline std::string upLoad_clientLog_url;
    static inline bool upLoad_last_clientLog_flag = true;
    static inline bool bOpenUrlRewrite = false;
    static inline bool IsOpenDllUpdate = false;
    static inline std::int32_t requestExpectedSpeedInKB = 30;
    static inline std::int32_t requestTimeOutInSecsMin = 10;
    static inline std::int32_t requestTimeOutInSecsMax = 60;
    static inline std::int32_t requestRetryTimes = 5;

    // ---- platform configuration (PlatformTable.common); texts are empty when absent ----
    static inline bool bSceneResDownload = false;
    static inline bool bPlayResDownload = false;
    static inline bool bSkipUpdate = false;
    static inline std::int32_t LoginMode = 0;
    static inline std::string DitchName;
    static inline std::string PlatName;
    static inline std::string PlatUrl;
    static inline std::string ConfigUrl;
    static inline std::string ConfigUrl2;
    static inline std::string StaticUrl;
    static inline std::string LocalSDKVersion;
    static inline std::int32_t extAuditDay = 0;

    // ---- engine configuration (ConfigTable) ----
    static inline std::int32_t threadStackSize = 8192000;  // bytes, download and zip workers
    static inline bool open_debug_module = true;
    static inline std::int32_t effectLoadMode = 0;
    static inline bool openCRC = false;
    static inline std::int32_t resourceUpdateNoticeMode = 1;
    static inline std::string loadingBackgroundImages;  // comma-separated
    static inline std::int32_t loadingBackgroundSwitchInterval = 5;

    // "read_out_res_first": the configuration scripts and the resource service read files from the
    // writable folder first.
    static inline bool BResReadOutSide = false;

    static inline ReadAllConfigCallback readAllConfigCallback;

    // Reads both configuration scripts and every switch, then calls back: false when the platform
    // script cannot be read or run (the client must not start), else true. Nothing escapes.
    static void ReadAllConfig(const ReadAllConfigCallback& callback);
    // Both throw on a script that cannot be read or run.
    static void LoadPlatformConfig();
    static void LoadEngineConfig();  // logs and swallows its own errors
    static void ReadPlatformConfig();
    // Logs, runs every reader of ConfigReaders() in order, sets the fixed time step.
    static void ReadDebugConfig();
    // The readers of the engine configuration's keys, in the order they run: each owner reads its
    // own keys through the typed readers below; the composition root puts them in order.
    static std::vector<ClientStep>& ConfigReaders();
    // This class's own keys: "read_out_res_first" (reading the platform table again when on), the
    // block from "thread_stack_size" to "open_crc", and "EngineModule.debug_ui_camera".
    static void ReadResourceSourceConfig();
    static void ReadOwnConfig();
    static void ReadUICameraDebugConfig();
    static void ReadPanelSetting();

    // Typed readers: `value` holds the caller's default. A missing table or an unconvertible
    // entry logs one line and leaves `value` as it was.
    static void ReadConfigBool(std::string key, bool& value);
    static void ReadConfigNumber(std::string key, std::int32_t& value);
    static void ReadConfigString(std::string key, std::string& value);
    static void ReadConfigDouble(std::string key, double& value);
    // The bool reader for a safety switch: a key missing from its table keeps the default instead of
    // reading as 0, so leaving a line out of a configuration never turns a check off.
    static void ReadConfigBoolKeepMissing(std::string key, bool& value);
    // The bool reader on a switch read from other threads.
    static void ReadConfigBool(std::string key, std::atomic<bool>& value);
    // A number whose value 1 switches `value` on; anything else (a missing key too) off.
    static void ReadConfigSwitch(std::string key, bool& value);
    // The conversions of the typed readers, for owners that read tables of their own: a value as
    // a 32-bit integer (numbers rounded, decimal texts, booleans 0 or 1, a missing entry 0) and as
    // text (none for a missing entry). Both throw std::runtime_error for a value of another kind.
    static std::int32_t ConfigInt32(const engine::lua::LuaValue& v);
    static std::optional<std::string> ConfigText(const engine::lua::LuaValue& v);
    // "ConfigTable" for a plain key; for a dotted key "ConfigTable." + the part before the last
    // dot, and `key` becomes the part after it.
    static std::string GetTableName(std::string& key);
    // `text` becomes LoadingModule[key] when that entry exists: the loading panel owns the
    // texts, so this asks its reader (none installed: `text` stays).
    static void ReadLoadingModuleString(const std::string& key, std::string& text);
    static inline void (*loadingModuleReader)(const std::string& key, std::string& text) = nullptr;
    // Run at the end of a successful platform configuration read (the loading panel's upload
    // entry); none installed: nothing.
    static inline void (*platformConfigRead)() = nullptr;

    // The resource version and levels are the resource service's stored values (its version
    // database); the composition root installs the accessors. Until then the values are held here.
    struct ResourceNumbers {
        std::function<std::int32_t()> localVersion, localLevel, remoteLevel;
        std::function<void(std::int32_t)> setLocalVersion, setLocalLevel, setRemoteLevel;
    };
    static ResourceNumbers& ResourceStore();

    static std::int32_t localResVersion();
    static void SetLocalResVersion(std::int32_t v);
    static std::int32_t ResLocalLevel();
    static void SetResLocalLevel(std::int32_t v);
    static std::int32_t ResRemoteLevel();
    static void SetResRemoteLevel(std::int32_t v);
    static void SetResLevel(std::int32_t n) { SetResLocalLevel(n); }

    static std::string GetOsType() { return "android"; }
    static std::string GetOsTypeForAssetBundle() { return "android"; }
    static void TestReleaseBuild();

    // root + normalised path + "_" and 16 crc digits (openCRC) or "?v=" crc, or "?v=" version
    // when there is no crc and the version is positive. The backup root when asked and present.
    // Without a root: logged, and the empty text.
    static std::string GetDownloadUrl(std::string_view path, std::uint32_t crc, std::int32_t version,
                                      bool useBakUrl);

private:
    static inline std::int32_t sLocalResVersion = 0;
    static inline std::int32_t sResLocalLevel = 0;
    static inline std::int32_t sResRemoteLevel = 0;
};
