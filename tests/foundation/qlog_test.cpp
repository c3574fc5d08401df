/*
 * Exercises QLog from the public calls down to the bytes in the files. A call is filtered by the
 * static switches, formatted, and then sent to the category router, to the stream writer, or to
 * both, which share client.log. OpenLog needs the path root and prepares the files, and QuitGame
 * closes them, so a test sets the root and usually its switches first. Switches, router and alert
 * list are shared by the whole process, which is why the fixture restores them around each test.
 * Other tests cover splitting, rotation, threads, Lua traces, alerts and the console sink.
 */
#include "foundation/qlog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <latch>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "foundation/path_roots.h"
#include "foundation/performance_module.h"
#include "tests/foundation/alert_recorder.h"
#include "foundation/log_debugger.h"
#include "foundation/log_module.h"
#include "foundation/singleton.h"
#include "tests/support/atomic_temps.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Has no anchor and ends with the space after the bracket, so it can be used at the start of a
// line and again in the middle of one.
const char* const kStamp = R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] )";

// Splits at line feeds only. The feed that ends the last line gives no empty entry, and a carriage
// return would stay visible in its line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// Every line must begin with a time stamp; returns what follows it.
std::vector<std::string> Rests(const fs::path& file) {
    std::vector<std::string> out;
    const std::regex stamp(std::string("^") + kStamp + "(.*)$");
    for (const auto& line : Lines(ReadFile(file))) {
        std::smatch m;
        if (!std::regex_match(line, m, stamp)) {
            // Records the failure and goes on, so the remaining lines are still returned and
            // compared.
            ADD_FAILURE() << "line without a time stamp: " << line;
            continue;
        }
        out.push_back(m[1]);
    }
    return out;
}

std::string Today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // Converts to local time, as the stamps in the log use the local date.
    localtime_r(&t, &tm);
    // The date takes ten characters and a closing zero, so 16 bytes are enough.
    char buf[16];
    std::strftime(buf, sizeof(buf), "%Y-%m-%d", &tm);
    return buf;
}

// Starts each test with a closed log, default switches and an empty folder, and puts the shared
// settings back afterwards. The alert recorder is installed here because error lines raise alerts.
class QLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old log is closed before the switches and the root change, so nothing still open is
        // affected by them.
        QLog::QuitGame();
        Defaults();
        PathRoots::m_persistent_data_path = dir.str();
        AlertRecorder::Install();
        Debugger::traceback_provider = nullptr;
    }
    void TearDown() override {
        QLog::QuitGame();
        Defaults();
        PathRoots::m_persistent_data_path.clear();
        AlertRecorder::Uninstall();
        Debugger::traceback_provider = nullptr;
    }
    // Sets the switches to router only, with record level 5, which lets debug lines through as far
    // as the router. m_open_log_debug is not among them, so a test using it has to set it itself.
    static void Defaults() {
        QLog::m_out_to_file = true;
        QLog::m_log_by_stream_write = false;
        QLog::m_log_by_agent = true;
        QLog::m_record_level = 5;
        QLog::m_out_to_log_server = false;
        StatManager::PerformanceSwitches::mem_static_flag = false;
    }
    fs::path Client() const { return dir / "client.log"; }

    TempDir dir;
};

TEST_F(QLogTest, GoldenCategoryLines) {
    QLog::OpenLog(0);
    // The reported path ends with a slash.
    EXPECT_EQ(QLog::GetLogPath(), dir.str() + "/");
    QLog::Log("hello {0}, {1} items", "world", 3);
    QLog::LogWarning("careful");
    QLog::LogError("broken {0}", 1.5);
    QLog::LuaLog(4, "from lua");
    QLog::LuaLog(3, "lua warns");
    QLog::EngineLog(0, "critical");
    // Record level 5 lets this call pass, but the router stops it at LL_INFO. The eight calls
    // therefore leave seven lines.
    QLog::EngineLog(5, "debug level is above the router level");
    QLog::Log(std::string_view("binding form {0}"), std::vector<std::string>{"ok"});

    EXPECT_EQ(Rests(Client()), (std::vector<std::string>{
                                   "Engine (Info): hello world, 3 items",
                                   "Engine (Warning): careful",
                                   "Engine (Error): broken 1.5",
                                   "Lua (Info): from lua",
                                   "Lua (Warning): lua warns",
                                   "Engine (Critical): critical",
                                   "Engine (Info): binding form ok",
                               }));
    // The stamp is the local date of the call.
    EXPECT_EQ(ReadFile(Client()).substr(1, 10), Today());
    // The debug file is created by every successful opening seen here, while the performance file
    // needs the memory statistics switch.
    EXPECT_TRUE(fs::exists(dir / "game_debug.log"));
    EXPECT_FALSE(fs::exists(dir / "game_performance.log"));
}

