// The receiver of the host's messages on "GameMain": the privacy consent and the device beacon
// (over loopback HTTP), the client-log upload (over loopback HTTPS), the host's HTTP answers,
// pause and focus, the configuration readers, package files and folders for the host, crash
// dumps and the crash configuration.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "engine/system_info.h"
#include "foundation/data_encrypt.h"
#include "foundation/md5.h"
#include "core/package_settings.h"
#include "tests/services/host_bridge_support.h"
#include "tests/support/http_server.h"

namespace servicestest {
namespace {

namespace fs = std::filesystem;
using platform::HostValue;
using testing_support::HttpRoute;
using testing_support::HttpServer;

// Plays the host's side: a test posts a message to "GameMain" and then checks the log, the calls
// recorded by the fake host, or the files.
class MsgHandlerTest : public HostBridgeTest {
protected:
    // Runs one frame after posting, so a test can check the effects straight away. Work that takes
    // longer, such as an HTTP request, needs FrameUntil.
    void Send(const std::string& message, const std::string& arg = {}) {
        host->SendToGameMain(message, arg);
        Frame();
    }
};

// ---- consent and the device beacon ----

TEST_F(MsgHandlerTest, TheConsentGatesTheDeviceIdAndTwoConsentsSendOneBeacon) {
    HttpServer server;
    server.Route("/device", HttpRoute::Body("ok"));
    ClientInfo::StaticUrl = server.Url("/device");
    ClientInfo::DitchName = "demo";
    ClientInfo::LocalSDKVersion = "1.0.0";
    host->facts.deviceId = "dev 1";
    host->QueueAnswer("getOAId", S("oa-1"));
    engine::SystemInfo info;
    info.deviceModel = "Model X";
    engine::SystemInfo::Set(info);
    Handler();

    // "True" is no consent: the device id stays unknown and nothing is sent.
    Send("PrivacyConfirm", "True");
    // Consent is the exact lower-case text "true"; any other spelling tested here clears the flag.
    EXPECT_FALSE(PlatformMsgHandler::privacyConfirm);
    EXPECT_TRUE(Logged("PlatformMsgHandler PrivacyConfirm True"));
    // WebLog runs even without consent, but it finds no device id and stops there, before it asks
    // the host for getOsType.
    EXPECT_EQ(LogCount("PlatformMsgHandler WebLog, client_uid: "), 1u);
    EXPECT_EQ(LogCount("PlatformMsgHandler WebLog client_uid is empty"), 1u);
    EXPECT_TRUE(host->CallsTo("getOsType").empty());

    Send("PrivacyConfirm", "true");
    EXPECT_TRUE(PlatformMsgHandler::privacyConfirm);
    EXPECT_TRUE(Logged("PlatformMsgHandler WebLog, client_uid: dev 1"));
    EXPECT_EQ(LogCount("PlatformMsgHandler WebLog success"), 1u);
    // The mark is set when the request starts, not when it is answered. That is what keeps the
    // second consent from sending another beacon while the first is under way.
    EXPECT_TRUE(ResService::Instance()->HasWebLogInitLoading()) << "marked at once";
    ASSERT_TRUE(FrameUntil([&] { return server.RequestCount() == 1; }));
    const auto beacon = server.Requests()[0];
    EXPECT_EQ(beacon.method, "GET");
    // The values are percent-encoded, so "dev 1" becomes dev%201 and "Model X" becomes Model%20X.
    // The whole target is compared, so the order of the parameters counts too.
    EXPECT_EQ(beacon.target,
              "/device?sdk_version=1.0.0&ditch_name=demo&client_uid=dev%201&oaid=oa-1&client_type=Model%20X&ac=init_loading");

    Send("PrivacyConfirm", "true");
    EXPECT_EQ(LogCount("PlatformMsgHandler WebLog log before"), 1u);
    // Consent withdrawn: a kept id is still known, and the beacon was sent before.
    Send("PrivacyConfirm", "True");
    EXPECT_FALSE(PlatformMsgHandler::privacyConfirm);
    EXPECT_EQ(LogCount("PlatformMsgHandler WebLog log before"), 2u);
    // Gives a second beacon, started by mistake, time to reach the server before the count is
    // checked.
    Frame(20);
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(host->CallsTo("getOsType").size(), 1u);
    // The device facts set above are shared by the process, so they are reset for the tests that
    // follow.
    engine::SystemInfo::Reset();
}

TEST_F(MsgHandlerTest, AFailingBeaconIsRetriedThreeTimesAndStaysMarkedAsSent) {
    HttpServer server;
    server.Route("/device", HttpRoute::Body("down").WithStatus(500));
    ClientInfo::StaticUrl = server.Url("/device");
    ClientInfo::LocalSDKVersion = "2.0";
    host->facts.deviceId = "dev-2";
    PlatformMsgHandler::privacyConfirm = true;
    PlatformMsgHandler::WebLog();
    // One request and three retries make 4. Waiting for requestingCount to reach 0 as well makes
    // sure that the last answer has been handled and no retry is pending; the frames after it
    // would reveal a fifth request.
    ASSERT_TRUE(FrameUntil([&] { return server.RequestCount() == 4 && HttpRequest::GetInstance()->requestingCount == 0; }));
    Frame(5);
    EXPECT_EQ(server.RequestCount(), 4u);
    EXPECT_EQ(server.Requests()[0].Param("sdk_version"), "2.0");
    // Four failures do not take the mark back, so a later WebLog finds it and sends nothing.
    EXPECT_TRUE(ResService::Instance()->HasWebLogInitLoading());
}

TEST_F(MsgHandlerTest, WithoutAnAddressNoBeaconIsSentAndAStartWithOneStillSendsIt) {
    PlatformMsgHandler::privacyConfirm = true;
    host->facts.deviceId = "dev-3";
    ClientInfo::StaticUrl.clear();
    PlatformMsgHandler::WebLog();
    EXPECT_EQ(LogCount("PlatformMsgHandler WebLog: the platform script names no plat_url_device_static, nothing is sent"), 1u);
    EXPECT_EQ(HttpRequest::GetInstance()->requestingCount, 0);
    // A missing address leaves the mark unset, unlike a failing server, so a later start that has
    // an address can still send the beacon.
    EXPECT_FALSE(ResService::Instance()->HasWebLogInitLoading());
}

TEST_F(MsgHandlerTest, TheBeaconMarkOutlivesTheProcess) {
    PlatformMsgHandler::privacyConfirm = true;
    ResService::Instance()->SetHasWebLogInitLoading(true);
    // A new instance stands in for the next start of the game. It can only know the mark if
    // SetHasWebLogInitLoading stored it outside the object.
    ResService::DestroyInstance();
    ResService::Instance()->Reset();
    PlatformMsgHandler::WebLog();
    EXPECT_EQ(LogCount("PlatformMsgHandler WebLog log before"), 1u);
}

// ---- the host's HTTP answers ----

TEST_F(MsgHandlerTest, HttpAnswersReachTheStoredFunctionAndOnlyTheirSizeIsLogged) {
    Handler();
    Send("HttpGetResponse", "token=secret");  // nobody listening yet: logged only
    // Each answer becomes one text with its four arguments joined by '|', so the final comparison
    // covers the values, their order and the number of calls.
    Run("answers = {} function keep(status, text, len, done) "
        "answers[#answers + 1] = table.concat({status, text, len, tostring(done)}, '|') end");
    PlatformMsgHandler::SetHttpCallBack(mgr->GetLuaFunction("keep"));
    Send("HttpGetResponse", "error");
    Send("HttpGetResponse", "");
    Send("HttpGetResponse", "h\xC3\xA9llo");
    // Both "error" and an empty answer arrive as status -1 with empty text; nil would have made
    // table.concat fail. The last length is 5 because characters are counted: the text takes six
    // bytes in UTF-8.
    EXPECT_EQ(String("table.concat(answers, ',')"), "-1||0|true,-1||0|true,1|h\xC3\xA9llo|5|true");
    // Four lines for three calls: the answer that came before the function was stored is logged as
    // well.
    EXPECT_EQ(LogCount("HttpGetResponse callback response = "), 4u);
    // "token=secret" has 12 characters. The log gives the size in place of the text because
    // answers can carry credentials.
    EXPECT_TRUE(Logged("HttpGetResponse callback response = 12 bytes"));
    EXPECT_FALSE(Logged("secret"));
}

// ---- the client-log upload ----

TEST_F(MsgHandlerTest, TheClientLogIsUploadedOncePerProcessWithItsFieldsInOrder) {
    HttpServer server(HttpServer::Mode::Https);
    server.Route("/upload", HttpRoute::Body("stored"));
    // The test server has its own certificate authority, which the client must be told about for
    // the HTTPS connection to be accepted.
    engine::web::Settings::SetCaFile(server.caFile());
    ClientInfo::upLoad_clientLog_url = server.Url("/upload");
    ClientInfo::DitchName = "demo";
    ClientInfo::SetLocalResVersion(12);
    PlatformMsgHandler::privacyConfirm = true;
    host->facts.deviceId = "dev-2";
    testing_support::WriteFile(dir / "last_client.log", "previous run\n");
    PlatformMsgHandler* handler = Handler();
    ASSERT_NE(handler, nullptr);

    Run("XDevice.GetInstance():PostUploadLog('player7')");
    // The second start in the same process is ignored. Had it replaced the first, platUserName
    // would read "again".
    handler->StartPostUpload("again");
    ASSERT_TRUE(FrameUntil([&] { return server.RequestCount() == 1; }));
    Frame(20);
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(LogCount("upload log ===> StartPostUpload"), 1u);
    const auto upload = server.Requests()[0];
    EXPECT_EQ(upload.method, "POST");
    std::vector<std::string> order;
    // The order is checked on ClientLogFields itself, because the map of parts below sorts by name
    // and would hide it. It is not quite alphabetical: problemMsg comes before platUserName, so a
    // sorted container would not reproduce it.
    for (const auto& [name, value] : PlatformMsgHandler::ClientLogFields("p")) order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"appName", "appVersion", "client_uid", "deviceInfo", "ditch_name",
                                               "fileType", "game", "netType", "problemMsg", "platUserName"}));
    // Ten text fields and the log file.
    ASSERT_EQ(upload.parts.size(), 11u);
    // Looking up a missing field in this map yields an empty part, so it shows as a failed
    // comparison and not as a crash.
    std::map<std::string, testing_support::RecordedRequest::Part> parts;
    for (const auto& p : upload.parts) parts[p.field] = p;
    EXPECT_EQ(parts["appName"].content, "nelq_game");
    EXPECT_EQ(parts["appVersion"].content, "12");
    EXPECT_EQ(parts["client_uid"].content, "dev-2");
    EXPECT_EQ(parts["deviceInfo"].content, engine::SystemInfo::Current().deviceModel);
    EXPECT_EQ(parts["ditch_name"].content, "demo");
    EXPECT_EQ(parts["fileType"].content, "log");
    EXPECT_EQ(parts["game"].content, "vyrgame");
    EXPECT_EQ(parts["netType"].content, "wifi");
    EXPECT_EQ(parts["problemMsg"].content, "log upload");
    EXPECT_EQ(parts["platUserName"].content, "player7");
    EXPECT_EQ(parts["clientLog"].fileName, "clientLog.dat");
    EXPECT_EQ(parts["clientLog"].contentType, "application/octet-stream");
    EXPECT_EQ(parts["clientLog"].content, "previous run\n");
}

