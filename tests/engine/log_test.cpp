// The engine log: its event, the legacy callback and the on/off switches.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/application.h"
#include "engine/debug.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;
using engine_test::LogCapture;

namespace {

// Sends one line through each entry point and expects them back in the order of the calls, with
// the exception reduced to its message.
TEST(EngineLog, EventCarriesTextAndType) {
    LogCapture log;
    Debug::Log("info line");
    Debug::LogWarning("warning line");
    Debug::LogError("error line");
    Debug::LogException(std::runtime_error("exception line"));
    Debug::Write(LogType::Assert, "assert line");
    // Stops the test on a wrong count, because the loop below indexes five entries without
    // checking.
    ASSERT_EQ(log.entries.size(), 5u);
    const std::pair<const char*, LogType> expected[] = {{"info line", LogType::Log},
                                                        {"warning line", LogType::Warning},
                                                        {"error line", LogType::Error},
                                                        {"exception line", LogType::Exception},
                                                        {"assert line", LogType::Assert}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(log.entries[i].text, expected[i].first);
        EXPECT_EQ(log.entries[i].type, expected[i].second);
    }
    EXPECT_STREQ(LogTypeName(LogType::Exception), "Exception");
}

// The first handler removes itself, adds another, logs and throws, all during one dispatch. On
// "one" it records "self one", and the failure does not keep "after one" from being recorded. The
// handler added meanwhile misses "one" and first hears "two", after the older handler.
TEST(EngineLog, HandlersMayLogSubscribeUnsubscribeAndFail) {
    LogCapture log;
    std::vector<std::string> seen;
    // Declared ahead of the handlers because the first one reads its own id through a reference.
    // The id is filled in when Subscribe returns, which is before the first line is logged.
    int self = 0, late = 0;
    self = Application::logMessageReceived.Subscribe([&](const std::string& text, const std::string&, LogType) {
        seen.push_back("self " + text);
        Application::logMessageReceived.Unsubscribe(self);
        late = Application::logMessageReceived.Subscribe(
            [&](const std::string& t, const std::string&, LogType) { seen.push_back("late " + t); });
        Debug::Log("from inside a handler");  // written, not dispatched again
        throw std::runtime_error("handler failed");
    });
    int after = Application::logMessageReceived.Subscribe(
        [&](const std::string& text, const std::string&, LogType) { seen.push_back("after " + text); });

    Debug::Log("one");
    Debug::Log("two");
    Application::logMessageReceived.Unsubscribe(after);
    Application::logMessageReceived.Unsubscribe(late);
    Debug::Log("three");
    EXPECT_EQ(seen, (std::vector<std::string>{"self one", "after one", "after two", "late two"}));
    // The three are "one", "two" and "three". The line logged inside the handler is missing from
    // the capture as well, since it raised no event.
    EXPECT_EQ(log.entries.size(), 3u) << "the capture still sees every dispatched line";
}

TEST(EngineLog, LegacyCallbackAndSwitches) {
    LogCapture log;
    std::vector<std::string> legacy;
    Application::RegisterLogCallback(
        [&](const std::string& text, const std::string&, LogType) { legacy.push_back(text); });
    Debug::LogError("a");
    // An empty function takes the callback out, so "b" must not reach the list.
    Application::RegisterLogCallback({});
    Debug::LogError("b");
    EXPECT_EQ(legacy, std::vector<std::string>{"a"});

    Debug::SetConsoleOutput(true);
    testing::internal::CaptureStderr();
    Debug::LogWarning("to the console");
    // Console output is still on at this point, so what keeps "nowhere" off the console is this
    // switch.
    Debug::SetLogEnabled(false);
    Debug::LogError("nowhere");
    Debug::SetLogEnabled(true);
    // Now the log is on and the console is off: "quiet" must raise its event yet stay out of the
    // captured text.
    Debug::SetConsoleOutput(false);
    Debug::Log("quiet");
    const std::string err = testing::internal::GetCapturedStderr();
    // Matching the whole text, not a part of it, also proves that neither "nowhere" nor "quiet"
    // was printed.
    EXPECT_EQ(err, "[Warning] to the console\n");
    EXPECT_FALSE(log.Has(LogType::Error, "nowhere")) << "a disabled log raises no event";
    EXPECT_TRUE(log.Has(LogType::Log, "quiet"));
}

}  // namespace
