// The host-activity stand-in: calls, recorded calls, the phone it reports, and messages to
// "GameMain" on a later frame.
#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/time.h"
#include "platform/host/host_activity.h"
#include "tests/support/app_folders.h"

using namespace engine;
using platform::HostActivity;
using platform::HostValue;
using platform::RecordingHost;

namespace {

// Collects the text of log warnings while it lives, so a test can count them and look inside them.
// Entries of other kinds are ignored, and nothing logged before construction is seen, so it is the
// first local of each test that uses it. The handler keeps this object's address, so the object
// has to stay where it was built.
class LogCapture {
public:
    LogCapture() {
        // The destructor ends the subscription but leaves this setting as it is.
        engine::Debug::SetConsoleOutput(false);
        id_ = Application::logMessageReceived.Subscribe(
            [this](const std::string& text, const std::string&, LogType type) {
                if (type == LogType::Warning) warnings.push_back(text);
            });
    }
    // The destructor body runs before the members go, so the handler is detached while the vector
    // it appends to still exists.
    ~LogCapture() { Application::logMessageReceived.Unsubscribe(id_); }
    std::vector<std::string> warnings;

private:
    int id_ = 0;
};

// Stands for the client's message handler on "GameMain".
class Receiver : public Component {
public:
    // One entry per message in the form method(arg)@frame, such as "OnPreloading(done)@3", with "
    // re-entrant" added if it came while insideCall was set.
    std::vector<std::string> got;
    bool insideCall = false;  // set by the test around host calls

protected:
    // Records first and decides afterwards, so "Unhandled" is also stored in got. It is the one
    // name answered with false, which the host reports as a message without a receiver.
    bool OnMessage(std::string_view method, std::string_view arg) override {
        got.push_back(std::string(method) + "(" + std::string(arg) + ")@" + std::to_string(Time::frameCount()) +
                      (insideCall ? " re-entrant" : ""));
        return method != "Unhandled";
    }
};

// Calls the host from inside a frame, as client code does.
class Caller : public Component {
public:
    // Has to be set before frame 2, because Update uses it without a check.
    Receiver* receiver = nullptr;

protected:
    void Update() override {
        // Limits the call to a single frame, however many ticks the test runs. The flag is raised
        // just around the call, so a message delivered synchronously would be marked in the
        // receiver's list.
        if (Time::frameCount() != 2) return;
        receiver->insideCall = true;
        platform::Host()->CallPlatformFunc("pre_loading", "", "OnPreloading");
        receiver->insideCall = false;
    }
};

TEST(HostActivity, TheDefaultHostAnswersLikeAPhone) {
    LogCapture log;
    // Passing null does not leave the program without a host: Host() still has to give a usable
    // object afterwards.
    platform::SetHost(nullptr);
    auto host = platform::Host();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->CallPlatformFunc("SetLight", "128", ""), "");
    EXPECT_TRUE(log.warnings.empty());
    // An unknown name is no exception, just an empty value and one warning that names the method.
    // A known method with the wrong arguments throws instead.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(host->Call("noSuchMethod", {})));
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_NE(log.warnings[0].find("noSuchMethod"), std::string::npos);
}

TEST(HostActivity, TheRecordingHostRecordsCallsAndGivesQueuedAnswers) {
    LogCapture log;
    auto host = std::make_shared<RecordingHost>();
    platform::SetHost(host);
    EXPECT_EQ(platform::Host(), host);

    // Answers wait in one queue per method, first in, first out. The memory answer queued in
    // between therefore does not disturb "first" and "second". The queue goes by the host method,
    // not by the function named in the first argument, so SetLight takes "first" and ResetLight
    // takes "second".
    host->QueueAnswer("CallPlatformFunc", std::string("first"));
    host->QueueAnswer("getVailMemory", std::int64_t{1048576});
    host->QueueAnswer("CallPlatformFunc", std::string("second"));
    EXPECT_EQ(platform::Host()->CallPlatformFunc("SetLight", "128", ""), "first");
    EXPECT_EQ(platform::Host()->CallPlatformFunc("ResetLight", "", ""), "second");
    EXPECT_EQ(platform::Host()->CallPlatformFunc("ResetLight", "", ""), "") << "then the default answer";
    EXPECT_EQ(HostActivity::AsInt(platform::Host()->Call("getVailMemory", {})), 1048576);

    const auto calls = host->calls();
    // Three CallPlatformFunc calls and one getVailMemory call, kept in the order they were made,
    // which puts the memory call at index 3.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].method, "CallPlatformFunc");
    // CallPlatformFunc is recorded as one method with three text arguments. The empty third one is
    // kept, not dropped.
    EXPECT_EQ(calls[0].args, (std::vector<HostValue>{std::string("SetLight"), std::string("128"), std::string()}));
    EXPECT_EQ(calls[3].method, "getVailMemory");
    EXPECT_EQ(host->CallsTo("CallPlatformFunc").size(), 3u);
    host->ClearCalls();
    EXPECT_TRUE(host->calls().empty());
    platform::SetHost(nullptr);
    // The local pointer still owns the recording host, so the comparison is with a live object and
    // a reused address cannot confuse it.
    EXPECT_NE(platform::Host(), host);
}