TEST_F(MsgHandlerTest, TheUploadGoesOnlyOverHttpsOnlyWhenSwitchedOnAndWithoutAMissingLog) {
    PlatformMsgHandler* handler = Handler();
    ClientInfo::upLoad_clientLog_url = "http://127.0.0.1:1/upload";
    handler->StartPostUpload("u");
    EXPECT_EQ(LogCount("upload log ===> refused: the upload address is not https"), 1u);
    // A refusal does not use up the one upload per process. The later call in this test still goes
    // through because of it.
    EXPECT_FALSE(PlatformMsgHandler::is_upload_last_log);
    // An empty address is refused by the same https check, which makes the log count 2.
    ClientInfo::upLoad_clientLog_url.clear();
    handler->StartPostUpload("u");
    EXPECT_EQ(LogCount("upload log ===> refused"), 2u);

    ClientInfo::upLoad_last_clientLog_flag = false;
    handler->StartPostUpload("u");
    EXPECT_EQ(LogCount("upload log ===> False Open"), 1u);
    ClientInfo::upLoad_last_clientLog_flag = true;

    HttpServer server(HttpServer::Mode::Https);
    server.Route("/upload", HttpRoute::Body("stored"));
    engine::web::Settings::SetCaFile(server.caFile());
    ClientInfo::upLoad_clientLog_url = server.Url("/upload");
    // The network type is read during StartPostUpload, so the setting can be put back right after
    // the call and the upload still says "mobile".
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    handler->StartPostUpload("u");
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    ASSERT_TRUE(FrameUntil([&] { return server.RequestCount() == 1; }));
    const auto upload = server.Requests()[0];
    ASSERT_EQ(upload.parts.size(), 10u) << "no file field without last_client.log";
    for (const auto& p : upload.parts) {
        EXPECT_NE(p.field, "clientLog");
        if (p.field == "netType") {
            EXPECT_EQ(p.content, "mobile");
        }
    }
}

