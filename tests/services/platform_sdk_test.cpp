// The platform bridge and the device facade as scripts reach them: host calls with their
// arguments in order, login results a frame later, the callback relays, the restart of the
// resource update, and the device answers, against the recording host.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/hard_ware_quality.h"
#include "engine/system_info.h"
#include "tests/services/host_bridge_support.h"
#include "tests/support/http_server.h"

namespace servicestest {
namespace {

using platform::HostValue;

// Adds nothing to HostBridgeTest; it exists so that these tests run under their own suite name.
// The recording host, the Lua state and helpers such as Run, Frame and Logged all come from the
// base fixture.
class PlatformSDKTest : public HostBridgeTest {};

TEST_F(PlatformSDKTest, LoginResultsReachTheStoredFunctionAFrameLaterUntilAnotherLoginTakesOver) {
    Handler();
    // A result before any login reaches nothing.
    host->SendToGameMain("LoginResult", "early");
    // Delivers "early" while no function is stored. If it were still waiting when OpenLogin stores
    // one, it could turn up in got beside r1.
    Frame();
    // The recording host answers a login with this text. It stays set for the whole test, which is
    // why the second login below also yields r1, as "b:r1".
    host->facts.loginResult = "r1";
    Run("got = {} PlatformSDK.OpenLogin(function(m) got[#got + 1] = 'a:' .. m end)");
    EXPECT_EQ(host->CallsTo("OpenLogin").size(), 1u);
    EXPECT_TRUE(host->CallsTo("OpenLogin")[0].args.empty());
    // Concatenating an empty table gives the empty string, so this shows that the host's answer
    // has not run the function while OpenLogin was still on the stack. Scripts may rely on
    // finishing their own set-up first.
    EXPECT_EQ(String("table.concat(got, ',')"), "") << "never inside the call";
    Frame();
    EXPECT_EQ(String("table.concat(got, ',')"), "a:r1");
    // Later results reach the same function.
    host->SendToGameMain("LoginResult", "r2");
    Frame();
    EXPECT_EQ(String("table.concat(got, ',')"), "a:r1,a:r2");

    // The second login replaces the stored function: from here results are marked "b:" and the
    // "a:" function gets no more. Only the type 3 travels to the host, and the function stays on
    // this side of the bridge.
    Run("PlatformSDK.GetInstance():OpenYYBLogin(3, function(m) got[#got + 1] = 'b:' .. m end)");
    ASSERT_EQ(host->CallsTo("OpenYYBLogin").size(), 1u);
    EXPECT_EQ(host->CallsTo("OpenYYBLogin")[0].args, std::vector<HostValue>{I(3)});
    EXPECT_TRUE(Logged("OpenYYBLogin type = 3"));
    Frame();
    EXPECT_EQ(String("table.concat(got, ',')"), "a:r1,a:r2,b:r1");
    // A direct call from Lua runs the stored function at once, with no Frame between the call and
    // the check, unlike a result that the host sends.
    Run("PlatformSDK.nativeLoginCallback('from lua')");
    EXPECT_EQ(String("got[#got]"), "b:from lua");
}

TEST_F(PlatformSDKTest, CallPlatformFuncFollowsTheThirdArgumentsLuaType) {
    host->QueueAnswer("CallPlatformFunc", S("answer"));
    // A string as third argument is the form that reaches the host. The queued answer comes back
    // as the return value, and the three strings arrive in the order given.
    EXPECT_EQ(String("PlatformSDK.CallPlatformFunc('k', 'd', 'cb')"), "answer");
    ASSERT_EQ(host->CallsTo("CallPlatformFunc").size(), 1u);
    EXPECT_EQ(host->CallsTo("CallPlatformFunc")[0].args, (std::vector<HostValue>{S("k"), S("d"), S("cb")}));

    // A function is accepted as third argument but answers an empty string without asking the
    // host, so the call count stays at 1.
    EXPECT_EQ(String("PlatformSDK.CallPlatformFunc('k', 'd', function() end)"), "");
    EXPECT_EQ(host->CallsTo("CallPlatformFunc").size(), 1u) << "a function reaches nothing";
    // Lua would readily turn the number 5 into a string, so this pins that the argument's real
    // type decides. A missing argument fails with the same message as a wrong one.
    EXPECT_TRUE(LuaFails("PlatformSDK.CallPlatformFunc('k', 'd', 5)", "third argument"));
    EXPECT_TRUE(LuaFails("PlatformSDK.CallPlatformFunc('k', 'd')", "third argument"));
    // The third argument is valid here. The error comes from the ordinary string check on the
    // first one, hence the different message.
    EXPECT_TRUE(LuaFails("PlatformSDK.CallPlatformFunc({}, 'd', 'cb')", "string"));
    EXPECT_EQ(host->CallsTo("CallPlatformFunc").size(), 1u);
}

TEST_F(PlatformSDKTest, AccountPaymentAndStatisticsCallsCarryTheirValuesInOrder) {
    // Sixteen values, each different from the others, so that a swapped or dropped argument shows
    // in the comparison. The eleventh, 10.5, is the one fraction and must arrive as a
    // floating-point value, not cut down to 10.
    Run("PlatformSDK.OpenPay('c1', 60, 6, 1, 2, 3, 'uid', 'uname', 'srv', 'gold', 10.5, 'hero', 'x', 'e1', 'e2', 'e3')");
    Run("PlatformSDK.setUserInfo(1, 2, 3, 'uid', 'uname', 'srv', 'hero', 42, 'info')");
    Run("PlatformSDK.SendStatistic(7, 'level up')");
    Run("PlatformSDK.OpenUserPanel()");
    Run("PlatformSDK.Logout('uname')");
    // A copy of the list, taken once. Its indexes follow the order of the five Run lines above: 0
    // is OpenPay and 4 is Logout.
    const auto calls = host->calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].method, "OpenPay");
    EXPECT_EQ(calls[0].args, (std::vector<HostValue>{S("c1"), I(60), I(6), I(1), I(2), I(3), S("uid"), S("uname"),
                                                     S("srv"), S("gold"), HostValue(10.5), S("hero"), S("x"), S("e1"),
                                                     S("e2"), S("e3")}));
    EXPECT_EQ(calls[1].method, "setUserInfo");
    EXPECT_EQ(calls[1].args, (std::vector<HostValue>{I(1), I(2), I(3), S("uid"), S("uname"), S("srv"), S("hero"), I(42),
                                                     S("info")}));
    EXPECT_EQ(calls[2].args, (std::vector<HostValue>{I(7), S("level up")}));
    EXPECT_TRUE(calls[3].args.empty());
    EXPECT_EQ(calls[4].args, std::vector<HostValue>{S("uname")});