// Two messages have to land in frame 3: the queued answer to a call made during frame 2, and one
// sent by the host between frames 2 and 3. They arrive in the order they were sent.
TEST(HostActivity, AnswersArriveAsMessagesToGameMainOnALaterFrame) {
    LogCapture log;
    auto host = std::make_shared<RecordingHost>();
    platform::SetHost(host);
    Player player;
    auto* gameMain = SceneObject::Create("GameMain");
    auto* receiver = gameMain->AddComponent<Receiver>();
    auto* caller = SceneObject::Create("caller")->AddComponent<Caller>();
    caller->receiver = receiver;

    // Nothing is sent yet. The message is tied to the next CallPlatformFunc call, which Caller
    // makes in frame 2.
    host->QueueMessageAnswer("CallPlatformFunc", "OnPreloading", "done");
    player.Tick(0.016);
    player.Tick(0.016);  // frame 2: the call
    EXPECT_TRUE(receiver->got.empty()) << "never inside the call";
    host->SendToGameMain("OnMemoryWarning", "");  // from the host, between frames
    player.Tick(0.016);
    // A further frame with nothing waiting: the list must still hold two entries, so no message is
    // delivered twice.
    player.Tick(0.016);
    EXPECT_EQ(receiver->got, (std::vector<std::string>{"OnPreloading(done)@3", "OnMemoryWarning()@3"}));
    EXPECT_EQ(host->CallsTo("CallPlatformFunc").size(), 1u);

    // The two failures differ. Here "GameMain" exists but its component returns false, which gives
    // "no receiver". Below, the object loses its name between sending and delivery, which gives
    // "no active object".
    host->SendToGameMain("Unhandled", "x");
    player.Tick(0.016);
    host->SendToGameMain("OnQuitGame", "");
    gameMain->SetName("renamed");  // the receiver is looked up on delivery
    player.Tick(0.016);
    ASSERT_EQ(log.warnings.size(), 2u);
    EXPECT_NE(log.warnings[0].find("no receiver"), std::string::npos);
    EXPECT_NE(log.warnings[1].find("no active object"), std::string::npos);
    platform::SetHost(nullptr);
}

// Without a Player there is no later frame to wait for, so the warning has to be there as soon as
// the send returns.
TEST(HostActivity, MessagesWithoutAPlayerAreDropped) {
    LogCapture log;
    platform::Host()->SendToGameMain("Restart", "");
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_NE(log.warnings[0].find("no player"), std::string::npos);
}

}  // namespace

// ---- the methods the client calls ----

