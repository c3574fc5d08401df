/*
 * Drives the LogModule router and its sinks directly, without QLog in front. A category gets a
 * number and a sink chosen by its target, and print turns level, category number and text into one
 * stamped line for that sink. The tests cover how sinks are shared, which lines are dropped, how
 * agents reset the router, and how a file sink starts, rotates and reopens its file. The router is
 * a single instance, so categories and level carry over between tests unless they are cleared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "foundation/log_module.h"
#include "foundation/qlog.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The router is process-wide: start and end every test with it empty.
class LogModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLog::QuitGame();
        LogModule::Instance().Destroy();
    }
    void TearDown() override {
        LogModule::Instance().Destroy();
        // The print test leaves the level at LL_DEBUG, so it is put back for whichever test runs
        // next.
        LogModule::Instance().SetLogLevel(LogManagerInterface::LL_INFO);
    }
    TempDir dir;
};

// Numbers are given out from 0 in order of registration. Two categories with the same target get
// the very same sink, so two names may well count as one sink. The third argument decides whether
// the sink writes at once or queues.
TEST_F(LogModuleTest, CategoriesShareSinksByTargetAndTheTableHoldsThirtyTwo) {
    LogModule& m = LogModule::Instance();
    const std::string client = (dir / "client.log").string();
    EXPECT_EQ(m.RegisterCatagory("Engine", client, true, false), 0);
    EXPECT_EQ(m.RegisterCatagory("Lua", client, true, false), 1);
    EXPECT_EQ(m.SinkCount(), 1);
    EXPECT_EQ(m.CatagorySink(0), m.CatagorySink(1));
    EXPECT_NE(dynamic_cast<FileLog*>(m.CatagorySink(0)), nullptr);
    EXPECT_TRUE(m.CatagorySink(0)->IsSyn());

    // The target "0" selects the sink that discards its lines, and "1" or an empty target selects
    // standard output.
    EXPECT_EQ(m.RegisterCatagory("Null", "0", false, false), 2);
    EXPECT_NE(dynamic_cast<NulLog*>(m.CatagorySink(2)), nullptr);
    EXPECT_FALSE(m.CatagorySink(2)->IsSyn());
    EXPECT_EQ(m.RegisterCatagory("Console", "", true, false), 3);  // empty target: stdout
    EXPECT_EQ(m.CatagorySink(3)->GetTarget(), "1");
    EXPECT_NE(dynamic_cast<StdoutLog*>(m.CatagorySink(3)), nullptr);
    EXPECT_EQ(m.SinkCount(), 3);

    // A known name keeps its number and its sink.
    EXPECT_EQ(m.RegisterCatagory("Engine", (dir / "other.log").string(), true, false), 0);
    EXPECT_EQ(m.CatagorySink(0)->GetTarget(), client);
    // The new target is ignored entirely: its file is not even created.
    EXPECT_FALSE(fs::exists(dir / "other.log"));

    // Four numbers are taken, so the loop fills 4 to 31 and the next name gets -1. These names
    // share the existing "0" sink, which is why the sink count stays at 3.
    for (int i = 4; i < LogModule::MAX_CATAGORY_NUM; ++i)
        EXPECT_EQ(m.RegisterCatagory("c" + std::to_string(i), "0", true, false), i);
    EXPECT_EQ(m.RegisterCatagory("one too many", "0", true, false), -1);
    EXPECT_EQ(m.CatagoryCount(), 32);
    EXPECT_EQ(m.SinkCount(), 3);
}

TEST_F(LogModuleTest, PrintBuildsTheCategoryLineAndDropsWhatItMust) {
    LogModule& m = LogModule::Instance();
    const auto file = dir / "game.log";
    int cat = m.RegisterCatagory("Engine", file.string(), true, false);
    m.SetLogLevel(LogManagerInterface::LL_INFO);
    // Smaller numbers are more severe. With the router at LL_INFO level 3 passes and level 5 is
    // dropped.
    m.print(3, cat, "warned");
    m.print(5, cat, "debug is above the router level");
    m.print(3, -1, "no category");
    // The table ends at index 31, so 32 is the first number outside it, while 7 is inside but has
    // no category yet.
    m.print(3, 32, "out of range");
    m.print(3, 7, "unregistered");
    m.SetLogLevel(LogManagerInterface::LL_DEBUG);
    m.print(5, cat, "now debug passes");

    std::string text = ReadFile(file);
    // The pattern includes the line feed, so deleting its matches from the text leaves an empty
    // string only if every line is well formed.
    std::regex line(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] ([^\n]*)\n)");
    std::vector<std::string> rest;
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) rest.push_back((*it)[1]);
    EXPECT_EQ(rest, (std::vector<std::string>{"Engine (Warning): warned", "Engine (Debug): now debug passes"}));
    EXPECT_EQ(std::regex_replace(text, line, ""), "");  // nothing else in the file
}

TEST_F(LogModuleTest, LevelNames) {
    // Levels outside 0 to 5 fall back to "Unknown" on both sides. The spelling "Maintance" is part
    // of the output and is compared as it stands.
    const std::pair<int, const char*> cases[] = {{0, "Critical"}, {1, "Error"}, {2, "Maintance"},
                                                 {3, "Warning"},  {4, "Info"},  {5, "Debug"},
                                                 {6, "Unknown"},  {7, "Unknown"}, {-1, "Unknown"}};
    for (auto [level, name] : cases) EXPECT_EQ(LogModule::GetLevelStr(level), name) << level;
}

// The first living agent clears leftover categories and sets the level back to LL_INFO. An agent
// that goes while another lives changes nothing, and the last one to go empties the router.
TEST_F(LogModuleTest, AgentsResetTheRouterWhenTheFirstComesAndTheLastGoes) {
    LogModule& m = LogModule::Instance();
    m.RegisterCatagory("Leftover", "0", true, false);
    m.SetLogLevel(LogManagerInterface::LL_DEBUG);
    ASSERT_EQ(LogAgent::LiveCount(), 0);
    {
        LogAgent a((dir / "a.log").string(), "A");
        EXPECT_EQ(a.GetCatagoryNumber(), 0);  // the leftover category was dropped
        EXPECT_EQ(m.GetLogLevel(), LogManagerInterface::LL_INFO);
        {
            // Both agents name the same file; the second gets the next number after the first.
            LogAgent b((dir / "a.log").string(), "B");
            EXPECT_EQ(b.GetCatagoryNumber(), 1);
            EXPECT_EQ(LogAgent::LiveCount(), 2);
        }
        EXPECT_EQ(m.CatagoryCount(), 2);  // one agent still alive: nothing reset
        a.print(4, "through the agent");
    }
    EXPECT_EQ(LogAgent::LiveCount(), 0);
    EXPECT_EQ(m.CatagoryCount(), 0);
    EXPECT_EQ(m.SinkCount(), 0);
    EXPECT_NE(ReadFile(dir / "a.log").find("] A (Info): through the agent\n"), std::string::npos);
}

// The second constructor argument chooses what happens to an existing file: false empties it, true
// renames it first, so that "kept.log" becomes "kept_" with digits and ".log".
TEST_F(LogModuleTest, FileSinkStartsEmptyOrMovesTheOldFileAside) {
    WriteFile(dir / "sub" / "fresh.log", "old run\n");
    {
        // The inner scope ends the sink before its file is read.
        FileLog f((dir / "sub" / "fresh.log").string(), false);
        f.Write("new\n");
    }
    EXPECT_EQ(ReadFile(dir / "sub" / "fresh.log"), "new\n");

    WriteFile(dir / "kept.log", "old run\n");
    {
        FileLog f((dir / "kept.log").string(), true);
        f.Write("new\n");
    }
    EXPECT_EQ(ReadFile(dir / "kept.log"), "new\n");
    int moved = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        std::string name = e.path().filename().string();
        // The digits are not known beforehand, so the folder is searched for a name of the right
        // form.
        if (std::regex_match(name, std::regex(R"(kept_\d+\.log)"))) {
            ++moved;
            EXPECT_EQ(ReadFile(e.path()), "old run\n");
        }
    }
    EXPECT_EQ(moved, 1);

    // A folder that does not exist yet is created.
    FileLog deep((dir / "a" / "b" / "c.log").string(), false);
    deep.Write("x");
    // Read while the sink is still alive: a direct Write is visible in the file without closing
    // it.
    EXPECT_EQ(ReadFile(dir / "a" / "b" / "c.log"), "x");
}

// Rotation follows the write that makes the file reach the limit. With 2,097,151 bytes nothing
// moves; one more byte sends the full file to client_1.log, replacing the one there, and leaves an
// empty client.log.
TEST_F(LogModuleTest, FileSinkRotatesExactlyAtTheBoundary) {
    const auto live = dir / "client.log";
    const auto older = dir / "client_1.log";
    EXPECT_EQ(FileLog::RotatedName(live.string(), 0), live.string());
    EXPECT_EQ(FileLog::RotatedName(live.string(), 1), older.string());
    WriteFile(older, "a rotated file of an earlier run");

    FileLog f(live.string(), false);
    const std::string body(static_cast<std::size_t>(FileLog::maxFileSize) - 1, 'x');
    f.Write(body);
    EXPECT_EQ(fs::file_size(live), static_cast<std::uintmax_t>(FileLog::maxFileSize - 1));
    EXPECT_EQ(ReadFile(older), "a rotated file of an earlier run");  // one byte short: no rotation

    f.Write("y");  // reaches 2,097,152 bytes
    EXPECT_EQ(fs::file_size(older), static_cast<std::uintmax_t>(FileLog::maxFileSize));
    EXPECT_EQ(ReadFile(older), body + "y");
    ASSERT_TRUE(fs::exists(live));
    EXPECT_EQ(fs::file_size(live), 0u);

    f.Write("next line\n");
    EXPECT_EQ(ReadFile(live), "next line\n");
    EXPECT_EQ(fs::file_size(older), static_cast<std::uintmax_t>(FileLog::maxFileSize));
}

TEST_F(LogModuleTest, FileSinkKeepsWritingAfterItsFileWasRemoved) {
    const auto path = dir / "gone" / "x.log";
    FileLog f(path.string(), false);
    fs::remove_all(dir / "gone");
    f.Write("lost\n");  // written into the unlinked file or dropped: either way no failure
    fs::create_directories(dir / "gone");
    f.Reset();          // closes
    f.Write("back\n");  // reopens
    // Only the line written after the reopening is there; the earlier one is not carried over.
    EXPECT_EQ(ReadFile(path), "back\n");
}

TEST_F(LogModuleTest, QueuedLinesWaitUntilTheBufferIsWritten) {
    LogModule& m = LogModule::Instance();
    const auto file = dir / "async.log";
    // The third argument is false, so print only queues its lines on the sink.
    int cat = m.RegisterCatagory("Async", file.string(), false, false);
    m.print(4, cat, "one");
    m.print(4, cat, "two");
    EXPECT_EQ(ReadFile(file), "");
    // The test writes the queue out by hand, which makes the moment of writing certain. The lines
    // come out in the order of the print calls.
    m.CatagorySink(cat)->WriteBuff(false, ILogImpl::Clock::now());
    std::string text = ReadFile(file);
    EXPECT_LT(text.find("Async (Info): one\n"), text.find("Async (Info): two\n"));
}

}  // namespace