    // Wrong kinds are the script's error and reach no host.
    EXPECT_TRUE(LuaFails("PlatformSDK.SendStatistic('seven', 'm')", "number"));
    EXPECT_TRUE(LuaFails("PlatformSDK.OpenLogin('not a function')", "function"));
    EXPECT_TRUE(LuaFails("PlatformSDK.Logout()", "string"));
    // Asks the host again instead of looking at the copy in calls, so a refused call that had
    // still got through would make this 6 or more.
    EXPECT_EQ(host->calls().size(), 5u);
    EXPECT_EQ(String("tostring(PlatformSDK.GetPlatForm())"), "true");
}

TEST_F(PlatformSDKTest, AFailingHostMethodIsALuaErrorToTheScript) {
    // Makes the host method fail with this text. The text has to survive into the Lua error, since
    // that is what the script gets to see.
    host->Fail("OpenUserPanel", "the user panel is gone");
    EXPECT_TRUE(LuaFails("PlatformSDK.OpenUserPanel()", "the user panel is gone"));
    host->Fail("getOsType", "no device service");
    // Without the consent getDeviceId answers an empty string before it asks the host anything,
    // and the failure set for getOsType would never be met.
    PlatformMsgHandler::privacyConfirm = true;
    EXPECT_TRUE(LuaFails("XDevice.GetInstance():getDeviceId()", "no device service"));
}

