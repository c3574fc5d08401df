// The host-activity wrappers in Lua, as static functions of the table PakxHelper. A failing host
// call reaches the script as a Lua error, as it reaches a C++ caller. The Windows entry points
// stay with framework code: they hand out raw handles and fill records in place.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/lua/lua.h"
#include "platform/host/pakx_helper.h"
#include "services/services_lua.h"

// Fills the PakxHelper table in three ways. Cached answers go in as properties with a getter and
// no setter. Functions that need no adapting are bound by their address. The others sit in a
// lambda that fixes the parameter types the script's arguments are converted to. A wrapper without
// a return, such as showProgress or OpenBowser, gives the script nothing back, while _ClearCache,
// getIPv6 and DoGetRequest pass their result on.
void BindPakxHelperLua(lua_State* L) {
    // The getters for the cached answers read the static member when they run, not while the table
    // is being built, so a device id filled in after binding is still seen. They return by value,
    // which leaves the script with a copy and no way to reach the member through it. A new cached
    // answer should follow the same pattern: capturing its value here would freeze whatever it
    // held at binding time.
    engine::lua::ClassBuilder<PakxHelper>(L, "PakxHelper")
        // The cached answers are read-only here: the device id waits for the privacy consent,
        // and a script writing it would step round that.
        .StaticProperty("macAddress", [] { return PakxHelper::macAddress; })
        .StaticProperty("deviceid", [] { return PakxHelper::deviceid; })
        .StaticProperty("deviceModel", [] { return PakxHelper::deviceModel; })
        .StaticProperty("oaid", [] { return PakxHelper::oaid; })
        .StaticProperty("oaidInitialized", [] { return PakxHelper::oaidInitialized; })
        .StaticProperty("memory_vail", &PakxHelper::memory_vail)
        .StaticFunction("showProgress", [](const std::string& msg) { PakxHelper::showProgress(msg); })
        .StaticFunction("closeProgress", &PakxHelper::closeProgress)
        .StaticFunction("openCrashReport", &PakxHelper::openCrashReport)
        .StaticFunction("_ClearCache", [](const std::string& path) { return PakxHelper::_ClearCache(path); })
        .StaticFunction("getNumberOfCPUCores", &PakxHelper::getNumberOfCPUCores)
        .StaticFunction("getCPUMaxFreqKHz", &PakxHelper::getCPUMaxFreqKHz)
        .StaticFunction("getDeviceModel", &PakxHelper::getDeviceModel)
        .StaticFunction("getDeviceId", &PakxHelper::getDeviceId)
        .StaticFunction("getOAId", &PakxHelper::getOAId)
        .StaticFunction("getPackageName", &PakxHelper::getPackageName)
        .StaticFunction("getManufacturer", &PakxHelper::getManufacturer)
        .StaticFunction("copyToClipBoard", [](const std::string& text) { PakxHelper::copyToClipBoard(text); })
        .StaticFunction("getTextFormClipBoard", &PakxHelper::getTextFormClipBoard)
        .StaticFunction("RestartApp", &PakxHelper::RestartApp)
        .StaticFunction("getNativeHeapAllocateSize", &PakxHelper::getNativeHeapAllocateSize)
        .StaticFunction("getNativeHeapSize", &PakxHelper::getNativeHeapSize)
        .StaticFunction("getNativeHeapFreeSize", &PakxHelper::getNativeHeapFreeSize)
        .StaticFunction("getSDCardAvailaleSize", &PakxHelper::getSDCardAvailaleSize)
        .StaticFunction("checkSDCardUsable", &PakxHelper::checkSDCardUsable)
        .StaticFunction("getMacAddress", &PakxHelper::getMacAddress)
        .StaticFunction("getSdkVersion", &PakxHelper::getSdkVersion)
        .StaticFunction("popUpdateAlertView",
                        [](const std::string& title, const std::string& message, const std::string& okString,
                           const std::string& cancelString, const std::string& url) {
                            // Five strings in a row share one type, so a swapped pair would
                            // compile and only show up on the screen. The order is title, message,
                            // confirm text, cancel text, then the address, both in the script's
                            // call and in the C++ one.
                            PakxHelper::popUpdateAlertView(title, message, okString, cancelString, url);
                        })
        .StaticFunction("getBatteryLevel", &PakxHelper::getBatteryLevel)
        .StaticFunction("OpenBowser", [](const std::string& url) { PakxHelper::OpenBowser(url); })
        .StaticFunction("UpdateLibrary", [](const std::string& fileName) { PakxHelper::UpdateLibrary(fileName); })
        .StaticFunction("GetBundleID", &PakxHelper::GetBundleID)
        // The file's bytes as a Lua string; nil when the package lacks it.
        .StaticFunction("readBytesFromAssets",
                        [](const std::string& path) -> std::optional<std::vector<std::uint8_t>> {
                            // The return type is spelled out so the binding sees an optional and
                            // can tell a missing file from an empty one. An empty vector becomes
                            // an empty Lua string, which counts as true in Lua, so a script tests
                            // the result against nil and looks at the length separately.
                            return PakxHelper::readBytesFromAssets(path);
                        })
        .StaticFunction("getSdcardRootPath", &PakxHelper::getSdcardRootPath)
        .StaticFunction("getScreenWidth", &PakxHelper::getScreenWidth)
        .StaticFunction("getScreenHeight", &PakxHelper::getScreenHeight)
        .StaticFunction("getScreenMetricsWidth", &PakxHelper::getScreenMetricsWidth)
        .StaticFunction("getScreenMetricsHeight", &PakxHelper::getScreenMetricsHeight)
        .StaticFunction("getAndroidVersion", &PakxHelper::getAndroidVersion)
        .StaticFunction("Vibrate", [](std::int32_t ms) { PakxHelper::Vibrate(ms); })
        .StaticFunction("ClearCache", &PakxHelper::ClearCache)
        .StaticFunction("VibrateShort", &PakxHelper::VibrateShort)
        .StaticFunction("VibrateLong", &PakxHelper::VibrateLong)
        .StaticFunction("isWifiConnected", &PakxHelper::isWifiConnected)
        .StaticFunction("isMobileConnected", &PakxHelper::isMobileConnected)
        .StaticFunction("is2GConnected", &PakxHelper::is2GConnected)
        .StaticFunction("is3GConnected", &PakxHelper::is3GConnected)
        .StaticFunction("is4GConnected", &PakxHelper::is4GConnected)
        .StaticFunction("is5GConnected", &PakxHelper::is5GConnected)
        .StaticFunction("getDeviceSystemInfo", &PakxHelper::getDeviceSystemInfo)
        .StaticFunction("getIPv6", [](const std::string& host) { return PakxHelper::getIPv6(host); })
        .StaticFunction("DoGetRequest", [](const std::string& url) { return PakxHelper::DoGetRequest(url); });
}
