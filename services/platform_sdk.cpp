#include "services/platform_sdk.h"

#include "platform/host/host_activity.h"

std::string PlatformSDK::CallPlatformFunc(std::string_view funcName, std::string_view data, std::string_view callBack) {
    return platform::Host()->CallPlatformFunc(std::string(funcName), std::string(data), std::string(callBack));
}

void PlatformSDK::RebootApplication() { platform::Host()->Call("RebootApplication", {}); }
