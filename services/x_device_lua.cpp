#include <cstdint>
#include <string>

#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "services/services_lua.h"
#include "services/x_device.h"

template <>
struct LuaSingletonHandle<XDevice> : std::true_type {};

void BindXDeviceLua(lua_State* L) {
    using Platform = XDevice::Platform;
    engine::lua::ClassBuilder<XDevice>(L, "XDevice")
        .StaticFunction("GetInstance", [] { return XDevice::GetInstance(); })
        .StaticFunction("getTargetPlatform", &XDevice::getTargetPlatform)
        .Method("GetPlatForm", &XDevice::GetPlatForm)
        .Method("IsAndroid64", &XDevice::IsAndroid64)
        .Method("Is64BitSystem", &XDevice::Is64BitSystem)
        .Method("getDeviceId", &XDevice::getDeviceId)
        .Method("getOAId", &XDevice::getOAId)
        .Method("GetUsedMemory", &XDevice::GetUsedMemory)
        .Method("getNativeHeapAllocateSize", &XDevice::getNativeHeapAllocateSize)
        .Method("getNativeHeapSize", &XDevice::getNativeHeapSize)
        .Method("getNativeHeapFreeSize", &XDevice::getNativeHeapFreeSize)
        .Method("isWifiConnected", &XDevice::isWifiConnected)
        .Method("is2GConnected", &XDevice::is2GConnected)
        .Method("is3GConnected", &XDevice::is3GConnected)
        .Method("is4GConnected", &XDevice::is4GConnected)
        .Method("getMacAddress", &XDevice::getMacAddress)
        .Method("getSdkVersion", &XDevice::getSdkVersion)
        .Method("getDeviceSystemInfo", &XDevice::getDeviceSystemInfo)
        .Method("getDeviceModel", &XDevice::getDeviceModel)
        .Method("getCachePath", &XDevice::getCachePath)
        .Method("getWritablePath", &XDevice::getWritablePath)
        .Method("IsFileExist", &XDevice::IsFileExist)
        .Method("GetPackageName", &XDevice::GetPackageName)
        .Method("GetLocalResVersion", &XDevice::GetLocalResVersion)
        .Method("GetManufacturer", &XDevice::GetManufacturer)
        .Method("CopyToClipBoard", &XDevice::CopyToClipBoard)
        .Method("GetTextFormClipBoard", &XDevice::GetTextFormClipBoard)
        .Method("GetBatteryLevel", &XDevice::GetBatteryLevel)
        .Method("PostUploadLog", &XDevice::PostUploadLog)
        .Method("UpdateLibrary", &XDevice::UpdateLibrary)
        .Method("Vibrate", &XDevice::Vibrate)
        .Method("IsIos512M", &XDevice::IsIos512M)
        .Method("CreateDirectory", &XDevice::CreateDirectory)
        .Method("ClearCache", &XDevice::ClearCache)
        .Method("RestartApp", &XDevice::RestartApp)
        .Method("IsMicroend", &XDevice::IsMicroend);
    engine::lua::EnumBuilder<Platform>(L, "XDevice.Platform")
        .Value("Windows", Platform::Windows)
        .Value("Linux", Platform::Linux)
        .Value("MacOS", Platform::MacOS)
        .Value("Android", Platform::Android)
        .Value("iPhone", Platform::iPhone)
        .Value("iPad", Platform::iPad)
        .Value("WebGL", Platform::WebGL)
        .Value("Unknown", Platform::Unknown);
}