// ---- pause and focus ----

TEST_F(MsgHandlerTest, PauseAndResumeLogTellLuaAndCallTheCallbacks) {
    // The Lua function and both callbacks write to one list, which therefore shows their order as
    // well as their calls.
    Run("flags = {} function OnBackstageFlag(p) flags[#flags + 1] = tostring(p) end "
        "PlatformSDK.SetPauseCallback(function() flags[#flags + 1] = 'pause' end) "
        "PlatformSDK.SetRebackCallback(function() flags[#flags + 1] = 'back' end)");
    PlatformMsgHandler* handler = Handler();
    EXPECT_FALSE(handler->isPause);
    EXPECT_FALSE(handler->isFocus);
    player->SetFocus(false);
    player->SetFocus(true);
    EXPECT_TRUE(handler->isFocus);
    player->SetPaused(true);
    EXPECT_TRUE(handler->isPause);
    player->SetPaused(false);
    // On each change Lua hears the flag first and the callback runs second.
    EXPECT_EQ(String("table.concat(flags, ',')"), "true,pause,false,back");
    // The first word is the pause state and the second the focus, which stays True through both
    // changes.
    EXPECT_TRUE(Logged("OnApplicationPause True True"));
    EXPECT_TRUE(Logged("OnApplicationPause False True"));

    // A failing Lua function is reported; the pause callback still runs.
    Run("function OnBackstageFlag(p) error('backstage broke') end");
    player->SetPaused(true);
    EXPECT_TRUE(Logged("backstage broke"));
    // The last entry was 'back' before this pause, so 'pause' here proves that the callback ran
    // after the Lua error.
    EXPECT_EQ(String("flags[#flags]"), "pause");
}