// A text whose placeholders do not fit the arguments is written unchanged with the arguments added
// after spaces: "{0} and {1}" with one argument becomes "{0} and {1} only one". A text without
// braces drops its arguments, and one without arguments is not formatted at all.
TEST_F(QLogTest, ToleratesBracesAndMismatchedArguments) {
    QLog::OpenLog(0);
    QLog::Log(R"({"code":1,"msg":"x"})", "extra");
    QLog::Log("{0} and {1}", "only one");
    QLog::Log("plain text", "unused");
    QLog::Log("{not a format} without arguments");
    QLog::LogError("}{", 1, 2);
    EXPECT_EQ(Rests(Client()), (std::vector<std::string>{
                                   R"(Engine (Info): {"code":1,"msg":"x"} extra)",
                                   "Engine (Info): {0} and {1} only one",
                                   "Engine (Info): plain text",
                                   "Engine (Info): {not a format} without arguments",
                                   "Engine (Error): }{ 1 2",
                               }));
}

// A text from outside (a host argument, a server answer, a Lua text) may hold anything; each
// call still writes exactly one line, in every mode and file, with its controls spelt out.
TEST_F(QLogTest, EveryCallWritesOneLineWhateverItsTextHolds) {
    // The text with the zero byte is built with an explicit length, as it would otherwise end
    // there. Literals are split after some escapes because a hexadecimal escape would also take in
    // a following letter such as the "e" of "esc".
    const struct {
        const char* name;
        std::string text;
        std::string written;
    } cases[] = {
        {"line feed", "a\n[key-path] X", "a\\n[key-path] X"},
        {"carriage return and feed", "a\r\nb", "a\\r\\nb"},
        {"other controls", std::string("nul\0", 4) + "bell\x07" "esc\x1b" " del\x7f", "nul\\x00bell\\x07esc\\x1b del\\x7f"},
        {"a tab stays", "a\tb", "a\tb"},
        {"next line and separators", "a\xc2\x85" "b\xe2\x80\xa8" "c\xe2\x80\xa9", "a\\u0085b\\u2028c\\u2029"},
        {"other characters stay", "\xe4\xbd\xa0\xe5\xa5\xbd \xc2\xa9 \xe2\x80\x94", "\xe4\xbd\xa0\xe5\xa5\xbd \xc2\xa9 \xe2\x80\x94"},
        {"cut sequences stay", "\xc2", "\xc2"},
    };
    // Exactly one writer is on in each round, so one call must give one line.
    for (bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream writer" : "category router");
        QLog::QuitGame();
        // Removes the file of the previous round, so that only this round's lines are counted.
        fs::remove(Client());
        QLog::m_log_by_stream_write = stream;
        QLog::m_log_by_agent = !stream;
        QLog::OpenLog(0);
        std::vector<std::string> expected;
        for (const auto& c : cases) {
            QLog::Log("arg {0}", c.text);
            QLog::LogWarning(c.text);
            QLog::LuaLog(4, c.text);
            // Three calls are made for each text, so there are three expected entries per case,
            // and i / 3 leads back from a line to its case.
            expected.push_back("arg " + c.written);
            expected.push_back(c.written);
            expected.push_back(c.written);
        }
        const std::vector<std::string> lines = Lines(ReadFile(Client()));
        // An escape that was missed would break a line in two and change the count. It is
        // asserted, because the loop below indexes expected by line number.
        ASSERT_EQ(lines.size(), expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(cases[i / 3].name);
            // Only the part after "): " is compared, since the two writers spell the warning level
            // differently.
            EXPECT_TRUE(lines[i].ends_with("): " + expected[i])) << lines[i];
        }
    }
}