TEST_F(PlatformSDKTest, TheLoadingCircleAlwaysSaysLoading) {
    // One script function covers two host methods: true opens the circle with a fixed text, false
    // closes it. The script has no way to pass a text of its own.
    Run("PlatformSDK.ShowLoadCircle(true) PlatformSDK.ShowLoadCircle(false)");
    const auto calls = host->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "showProgress");
    EXPECT_EQ(calls[0].args, std::vector<HostValue>{S("Loading...")});
    EXPECT_EQ(calls[1].method, "closeProgress");
}

TEST_F(PlatformSDKTest, TheUserIPAddressIsTheLastIPv4UnicastAddressListed) {
    using platform::AddressFamily;
    using platform::NetworkInterface;
    // The flag in each interface tells whether it supports IPv4. An interface without it is passed
    // over even when it lists an IPv4 address.
    struct Case {
        const char* name;
        std::vector<NetworkInterface> interfaces;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"none", {}, ""},
        {"IPv6 only", {{"wlan0", false, {{AddressFamily::IPv6, "fe80::1"}}}}, ""},
        {"two", {{"lo", true, {{AddressFamily::IPv4, "127.0.0.1"}}}, {"wlan0", true, {{AddressFamily::IPv4, "10.0.0.7"}, {AddressFamily::IPv6, "fe80::2"}}}}, "10.0.0.7"},
        {"without IPv4 support", {{"a", true, {{AddressFamily::IPv4, "10.0.0.1"}}}, {"b", false, {{AddressFamily::IPv4, "10.0.0.2"}}}}, "10.0.0.1"},
        {"no unicast", {{"a", true, {{AddressFamily::IPv4, "10.0.0.1"}}}, {"b", true, {}}}, "10.0.0.1"},
    };
    for (const Case& c : cases) {
        // The lambda refers into the local cases vector, so it must not outlive this test. The
        // call with nullptr after the loop replaces the last one.
        platform::SetNetworkInterfaceSource([&] { return c.interfaces; });
        EXPECT_EQ(String("PlatformSDK.GetUserIPAddress()"), c.expected) << c.name;
    }
    // This machine's own interfaces: loopback at least.
    platform::SetNetworkInterfaceSource(nullptr);
    EXPECT_FALSE(PlatformSDK::GetInstance()->GetUserIPAddress().empty());
}

TEST_F(PlatformSDKTest, PauseRebackAndScriptCallsReachLuaAndDoNothingWithoutReceivers) {
    PlatformSDK* sdk = PlatformSDK::GetInstance();
    // Nothing is registered yet, neither the two callbacks nor a PlatformInterface table. All
    // three calls must return quietly, and the script call alone is checked for a log line.
    sdk->CallPauseEvent();
    sdk->CallReBackEvent();
    sdk->CallScriptFunc("nobody");
    EXPECT_TRUE(Logged("Lua function PlatformInterface.CallScriptFunc not exists"));
    // The literals join with no space between them, which Lua accepts because each piece ends in a
    // brace or a parenthesis. PlatformInterface is defined only after the failed call above, so
    // the function must be looked up at each call and the failure not remembered.
    Run("seen = {}"
        "PlatformSDK.SetPauseCallback(function() seen[#seen + 1] = 'pause' end)"
        "PlatformSDK.SetRebackCallback(function() seen[#seen + 1] = 'back' end)"
        "PlatformInterface = { CallScriptFunc = function(m) seen[#seen + 1] = 'script:' .. m end }");
    sdk->CallPauseEvent();
    sdk->CallReBackEvent();
    Handler();
    // The same script function reached from the host's side: the message waits for the next Frame,
    // while the pause and reback calls above run their callbacks directly.
    host->SendToGameMain("CallScriptFunc", "hello");
    Frame();
    EXPECT_EQ(String("table.concat(seen, ',')"), "pause,back,script:hello");
}