// ---- configuration readers ----

TEST_F(MsgHandlerTest, PlatformSwitchesAreNonZeroNumbersAndBadReadsKeepTheFlag) {
    Run("PlatformTable = { common = { two = 2, zero = 0, one_text = '1', word = 'abc', yes = true } }");
    struct Case {
        const char* key;
        bool before, after;
        bool logged;
    };
    // Each flag starts opposite to its expected result, so an untouched flag would fail. "word" is
    // the exception: it starts true and must stay so, because 'abc' is no number. A missing key
    // reads as false without an error, and the text '1' counts as a number.
    const Case cases[] = {{"two", false, true, false},    {"zero", true, false, false}, {"missing", true, false, false},
                          {"one_text", false, true, false}, {"yes", false, true, false}, {"word", true, true, true}};
    for (const Case& c : cases) {
        bool flag = c.before;
        PlatformMsgHandler::ReadPlatformConfigBool(c.key, flag);
        EXPECT_EQ(flag, c.after) << c.key;
        EXPECT_EQ(Logged(std::string("ReadPlatformConfigBool ") + c.key + ", Error: "), c.logged) << c.key;
    }
    Run("PlatformTable = nil");
    bool flag = true;
    PlatformMsgHandler::ReadPlatformConfigBool("two", flag);
    // A missing table is an error and keeps the flag, whereas a missing key inside an existing
    // table turns it off.
    EXPECT_TRUE(flag);
    EXPECT_TRUE(Logged("ReadPlatformConfigBool two, Error: table PlatformTable.common not exists"));
}

