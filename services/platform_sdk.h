#pragma once
// Calls into the host activity. Init, Update, QuitGame and OnStartLuaDone have nothing to do on
// this platform; the main loop calls them at fixed points all the same.
#include <string>
#include <string_view>

#include "foundation/singleton.h"

class PlatformSDK : public Singleton<PlatformSDK> {
public:
    void Init() {}
    void Update() {}
    void QuitGame() {}
    void OnStartLuaDone() {}

    // The host's "CallPlatformFunc" with the three texts; its answer.
    std::string CallPlatformFunc(std::string_view funcName, std::string_view data, std::string_view callBack);
    // The host's "RebootApplication".
    void RebootApplication();
};