// The stream writer has its own wording: level 3 is "Warn" where the router says "Warning", and
// lines from Lua are marked Engine too.
TEST_F(QLogTest, GoldenStreamLines) {
    QLog::m_log_by_stream_write = true;
    QLog::m_log_by_agent = false;
    QLog::OpenLog(0);
    QLog::Log("x {0}", 1);
    QLog::LogWarning("y");
    QLog::LuaLog(3, "lua line");
    QLog::LogError("z");

    // Today's date is placed in the pattern as plain text, so only the time of day is left open.
    const std::string prefix = "^\\[" + Today() + R"( \d{2}:\d{2}:\d{2}\.\d{3}\] )";
    auto lines = Lines(ReadFile(Client()));
    const std::vector<std::string> rests = {"Engine (Info): x 1", "Engine (Warn): y", "Engine (Warn): lua line",
                                            "Engine (Error): z"};
    ASSERT_EQ(lines.size(), rests.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, std::regex(prefix + "(.*)$"))) << lines[i];
        EXPECT_EQ(m[1], rests[i]);
    }
}

TEST_F(QLogTest, BothModesWriteOneFileInCallOrder) {
    // The agent switch keeps its default of true, so both writers are on.
    QLog::m_log_by_stream_write = true;
    QLog::OpenLog(0);
    QLog::Log("both");
    QLog::Log("again");
    // The router receives a text that already has stamp and category, so its line carries both
    // twice.
    const std::regex router(std::string("^") + kStamp + "Engine \\(Info\\): " + kStamp + "Engine \\(Info\\): (.*)$");
    const std::regex stream(std::string("^") + kStamp + "Engine \\(Info\\): (.*)$");
    auto lines = Lines(ReadFile(Client()));
    ASSERT_EQ(lines.size(), 4u);
    std::smatch m;
    // The stream pattern alone would also match a router line, with the second stamp inside the
    // captured text. Comparing the capture with "both" tells the two apart.
    EXPECT_TRUE(std::regex_match(lines[0], m, stream) && m[1] == "both") << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], m, router) && m[1] == "both") << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], m, stream) && m[1] == "again") << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], m, router) && m[1] == "again") << lines[3];
}

// With the router emptied, the stream writer opens client.log itself. It starts the file anew, so
// the agent's line is gone, and then keeps it open, so the second line follows the first.
TEST_F(QLogTest, StreamWriterWithoutARouterFileStartsItsOwnFile) {
    QLog::OpenLog(0);
    QLog::Log("agent line of this run");
    LogModule::Instance().Destroy();  // no sink holds client.log any more
    QLog::m_log_by_stream_write = true;
    QLog::Log("stream line");
    QLog::Log("second stream line");
    auto rests = Rests(Client());
    EXPECT_EQ(rests, (std::vector<std::string>{"Engine (Info): stream line", "Engine (Info): second stream line"}));
}

// OpenLog fills the table with names for 0 to 6, and a level not found there reads "Info". After
// QuitGame the table is empty, so even level 3 gives "Info".
TEST_F(QLogTest, StreamLevelNames) {
    QLog::OpenLog(0);
    const std::pair<int, const char*> cases[] = {{0, "Critical"}, {1, "Error"}, {2, "Maintance"}, {3, "Warn"},
                                                 {4, "Info"},     {5, "Debug"}, {6, "Count"},     {7, "Info"},
                                                 {-1, "Info"}};
    for (auto [level, name] : cases) EXPECT_EQ(QLog::GetStreamLevelName(level), name) << level;
    QLog::QuitGame();
    EXPECT_EQ(QLog::GetStreamLevelName(3), "Info");  // the table is cleared at quit
}

