#include "platform/host/pakx_helper.h"

#include <exception>
#include <stdexcept>
#include <variant>

#include "engine/application.h"
#include "engine/debug.h"
#include "platform/host/host_activity.h"

namespace {

using platform::HostActivity;
using platform::HostValue;

HostValue Call(std::string_view method, std::vector<HostValue> args = {}) {
    return platform::Host()->Call(method, std::move(args));
}

std::string Text(std::string_view method) { return HostActivity::AsString(Call(method)); }

std::int32_t Int32(std::string_view method) { return static_cast<std::int32_t>(HostActivity::AsInt(Call(method))); }

float Megabytes(std::string_view method) {
    return static_cast<float>(HostActivity::AsInt(Call(method))) / 1024.0f / 1024.0f;
}

float Float(std::string_view method) { return static_cast<float>(HostActivity::AsDouble(Call(method))); }

// The host's answer is kept once it is not empty.
std::string Kept(std::string& cache, std::string_view method) {
    if (cache.empty()) cache = Text(method);
    return cache;
}

}  // namespace

void PakxHelper::Log(std::string_view line) {
    if (log != nullptr)
        log(line);
    else
        engine::Debug::Log(line);
}

void PakxHelper::showProgress(const std::string& msg) { Call("showProgress", {msg}); }
void PakxHelper::closeProgress() { Call("closeProgress"); }
void PakxHelper::openCrashReport() { Call("openCrashReport"); }

std::int32_t PakxHelper::_ClearCache(const std::string& path) {
    return static_cast<std::int32_t>(HostActivity::AsInt(Call("clearCache", {path})));
}

std::int32_t PakxHelper::getNumberOfCPUCores() { return Int32("getNumberOfCPUCores"); }
std::int32_t PakxHelper::getCPUMaxFreqKHz() { return Int32("getCPUMaxFreqKHz"); }
std::string PakxHelper::getDeviceModel() { return Kept(deviceModel, "getDeviceModel"); }

std::string PakxHelper::getDeviceId() {
    if (!deviceid.empty()) return deviceid;
    if (privacyConfirmed == nullptr || !privacyConfirmed()) return {};
    deviceid = Text("getOsType");
    return deviceid;
}

std::string PakxHelper::getOAId() {
    if (oaidInitialized) return oaid;
    oaidInitialized = true;
    try {
        oaid = Text("getOAId");
    } catch (const std::exception& e) {
        engine::Debug::LogWarning(std::string("getOAId is unavailable: ") + e.what());
        oaid.clear();
    }
    return oaid;
}

std::string PakxHelper::getPackageName() { return Text("getPkgName"); }
std::string PakxHelper::getManufacturer() { return Text("getManufacturer"); }
void PakxHelper::copyToClipBoard(const std::string& text) { Call("copyToClipBoard", {text}); }
std::string PakxHelper::getTextFormClipBoard() { return Text("getTextFormClipBoard"); }

void PakxHelper::RestartApp() {
    Call("restartApp");
    Log("RestartApp");
}

float PakxHelper::getNativeHeapAllocateSize() { return Megabytes("getNativeHeapAllocateSize"); }
float PakxHelper::getNativeHeapSize() { return Megabytes("getNativeHeapSize"); }
float PakxHelper::getNativeHeapFreeSize() { return Megabytes("getNativeHeapFreeSize"); }
std::int64_t PakxHelper::getSDCardAvailaleSize() { return HostActivity::AsInt(Call("getSDCardAvailaleSize")); }
bool PakxHelper::checkSDCardUsable() { return HostActivity::AsBool(Call("checkSDCardUsable")); }
float PakxHelper::memory_vail() { return Megabytes("getVailMemory"); }
std::string PakxHelper::getMacAddress() { return Kept(macAddress, "getMacAddress"); }
std::string PakxHelper::getSdkVersion() { return Text("getSdkVersion"); }

void PakxHelper::popUpdateAlertView(const std::string& title, const std::string& message, const std::string& okString,
                                    const std::string& cancelString, const std::string& url) {
    Call("popUpdateAlertView", {title, message, okString, cancelString, url});
}

std::int32_t PakxHelper::getBatteryLevel() { return Int32("GetBatteryLevel"); }
void PakxHelper::OpenBowser(const std::string& url) { Call("OpenBowser", {url}); }
void PakxHelper::UpdateLibrary(const std::string& fileName) { Call("updatePhoto", {fileName}); }
std::string PakxHelper::GetBundleID() { return Text("GetBundleID"); }

std::optional<std::vector<std::uint8_t>> PakxHelper::readBytesFromAssets(std::string_view path) {
    HostValue v = Call("readBytesFromAssets", {std::string(path)});
    if (auto* bytes = std::get_if<platform::Bytes>(&v)) return std::move(*bytes);
    return std::nullopt;
}

std::string PakxHelper::getSdcardRootPath() { return Text("getSdcardRootPath"); }
float PakxHelper::getScreenWidth() { return Float("getScreenWidth"); }
float PakxHelper::getScreenHeight() { return Float("getScreenHeight"); }
float PakxHelper::getScreenMetricsWidth() { return Float("getScreenMetricsWidth"); }
float PakxHelper::getScreenMetricsHeight() { return Float("getScreenMetricsHeight"); }
std::string PakxHelper::getAndroidVersion() { return Text("getAndroidVersion"); }
void PakxHelper::Vibrate(std::int32_t ms) { Call("vibrate", {std::int64_t{ms}}); }

void PakxHelper::ClearCache() {
    Log("ClearCache");
    _ClearCache(engine::Application::persistentDataPath());
    _ClearCache(engine::Application::temporaryCachePath());
}

bool PakxHelper::isWifiConnected() {
    return engine::Application::internetReachability() == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

bool PakxHelper::isMobileConnected() {
    return engine::Application::internetReachability() == engine::NetworkReachability::ReachableViaCarrierDataNetwork;
}

std::string PakxHelper::getIPv6(const std::string&) { throw std::logic_error("getIPv6 is not implemented on this platform"); }

std::string PakxHelper::DoGetRequest(const std::string&) {
    throw std::logic_error("DoGetRequest is not implemented on this platform");
}