TEST_F(MsgHandlerTest, InitPutsTheReceiverOnGameMainAndSwitchesTheCrashReporter) {
    Run("PlatformTable = { common = { open_vtcrash = 1, open_bugly = 1 } }");
    PlatformMsgHandler::Init();
    PlatformMsgHandler::Init();
    engine::SceneObject* gameMain = engine::SceneObject::Find("GameMain");
    ASSERT_NE(gameMain, nullptr);
    // Init is safe to repeat: the receiver is added once, but the switches are read again each
    // time, hence the counts of 2 below.
    EXPECT_EQ(gameMain->GetComponents<PlatformMsgHandler>().size(), 1u);
    EXPECT_EQ(PlatformMsgHandler::GetInstance(), gameMain->GetComponent<PlatformMsgHandler>());
    EXPECT_EQ(host->CallsTo("openCrashReport").size(), 2u);
    EXPECT_EQ(LogCount("PlatformMsgHandler Init, is_open_vtcrash: True"), 2u);
    EXPECT_EQ(LogCount("): open_vtcrash"), 2u);
    EXPECT_EQ(LogCount("PlatformMsgHandler Init, is_open_buggly: True"), 2u);
    EXPECT_EQ(LogCount("): is_open_buggly"), 2u);

    Run("PlatformTable = { common = { open_vtcrash = 0, open_bugly = 1 } }");
    engine::Application::SetDebugBuild(true);
    PlatformMsgHandler::Init();
    // The debug setting belongs to the whole application, so it is put back at once.
    engine::Application::SetDebugBuild(false);
    // With open_vtcrash at 0 the host is not asked again, so the count stays at the 2 from the
    // earlier calls.
    EXPECT_EQ(host->CallsTo("openCrashReport").size(), 2u);
    EXPECT_EQ(LogCount("PlatformMsgHandler Init, is_open_vtcrash: False"), 1u);
    EXPECT_EQ(LogCount("): is_open_buggly"), 2u) << "not in a development build";
}