// The limit counts UTF-16 units and not bytes: 2048 two-byte letters fit into one piece, but only
// 1024 emoji do. A text of exactly 4096 units gives two pieces and no empty third one.
TEST_F(QLogTest, LongTextsAreSplitIntoPiecesOf2048Utf16Units) {
    const std::string e_acute = "\xC3\xA9";          // one unit, two bytes
    const std::string emoji = "\xF0\x9F\x98\x80";    // two units (a surrogate pair), four bytes
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // The pieces are written out rather than computed, so the expectation does not repeat the
    // splitting rule.
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {std::string(2048, 'a'), {std::string(2048, 'a')}},
        {std::string(2049, 'a'), {std::string(2048, 'a'), "a"}},
        {std::string(4096, 'a'), {std::string(2048, 'a'), std::string(2048, 'a')}},
        {std::string(4097, 'a'), {std::string(2048, 'a'), std::string(2048, 'a'), "a"}},
        {repeat(e_acute, 2048), {repeat(e_acute, 2048)}},
        {repeat(e_acute, 2049), {repeat(e_acute, 2048), e_acute}},
        {repeat(emoji, 1024), {repeat(emoji, 1024)}},
        {repeat(emoji, 1025), {repeat(emoji, 1024), emoji}},
        // A pair that would straddle the cut moves whole into the next piece.
        {"a" + repeat(emoji, 1024), {"a" + repeat(emoji, 1023), emoji}},
        {std::string(2047, 'a') + "\xE2\x82\xAC" + "b", {std::string(2047, 'a') + "\xE2\x82\xAC", "b"}},
        // A cut-off sequence is one unit (one U+FFFD) and is not split either.
        {std::string(2047, 'a') + "\xE2\x82" + "b", {std::string(2047, 'a') + "\xE2\x82", "b"}},
    };
    for (const auto& c : cases) {
        // Reopening moves the previous case's file away, so client.log holds this case's pieces
        // only.
        QLog::QuitGame();
        QLog::OpenLog(0);
        QLog::Log(c.text);
        std::vector<std::string> want;
        // Each piece is a full line with its own stamp and category.
        for (const auto& p : c.pieces) want.push_back("Engine (Info): " + p);
        EXPECT_EQ(Rests(Client()), want) << "text of " << c.text.size() << " bytes";
    }
}

// Fills the file to the exact limit of maxFileSize, so that one byte too few or too many would be
// noticed.
TEST_F(QLogTest, ClientLogRotatesIntoClient1AtTheBoundary) {
    WriteFile(dir / "client_1.log", "from an older run\n");
    QLog::OpenLog(0);
    // The bytes a line needs besides its text, 42 here, counted on a sample line with the same
    // fixed widths.
    const std::size_t header = std::string("[2024-01-01 00:00:00.000] Engine (Info): \n").size();
    const auto limit = static_cast<std::uintmax_t>(FileLog::maxFileSize);
    // Each filler line adds 1042 bytes, and the loop ends once at most 2090 bytes are left.
    const std::string filler(1000, 'f');
    while (limit - fs::file_size(Client()) > header + 2048) QLog::Log(filler);
    // One line that ends exactly on the boundary.
    std::uintmax_t remaining = limit - fs::file_size(Client());
    ASSERT_GT(remaining, header);
    // The last text must fit into one piece. If it were split, a second header would be added and
    // the sum would miss the boundary.
    ASSERT_LE(remaining - header, 2048u);
    const std::string last(remaining - header, 'L');
    QLog::Log(last);

    ASSERT_TRUE(fs::exists(dir / "client_1.log"));
    // The line that reaches the limit is still written to the old file before it is moved, so the
    // rotated file has exactly the full size.
    EXPECT_EQ(fs::file_size(dir / "client_1.log"), limit);
    std::string rotated = ReadFile(dir / "client_1.log");
    EXPECT_EQ(rotated.find("from an older run"), std::string::npos);
    EXPECT_EQ(rotated.substr(rotated.size() - last.size() - 1), last + "\n");
    EXPECT_EQ(fs::file_size(Client()), 0u);

    QLog::Log("first line of the new file");
    EXPECT_EQ(Rests(Client()), (std::vector<std::string>{"Engine (Info): first line of the new file"}));
}

// Threads mix the three kinds of calls on one file. The longest line stays under 140 bytes, so
// 12,000 lines remain below the rotation limit and can all be read from client.log.
TEST_F(QLogTest, EightThreadsWriteWholeLines) {
    QLog::OpenLog(0);
    constexpr int kThreads = 8;
    constexpr int kLines = 1500;
    // Holds the threads until all eight have arrived, so that their writes really overlap.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int n = 0; n < kLines; ++n) {
                // The three forms take turns, and the filler length changes with n, so that pieces
                // of different lines running together would break the expected shape.
                if (n % 3 == 0)
                    QLog::LogWarning("thread {0} line {1} {2}", t, n, std::string(static_cast<std::size_t>(n % 50), 'w'));
                else if (n % 3 == 1)
                    QLog::LuaLog(4, "thread " + std::to_string(t) + " line " + std::to_string(n) + " lua");
                else
                    QLog::Log("thread {0} line {1} {2}", t, n, std::string(static_cast<std::size_t>(n % 70), 'x'));
            }
        });
    }
    for (auto& th : threads) th.join();

    const std::regex shape(R"(^(Engine \(Warning\)|Lua \(Info\)|Engine \(Info\)): thread (\d) line (\d+) (w*|lua|x*)$)");
    std::set<std::pair<int, int>> seen;
    auto rests = Rests(Client());
    for (const auto& r : rests) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(r, m, shape)) << r;
        // Thread and line number identify a call. As many different pairs as lines means that no
        // call was lost and none was written twice.
        seen.emplace(std::stoi(m[2]), std::stoi(m[3]));
    }
    EXPECT_EQ(rests.size(), static_cast<std::size_t>(kThreads * kLines));
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