namespace {

using platform::HostError;

// Both the number and the kind of arguments have to match, and no kind is converted into another:
// an integer is refused where a floating-point number belongs, and text where an integer belongs.
TEST(HostActivity, KnownMethodsTakeTheirArgumentKindsOnly) {
    LogCapture log;
    auto host = std::make_shared<RecordingHost>();
    const std::int64_t i = 1;
    const double f = 2.5;
    const std::string s = "s";
    // The sixteen payment values in their order, the exchange rate as a floating-point number.
    EXPECT_NO_THROW(host->Call("OpenPay", {s, i, i, i, i, i, s, s, s, s, f, s, s, s, s, s}));
    EXPECT_NO_THROW(host->Call("setUserInfo", {i, i, i, s, s, s, s, i, s}));
    EXPECT_NO_THROW(host->Call("vibrate", {i}));
    struct Case {
        const char* method;
        std::vector<HostValue> args;
    };
    // Each row breaks one rule: two have a value of the wrong kind, "vibrate" has too few values,
    // "getOsType" has one too many, and "CallPlatformFunc" has two of its three.
    const std::vector<Case> wrong = {
        {"OpenPay", {s, i, i, i, i, i, s, s, s, s, i, s, s, s, s, s}},  // exchange as an integer
        {"setUserInfo", {i, i, i, s, s, s, s, s, s}},                  // role level as text
        {"vibrate", {}},
        {"getOsType", {s}},
        {"CallPlatformFunc", {s, s}},
    };
    for (const Case& c : wrong) EXPECT_THROW(host->Call(c.method, c.args), HostError) << c.method;
    // Refused calls never reach the host.
    EXPECT_EQ(host->calls().size(), 3u);
    // One letter per argument: s for text, i for an integer, f for a floating-point number. The f
    // stands eleventh, where the accepted call above passes 2.5. An unknown method has no
    // signature at all.
    EXPECT_EQ(HostActivity::Signature("OpenPay"), "siiiiissssfsssss");
    EXPECT_FALSE(HostActivity::Signature("noSuchMethod"));
    EXPECT_TRUE(log.warnings.empty());
}

TEST(HostActivity, TheDefaultHostReportsItsPhoneAndMeasuresThisMachine) {
    LogCapture log;
    testing_support::AppFolders folders;
    HostActivity host;
    // The facts are changed after the host is built, and the calls below have to answer with the
    // new values.
    host.facts.deviceId = "dev-7";
    host.facts.channelId = "ch-3";
    EXPECT_EQ(HostActivity::AsString(host.Call("getOsType", {})), "dev-7");
    // Facts can also be asked for by function name through CallPlatformFunc, not just as host
    // methods.
    EXPECT_EQ(host.CallPlatformFunc("getChannelId", "", ""), "ch-3");
    EXPECT_EQ(HostActivity::AsString(host.Call("getMacAddress", {})), "02:00:00:00:00:00");
    EXPECT_EQ(HostActivity::AsString(host.Call("getOAId", {})), "");
    EXPECT_EQ(HostActivity::AsInt(host.Call("GetBatteryLevel", {})), 100);
    EXPECT_EQ(HostActivity::AsString(host.Call("getPkgName", {})), engine::Application::identifier());

    host.Call("copyToClipBoard", {std::string("copied")});
    EXPECT_EQ(HostActivity::AsString(host.Call("getTextFormClipBoard", {})), "copied");

    // These values depend on the machine running the test, so they are checked against bounds and
    // not exact numbers.
    EXPECT_GT(HostActivity::AsInt(host.Call("getSDCardAvailaleSize", {})), 0);
    EXPECT_TRUE(HostActivity::AsBool(host.Call("checkSDCardUsable", {})));
    EXPECT_GT(HostActivity::AsInt(host.Call("getVailMemory", {})), 0);
    const std::int64_t heap = HostActivity::AsInt(host.Call("getNativeHeapSize", {}));
    EXPECT_GE(heap, HostActivity::AsInt(host.Call("getNativeHeapFreeSize", {})));
    // The host has to follow the engine's current screen size, so a size other than the one
    // restored below is set first. The setting is shared, hence the step back to 1280 by 720.
    engine::Screen::SetSize(1440, 720);
    EXPECT_EQ(HostActivity::AsDouble(host.Call("getScreenWidth", {})), 1440.0);
    EXPECT_EQ(HostActivity::AsDouble(host.Call("getScreenMetricsHeight", {})), 720.0);
    engine::Screen::SetSize(1280, 720);

    // Without a usable writable folder the storage is not usable and has no free space.
    engine::Application::SetPersistentDataPath((folders.dir.path() / "missing").string());
    // Usability follows the persistent data path at the time of the call: the same host answered
    // true before the path was moved to a folder that does not exist.
    EXPECT_FALSE(HostActivity::AsBool(host.Call("checkSDCardUsable", {})));
    EXPECT_EQ(HostActivity::AsInt(host.Call("getSDCardAvailaleSize", {})), 0);
    // Accepted device actions answer nothing and log nothing.
    for (const char* m : {"closeProgress", "openCrashReport", "restartApp", "OpenLogin", "OpenUserPanel"})
        EXPECT_TRUE(std::holds_alternative<std::monostate>(host.Call(m, {}))) << m;
    EXPECT_EQ(log.warnings.size(), 1u) << "only the login answer, which finds no player";
}

TEST(HostActivity, ClearCacheEmptiesOnlyTheApplicationsOwnFolders) {
    LogCapture log;
    testing_support::AppFolders folders;
    testing_support::WriteFile(folders.data() / "a.txt", "a");
    testing_support::WriteFile(folders.data() / "sub/b.txt", "b");
    testing_support::WriteFile(folders.package() / "keep.txt", "k");
    HostActivity host;
    // The answer is 2, although a.txt, sub and sub/b.txt are three entries. The folder itself has
    // to survive, empty.
    EXPECT_EQ(HostActivity::AsInt(host.Call("clearCache", {folders.data().string()})), 2);
    EXPECT_TRUE(std::filesystem::is_directory(folders.data()));
    EXPECT_TRUE(std::filesystem::is_empty(folders.data()));
    // The package is not the application's to clear, nor is anything reached through "..".
    EXPECT_EQ(HostActivity::AsInt(host.Call("clearCache", {folders.package().string()})), -1);
    // This path begins with the text of the data folder, so comparing prefixes without resolving
    // ".." would let it through. Each of the two refusals answers -1 and logs one warning.
    EXPECT_EQ(HostActivity::AsInt(host.Call("clearCache", {(folders.data() / "../package").string()})), -1);
    EXPECT_TRUE(std::filesystem::exists(folders.package() / "keep.txt"));
    EXPECT_EQ(log.warnings.size(), 2u);
}

// Five calls give four messages, since the second pre_loading adds none. They wait until the first
// tick and then arrive in call order, all marked with frame 1.
TEST(HostActivity, LoginAndPrivacyAnswersArriveOnGameMainAFrameLater) {
    LogCapture log;
    Player player;
    auto* receiver = SceneObject::Create("GameMain")->AddComponent<Receiver>();
    HostActivity host;
    host.facts.loginResult = "ok";
    host.Call("OpenLogin", {});
    host.Call("OpenYYBLogin", {std::int64_t{2}});
    // The privacy terms show once, over the first loading screen.
    host.CallPlatformFunc("pre_loading", "", "");
    host.CallPlatformFunc("pre_loading", "", "");
    // The game's exit goes through the phone's shell, which closes it.
    host.CallPlatformFunc("exit_game", "", "");
    EXPECT_TRUE(receiver->got.empty());
    player.Tick(0.016);
    EXPECT_EQ(receiver->got, (std::vector<std::string>{"LoginResult(ok)@1", "LoginResult(ok)@1", "PrivacyConfirm(true)@1",
                                                       "QuitGame()@1"}));

    // A separate host is used because the first one has already shown its terms. Refusal sends
    // nothing at all, not a PrivacyConfirm with another value, so the count stays at 4.
    HostActivity refusing;
    refusing.facts.privacyAccepted = false;
    refusing.CallPlatformFunc("pre_loading", "", "");
    player.Tick(0.016);
    EXPECT_EQ(receiver->got.size(), 4u);
}

TEST(HostActivity, AFailingMethodIsRecordedThenFailsEveryCall) {
    LogCapture log;
    RecordingHost host;
    // Queued before the failure is set, to show that the failure wins over a waiting answer.
    host.QueueAnswer("getOAId", std::string("queued"));
    host.Fail("getOAId", "no advertising service");
    for (int i = 0; i < 2; ++i) {
        try {
            host.Call("getOAId", {});
            // Reached if the call returns normally. ADD_FAILURE marks the test as failed without
            // leaving the loop, so the second call is still tried.
            ADD_FAILURE() << "no failure";
        } catch (const HostError& e) {
            EXPECT_STREQ(e.what(), "no advertising service");
        }
    }
    // Both calls are on record although both threw, so recording has to come before the failure is
    // raised.
    EXPECT_EQ(host.CallsTo("getOAId").size(), 2u);
    EXPECT_EQ(HostActivity::AsString(host.Call("getOsType", {})), "xc-device-0001") << "other methods still answer";
}

}  // namespace