TEST_F(PlatformSDKTest, RestartingTheResourceUpdateStopsTheLuaTicksFirstThenRerunsTheUpdate) {
    // Static because the hooks below capture nothing and still need both. Statics outlive a run of
    // the test, so the list is emptied and the pointer set again before use.
    static std::vector<std::string> order;
    static LuaScriptMgr* lua;
    order.clear();
    lua = mgr.get();
    Run("function update() end function OnLateUpdate() end");
    mgr->SetLuaUpdateFun("update");
    mgr->SetLuaLateUpdateFun("OnLateUpdate");

    // Without an update flow nothing changes.
    Run("PlatformSDK.ReStartResourceUpdate()");
    EXPECT_TRUE(mgr->updateFunc.IsAlive());
    EXPECT_TRUE(Logged("PlatformSDK ReStartResourceUpdate: no update flow in this client"));

    // The hooks are filled by position and run in this order. The first two note whether the Lua
    // tick is still alive when they run: "on" for the first and "off" for the second places the
    // stop exactly between them.
    PlatformSDK::mRestartHooks = {
        [] { order.push_back(std::string("reconnect, ticking ") + (lua->updateFunc.IsAlive() ? "on" : "off")); },
        [] { order.push_back(std::string("panel, ticking ") + (lua->updateFunc.IsAlive() ? "on" : "off")); },
        [] { order.push_back("update from the panel state"); },
    };
    Run("PlatformSDK.ReStartResourceUpdate()");
    EXPECT_EQ(order, (std::vector<std::string>{"reconnect, ticking on", "panel, ticking off", "update from the panel state"}));
    EXPECT_FALSE(mgr->updateFunc.IsAlive());
    // The hooks watch updateFunc alone, so the late update needs its own check.
    EXPECT_FALSE(mgr->lateUpdateFunc.IsAlive());
}

TEST_F(PlatformSDKTest, TheGenericRequestsGoThroughTheRequestQueueForTheirEffectAlone) {
    testing_support::HttpServer server;
    server.Route("/get", testing_support::HttpRoute::Body("ignored"));
    server.Route("/post", testing_support::HttpRoute::Body("ignored"));
    // Set to a recognisable value so that a version added to the query by the queue would show up
    // in the GET target below.
    ClientInfo::LocalSDKVersion = "9.9";
    PlatformSDK* sdk = PlatformSDK::GetInstance();
    bool called = false;
    // Sets a flag if it is ever run. All three requests get this callback, and the test ends by
    // checking that none of them used it.
    const PlatformSDK::HttpDelegate callback = [&](std::int32_t, const std::string&, std::int32_t, bool) { called = true; };
    sdk->DoGetRequest(server.Url("/get?x=1"), callback);
    sdk->DoPostRequest(server.Url("/post"), std::nullopt, callback);
    sdk->DoPostRequest(server.Url("/post"), PlatformSDK::Params{{"b", "2"}, {"a", "1 &"}}, callback);
    // Both conditions matter: three arrivals at the server do not mean the client has finished,
    // and the log lines for the finished requests are counted below. It is an ASSERT because the
    // code after it indexes three requests.
    ASSERT_TRUE(FrameUntil([&] { return server.RequestCount() == 3 && HttpRequest::GetInstance()->requestingCount == 0; }));
    // The three travel side by side: sorted, GET first, then the POSTs by body length.
    auto requests = server.Requests();
    std::sort(requests.begin(), requests.end(), [](const auto& a, const auto& b) {
        return std::make_pair(a.method, a.body.size()) < std::make_pair(b.method, b.body.size());
    });
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/get?x=1") << "no automatic sdk_version";
    EXPECT_EQ(requests[1].method, "POST");
    // The POST sent with nullopt has an empty body, so it sorts before the other one, whose body
    // is 13 bytes long.
    EXPECT_TRUE(requests[1].params.empty());
    // The pairs keep the caller's order, b before a, and are not sorted by key. In the value "1 &"
    // the space becomes %20 and the ampersand %26, which would otherwise start a new pair.
    EXPECT_EQ(requests[2].body, "b=2&a=1%20%26") << "in the given order, encoded";
    EXPECT_EQ(LogCount("PlatformSDK DoGetRequest"), 1u);
    EXPECT_EQ(LogCount("PlatformSDK DoPostRequest"), 2u);
    EXPECT_EQ(LogCount("HttpRequest.StartRequest reqId: "), 6u) << "start and done of each, in the queue";
    EXPECT_FALSE(called) << "the callback is not handed on";
}

