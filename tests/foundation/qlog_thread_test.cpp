// Worker log files: their own file per worker, their line form, and no use of the facade's lock.
#include "foundation/qlog_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "foundation/path_roots.h"
#include "tests/foundation/alert_recorder.h"
#include "foundation/log_module.h"
#include "foundation/qlog.h"
#include "foundation/singleton.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The final newline ends the last line and opens no further one, so "a\nb\n" gives two entries and
// empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

std::string Today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof(buf), "%Y-%m-%d", &tm);
    return buf;
}

// What follows "[yyyy-MM-dd HH:mm:ss.fff] " of each line; fails on a line without that stamp.
std::vector<std::string> Rests(const fs::path& file) {
    // Group 1 is the date and group 2 the text after the stamp. Being static, the pattern is
    // compiled once for all calls.
    static const std::regex stamp(R"(^\[(\d{4}-\d{2}-\d{2}) \d{2}:\d{2}:\d{2}\.\d{3}\] (.*)$)");
    std::vector<std::string> out;
    for (const auto& line : Lines(ReadFile(file))) {
        std::smatch m;
        if (!std::regex_match(line, m, stamp)) {
            ADD_FAILURE() << "line without a stamp: " << line;
            // The bad line is left out of the result as well, so a caller that compares contents
            // or counts sees the mismatch too.
            continue;
        }
        EXPECT_EQ(m[1].str(), Today());
        out.push_back(m[2]);
    }
    return out;
}

class QLogThreadTest : public ::testing::Test {
protected:
    // The root has to point at the temporary directory before a test calls OpenLog, since the logs
    // open bare file names and the tests look for them in dir.
    void SetUp() override {
        PathRoots::m_persistent_data_path = dir.str();
        AlertRecorder::Install();
    }
    void TearDown() override {
        PathRoots::m_persistent_data_path.clear();
        AlertRecorder::Uninstall();
    }
    fs::path File(int worker = 0) const { return dir / ("client_download_normal_" + std::to_string(worker) + ".log"); }

    // Built before SetUp and destroyed after TearDown, so the directory exists for as long as the
    // root path names it.
    TempDir dir;
};

TEST_F(QLogThreadTest, KeepsTheLastRunsFileAndStartsANewOneAtTheFirstLine) {
    // Must exist before OpenLog, which is the call that moves the old text under the "last_" name;
    // the check below comes before any new line is logged.
    WriteFile(File(), "line of the last run\n");
    QLogThread log;
    log.OpenLog(5, "client_download_normal_0.log");
    EXPECT_EQ(ReadFile(dir / "last_client_download_normal_0.log"), "line of the last run\n");

    log.Log("fetched {0} in {1} ms", "a.bin", 12);
    log.LogWarning("slow {0}", "b.bin");
    log.LogError("failed {0}", "c.bin");
    // Read while the log is still open: the three lines have to be in the file without a CloseLog.
    EXPECT_EQ(Rests(File()), (std::vector<std::string>{
                                 "Engine (Info): fetched a.bin in 12 ms",
                                 "Engine (Warn): slow b.bin",
                                 "Engine (Error): failed c.bin",
                             }));
    EXPECT_EQ(log.path(), dir.str() + "/client_download_normal_0.log");

    // A second run keeps this one, not the one before.
    log.CloseLog();
    QLogThread next;
    next.OpenLog(5, "client_download_normal_0.log");
    next.Log("second run");
    // Three is the count of the first run's lines. The older "line of the last run" carries no
    // stamp, so Rests would also report it if it were still there.
    EXPECT_EQ(Rests(dir / "last_client_download_normal_0.log").size(), 3u);
    EXPECT_EQ(Rests(File()), (std::vector<std::string>{"Engine (Info): second run"}));
}

