// The update's questions answered by a script, in a real xclient child: `--input-from-start`
// plays taps from the first frame, so they reach the loading panel's buttons during the update.
// The child runs on mobile data against the update server over loopback; its taps fall on one
// button of the panel's question again and again, so they answer whenever a question opens, however
// long the update takes to ask it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "resources/version_list.h"
#include "tests/client/config_scripts.h"
#include "tests/client/package_parts.h"
#include "tests/support/temp_dir.h"
#include "tools/updateserver/update_server.h"
#include "tools/xpack/xpack.h"
#include "update/ui_load_panel.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path Xclient() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app/xclient/xclient"; }

// Screen pixels (1280 x 720, y up) of the question's buttons: the panel sits in the middle and
// its buttons 140 units either side of it, 80 below.
constexpr int kConfirmX = 780, kCancelX = 500, kButtonY = 280;

constexpr const char* kPack = "/scriptspak/android/bytes/64bitv2/game.pak";

class UpdateQuestions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(Xclient())) << Xclient() << " is built with the tests";
        // The package holds the loading panel's view and the shaders; the script pack comes with
        // the update. Version 1000 is packaged; 1001 brings a game.pak of random bytes (its digest
        // listed), so the game cannot start on it.
        package_parts::BuildPanelBundle(pkg(), pkg() / "assetbundle/android" / UILoadPanel::kBundle);
        package_parts::BuildShaderBundles(pkg(), pkg() / std::string(VersionList::kPackagedList), dir.path());
        testing_support::WriteFile(pkg() / "misc/loading.lua", "LoadingModule = {}\n");

        Version(1000, GoodPack(1000));
        std::mt19937 noise(48);
        std::string spoiled(6000, '\0');
        for (char& c : spoiled) c = static_cast<char>(noise() & 0xff);
        Version(1001, spoiled);

        updateserver::Options o;
        o.versions = served().string();
        o.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(line);
        };
        server = std::make_unique<updateserver::UpdateServer>(o);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        config_scripts::WriteUpdating(pkg(), server->Url("/config"), server->Url("/device"), 1000, 1);
    }
    void TearDown() override { Kill(); }

    fs::path pkg() const { return dir.path() / "package"; }
    fs::path served() const { return dir.path() / "served"; }
    fs::path data() const { return dir.path() / "data"; }

    // A script pack whose game announces the version it came with.
    std::string GoodPack(int version) {
        const fs::path scripts = dir.path() / ("scripts" + std::to_string(version));
        testing_support::WriteFile(scripts / "game.pak/main.lua",
                                   "function start() print('questions: game of version " + std::to_string(version) +
                                       " started') end\n"
                                       "function update(dt) end\nfunction OnLateUpdate(dt) end\nfunction OnNetRecv(t, id) end\n");
        xpack::ScriptPackOptions o;
        o.source = scripts;
        o.out = dir.path() / ("packs" + std::to_string(version));
        o.packs = {"game.pak"};
        o.v2 = true;
        xpack::BuildScriptPacks(o);
        return testing_support::ReadFile(o.out / std::string(kPack).substr(1));
    }
    // A version of the server whose only file is the script pack.
    void Version(int version, const std::string& pack) {
        const fs::path src = dir.path() / ("src" + std::to_string(version));
        testing_support::WriteFile(src / std::string(kPack).substr(1), pack);
        xpack::RemoteOptions r;
        r.source = src;
        r.out = served() / std::to_string(version);
        r.version = version;
        if (version > 1000) r.previous = served() / std::to_string(version - 1);
        xpack::BuildRemoteVersion(r);
    }

    // Starts the client on mobile data, tapping at (x, kButtonY) every twenty frames from the
    // first frames on.
    void Start(int x) {
        std::string taps = "# the same button, again and again\n";
        for (int f = 20; f < 100000; f += 20)
            taps += std::to_string(f) + " down " + std::to_string(x) + " " + std::to_string(kButtonY) + "\n" +
                    std::to_string(f + 2) + " up " + std::to_string(x) + " " + std::to_string(kButtonY) + "\n";
        testing_support::WriteFile(dir.path() / "taps.txt", taps);
        const std::string exe = Xclient().string();
        std::vector<std::string> args = {exe,          "--package",     pkg().string(),  "--data",
                                         data().string(), "--cache",    (dir.path() / "cache").string(),
                                         "--fps",      "120",           "--quiet",       "--show-loading-panel",
                                         "--input",    (dir.path() / "taps.txt").string(), "--input-from-start"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {"XC_NETWORK_REACHABILITY=carrier"};
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("XC_NETWORK_REACHABILITY=", 0) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string out = (dir.path() / "out.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_GT(pid, 0);
    }
    void Kill() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }

    static std::string Read(const fs::path& file) {
        std::error_code ec;
        return fs::exists(file, ec) ? testing_support::ReadFile(file) : std::string();
    }
    // What the client printed (the panel's tips) and its log.
    std::string Printed() const { return Read(dir.path() / "out.txt"); }
    std::string Log() const { return Read(data() / "client.log"); }
    // Waits for `seen` to hold, for at most a minute of real time.
    static bool WaitFor(const std::function<bool()>& seen) {
        const auto limit = Clock::now() + std::chrono::seconds(60);
        while (!seen()) {
            if (Clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
        return n;
    }

    testing_support::TempDir dir;
    std::unique_ptr<updateserver::UpdateServer> server;
    std::mutex mutex;
    std::vector<std::string> requests;
    pid_t pid = -1;
};

TEST_F(UpdateQuestions, NoToTheMobileDataQuestionStopsTheUpdateBeforeAnyDownload) {
    Start(kCancelX);
    ASSERT_TRUE(WaitFor([&] { return Printed().find("您取消了更新") != std::string::npos; })) << Printed() << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("[KeyPath] isMobileConnected:True isWifiConnected:False"), std::string::npos);
    EXPECT_NE(log.find("[KeyPath]GoToDownload User cancel download"), std::string::npos);
    // The flow waits on its error; nothing was fetched.
    EXPECT_EQ(log.find("Enter State: FileDownload"), std::string::npos);
    EXPECT_EQ(log.find("[KeyPath]GoToDownload User sure"), std::string::npos);
    for (const std::string& r : Requests()) EXPECT_EQ(r.find("/res/"), std::string::npos) << r;
    EXPECT_FALSE(fs::exists(data() / std::string(kPack).substr(1)));
}

// Yes downloads; the pack of random bytes cannot be loaded, so the panel shows 800 and asks to
// retry; once the server has a good pack the retry brings it and the game starts.
TEST_F(UpdateQuestions, YesDownloadsAndTheRetryAfterABrokenPackStartsTheGameOnAGoodOne) {
    Start(kConfirmX);
    ASSERT_TRUE(WaitFor([&] { return Printed().find("脚本加载失败   错误码(800)") != std::string::npos; })) << Printed() << Log();
    // The retries before this point find the same broken pack and stop again on it.
    Version(1002, GoodPack(1002));
    std::string error;
    ASSERT_TRUE(server->ReloadVersions(&error)) << error;
    ASSERT_TRUE(WaitFor([&] { return Log().find("questions: game of version 1002 started") != std::string::npos; }))
        << Printed() << Log();
    Kill();

    const std::string log = Log();
    EXPECT_GE(Count(log, "[KeyPath]GoToDownload User sure to download resource without wifi"), 2);
    EXPECT_NE(log.find(std::string("LuaLoader:LoadBundleFailed the script pack ") + kPack + " cannot be loaded: "),
              std::string::npos);
    EXPECT_GE(Count(log, "[KeyPath]UpdateError retry result True"), 1);
    EXPECT_EQ(Count(log, "[keypath] xClientProxy StartLua "), 1);
    const std::vector<std::string> seen = Requests();
    auto fetched = [&](const std::string& version) {
        return std::any_of(seen.begin(), seen.end(), [&](const std::string& r) {
            return r.rfind("GET /res/" + version + "/", 0) == 0 && r.find(kPack) != std::string::npos && r.ends_with(" 200");
        });
    };
    EXPECT_TRUE(fetched("1001"));
    EXPECT_TRUE(fetched("1002"));
}

}  // namespace