TEST_F(PlatformSDKTest, AFailingGenericRequestIsTriedFourTimes) {
    testing_support::HttpServer server;
    server.Route("/down", testing_support::HttpRoute::Body("busy").WithStatus(503));
    // The callback may be left out, and here the parameters of the POST are given while those of
    // the GET do not exist. Both kinds must be retried alike.
    PlatformSDK::GetInstance()->DoGetRequest(server.Url("/down"));
    PlatformSDK::GetInstance()->DoPostRequest(server.Url("/down"), PlatformSDK::Params{{"k", "v"}});
    // Two requests with one try and three retries each make 2 x 4 = 8.
    ASSERT_TRUE(FrameUntil([&] { return server.RequestCount() == 8 && HttpRequest::GetInstance()->requestingCount == 0; }));
    // A few more frames after the queue has gone idle, so that a fifth try would have a chance to
    // show up in the count.
    Frame(5);
    EXPECT_EQ(server.RequestCount(), 8u) << "one try and three retries each";
}

// ---- the device facade ----

class XDeviceTest : public HostBridgeTest {};

TEST_F(XDeviceTest, CreateDirectoryMakesTheFolderAboveTheLastPartBelowTheWritableFolder) {
    struct Case {
        const char* path;
        bool ok;
        const char* made;     // relative to the writable folder
        const char* notMade;  // must not exist afterwards
    };
    // What follows the last slash is never created. "photos/2024/" ends in a slash, so both
    // folders are made, while "notes/today.txt" gives only "notes". A leading slash still means
    // below the writable folder. "plain.txt" has no folder part, so made is empty and stands for
    // the writable folder itself. The last two climb out, one directly and one after entering "a",
    // and are refused.
    const Case cases[] = {
        {"photos/2024/", true, "photos/2024", nullptr},
        {"notes/today.txt", true, "notes", "notes/today.txt"},
        {"/record/local/temp_record.wav", true, "record/local", "record/local/temp_record.wav"},
        {"plain.txt", true, "", "plain.txt"},
        {"../outside/x.txt", false, nullptr, "../outside"},
        {"a/../../outside/", false, nullptr, "../outside"},
    };
    XDevice* device = XDevice::GetInstance();
    for (const Case& c : cases) {
        EXPECT_EQ(device->CreateDirectory(c.path), c.ok) << c.path;
        if (c.made) {
            EXPECT_TRUE(std::filesystem::is_directory(dir.path() / c.made)) << c.path;
        }
        if (c.notMade) {
            EXPECT_FALSE(std::filesystem::exists(dir.path() / c.notMade)) << c.path;
        }
    }
    // One line for each of the two refused paths, and none for the four that succeeded.
    EXPECT_EQ(LogCount("CreateDirectory error   file["), 2u);
    EXPECT_TRUE(device->CreateDictionary("dict/file"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "dict"));
    EXPECT_EQ(String("tostring(XDevice.GetInstance():CreateDirectory('lua/made/'))"), "true");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "lua/made"));
    EXPECT_TRUE(LuaFails("XDevice.GetInstance():CreateDirectory({})", "string"));
}

TEST_F(XDeviceTest, ThePhoneIsNeverAnIos512MDevice) {
    // A memory size below 512, so the answer false must come from the platform and not from the
    // amount of memory.
    HardWareQuality::systemMemorySize = 256;
    XDevice* device = XDevice::GetInstance();
    EXPECT_FALSE(device->IsIos512M());
    EXPECT_EQ(XDevice::touchFunCnt, 3);
    EXPECT_FALSE(device->IsIos512M());
    EXPECT_FALSE(Logged("Device is iOS 512M"));
    // This is a static, so it is put back to zero to keep the 256 away from later tests.
    HardWareQuality::systemMemorySize = 0;
}

