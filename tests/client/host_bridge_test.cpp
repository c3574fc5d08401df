// The host-activity bridge as the running client has it: the classes the client binds, driven
// from Lua against the recording host, the delegate slots the composition root fills, and host
// messages that fail without reaching the frame loop.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/common_proxy.h"
#include "core/lua_script_mgr.h"
#include "engine/application.h"
#include "engine/player.h"
#include "engine/system_info.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "platform/host/host_activity.h"
#include "platform/host/pakx_helper.h"
#include "services/platform_msg_handler.h"
#include "services/platform_sdk.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::HostValue;

class ClientHostBridge : public ::testing::Test {
protected:
    void SetUp() override {
        PathRoots::m_persistent_data_path = dir.str();
        engine::Application::SetPersistentDataPath(dir.str());
        QLog::OpenLog(0);
        platform::SetHost(host);
        player.emplace(engine::ClockKind::Manual);
        // The client's own binder, as client::Install left it.
        lua = LuaScriptMgr::Instance();
        lua->Start();
        CommonProxy::SetDelegate();
        PlatformMsgHandler::Init();
        host->ClearCalls();
    }
    void TearDown() override {
        if (LuaScriptMgr::Current() != nullptr) LuaScriptMgr::Current()->Destroy();
        player.reset();
        platform::SetHost(nullptr);
        CommonProxy::ClearDelegates();
        PlatformMsgHandler::privacyConfirm = false;
        PlatformMsgHandler::call_back = {};
        PakxHelper::deviceid.clear();
        PakxHelper::oaid.clear();
        PakxHelper::oaidInitialized = false;
        QLog::QuitGame();
        engine::Application::SetPersistentDataPath("");
        PathRoots::m_persistent_data_path.clear();
    }
    std::string Eval(const std::string& expr) {
        lua->DoString("__r = tostring(" + expr + ")");
        lua_getglobal(lua->lua->L(), "__r");
        std::string s = lua_tostring(lua->lua->L(), -1);
        lua_pop(lua->lua->L(), 1);
        return s;
    }
    void Frame() { player->Tick(1.0 / 60.0); }
    bool Logged(const std::string& text) const {
        return testing_support::ReadFile(dir / "client.log").find(text) != std::string::npos;
    }

    testing_support::TempDir dir;
    std::shared_ptr<platform::RecordingHost> host = std::make_shared<platform::RecordingHost>();
    std::optional<engine::Player> player;
    LuaScriptMgr* lua = nullptr;
};

TEST_F(ClientHostBridge, LuaLogsInAndReadsTheDeviceThroughTheClientsRegistrations) {
    host->facts.loginResult = "{\"code\":0,\"uid\":\"u1\"}";
    host->facts.deviceId = "dev-9";
    lua->DoString(
        "logins = {} PlatformSDK.OpenLogin(function(m) logins[#logins + 1] = m end)"
        "before = XDevice.GetInstance():getDeviceId()");
    EXPECT_EQ(Eval("#logins"), "0");
    Frame();
    EXPECT_EQ(Eval("logins[1]"), "{\"code\":0,\"uid\":\"u1\"}");
    EXPECT_EQ(Eval("before"), "");
    EXPECT_TRUE(host->CallsTo("getOsType").empty());

    host->SendToGameMain("PrivacyConfirm", "true");
    Frame();
    EXPECT_EQ(Eval("XDevice.GetInstance():getDeviceId()"), "dev-9");
    EXPECT_EQ(Eval("PlatformSDK.CallPlatformFunc('getChannelId', '', '')"), "10001");
    EXPECT_EQ(Eval("XDevice.GetInstance():isWifiConnected()"), "true");
    EXPECT_EQ(Eval("PlatformSDK.CallPlatformFunc('k', 'd', function() end)"), "");
    EXPECT_EQ(host->CallsTo("CallPlatformFunc").size(), 1u);
}