TEST_F(MsgHandlerTest, CrashConfigurationKeysAndTheApplicationId) {
    struct Case {
        const char* key;
        const char* table;
        const char* rest;
    };
    // The key is split at its last dot. "a.b.c" becomes the table CrashConfig.Bugly.a.b and the
    // key c; a key without a dot stays whole and is looked up in CrashConfig.Bugly.
    const Case cases[] = {{"a.b.c", "CrashConfig.Bugly.a.b", "c"},
                          {"ABuglyAppID", "CrashConfig.Bugly", "ABuglyAppID"},
                          {"x.y", "CrashConfig.Bugly.x", "y"}};
    for (const Case& c : cases) {
        // GetTableName shortens the key in place while it answers the table, so it needs a string
        // it may change.
        std::string key = c.key;
        EXPECT_EQ(PlatformMsgHandler::GetTableName(key), c.table) << c.key;
        EXPECT_EQ(key, c.rest) << c.key;
    }

    PlatformMsgHandler::initData();
    EXPECT_EQ(PlatformMsgHandler::BuglyAppID, "5c2e9a7f1b") << "the build setting";
    Run("CrashConfig = { Bugly = { ABuglyAppID = 'f00dfeed42', sub = { level = 3 } } }");
    PlatformMsgHandler::initData();
    // The table exists in Lua by now, but initData looks at it only when hasReadCrashConfig is
    // set.
    EXPECT_EQ(PlatformMsgHandler::BuglyAppID, "5c2e9a7f1b") << "the configuration was not read";
    PlatformMsgHandler::hasReadCrashConfig = true;
    PlatformMsgHandler::initData();
    EXPECT_EQ(PlatformMsgHandler::BuglyAppID, "f00dfeed42");

    std::string value = "keep";
    PlatformMsgHandler::ReadConfigString("sub.level", value);
    // A number is read as its text, so level = 3 gives "3".
    EXPECT_EQ(value, "3");
    value = "keep";
    PlatformMsgHandler::ReadConfigString("nothing", value);
    EXPECT_EQ(value, "keep");
    // A missing value is reported under the key, a missing table under the table's full name and
    // the shortened key. In both cases the caller's string keeps its value.
    EXPECT_TRUE(Logged("ReadConfigString nothing, Error: value not exists"));
    PlatformMsgHandler::ReadConfigString("none.key", value);
    EXPECT_EQ(value, "keep");
    EXPECT_TRUE(Logged("ReadConfigString key, Error: table CrashConfig.Bugly.none not exists"));
}

TEST_F(MsgHandlerTest, TheCrashConfigurationRunsFromAVerifiedWritableCopyOrThePackage) {
    // The two scripts differ in `from`, which tells the test which copy ran last.
    const std::string packaged = "CrashConfig = { Bugly = { from = 'package' } }";
    const std::string writable = "CrashConfig = { Bugly = { from = 'writable' } }";
    testing_support::WriteFile(package() / "platform/crashConfig.lua", packaged);
    PlatformMsgHandler::ReadCrashConfig();
    EXPECT_TRUE(PlatformMsgHandler::hasReadCrashConfig);
    EXPECT_EQ(String("CrashConfig.Bugly.from"), "package");

    // A writable copy the version database does not know of is not run.
    testing_support::WriteFile(dir / "platform/crashConfig.lua", writable);
    PlatformMsgHandler::ReadCrashConfig();
    // The check happens before the script runs; otherwise `from` would say "writable" here.
    EXPECT_EQ(String("CrashConfig.Bugly.from"), "package");
    EXPECT_EQ(LogCount("ReadCrashConfig: the writable platform/crashConfig.lua does not match its version record"), 1u);
    // One whose digest the database recorded is.
    ASSERT_TRUE(ResService::Instance()->UpdateRes("platform/crashConfig.lua", 2, Md5::OfText(writable)));
    PlatformMsgHandler::ReadCrashConfig();
    EXPECT_EQ(String("CrashConfig.Bugly.from"), "writable");
    // Changed after it was recorded: the package again.
    testing_support::WriteFile(dir / "platform/crashConfig.lua", writable + " -- edited");
    // The added text is a Lua comment and would not change what the script does. The recorded
    // digest is what gives the edit away.
    PlatformMsgHandler::ReadCrashConfig();
    EXPECT_EQ(String("CrashConfig.Bugly.from"), "package");

    // A broken script falls back to the packaged bytes; a broken package ends the attempt.
    fs::remove(dir / "platform/crashConfig.lua");
    testing_support::WriteFile(package() / "platform/crashConfig.lua", "CrashConfig = {");
    // Earlier reads left the flag set, so it is cleared to show that a failed read does not set
    // it.
    PlatformMsgHandler::hasReadCrashConfig = false;
    PlatformMsgHandler::ReadCrashConfig();
    EXPECT_FALSE(PlatformMsgHandler::hasReadCrashConfig);
    // With no writable copy both attempts use the broken package: the first failure asks for a
    // reload from the asset, and the second ends the attempt.
    EXPECT_EQ(LogCount("Load crashConfig error, try to reload crashConfig from asset : "), 1u);
    EXPECT_EQ(LogCount("Load crashConfig error, stop the game : "), 1u);
}

