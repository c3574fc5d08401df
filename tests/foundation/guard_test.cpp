// The entry-point guard and the fail-and-return form, seen through the lines they leave in the
// client log.
#include "foundation/guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "tests/support/temp_dir.h"

namespace {

// Gives each test its own temporary folder as the root of the log. Since no other test writes
// there, the expected lines can be compared exactly, including the case where no line may appear.
class GuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A log left open by an earlier test is closed first. The root has to be set before
        // OpenLog, which opens nothing while the root is empty.
        QLog::QuitGame();
        PathRoots::m_persistent_data_path = dir.str();
        QLog::OpenLog(0);
    }
    void TearDown() override {
        // Runs before the member dir is destroyed, so the log no longer uses the folder when it
        // goes away.
        QLog::QuitGame();
        PathRoots::m_persistent_data_path.clear();
    }
    // The log lines written so far without their time stamps.
    std::vector<std::string> Lines() {
        // Closes the log, reads it, deletes the file and opens a new one. Each call therefore
        // returns only what was logged since the previous call.
        QLog::QuitGame();
        std::vector<std::string> out;
        std::istringstream in(testing_support::ReadFile(dir / "client.log"));
        // A line such as "[stamp] Engine (Error): x" is cut two characters after the "]", leaving
        // "Engine (Error): x".
        for (std::string line; std::getline(in, line);) out.push_back(line.substr(line.find("] ") + 2));
        std::filesystem::remove(dir / "client.log");
        QLog::OpenLog(0);
        return out;
    }

    testing_support::TempDir dir;
};

TEST_F(GuardTest, GuardAnswersTheBodyOrTheNeutralValueWithOneLine) {
    struct Case {
        const char* name;
        int (*body)();
        int answer;
        std::vector<std::string> lines;
    };
    // The caller's arguments fill the first placeholders and the failure text takes the next one:
    // "reload" is {0} and "boom" is {1}. A thrown value that is no std::exception has no text, so
    // "unknown error" stands in.
    const Case cases[] = {
        {"returns", [] { return 7; }, 7, {}},
        {"std::exception", []() -> int { throw std::runtime_error("boom"); }, -1,
         {"Engine (Error): xClientProxy reload failed: boom"}},
        {"anything else", []() -> int { throw 42; }, -1,
         {"Engine (Error): xClientProxy reload failed: unknown error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Guard(-1, c.body, "xClientProxy {0} failed: {1}", "reload"), c.answer);
        EXPECT_EQ(Lines(), c.lines);
    }

    // Answers of another type than the neutral value's are converted, as a return would.
    const std::optional<std::string> text =
        Guard(std::optional<std::string>(), [] { return std::string("read"); }, "Read {0} error: {1}", "a.txt");
    EXPECT_EQ(text.value_or("-"), "read");
}

TEST_F(GuardTest, GuardCallTellsWhetherTheBodyRanToItsEnd) {
    int steps = 0;
    EXPECT_TRUE(GuardCall([&] { ++steps; }, "StartLua failed: {0}"));
    // Two arguments are passed, so the failure text lands in {2}. The step counted before the
    // throw stays counted.
    EXPECT_FALSE(GuardCall(
        [&] {
            ++steps;
            throw std::out_of_range("index 5");
        },
        "{0} of {1} failed: {2}", "step", 2));
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Engine (Error): step of 2 failed: index 5"});
}

TEST_F(GuardTest, FailLogsItsLineAndAnswersTheNeutralValue) {
    auto read = [](bool exists) -> std::optional<int> {
        // The nullopt converts to the lambda's optional<int>, so logging and leaving fit into one
        // return statement.
        if (!exists) return Fail(std::nullopt, "Read File {0} error: {1}", "cfg/a.json", "missing");
        return 1;
    };
    EXPECT_EQ(read(true), 1);
    EXPECT_EQ(read(false), std::nullopt);
    EXPECT_FALSE(Fail(false, "no arguments"));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Engine (Error): Read File cfg/a.json error: missing",
                                                 "Engine (Error): no arguments"}));
}

}  // namespace