TEST_F(XDeviceTest, DeviceAnswersComeFromTheHostTheEngineOrThePhoneBuild) {
    XDevice* device = XDevice::GetInstance();
    host->QueueAnswer("CallPlatformFunc", S("ch-9"));
    EXPECT_EQ(device->getChannelId(), "ch-9");
    // The channel id has no host method of its own here: it goes through the generic call, with
    // its name as the key and two empty strings.
    EXPECT_EQ(host->CallsTo("CallPlatformFunc")[0].args, (std::vector<HostValue>{S("getChannelId"), S(""), S("")}));

    // The device id waits for the consent; the advertising id does not.
    EXPECT_EQ(String("XDevice.GetInstance():getDeviceId()"), "");
    EXPECT_EQ(String("XDevice.GetInstance():getOAId()"), "");
    // Both answers above are empty, so only the call counts tell them apart: the device id stopped
    // before the host, the advertising id asked it once.
    EXPECT_EQ(host->CallsTo("getOsType").size(), 0u);
    EXPECT_EQ(host->CallsTo("getOAId").size(), 1u);

    // The engine and the host are given different models, so the answer shows which one was asked.
    // The engine's wins.
    engine::SystemInfo info;
    info.deviceModel = "Engine Model";
    engine::SystemInfo::Set(info);
    host->facts.deviceModel = "Host Model";
    EXPECT_EQ(String("XDevice.GetInstance():getDeviceModel()"), "Engine Model");
    engine::SystemInfo::Reset();

    EXPECT_EQ(String("XDevice.GetInstance():getCachePath()"), cache().string() + "/");
    EXPECT_EQ(String("XDevice.GetInstance():getWritablePath('a//b')"), dir.str() + "/a/b");
    testing_support::WriteFile(dir / "here.txt", "x");
    EXPECT_EQ(String("tostring(XDevice.GetInstance():IsFileExist('" + (dir / "here.txt").string() + "'))"), "true");
    // The writable folder exists, but a folder does not count as a file.
    EXPECT_EQ(String("tostring(XDevice.GetInstance():IsFileExist('" + dir.str() + "'))"), "false");
    EXPECT_EQ(Number("XDevice.GetInstance():GetUsedMemory()"), 0);
    EXPECT_EQ(String("XDevice.GetInstance():GetPlatForm()"), "android");
    EXPECT_EQ(Number("XDevice.getTargetPlatform()"), 3);
    EXPECT_EQ(Number("XDevice.Platform.Android"), 3);
    EXPECT_EQ(String("tostring(XDevice.GetInstance():Is64BitSystem())"), sizeof(void*) == 8 ? "true" : "false");
    ClientInfo::SetLocalResVersion(1205);
    EXPECT_EQ(Number("XDevice.GetInstance():GetLocalResVersion()"), 1205);

    // Starts the record afresh, so that the empty list after Vibrate speaks for that call alone.
    host->ClearCalls();
    Run("XDevice.GetInstance():Vibrate()");
    EXPECT_TRUE(host->calls().empty()) << "the facade's vibration does nothing";
    Run("XDevice.GetInstance():UpdateLibrary('p.png') XDevice.GetInstance():CopyToClipBoard('c')");
    EXPECT_TRUE(Logged("UpdatePhoto begin"));
    EXPECT_EQ(host->CallsTo("updatePhoto")[0].args, std::vector<HostValue>{S("p.png")});
    EXPECT_EQ(String("XDevice.GetInstance():GetTextFormClipBoard()"), "c");
    // Two answers are queued because a single ClearCache asks the host twice.
    host->QueueAnswer("clearCache", I(0));
    host->QueueAnswer("clearCache", I(0));
    Run("XDevice.GetInstance():ClearCache()");
    EXPECT_EQ(host->CallsTo("clearCache").size(), 2u);
    EXPECT_EQ(Number("XDevice.GetInstance():getNativeHeapSize()") >= 0, true);
}

}  // namespace
}  // namespace servicestest
