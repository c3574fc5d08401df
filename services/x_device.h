#pragma once
// The device facade Lua and framework code ask for device facts and actions: ids, connection
// type, memory figures, clipboard, writable paths, restart and cache clearing, the client-log
// upload. Most answers come from the host-activity wrappers (PakxHelper) or the platform bridge;
// their failures reach the caller. Main thread only.
#include <cstdint>
#include <string>

#include "foundation/singleton.h"

class XDevice : public Singleton<XDevice> {
public:
    enum class Platform : std::int32_t { Windows = 0, Linux = 1, MacOS = 2, Android = 3, iPhone = 4, iPad = 5,
                                         WebGL = 6, Unknown = 7 };

    // IsIos512M's answer once worked out: 0 not yet, 1 yes, 3 no.
    static inline std::int32_t touchFunCnt = 0;

    std::string GetPlatForm() const { return "android"; }
    static Platform getTargetPlatform() { return Platform::Android; }
    // Pointers 8 bytes wide; picks the processor-width word of the script packs.
    bool IsAndroid64() const { return Is64BitSystem(); }
    bool Is64BitSystem() const { return sizeof(void*) == 8; }

    // "" until the privacy consent.
    std::string getDeviceId();
    std::string getOAId();
    // The host's answer to "getChannelId".
    std::string getChannelId();
    std::int32_t GetUsedMemory() const { return 0; }
    float getNativeHeapAllocateSize();
    float getNativeHeapSize();
    float getNativeHeapFreeSize();
    bool isWifiConnected();
    bool is2GConnected();
    bool is3GConnected();
    bool is4GConnected();
    std::string getMacAddress();
    std::string getSdkVersion();
    std::string getDeviceSystemInfo() const { return "android"; }
    // The engine's device model (not the host's).
    std::string getDeviceModel();
    // The temporary cache folder and "/".
    std::string getCachePath();
    std::string getWritablePath(const std::string& url);
    bool IsFileExist(const std::string& fileName);
    std::string GetPackageName();
    std::int32_t GetLocalResVersion();
    std::string GetManufacturer();
    void CopyToClipBoard(const std::string& text);
    std::string GetTextFormClipBoard();
    std::int32_t GetBatteryLevel();
    // The client-log upload of the previous run.
    void PostUploadLog(const std::string& platUserName);
    // Logs "UpdatePhoto begin"; adds the picture file to the photo library.
    void UpdateLibrary(const std::string& fileName);
    // The device vibrates only through PakxHelper::Vibrate.
    void Vibrate() {}
    bool IsIos512M();
    // Makes the folder that would hold the file `_path` names below the writable folder (a path
    // ending in "/" names a folder). False (logged) when it cannot be made or the path could
    // leave the writable folder.
    bool CreateDirectory(const std::string& _path);
    bool CreateDictionary(const std::string& file) { return CreateDirectory(file); }
    // The host empties the writable data folder and the temporary cache folder.
    void ClearCache();
    void RestartApp();
    bool IsMicroend() const { return false; }
};

// A desktop's memory probe; nothing in the framework asks it.
class PlatformInterface {
public:
    std::int32_t GetUsedMemory() const { return 0; }
};