TEST_F(QLogThreadTest, LevelNamesAndTheRecordLevel) {
    QLogThread log;
    log.OpenLog(5, "client_download_back_1.log");
    // High enough to let every level used below through, up to 8, which has no name of its own and
    // is written as Info.
    log.m_record_level = 9;
    log.EngineLog(0, "c", {});
    log.EngineLog(2, "m", {});
    log.EngineLog(5, "d", {});
    log.EngineLog(6, "n", {});
    log.EngineLog(8, "unknown level", {});
    // Lines above the record level are dropped: at 3 a warning still passes while an info line
    // from Log does not.
    log.m_record_level = 3;
    log.Log("dropped: above the record level");
    log.LogWarning("kept");
    log.Log("{not a format}", "x");  // dropped, and formatting it does not throw
    EXPECT_EQ(Rests(dir / "client_download_back_1.log"), (std::vector<std::string>{
                                                             "Engine (Critical): c",
                                                             "Engine (Maintance): m",
                                                             "Engine (Debug): d",
                                                             "Engine (Count): n",
                                                             "Engine (Info): unknown level",
                                                             "Engine (Warn): kept",
                                                         }));
}

TEST_F(QLogThreadTest, ErrorsOnAWorkerReachTheAlertAndQueueTheirUploadForTheMainThread) {
    // The log is created, used and closed on the worker alone; the main thread looks at the
    // results only after the join.
    std::thread worker([&] {
        QLogThread log;
        log.OpenLog(5, "client_download_normal_0.log");
        log.LogError("http request WebException {0} error {1}", "http://res/a.bin", "timed out");
        log.LogWarning("a warning raises nothing");
        log.CloseLog();
        log.LogError("after close: nothing");
    });
    worker.join();
    // Exactly one alert is expected, so neither the warning nor the error logged after CloseLog
    // may raise one. The text arrives formatted and without the "Engine (Error): " prefix.
    EXPECT_EQ(AlertRecorder::Take(), (std::vector<AlertRecorder::Alert>{
                                         {"c#", "http request WebException http://res/a.bin error timed out", true}}));
    // The error and the warning; the line logged after CloseLog is not in the file.
    EXPECT_EQ(Rests(File()).size(), 2u);
}

TEST_F(QLogThreadTest, WritesNothingWithoutAnAcceptableOpen) {
    // A climb to the parent, a subdirectory, an empty name, a bare parent and a backslash: each
    // must leave path() empty and turn later Log calls into no-ops.
    const char* names[] = {"../escape.log", "sub/dir.log", "", "..", "a\\b.log"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        QLogThread log;
        log.OpenLog(5, name);
        log.Log("nowhere to go");
        EXPECT_EQ(log.path(), "");
    }
    QLogThread never_opened;
    never_opened.Log("nowhere to go");
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // "../escape.log" would land beside the temporary directory, where the is_empty check above
    // cannot see it.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape.log"));
}

TEST_F(QLogThreadTest, WorkersWriteTheirOwnFilesWhileTheFacadeLockIsHeld) {
    constexpr int kWorkers = 3;
    constexpr int kLines = 200;
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    {
        // A worker that waited for the facade's lock would never finish here.
        std::lock_guard<std::recursive_mutex> facade(QLogLock());
        // The loop variable is captured by value because it changes while the threads run; the
        // counter is shared by reference and outlives them, as they are joined below.
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([w, &finished] {
                QLogThread log;
                log.OpenLog(5, "client_download_normal_" + std::to_string(w) + ".log");
                for (int i = 0; i < kLines; ++i) log.Log("worker {0} line {1}", w, i);
                log.CloseLog();
                finished.fetch_add(1);
            });
        }
        // Polls for about 20 seconds at least instead of joining, so a worker stuck on the lock
        // shows up as a failed count and not as a hung test.
        for (int spin = 0; spin < 20000 && finished.load() < kWorkers; ++spin)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Checked inside the block, while the facade's lock is still held; after it the result
        // would prove nothing.
        EXPECT_EQ(finished.load(), kWorkers);
    }
    // Joined only once the lock is released, so that even a worker that had waited for it can
    // finish.
    for (auto& t : workers) t.join();
    for (int w = 0; w < kWorkers; ++w) {
        auto rests = Rests(File(w));
        // An assertion, not an expectation, because the loop below indexes up to kLines - 1 and
        // must not run on a shorter vector.
        ASSERT_EQ(rests.size(), static_cast<std::size_t>(kLines));
        for (int i = 0; i < kLines; ++i)
            EXPECT_EQ(rests[i], "Engine (Info): worker " + std::to_string(w) + " line " + std::to_string(i));
    }
    EXPECT_FALSE(fs::exists(dir / "client.log"));
}

}  // namespace