// OpenLog moves the previous client.log to last_client.log, replacing what was there, and starts
// with an empty file. The line logged between the two runs must appear in neither.
TEST_F(QLogTest, SecondRunFindsTheFirstRunInLastClientLog) {
    WriteFile(dir / "last_client.log", "a much older run\n");
    QLog::OpenLog(0);
    QLog::Log("first run");
    QLog::QuitGame();
    QLog::Log("after quit: nowhere");

    QLog::OpenLog(0);
    EXPECT_EQ(Rests(dir / "last_client.log"), (std::vector<std::string>{"Engine (Info): first run"}));
    ASSERT_TRUE(fs::exists(Client()));
    EXPECT_EQ(fs::file_size(Client()), 0u);
    // No temporary file from the replacement may stay behind in the folder.
    EXPECT_EQ(testing_support::AtomicTempsIn(dir.path()), std::vector<std::string>{});
    QLog::Log("second run");
    EXPECT_EQ(Rests(Client()), (std::vector<std::string>{"Engine (Info): second run"}));
}

TEST_F(QLogTest, OpenLogFinishesWhenLastClientLogCannotBeReplaced) {
    WriteFile(dir / "client.log", "previous run\n");
    // Makes last_client.log a folder with something in it, so a file cannot take its place.
    WriteFile(dir / "last_client.log" / "blocker", "a folder is in the way");
    QLog::OpenLog(0);
    QLog::Log("still logging");
    auto rests = Rests(Client());
    ASSERT_EQ(rests.size(), 2u);
    // Comparing rfind at position 0 with 0 means "starts with". What follows the fixed words is
    // not compared.
    EXPECT_EQ(rests[0].rfind("Engine (Warning):  delete " + (dir / "last_client.log").string() + " failed  ", 0), 0u)
        << rests[0];
    EXPECT_EQ(rests[1], "Engine (Info): still logging");
    EXPECT_EQ(testing_support::AtomicTempsIn(dir.path()), std::vector<std::string>{});
}

// Without a root there is no log path and no agent is created, and later calls go nowhere without
// failing.
TEST_F(QLogTest, OpenLogWithoutPathRootsOpensNothing) {
    PathRoots::m_persistent_data_path.clear();
    QLog::OpenLog(0);
    EXPECT_EQ(QLog::GetLogPath(), "");
    QLog::Log("nowhere");
    EXPECT_EQ(LogAgent::LiveCount(), 0);
}

