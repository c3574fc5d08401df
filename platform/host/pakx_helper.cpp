#include "platform/host/pakx_helper.h"

#include <variant>

#include "platform/host/host_activity.h"

std::optional<std::vector<std::uint8_t>> PakxHelper::readBytesFromAssets(std::string_view path) {
    platform::HostValue v = platform::Host()->Call("readBytesFromAssets", {std::string(path)});
    if (auto* bytes = std::get_if<platform::Bytes>(&v)) return std::move(*bytes);
    return std::nullopt;
}

std::string PakxHelper::GetBundleID() {
    return platform::HostActivity::AsString(platform::Host()->Call("GetBundleID", {}));
}

std::int32_t PakxHelper::getNumberOfCPUCores() {
    return static_cast<std::int32_t>(platform::HostActivity::AsInt(platform::Host()->Call("getNumberOfCPUCores", {})));
}

std::int32_t PakxHelper::getCPUMaxFreqKHz() {
    return static_cast<std::int32_t>(platform::HostActivity::AsInt(platform::Host()->Call("getCPUMaxFreqKHz", {})));
}
