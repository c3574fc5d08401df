// The start-up update survives being killed anywhere. A real xclient child runs an update of a few
// MB (loose files and two zip packages) from the update server over loopback, is killed with
// SIGKILL at one of twenty points spread over the update, and is started again on the same
// storage until the update has finished. The points are lines of the client's own log, spread over
// the update as an uninterrupted run writes it, so a busy machine moves no kill out of the update.
// After the kill, every version row names a whole file
// with that md5 and no version is recorded ahead of its files; after the restart the newest
// version is committed, every file matches its md5 and no temporary is left.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/md5.h"
#include "resources/version_list.h"
#include "tests/client/config_scripts.h"
#include "tests/support/atomic_temps.h"
#include "tests/support/temp_dir.h"
#include "tools/updateserver/update_server.h"
#include "tools/xpack/xpack.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Files = std::map<std::string, std::string>;  // asset path below the package -> bytes

std::string Noise(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xff);
    return s;
}

fs::path Xclient() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app/xclient/xclient"; }

// What a data folder holds after a run: the version rows and the stored versions.
struct Storage {
    std::map<std::string, std::string> rows;  // path -> md5
    std::map<std::string, int> info;          // client_info
    std::string error;
};

Storage ReadStorage(const fs::path& data) {
    Storage s;
    sqlite3* db = nullptr;
    const std::string file = (data / "pack/rawpack/update_res.data").string();
    if (!fs::exists(file)) return s;
    // Read-write, as the client's next start opens it: a transaction the kill cut short is rolled
    // back first.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        s.error = "cannot open the version database";
        sqlite3_close(db);
        return s;
    }
    auto each = [&](const char* sql, auto&& row) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            // Killed before the tables were made: nothing is recorded.
            if (std::string(sqlite3_errmsg(db)).find("no such table") == std::string::npos) s.error = sqlite3_errmsg(db);
            return;
        }
        while (sqlite3_step(st) == SQLITE_ROW) row(st);
        sqlite3_finalize(st);
    };
    each("SELECT path, md5 FROM update_file_info;", [&](sqlite3_stmt* st) {
        s.rows[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    });
    each("SELECT info_type, info_value FROM client_info;", [&](sqlite3_stmt* st) {
        s.info[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int(st, 1);
    });
    sqlite3_close(db);
    return s;
}

class UpdateKillRestart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(Xclient())) << Xclient() << " is built with the tests";
        // Version 1000 is packaged; 1001 changes four of its files, adds two loose ones and
        // fifty in two zip packages: about 3.4 MB.
        for (int i = 0; i < 8; ++i) v1000["assetbundle/android/k/base_" + std::to_string(i)] = Noise(20000, 1 + i);
        v1001 = v1000;
        for (int i = 0; i < 4; ++i) v1001["assetbundle/android/k/base_" + std::to_string(i)] = Noise(30000, 100 + i);
        for (int i = 0; i < 2; ++i) v1001["assetbundle/android/k/loose_" + std::to_string(i)] = Noise(100000, 200 + i);
        for (int p = 0; p < 2; ++p)
            for (int i = 0; i < 25; ++i)
                v1001["assetbundle/android/z" + std::to_string(p) + "/f" + std::to_string(i)] = Noise(60000, 300 + p * 100 + i);
        for (const auto& [v, files] : {std::pair<int, const Files*>{1000, &v1000}, {1001, &v1001}}) {
            const fs::path src = dir.path() / ("src" + std::to_string(v));
            for (const auto& [path, bytes] : *files) testing_support::WriteFile(src / path, bytes);
            xpack::RemoteOptions r;
            r.source = src;
            r.out = dir.path() / "served" / std::to_string(v);
            r.version = v;
            if (v == 1001) r.previous = dir.path() / "served/1000";
            r.zipPackages = {{"/zip/p0.zip", "assetbundle/android/z0/**"}, {"/zip/p1.zip", "assetbundle/android/z1/**"}};
            xpack::BuildRemoteVersion(r);
        }
        updateserver::Options o;
        o.versions = (dir.path() / "served").string();
        server = std::make_unique<updateserver::UpdateServer>(o);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;

        config_scripts::WriteUpdating(pkg(), server->Url("/config"), server->Url("/device"), 1000, 1);
        std::map<std::string, PathInfo> list;
        for (const auto& [path, bytes] : v1000) {
            testing_support::WriteFile(pkg() / path, bytes);
            list.emplace("/" + path, PathInfo(1000, Md5::OfText(bytes)));
        }
        testing_support::WriteFile(pkg() / std::string(VersionList::kPackagedList), VersionList::WritePackagedList(list));
    }
    fs::path pkg() const { return dir.path() / "package"; }

    struct Run {
        pid_t pid = -1;
    };
    Run Start(const fs::path& data) const {
        const std::string exe = Xclient().string();
        const std::string p = pkg().string(), d = data.string(), c = (data.parent_path() / (data.filename().string() + "-cache")).string();
        std::vector<std::string> args = {exe, "--package", p, "--data", d, "--cache", c, "--frames", "400000", "--fps", "1000", "--quiet"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        Run r;
        if (posix_spawn(&r.pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) r.pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return r;
    }
    static void Kill(Run& r) {
        if (r.pid <= 0) return;
        ::kill(r.pid, SIGKILL);
        int status = 0;
        ::waitpid(r.pid, &status, 0);
        r.pid = -1;
    }
    static std::string Log(const fs::path& data) {
        std::error_code ec;
        if (!fs::exists(data / "client.log", ec)) return {};
        return testing_support::ReadFile(data / "client.log");
    }
    static bool LogHas(const fs::path& data, const std::string& line) { return Log(data).find(line) != std::string::npos; }
    // The whole lines of the log before `at`.
    static std::size_t LinesBefore(const std::string& log, std::size_t at) {
        return static_cast<std::size_t>(std::count(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(std::min(at, log.size())), '\n'));
    }
    static bool Exited(const Run& r) {
        int status = 0;
        return ::waitpid(r.pid, &status, WNOHANG) == r.pid;
    }
    // Waits until `done` holds for the client's data folder or the client has ended; a bound
    // far above any run keeps a hung client from hanging the suite.
    template <class Done>
    static bool WaitFor(Run& r, Done&& done) {
        const auto limit = Clock::now() + std::chrono::minutes(5);
        while (Clock::now() < limit) {
            if (done()) return true;
            if (Exited(r)) {
                r.pid = -1;
                return done();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Runs a client on data until its update has committed and handed over (then kills it, as
    // the game would run on); the lines of its log before the configuration request and before
    // the finish, or nothing when it never finishes.
    std::optional<std::pair<std::size_t, std::size_t>> RunToFinish(const fs::path& data) const {
        Run r = Start(data);
        const bool finished = WaitFor(r, [&] { return LogHas(data, "UpdateFinishState Reload, ClearUrlCache"); });
        Kill(r);
        if (!finished) return std::nullopt;
        const std::string log = Log(data);
        return std::make_pair(LinesBefore(log, log.find("Enter State: ConfigRequest")),
                              LinesBefore(log, log.find("UpdateFinishState Reload, ClearUrlCache")));
    }

    // The copy the client reads: the writable one when there is one, else the packaged one.
    std::string Md5Read(const fs::path& data, const std::string& path) const {
        const fs::path own = data / path;
        return Md5::OfFile((fs::exists(own) ? own : pkg() / path).string()).value_or("");
    }
    // What must hold after any kill: every row names a whole file with that md5, and version
    // 1001 is recorded only when all of its files are in.
    std::string CheckAfterKill(const fs::path& data) const {
        const Storage s = ReadStorage(data);
        if (!s.error.empty()) return s.error;
        for (const auto& [path, md5] : s.rows) {
            const fs::path file = data / path.substr(1);
            if (!fs::exists(file)) return "a row without its file: " + path;
            if (!Md5::Same(Md5::OfFile(file.string()).value_or(""), md5)) return "a row whose file is not whole: " + path;
        }
        for (const char* key : {"local_version", "tmp_version", "remote_version"}) {
            auto it = s.info.find(key);
            if (it == s.info.end() || it->second != 1001) continue;
            for (const auto& [path, bytes] : v1001)
                if (!Md5::Same(Md5Read(data, path), Md5::OfText(bytes))) return std::string(key) + " 1001 recorded ahead of " + path;
        }
        return {};
    }
    // After the finish: 1001 committed, every file of it whole and recorded, no temporary left.
    std::string CheckFinished(const fs::path& data) const {
        if (std::string e = CheckAfterKill(data); !e.empty()) return e;
        const Storage s = ReadStorage(data);
        for (const char* key : {"local_version", "tmp_version"})
            if (s.info.count(key) == 0 || s.info.at(key) != 1001) return std::string(key) + " is not 1001";
        for (const auto& [path, bytes] : v1001) {
            if (!Md5::Same(Md5Read(data, path), Md5::OfText(bytes))) return "not whole: " + path;
            // What the update brought is recorded; what the package has is read from there.
            if (v1000.contains(path) && v1000.at(path) == bytes) continue;
            auto row = s.rows.find("/" + path);
            if (row == s.rows.end() || !Md5::Same(row->second, Md5::OfText(bytes))) return "not recorded: " + path;
        }
        for (const char* zip : {"zip/p0.zip", "zip/p1.zip"})
            if (fs::exists(data / zip)) return std::string("a package left after the unzip: ") + zip;
        if (const std::vector<std::string> temps = testing_support::AtomicTempsIn(data); !temps.empty())
            return "a temporary left: " + temps.front();
        return {};
    }

    testing_support::TempDir dir;
    Files v1000, v1001;
    std::unique_ptr<updateserver::UpdateServer> server;
};

TEST_F(UpdateKillRestart, AClientKilledAnywhereInItsUpdateFinishesItWholeWhenStartedAgain) {
    // An uninterrupted run tells where the update lies in a client's log.
    const std::optional<std::pair<std::size_t, std::size_t>> clean = RunToFinish(dir.path() / "clean");
    ASSERT_TRUE(clean) << "an update that nothing interrupts does not finish";
    EXPECT_EQ(CheckFinished(dir.path() / "clean"), "");
    const double from = static_cast<double>(clean->first), to = static_cast<double>(clean->second);
    ASSERT_LT(from, to);

    // Twenty passes, four at a time: killed at its point, then started again until finished.
    constexpr int kPoints = 20;
    std::vector<std::string> failures(kPoints);
    std::vector<int> killedInUpdate(kPoints, 0);
    for (int first = 0; first < kPoints; first += 4) {
        std::vector<std::future<void>> passes;
        for (int i = first; i < std::min(kPoints, first + 4); ++i) {
            passes.push_back(std::async(std::launch::async, [&, i] {
                const fs::path data = dir.path() / ("pass" + std::to_string(i));
                const auto at = static_cast<std::size_t>(from + (to - from) * (i + 0.5) / kPoints);
                Run r = Start(data);
                WaitFor(r, [&] { return LinesBefore(Log(data), std::string::npos) >= at; });
                Kill(r);
                // Where the kill landed, as the killed client's log tells it.
                killedInUpdate[i] = LogHas(data, "Enter State: ConfigRequest") && !LogHas(data, "UpdateFinishState Reload");
                if (std::string e = CheckAfterKill(data); !e.empty()) {
                    failures[i] = "after the kill at log line " + std::to_string(at) + ": " + e;
                    return;
                }
                if (!RunToFinish(data)) {
                    failures[i] = "the restart after the kill at log line " + std::to_string(at) + " never finishes";
                    return;
                }
                if (std::string e = CheckFinished(data); !e.empty()) failures[i] = "after the restart: " + e;
            }));
        }
        for (auto& p : passes) p.get();
    }
    for (int i = 0; i < kPoints; ++i) EXPECT_EQ(failures[i], "") << "pass " << i;
    // Most kills land inside the update itself, not before or after it.
    int inside = 0;
    for (int k : killedInUpdate) inside += k;
    EXPECT_GE(inside, kPoints / 2);
}

}  // namespace