// Both writers are tried before the opening. The folder must stay completely empty, so not even an
// empty file may be created.
TEST_F(QLogTest, LinesBeforeOpenLogGoNowhere) {
    QLog::Log("too early");
    QLog::m_log_by_stream_write = true;
    QLog::LogError("too early as well");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The switches are read at each call, so they take effect without reopening the log. With record
// level 3 an info line, level 4, is dropped and a warning, level 3, passes. An empty text is
// dropped as well.
TEST_F(QLogTest, SwitchesDecideWhatIsWritten) {
    QLog::OpenLog(0);
    QLog::m_out_to_file = false;
    QLog::LogError("master switch off");
    QLog::m_out_to_file = true;
    QLog::m_record_level = 3;
    QLog::Log("info is above the record level");
    QLog::LogWarning("warning passes");
    QLog::m_record_level = 5;
    QLog::Log("");
    QLog::m_log_by_agent = false;
    QLog::Log("no agent, no stream");
    EXPECT_EQ(Rests(Client()), (std::vector<std::string>{"Engine (Warning): warning passes"}));
}

// With only the router on, a debug line is lost. In stream mode it reaches client.log bare,
// without stamp or category.
TEST_F(QLogTest, DebugLinesReachAFileOnlyInStreamMode) {
    QLog::m_open_log_debug = true;
    QLog::OpenLog(0);
    QLog::LogDebug("debug {0}", 1);
    EXPECT_EQ(ReadFile(Client()), "");
    EXPECT_EQ(ReadFile(dir / "game_debug.log"), "");

    QLog::m_log_by_stream_write = true;
    QLog::LogDebug("debug {0}", 2);
    // The arguments are added after spaces and the placeholder stays in the text.
    QLog::DebugLog(5, "LuaLog {0}", "a", "b");  // scripts' debug lines are not formatted
    QLog::m_open_log_debug = false;
    QLog::LogDebug("switch off");
    EXPECT_EQ(ReadFile(Client()), "debug 2\nLuaLog {0} a b\n");
    EXPECT_EQ(ReadFile(dir / "game_debug.log"), "");
}

TEST_F(QLogTest, PerformanceCategoryOnlyWithMemoryStatistics) {
    QLog::OpenLog(0);
    QLog::PerformanceLog("dropped");
    EXPECT_FALSE(fs::exists(dir / "game_performance.log"));
    // The log is closed so that the next OpenLog sees the changed switch and opens the performance
    // file.
    QLog::QuitGame();

    StatManager::PerformanceSwitches::mem_static_flag = true;
    QLog::OpenLog(0);
    QLog::PerformanceLog("plain {0}");
    // The number after the comma is a minimum width with the text set to the right:
    // "current_memory" has 14 characters, so 16 spaces are put before it to reach 30.
    QLog::PerformanceLog("{0, 30} {1, 20}KB  ", "current_memory", 1024);
    QLog::PerformanceLog(3, "level {0}", "three");
    EXPECT_EQ(Rests(dir / "game_performance.log"),
              (std::vector<std::string>{"performance (Info): plain {0}",
                                        "performance (Info):                 current_memory                 1024KB  ",
                                        "performance (Warning): level three"}));
    EXPECT_EQ(ReadFile(Client()), "");
}

// OpenPerformanceLog acts only when the log is open and the switch is on, and calling it again
// does not restart the file.
TEST_F(QLogTest, ThePerformanceLogOpensWhenTheSwitchIsTurnedOnAfterOpening) {
    StatManager::PerformanceSwitches::OpenPerformanceLog();  // not open: nothing
    QLog::OpenLog(0);
    StatManager::PerformanceSwitches::OpenPerformanceLog();  // switch off: nothing
    QLog::PerformanceLog("dropped");
    EXPECT_FALSE(fs::exists(dir / "game_performance.log"));
    StatManager::PerformanceSwitches::mem_static_flag = true;
    StatManager::PerformanceSwitches::OpenPerformanceLog();
    QLog::PerformanceLog("kept");
    // Unlike an empty text given to Log, this one is written as an empty line of its category.
    QLog::PerformanceLog("");
    StatManager::PerformanceSwitches::OpenPerformanceLog();  // already open: the same file goes on
    QLog::PerformanceLog("more");
    EXPECT_EQ(Rests(dir / "game_performance.log"),
              (std::vector<std::string>{"performance (Info): kept", "performance (Info): ", "performance (Info): more"}));
}

// Debugger passes its calls on to QLog once OpenLog has connected them. Errors from either side
// get the Lua trace added, while other levels do not.
TEST_F(QLogTest, DebuggerBridge) {
    Debugger::Log("before open {0}", {"x"});  // delegates unset: nothing, no failure
    Debugger::LuaLog(1, "before open");
    QLog::OpenLog(0);
    Debugger::Log("bridge {0}", {"ok"});
    Debugger::LogWarning("bridge warning", {});
    Debugger::LogError("lua failed", {});
    // The trace has a line feed and a tab in it; the feed is written as \n in the log and the tab
    // stays.
    Debugger::traceback_provider = [] { return std::string("stack traceback:\n\t[C]: in ?"); };
    Debugger::LogError("lua failed {0}", {"again"});
    Debugger::LuaLog(1, "script error");
    Debugger::LuaLog(4, "script info");
    // A provider that throws leaves the trace empty, just as one that is not set, and the error
    // itself is still logged.
    Debugger::traceback_provider = [] () -> std::string { throw std::runtime_error("no Lua"); };
    Debugger::LuaLog(1, "trace fails");

    EXPECT_EQ(ReadFile(Client()).find("before open"), std::string::npos);
    auto lines = Lines(ReadFile(Client()));
    std::vector<std::string> rests;
    const std::regex stamp(std::string("^") + kStamp);
    for (auto& l : lines) rests.push_back(std::regex_replace(l, stamp, ""));
    // A trace stays on the line of its error.
    EXPECT_EQ(rests, (std::vector<std::string>{
                         "Engine (Info): bridge ok",
                         "Engine (Warning): bridge warning",
                         "Engine (Error): lua failed \\n Lua statck trace:  ",
                         "Engine (Error): lua failed again \\n Lua statck trace:  stack traceback:\\n\t[C]: in ?",
                         "Lua (Error): script error \\nstatck trace:  stack traceback:\\n\t[C]: in ?",
                         "Lua (Info): script info",
                         "Lua (Error): trace fails \\nstatck trace:  ",
                     }));
}

// An alert carries the source, "c#" or "lua", and the formatted text without stamp or category.
// Warnings raise none.
TEST_F(QLogTest, ErrorLinesRaiseTheAlertOutsideTheLogLock) {
    QLog::OpenLog(0);
    QLog::LogError("boom {0}", 7);
    QLog::LogWarning("warnings raise nothing");
    QLog::LuaLog(1, "lua boom");
    EXPECT_EQ(AlertRecorder::Take(), (std::vector<AlertRecorder::Alert>{{"c#", "boom 7", true}, {"lua", "lua boom", true}}));

    // Another thread holds the log lock: the error still reaches the alert list, and its line is
    // written once the lock is free.
    std::latch locked(1);
    std::latch release(1);
    // The lock is recursive, so it has to be held by another thread; the thread that owns it would
    // simply pass.
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> lock(QLogLock());
        locked.count_down();
        release.wait();
    });
    // The writer may start only once the lock is known to be held, or it could finish before there
    // was anything to wait for.
    locked.wait();
    std::thread writer([] { QLog::LogError("while locked"); });
    bool alerted = false;
    // Looks again every millisecond for up to 20 seconds, so a missing alert ends in a failed
    // check and not in an endless wait.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !alerted && std::chrono::steady_clock::now() < until;) {
        alerted = AlertRecorder::Contains("while locked");
        if (!alerted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The holder must be let go before the joins, since the writer needs the lock to write its
    // line. The result is checked after both threads have ended.
    release.count_down();
    holder.join();
    writer.join();
    EXPECT_TRUE(alerted);
    EXPECT_EQ(Rests(Client()).back(), "Engine (Error): while locked");
}

}  // namespace