TEST_F(ClientHostBridge, WrongArgumentsAndFailingHostMethodsAreLuaErrors) {
    host->Fail("Logout", "session service down");
    lua->DoString(
        "ok1, e1 = pcall(PlatformSDK.Logout, 'me')"
        "ok2, e2 = pcall(PlatformSDK.OpenYYBLogin, 'type', function() end)"
        "ok3, e3 = pcall(function() return XDevice.GetInstance():CopyToClipBoard(nil) end)");
    EXPECT_EQ(Eval("ok1"), "false");
    EXPECT_NE(Eval("e1").find("session service down"), std::string::npos);
    EXPECT_EQ(Eval("ok2"), "false");
    EXPECT_EQ(Eval("ok3"), "false");
    EXPECT_EQ(host->CallsTo("Logout").size(), 1u);
    EXPECT_TRUE(host->CallsTo("OpenYYBLogin").empty());
}

TEST_F(ClientHostBridge, AHostMessageWhoseWorkFailsIsLoggedAndTheFrameGoesOn) {
    host->QueueAnswer("readBytesFromAssets", HostValue(platform::Bytes{'a', 'b', 'c', 'd'}));
    host->Fail("CallPlatformFunc", "the host refused the text");
    host->SendToGameMain("TeaDecodeOrvelStr", "file.txt");
    host->SendToGameMain("OnStart", "");
    EXPECT_NO_THROW(Frame());
    EXPECT_TRUE(Logged("PlatformMsgHandler TeaDecodeOrvelStr error: the host refused the text"));
    EXPECT_TRUE(Logged("PlatformMsgHandler>>>>><<<<< OnStart -> ")) << "the next message still arrives";
}

// The client log is uploaded and read line by line: an argument of the host cannot add a line.
TEST_F(ClientHostBridge, AHostArgumentWithALineBreakStaysOnItsOwnLogLine) {
    host->SendToGameMain("ImagePicker_OnPickFinish", "\n[key-path] X");
    host->SendToGameMain("PrivacyConfirm", "false\r\n[2026-01-01 00:00:00.000] Engine (Error): forged");
    Frame();
    const std::string log = testing_support::ReadFile(dir / "client.log");
    EXPECT_NE(log.find(">>>>><<<<< ImagePicker_OnPickFinish -> \\n[key-path] X\n"), std::string::npos) << log;
    EXPECT_NE(log.find("PlatformMsgHandler PrivacyConfirm false\\r\\n[2026-01-01 00:00:00.000] Engine (Error): forged\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("\n[key-path] X"), std::string::npos) << log;
    EXPECT_EQ(log.find("\n[2026-01-01"), std::string::npos) << log;
}

TEST_F(ClientHostBridge, TheDelegateSlotsReachTheHostBridgeAndTheDeviceFacade) {
    host->QueueAnswer("getNumberOfCPUCores", std::int64_t{6});
    host->QueueAnswer("getCPUMaxFreqKHz", std::int64_t{2200000});
    host->QueueAnswer("getVailMemory", std::int64_t{3} * 1024 * 1024 * 1024);
    host->QueueAnswer("getNativeHeapAllocateSize", std::int64_t{512} * 1024 * 1024);
    host->QueueAnswer("readBytesFromAssets", HostValue(platform::Bytes{1, 2, 3}));
    EXPECT_EQ(CommonProxy::getNumberOfCPUCores(), 6);
    EXPECT_EQ(CommonProxy::getCPUMaxFreqKHz(), 2200000);
    EXPECT_EQ(CommonProxy::memory_vail(), 3072.0f);
    EXPECT_EQ(CommonProxy::getNativeHeapAllocateSize(), 512.0f);
    EXPECT_EQ(CommonProxy::readBytesFromAssets("a.bin"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(host->CallsTo("readBytesFromAssets")[0].args, std::vector<HostValue>{std::string("a.bin")});
    EXPECT_FALSE(CommonProxy::IsIos512M());
    EXPECT_EQ(CommonProxy::GetUsedMemory(), 0);
    EXPECT_EQ(CommonProxy::getDeviceModel(), engine::SystemInfo::Current().deviceModel);

    lua->DoString("answers = {} function keep(s, t) answers[#answers + 1] = s .. ':' .. t end");
    CommonProxy::SetHttpCallBack(lua->GetLuaFunction("keep"));
    host->SendToGameMain("HttpGetResponse", "body");
    Frame();
    EXPECT_EQ(Eval("answers[1]"), "1:body");
}

}  // namespace
