// The host-activity bridge as the running client has it: the classes the client binds, driven
// from Lua against the recording host, the delegate slots the composition root fills, and host
// messages that fail without reaching the frame loop.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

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
        PakxHelper::macAddress.clear();
        PakxHelper::deviceModel.clear();
        engine::Application::SetTemporaryCachePath("");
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

TEST_F(ClientHostBridge, LuaReachesEveryHostWrapperOfPakxHelper) {
    PlatformMsgHandler::privacyConfirm = true;
    const std::string data = engine::Application::persistentDataPath();
    engine::Application::SetTemporaryCachePath((dir / "cache").string());
    struct Case {
        std::string lua;
        // The host calls it makes, in order, with their arguments.
        std::vector<platform::HostCall> calls;
        // What the host answers the first call; none for its default.
        std::optional<HostValue> answer;
        // What the script gets, as tostring shows it; empty for a call that answers nothing.
        std::string result;
    };
    using S = std::string;
    using I = std::int64_t;
    const std::vector<Case> cases = {
        {"PakxHelper.showProgress('Loading...')", {{"showProgress", {S("Loading...")}}}, {}, ""},
        {"PakxHelper.closeProgress()", {{"closeProgress", {}}}, {}, ""},
        {"PakxHelper.openCrashReport()", {{"openCrashReport", {}}}, {}, ""},
        {"PakxHelper._ClearCache('" + data + "')", {{"clearCache", {data}}}, HostValue(I{7}), "7"},
        {"PakxHelper.getNumberOfCPUCores()", {{"getNumberOfCPUCores", {}}}, HostValue(I{6}), "6"},
        {"PakxHelper.getCPUMaxFreqKHz()", {{"getCPUMaxFreqKHz", {}}}, HostValue(I{2400000}), "2400000"},
        {"PakxHelper.getDeviceModel()", {{"getDeviceModel", {}}}, HostValue(S("M7")), "M7"},
        {"PakxHelper.getDeviceId()", {{"getOsType", {}}}, HostValue(S("dev-1")), "dev-1"},
        {"PakxHelper.getOAId()", {{"getOAId", {}}}, HostValue(S("oa-1")), "oa-1"},
        {"PakxHelper.getPackageName()", {{"getPkgName", {}}}, HostValue(S("com.xc")), "com.xc"},
        {"PakxHelper.getManufacturer()", {{"getManufacturer", {}}}, HostValue(S("Maker")), "Maker"},
        {"PakxHelper.copyToClipBoard('copied')", {{"copyToClipBoard", {S("copied")}}}, {}, ""},
        {"PakxHelper.getTextFormClipBoard()", {{"getTextFormClipBoard", {}}}, HostValue(S("clip")), "clip"},
        {"PakxHelper.RestartApp()", {{"restartApp", {}}}, {}, ""},
        {"PakxHelper.getNativeHeapAllocateSize()", {{"getNativeHeapAllocateSize", {}}}, HostValue(I{1073741824}), "1024"},
        {"PakxHelper.getNativeHeapSize()", {{"getNativeHeapSize", {}}}, HostValue(I{2097152}), "2"},
        {"PakxHelper.getNativeHeapFreeSize()", {{"getNativeHeapFreeSize", {}}}, HostValue(I{524288}), "0.5"},
        {"PakxHelper.getSDCardAvailaleSize()", {{"getSDCardAvailaleSize", {}}}, HostValue(I{5000000000}), "5000000000"},
        {"PakxHelper.checkSDCardUsable()", {{"checkSDCardUsable", {}}}, HostValue(false), "false"},
        {"PakxHelper.memory_vail", {{"getVailMemory", {}}}, HostValue(I{3145728}), "3"},
        {"PakxHelper.getMacAddress()", {{"getMacAddress", {}}}, HostValue(S("aa:bb")), "aa:bb"},
        {"PakxHelper.getSdkVersion()", {{"getSdkVersion", {}}}, HostValue(S("34")), "34"},
        {"PakxHelper.popUpdateAlertView('New', 'Update now', 'OK', 'Later', 'https://update.test/c.apk')",
         {{"popUpdateAlertView", {S("New"), S("Update now"), S("OK"), S("Later"), S("https://update.test/c.apk")}}}, {}, ""},
        {"PakxHelper.getBatteryLevel()", {{"GetBatteryLevel", {}}}, HostValue(I{42}), "42"},
        {"PakxHelper.OpenBowser('https://example.test/page')", {{"OpenBowser", {S("https://example.test/page")}}}, {}, ""},
        {"PakxHelper.UpdateLibrary('shot.png')", {{"updatePhoto", {S("shot.png")}}}, {}, ""},
        {"PakxHelper.GetBundleID()", {{"GetBundleID", {}}}, HostValue(S("com.xc.game")), "com.xc.game"},
        {"PakxHelper.readBytesFromAssets('conf/a.txt')", {{"readBytesFromAssets", {S("conf/a.txt")}}},
         HostValue(platform::Bytes{'a', 'b', 'c'}), "abc"},
        {"PakxHelper.getSdcardRootPath()", {{"getSdcardRootPath", {}}}, HostValue(S("/sdcard")), "/sdcard"},
        {"PakxHelper.getScreenWidth()", {{"getScreenWidth", {}}}, HostValue(1080.0), "1080"},
        {"PakxHelper.getScreenHeight()", {{"getScreenHeight", {}}}, HostValue(2400.0), "2400"},
        {"PakxHelper.getScreenMetricsWidth()", {{"getScreenMetricsWidth", {}}}, HostValue(1080.0), "1080"},
        {"PakxHelper.getScreenMetricsHeight()", {{"getScreenMetricsHeight", {}}}, HostValue(2340.0), "2340"},
        {"PakxHelper.getAndroidVersion()", {{"getAndroidVersion", {}}}, HostValue(S("14")), "14"},
        {"PakxHelper.Vibrate(250)", {{"vibrate", {I{250}}}}, {}, ""},
        {"PakxHelper.VibrateShort()", {{"vibrate", {I{15}}}}, {}, ""},
        {"PakxHelper.VibrateLong()", {{"vibrate", {I{400}}}}, {}, ""},
        {"PakxHelper.ClearCache()",
         {{"clearCache", {data}}, {"clearCache", {engine::Application::temporaryCachePath()}}}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        host->ClearCalls();
        if (c.answer) host->QueueAnswer(c.calls.front().method, *c.answer);
        if (c.result.empty())
            lua->DoString(c.lua);
        else
            EXPECT_EQ(Eval(c.lua), c.result);
        const std::vector<platform::HostCall> calls = host->calls();
        ASSERT_EQ(calls.size(), c.calls.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].method, c.calls[i].method);
            EXPECT_EQ(calls[i].args, c.calls[i].args);
        }
    }
    // Kept answers are read back without the host; the device facts that need none, too.
    host->ClearCalls();
    EXPECT_EQ(Eval("PakxHelper.macAddress .. ' ' .. PakxHelper.deviceid .. ' ' .. PakxHelper.deviceModel"), "aa:bb dev-1 M7");
    EXPECT_EQ(Eval("PakxHelper.getMacAddress() .. ' ' .. PakxHelper.oaid .. ' ' .. tostring(PakxHelper.oaidInitialized)"),
              "aa:bb oa-1 true");
    EXPECT_EQ(Eval("PakxHelper.getDeviceSystemInfo()"), "android");
    EXPECT_EQ(Eval("table.concat({tostring(PakxHelper.isWifiConnected()), tostring(PakxHelper.isMobileConnected()), "
                   "tostring(PakxHelper.is2GConnected()), tostring(PakxHelper.is3GConnected()), "
                   "tostring(PakxHelper.is4GConnected()), tostring(PakxHelper.is5GConnected())}, ' ')"),
              "true false false false false false");
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(Eval("tostring(PakxHelper.isWifiConnected()) .. ' ' .. tostring(PakxHelper.is2GConnected()) .. ' ' .. "
                   "tostring(PakxHelper.is5GConnected())"),
              "false true true");
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_TRUE(host->calls().empty());
    // Not on the phone, and a cached answer is not the script's to change.
    lua->DoString("ok1, e1 = pcall(PakxHelper.getIPv6, 'example.test') ok2 = pcall(PakxHelper.DoGetRequest, 'https://x.test/')"
                  "ok3 = pcall(function() PakxHelper.deviceid = 'forged' end)");
    EXPECT_EQ(Eval("ok1"), "false");
    EXPECT_NE(Eval("e1").find("not implemented"), std::string::npos);
    EXPECT_EQ(Eval("ok2"), "false");
    EXPECT_EQ(Eval("ok3 and PakxHelper.deviceid or 'kept ' .. PakxHelper.deviceid"), "kept dev-1");
    // A failing host call reaches the script.
    host->Fail("vibrate", "no vibrator");
    lua->DoString("ok4, e4 = pcall(PakxHelper.Vibrate, 30)");
    EXPECT_EQ(Eval("ok4"), "false");
    EXPECT_NE(Eval("e4").find("no vibrator"), std::string::npos);
}

}  // namespace
