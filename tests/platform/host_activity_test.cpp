// The host-activity stand-in: calls, recorded calls, and messages to "GameMain" on a later frame.
#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/time.h"
#include "platform/host/host_activity.h"

using namespace engine;
using platform::HostActivity;
using platform::HostValue;
using platform::RecordingHost;

namespace {

class LogCapture {
public:
    LogCapture() {
        engine::Debug::SetConsoleOutput(false);
        id_ = Application::logMessageReceived.Subscribe(
            [this](const std::string& text, const std::string&, LogType type) {
                if (type == LogType::Warning) warnings.push_back(text);
            });
    }
    ~LogCapture() { Application::logMessageReceived.Unsubscribe(id_); }
    std::vector<std::string> warnings;

private:
    int id_ = 0;
};

// Stands for the client's message handler on "GameMain".
class Receiver : public Component {
public:
    std::vector<std::string> got;
    bool insideCall = false;  // set by the test around host calls

protected:
    bool OnMessage(std::string_view method, std::string_view arg) override {
        got.push_back(std::string(method) + "(" + std::string(arg) + ")@" + std::to_string(Time::frameCount()) +
                      (insideCall ? " re-entrant" : ""));
        return method != "Unhandled";
    }
};

// Calls the host from inside a frame, as client code does.
class Caller : public Component {
public:
    Receiver* receiver = nullptr;

protected:
    void Update() override {
        if (Time::frameCount() != 2) return;
        receiver->insideCall = true;
        platform::Host()->CallPlatformFunc("pre_loading", "", "OnPreloading");
        receiver->insideCall = false;
    }
};

TEST(HostActivity, TheDefaultHostAnswersLikeAPhone) {
    LogCapture log;
    platform::SetHost(nullptr);
    auto host = platform::Host();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->CallPlatformFunc("SetLight", "128", ""), "");
    EXPECT_TRUE(log.warnings.empty());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(host->Call("noSuchMethod", {})));
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_NE(log.warnings[0].find("noSuchMethod"), std::string::npos);
}

TEST(HostActivity, TheRecordingHostRecordsCallsAndGivesQueuedAnswers) {
    LogCapture log;
    auto host = std::make_shared<RecordingHost>();
    platform::SetHost(host);
    EXPECT_EQ(platform::Host(), host);

    host->QueueAnswer("CallPlatformFunc", std::string("first"));
    host->QueueAnswer("getVailMemory", std::int64_t{1048576});
    host->QueueAnswer("CallPlatformFunc", std::string("second"));
    EXPECT_EQ(platform::Host()->CallPlatformFunc("SetLight", "128", ""), "first");
    EXPECT_EQ(platform::Host()->CallPlatformFunc("ResetLight", "", ""), "second");
    EXPECT_EQ(platform::Host()->CallPlatformFunc("ResetLight", "", ""), "") << "then the default answer";
    EXPECT_EQ(HostActivity::AsInt(platform::Host()->Call("getVailMemory", {})), 1048576);

    const auto calls = host->calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].method, "CallPlatformFunc");
    EXPECT_EQ(calls[0].args, (std::vector<HostValue>{std::string("SetLight"), std::string("128"), std::string()}));
    EXPECT_EQ(calls[3].method, "getVailMemory");
    EXPECT_EQ(host->CallsTo("CallPlatformFunc").size(), 3u);
    host->ClearCalls();
    EXPECT_TRUE(host->calls().empty());
    platform::SetHost(nullptr);
    EXPECT_NE(platform::Host(), host);
}

TEST(HostActivity, AnswersArriveAsMessagesToGameMainOnALaterFrame) {
    LogCapture log;
    auto host = std::make_shared<RecordingHost>();
    platform::SetHost(host);
    Player player;
    auto* gameMain = SceneObject::Create("GameMain");
    auto* receiver = gameMain->AddComponent<Receiver>();
    auto* caller = SceneObject::Create("caller")->AddComponent<Caller>();
    caller->receiver = receiver;

    host->QueueMessageAnswer("CallPlatformFunc", "OnPreloading", "done");
    player.Tick(0.016);
    player.Tick(0.016);  // frame 2: the call
    EXPECT_TRUE(receiver->got.empty()) << "never inside the call";
    host->SendToGameMain("OnMemoryWarning", "");  // from the host, between frames
    player.Tick(0.016);
    player.Tick(0.016);
    EXPECT_EQ(receiver->got, (std::vector<std::string>{"OnPreloading(done)@3", "OnMemoryWarning()@3"}));
    EXPECT_EQ(host->CallsTo("CallPlatformFunc").size(), 1u);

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

TEST(HostActivity, MessagesWithoutAPlayerAreDropped) {
    LogCapture log;
    platform::Host()->SendToGameMain("Restart", "");
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_NE(log.warnings[0].find("no player"), std::string::npos);
}

}  // namespace
