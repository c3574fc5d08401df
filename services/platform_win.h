#pragma once
// The Windows shell with empty account operations: the base a Windows build derives from.
#include "services/platform_win_virtual.h"

class PlatformWin : public PlatformWinVirtual {
public:
    void OpenLogin() override {}
    void OpenPay(const std::string& /*chargeId*/, std::int32_t /*amount*/, std::int32_t /*price*/, std::int32_t /*pid*/,
                 std::int32_t /*sid*/, std::int32_t /*rid*/, const std::string& /*platformUserId*/,
                 const std::string& /*platformUserName*/, const std::string& /*serverName*/,
                 const std::string& /*moneyName*/, float /*exchange*/, const std::string& /*roleName*/,
                 const std::string& /*extra*/, const std::string& /*ext1*/, const std::string& /*ext2*/,
                 const std::string& /*ext3*/) override {}
    void SetUserInfo(std::int32_t /*pid*/, std::int32_t /*sid*/, std::int32_t /*rid*/,
                     const std::string& /*platformUserId*/, const std::string& /*platformUserName*/,
                     const std::string& /*serverName*/, const std::string& /*roleName*/, std::int32_t /*roleLevel*/,
                     const std::string& /*extraInfo*/) override {}
    void SendStatistic(std::int32_t /*type*/, const std::string& /*message*/) override {}
    void OpenUserPanel() override {}
    void Logout(const std::string& /*userName*/) override {}
    void QuitGame() override {}
    std::string CallPlatformFunc(const std::string& /*key*/, const std::string& /*data*/,
                                 const LuaFunction& /*callback*/) override {
        return {};
    }
};