// ---- package files and folders for the host ----

TEST_F(MsgHandlerTest, TeaDecodeOrvelStrAnswersTheDescrambledTextAndRefusesNamesOutsideThePackage) {
    Handler();
    // The names try a parent folder, an absolute path, a backslash, a climb out from the middle
    // and no name at all. They are refused before the host is asked to read anything.
    for (const char* name : {"../x.txt", "/etc/passwd", "a\\b.txt", "a/../../b", ""}) Send("TeaDecodeOrvelStr", name);
    EXPECT_TRUE(host->CallsTo("readBytesFromAssets").empty());
    EXPECT_EQ(LogCount("TeaDecodeOrvelStr refused the file name "), 5u);

    const std::string text = "channel=demo;ver=3";
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // Scrambles the bytes in place with the package's map file seed, so the handler gets the text
    // back only if it uses the same seed.
    DataEncrypt::EncryptDataSimplified(bytes, static_cast<std::uint32_t>(bytes.size()), PackageSettings::MapFileSeed());
    host->QueueAnswer("readBytesFromAssets", HostValue(platform::Bytes(bytes)));
    Send("TeaDecodeOrvelStr", "conf/sdk.txt");
    const auto reads = host->CallsTo("readBytesFromAssets");
    ASSERT_EQ(reads.size(), 1u);
    // The host is asked with "../" put in front of the name. The check on the name has to come
    // before this, since the prefix itself contains a step up.
    EXPECT_EQ(reads[0].args, std::vector<HostValue>{S("../conf/sdk.txt")});
    const auto answers = host->CallsTo("CallPlatformFunc");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].args, (std::vector<HostValue>{S("TeaDecodeOrvelStr"), S(text), S("")}));

    // Read as UTF-8 text: a byte that is none reaches the host as U+FFFD.
    std::vector<std::uint8_t> odd = {'o', 'k', 0xFF, '!'};
    DataEncrypt::EncryptDataSimplified(odd, static_cast<std::uint32_t>(odd.size()), PackageSettings::MapFileSeed());
    host->QueueAnswer("readBytesFromAssets", HostValue(platform::Bytes(odd)));
    Send("TeaDecodeOrvelStr", "odd.txt");
    ASSERT_EQ(host->CallsTo("CallPlatformFunc").size(), 2u);
    // 0xFF never occurs in valid UTF-8, so that byte alone is replaced, by the three bytes EF BF
    // BD. The text around it is kept.
    EXPECT_EQ(host->CallsTo("CallPlatformFunc")[1].args[1], S("ok\xEF\xBF\xBD!"));

    // Nothing there: logged, nothing handed to the host.
    Send("TeaDecodeOrvelStr", "missing.txt");
    // The count stays at the 2 answers from before, so the host gets no empty text in place of the
    // missing file.
    EXPECT_EQ(host->CallsTo("CallPlatformFunc").size(), 2u);
    EXPECT_TRUE(Logged("TeaDecodeOrvelStr cannot read missing.txt"));
}

