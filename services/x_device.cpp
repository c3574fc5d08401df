#include "services/x_device.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/client_info.h"
#include "core/hard_ware_quality.h"
#include "core/util.h"
#include "engine/safe_path.h"
#include "engine/system_info.h"
#include "foundation/guard.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "platform/host/pakx_helper.h"
#include "services/platform_msg_handler.h"
#include "services/platform_sdk.h"

std::string XDevice::getDeviceId() { return PakxHelper::getDeviceId(); }
std::string XDevice::getOAId() { return PakxHelper::getOAId(); }
std::string XDevice::getChannelId() { return PlatformSDK::GetInstance()->CallPlatformFunc("getChannelId", "", ""); }
float XDevice::getNativeHeapAllocateSize() { return PakxHelper::getNativeHeapAllocateSize(); }
float XDevice::getNativeHeapSize() { return PakxHelper::getNativeHeapSize(); }
float XDevice::getNativeHeapFreeSize() { return PakxHelper::getNativeHeapFreeSize(); }
bool XDevice::isWifiConnected() { return PakxHelper::isWifiConnected(); }
bool XDevice::is2GConnected() { return PakxHelper::is2GConnected(); }
bool XDevice::is3GConnected() { return PakxHelper::is3GConnected(); }
bool XDevice::is4GConnected() { return PakxHelper::is4GConnected(); }
std::string XDevice::getMacAddress() { return PakxHelper::getMacAddress(); }
std::string XDevice::getSdkVersion() { return PakxHelper::getSdkVersion(); }
std::string XDevice::getDeviceModel() { return engine::SystemInfo::Current().deviceModel; }
std::string XDevice::getCachePath() { return PathRoots::m_temporary_cache_path + "/"; }
std::string XDevice::getWritablePath(const std::string& url) { return Util::GetWritablePath(url); }

bool XDevice::IsFileExist(const std::string& fileName) {
    std::error_code ec;
    return std::filesystem::is_regular_file(fileName, ec);
}

std::string XDevice::GetPackageName() { return PakxHelper::getPackageName(); }
std::int32_t XDevice::GetLocalResVersion() { return ClientInfo::localResVersion(); }
std::string XDevice::GetManufacturer() { return PakxHelper::getManufacturer(); }
void XDevice::CopyToClipBoard(const std::string& text) { PakxHelper::copyToClipBoard(text); }
std::string XDevice::GetTextFormClipBoard() { return PakxHelper::getTextFormClipBoard(); }
std::int32_t XDevice::GetBatteryLevel() { return PakxHelper::getBatteryLevel(); }

void XDevice::PostUploadLog(const std::string& platUserName) {
    if (PlatformMsgHandler* handler = PlatformMsgHandler::GetInstance())
        handler->StartPostUpload(platUserName);
    else
        QLog::LogError("XDevice PostUploadLog: no PlatformMsgHandler on \"GameMain\"");
}

void XDevice::UpdateLibrary(const std::string& fileName) {
    QLog::Log("UpdatePhoto begin");
    PakxHelper::UpdateLibrary(fileName);
}

bool XDevice::IsIos512M() {
    if (touchFunCnt != 0) return touchFunCnt == 1;
    const std::string platform = GetPlatForm();
    if (platform != "ios" || HardWareQuality::systemMemorySize > 512) {
        touchFunCnt = 3;
        return false;
    }
    QLog::Log("Device is iOS 512M ,platform = {0}, systemMemorySize = {1}", platform, HardWareQuality::systemMemorySize);
    touchFunCnt = 1;
    return true;
}

bool XDevice::CreateDirectory(const std::string& _path) {
    const std::string full = Util::GetWritablePath(_path);
    return Guard(
        false,
        [&] {
            // The last part names a file; only the folders above it are made.
            const std::size_t slash = _path.rfind('/');
            const std::string folder = slash == std::string::npos ? std::string() : _path.substr(0, slash);
            if (!folder.empty()) {
                const engine::SafePath::Problem p = engine::SafePath::Check(folder);
                if (p != engine::SafePath::Problem::None)
                    throw std::runtime_error(std::string("refused path: ") + engine::SafePath::Describe(p));
            }
            const std::filesystem::path dir = std::filesystem::path(full).parent_path();
            std::error_code ec;
            if (!std::filesystem::is_directory(dir, ec)) {
                std::filesystem::create_directories(dir, ec);
                if (ec) throw std::system_error(ec);
            }
            return true;
        },
        "CreateDirectory error   file[{0}]    error[{1}]", full);
}

void XDevice::ClearCache() { PakxHelper::ClearCache(); }
void XDevice::RestartApp() { PakxHelper::RestartApp(); }