namespace {

// What the console sink was handed: level, Lua or not, text.
std::vector<std::string>& Console() {
    // Kept in a static because RecordConsole is a plain function with no place of its own for
    // them. The list outlives a test, so its user clears it first.
    static std::vector<std::string> lines;
    return lines;
}

void RecordConsole(int level, bool lua, const std::string& text) {
    Console().push_back(std::to_string(level) + (lua ? " lua " : " c ") + text);
}

// The console sink stands apart from the file switches. It gets errors and attention lines, but
// neither plain warnings nor info lines, although an attention line has the same level 3 as a
// warning.
TEST_F(QLogTest, ErrorsAndAttentionLinesReachTheConsoleSinkWhateverTheFileSwitchesSay) {
    Console().clear();
    QLog::SetConsoleErrorSink(&RecordConsole);
    QLog::OpenLog(5);
    QLog::m_out_to_file = false;  // the terminal still hears errors with the file off
    QLog::LogError("bad {0}", 1);
    QLog::LuaLog(1, "main.lua:3: boom");
    QLog::LogAttention("waited {0} s", 3);
    QLog::LogWarning("only the file");
    QLog::Log("only the file");
    {
        // Already printed by the engine's own echo: not again.
        const QLog::ConsoleEchoed echoed(true);
        QLog::LogError("echoed");
    }
    QLog::LogError("after");
    // Taking the sink away also keeps the errors of later tests out of this list.
    QLog::SetConsoleErrorSink(nullptr);
    QLog::LogError("no sink");
    EXPECT_EQ(Console(), (std::vector<std::string>{"1 c bad 1", "1 lua main.lua:3: boom", "3 c waited 3 s", "1 c after"}));
    // Attention lines are warnings in the file.
    QLog::m_out_to_file = true;
    QLog::LogAttention("told");
    QLog::QuitGame();
    EXPECT_NE(ReadFile(Client()).find("told"), std::string::npos);
}

}  // namespace