TEST_F(MsgHandlerTest, DeleteDirEmptiesOnlyFoldersInTheWritableOrCacheFolder) {
    Handler();
    auto fill = [](const fs::path& d) {
        testing_support::WriteFile(d / "f.txt", "f");
        testing_support::WriteFile(d / "sub/deeper/g.txt", "g");
    };
    testing_support::TempDir elsewhere;
    const fs::path outside = elsewhere.path() / "keep";
    fill(outside);
    fill(dir / "photos");
    fill(cache() / "tmp");
    // The link points from a folder that will be emptied to one that must survive. Deleting
    // through it would remove files outside the writable folder.
    fs::create_directory_symlink(outside, dir / "photos/link");
    Send("DeleteDir", (dir / "photos").string());
    // A trailing slash is accepted as the same folder.
    Send("DeleteDir", (cache() / "tmp").string() + "/");
    for (const fs::path& d : {dir / "photos", cache() / "tmp"}) {
        // The folder itself stays; its files, subfolders and links go.
        EXPECT_TRUE(fs::is_directory(d)) << d;
        EXPECT_TRUE(fs::is_empty(d)) << d;
    }
    EXPECT_TRUE(fs::exists(outside / "sub/deeper/g.txt")) << "a link is removed, not followed";

    Send("DeleteDir", outside.string());
    // As text this path begins with the writable folder and leaves it through "..", so comparing
    // the start of the raw path would let it pass.
    Send("DeleteDir", (dir / ".." / elsewhere.path().filename() / "keep").string());
    EXPECT_EQ(LogCount("PlatformMsgHandler DeleteDir refused, not in the writable or cache folder: "), 2u);
    EXPECT_TRUE(fs::exists(outside / "f.txt"));
    // A folder that is not there is logged, not raised into the frame.
    Send("DeleteDir", (dir / "missing").string());
    EXPECT_EQ(LogCount("PlatformMsgHandler DeleteDir error: "), 1u);
}

TEST_F(MsgHandlerTest, CrashDumpsAreNewFilesNamedByTheirTime) {
    PlatformMsgHandler* handler = Handler();
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 2 is March. The name puts month and day
    // first: dump03_04_2024_13_05_09.
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 4;
    tm.tm_hour = 13;
    tm.tm_min = 5;
    tm.tm_sec = 9;
    // -1 lets mktime work out daylight saving itself, so the local hour in the file name comes
    // back as 13.
    tm.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    handler->BackUpDumpFile({"", when});
    // An empty report creates nothing, not even the dump folder.
    EXPECT_FALSE(fs::exists(dir / "dump"));
    handler->BackUpDumpFile({"first crash", when});
    const fs::path dump = dir / "dump/dump03_04_2024_13_05_09.plcrash";
    EXPECT_EQ(testing_support::ReadFile(dump), "first crash");
    handler->BackUpDumpFile({"second crash", when});
    // Both reports carry the same second and so the same name. The second one is logged as an
    // error and lost, and the first is kept.
    EXPECT_EQ(testing_support::ReadFile(dump), "first crash") << "an existing report is never replaced";
    EXPECT_EQ(LogCount("PlatformMsgHandler BackUpDumpFile error: "), 1u);
    std::size_t files = 0;
    // Adds 1 for each regular file, so a leftover under another name would raise the count.
    for (const auto& e : fs::directory_iterator(dir / "dump")) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file left behind";
}

// ---- the other messages ----

TEST_F(MsgHandlerTest, LifecycleQuitAndMemoryMessages) {
    // The static counter outlives the test, so it is set to 0 again in case the test is repeated
    // in the same process.
    static int warnings = 0;
    warnings = 0;
    PlatformMsgHandler::onMemoryWarning = [] { ++warnings; };
    Handler();
    for (const char* m : {"OnStart", "OnPause", "OnStop", "OnRestart", "OnResume"}) {
        Send(m);
        EXPECT_TRUE(Logged(std::string("PlatformMsgHandler>>>>><<<<< ") + m + " -> ")) << m;
    }
    // None of the five lifecycle messages asks for a quit, so the requests below come from
    // QuitGame and ClearVersionFile.
    EXPECT_FALSE(engine::Application::isQuitRequested());
    Send("OnMemoryWarning");
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(Logged(">>>>><<<<< OnMemoryWarning"));
    Send("QuitGame", "any");
    EXPECT_TRUE(engine::Application::isQuitRequested());
    EXPECT_TRUE(Logged("QuitGame begin"));
    // Clearing the request here makes the last check meaningful: ClearVersionFile has to ask for
    // the quit itself.
    engine::Application::ClearQuitRequest();
    Send("ClearVersionFile");
    EXPECT_TRUE(engine::Application::isQuitRequested());
}

}  // namespace
}  // namespace servicestest
