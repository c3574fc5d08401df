// The Windows shell on the desktop stand-in: the game process's window, the hierarchy tests, the
// window polling with its reports reaching a real Lua state, maximise and minimise, the process
// lookup, the timestamp, the JSON dictionary, and the platform configuration fetch against a
// loopback https server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "core/asset_bundle_config.h"
#include "core/core_files.h"
#include "foundation/data_encrypt.h"
#include "foundation/sha256.h"
#include "platform/win32/win32.h"
#include "resources/file_helper_ex.h"
#include "services/platform_win.h"
#include "tests/services/host_bridge_support.h"
#include "tests/support/http_server.h"

namespace servicestest {
namespace {

namespace fs = std::filesystem;
using testing_support::HttpRoute;
using testing_support::HttpServer;
using win32::Desktop;
using win32::HWND;

// The two scripts differ only in plat_name, so comparing the whole text tells whether a
// configuration came from the package or from the server.
constexpr const char* kPackaged = "PlatformTable = { common = { plat_name = 'packaged' } }\n";
constexpr const char* kServed = "PlatformTable = { common = { plat_name = 'served' } }\n";

// A Windows build's shell as tests configure it.
class Shell : public PlatformWin {
public:
    // Both fields are read through the overrides at each call, so a test can change the address or
    // the name between two calls of GetPlatformConfig.
    std::string url;
    std::string name = "platform.lua";
    std::string GetPlatUrl() override { return url; }
    std::string GetPlatformLuaName() override { return name; }
};

// Gives each test a fresh desktop, a shell wired to the real Lua state and a list of the window
// reports Lua received. The shell keeps much of its state in static members, so the resets before
// and after each test are what keep the tests independent of each other.
class PlatformWinTest : public HostBridgeTest {
protected:
    void SetUp() override {
        // Must run first, since the Lua manager and the Run helper used below belong to the base
        // fixture.
        HostBridgeTest::SetUp();
        Desktop::Reset();
        PlatformWinVirtual::ResetStatics();
        // Reads of packaged files go through this hook. It asks for the FileHelperEx instance at
        // each call and holds no pointer to it, so the instance can be destroyed in TearDown.
        CoreFiles::readAllBytesInStreamingAsset = [](std::string_view p) {
            return FileHelperEx::Instance()->ReadAllBytesInStreamingAsset(p);
        };
        // Connects the shell's reports to the Lua state. A shell without this delegate, like the
        // one built at the end of the reports test, has nowhere to send them.
        shell.callLuaFunctionDelegate = [this](const std::string& n, const PlatformWinVirtual::LuaValues& args) {
            return mgr->CallLuaFunction(n, args);
        };
        // Each Lua receiver adds one line such as "iconic true", so the list shows both the order
        // of the reports and that none came twice.
        Run("reports = {}"
            "function OnGameWindowVisibleChange(v) reports[#reports + 1] = 'visible ' .. tostring(v) end "
            "function OnGameWindowIconicChange(v) reports[#reports + 1] = 'iconic ' .. tostring(v) end "
            "function OnGameWindowFocusChange(v) reports[#reports + 1] = 'focus ' .. tostring(v) end");
    }
    void TearDown() override {
        // The hook and the scramble seed are global, so they are cleared here. The base fixture is
        // taken down last because the parts above were built on it.
        CoreFiles::readAllBytesInStreamingAsset = nullptr;
        AssetBundleConfig::EncryptSeedTXT = 0;
        FileHelperEx::DestroyInstance();
        PlatformWinVirtual::ResetStatics();
        Desktop::Reset();
        HostBridgeTest::TearDown();
    }

    std::string Reports() { return String("table.concat(reports, ',')"); }
    void Package(const std::string& rel, const std::string& text) { testing_support::WriteFile(package() / rel, text); }
    // Where a downloaded and verified script is stored: below the writable folder, apart from the
    // package.
    fs::path Kept(const std::string& name) const { return dir.path() / "platform" / name; }
    static std::string Text(const PlatformWinVirtual::Bytes& b) { return std::string(b.begin(), b.end()); }

    Shell shell;
};

// ---- the game process's window ----

TEST_F(PlatformWinTest, TheProcessWindowIsTheFirstListedAndIsKeptAfterItCloses) {
    const std::uint32_t pid = win32::GetCurrentProcessId();
    // A second window of the game in front of the first: it is listed first.
    const HWND front = Desktop::AddWindow({.processId = pid});
    EXPECT_EQ(PlatformWinVirtual::GetProcessWnd(), front);
    EXPECT_EQ(PlatformWinVirtual::game_wnd, front);
    EXPECT_TRUE(Logged("GetProcessWnd: " + std::to_string(pid) + " => " + std::to_string(front)));
    EXPECT_EQ(Desktop::EnumWindowsCalls(), 1);

    // The window is gone, yet the next lookup still returns its handle: a handle once found is
    // kept per process id and not checked again.
    Desktop::RemoveWindow(front);
    EXPECT_EQ(PlatformWinVirtual::GetProcessWnd(pid), front) << "from wnd_dict";
    EXPECT_EQ(Desktop::EnumWindowsCalls(), 1) << "without enumerating again";

    // A process without a window.
    EXPECT_EQ(PlatformWinVirtual::GetProcessWnd(4242), 0);
    EXPECT_TRUE(Logged("GetProcessWnd: 4242 => 0"));
    EXPECT_EQ(Desktop::EnumWindowsCalls(), 2);
    // A miss is not remembered. The process may open its window later, and the next lookup must
    // enumerate again to find it.
    EXPECT_FALSE(PlatformWinVirtual::wnd_dict.contains(4242));
}

TEST_F(PlatformWinTest, MaximiseAndMinimiseCommandTheGameWindow) {
    shell.SetWindowMaximize();
    shell.SetWindowMinimize();
    const auto commands = Desktop::Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].window, Desktop::GameWindow());
    // Written as numbers, 3 to maximise and 6 to minimise, so that a wrong constant in the shell
    // cannot agree with itself.
    EXPECT_EQ(commands[0].command, 3);
    EXPECT_EQ(commands[1].command, 6);
    EXPECT_TRUE(win32::IsIconic(Desktop::GameWindow()));
}

TEST_F(PlatformWinTest, AProcessIsFoundByItsExecutableNameCaseAside) {
    Desktop::AddProcess({5000, "WebBrowserTool.exe"});
    // A value no lookup here produces. It shows that the id is overwritten both on success and on
    // failure, where it becomes 0.
    std::uint32_t id = 77;
    EXPECT_TRUE(PlatformWinVirtual::GetProcessByName("webbrowsertool.exe", id));
    EXPECT_EQ(id, 5000u);
    EXPECT_TRUE(PlatformWinVirtual::GetProcessByName(PlatformWinVirtual::browser_process_name, id));
    // Only the case is ignored. The name must still match in full, including the extension.
    EXPECT_FALSE(PlatformWinVirtual::GetProcessByName("WebBrowserTool", id));
    EXPECT_EQ(id, 0u);
    // A refused snapshot may show as a zero handle or as INVALID_HANDLE_VALUE. Both must end the
    // lookup with false and an id of 0.
    for (win32::HANDLE refused : {win32::HANDLE{0}, win32::INVALID_HANDLE_VALUE}) {
        Desktop::RefuseSnapshots(refused);
        id = 77;
        EXPECT_FALSE(PlatformWinVirtual::GetProcessByName("WebBrowserTool.exe", id)) << refused;
        EXPECT_EQ(id, 0u);
    }
    Desktop::RefuseSnapshots(std::nullopt);
    // Each lookup gives its snapshot back: the next handle is the one the last lookup released.
    const win32::HANDLE probe = win32::CreateToolhelp32Snapshot(win32::TH32CS_SNAPPROCESS, 0);
    EXPECT_TRUE(win32::CloseHandle(probe));
    PlatformWinVirtual::GetProcessByName("x.exe", id);
    EXPECT_FALSE(win32::CloseHandle(probe + 1)) << "already closed by the lookup";
}

// ---- hierarchy tests ----

TEST_F(PlatformWinTest, TheHierarchyTestsWalkUpThroughTheParents) {
    const std::uint32_t pid = win32::GetCurrentProcessId();
    const HWND game = Desktop::GameWindow();
    // The three windows form a chain, button below panel below game. Every check starts at the
    // button, so an answer that depends on panel or game can only come from walking up.
    const HWND panel = Desktop::AddWindow({.processId = pid, .parent = game});
    const HWND button = Desktop::AddWindow({.processId = pid, .parent = panel});
    const HWND other = Desktop::AddWindow({.processId = 1204});
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool hidden, iconic, focus;
    };
    // Each case changes one thing. With the panel hidden, the button counts as hidden although its
    // own flag is still visible. With the game minimised, the walk has to go two levels up. Focus
    // holds when the active window is found anywhere on the chain, so activating the panel is
    // enough.
    const std::vector<Case> cases = {
        {"all visible, the game active", [] {}, false, false, true},
        {"a hidden ancestor", [&] { Desktop::EditWindow(panel, [](auto& w) { w.visible = false; }); }, true, false, true},
        {"a minimised ancestor", [&] { Desktop::EditWindow(game, [](auto& w) { w.minimised = true; }); }, false, true, true},
        {"the active window is the middle ancestor", [&] { Desktop::Activate(panel); }, false, false, true},
        {"another process is active", [&] { Desktop::Activate(other); }, false, false, false},
        {"nothing is active", [&] { Desktop::Activate(0); }, false, false, false},
    };
    for (const Case& c : cases) {
        // Restores the common starting point, because the windows live on across the cases and
        // arrange changes them in place.
        Desktop::EditWindow(panel, [](auto& w) { w.visible = true; });
        Desktop::EditWindow(game, [](auto& w) { w.minimised = false; });
        Desktop::Activate(game);
        c.arrange();
        EXPECT_EQ(shell.IsWindowHiddenInHierarchy(button), c.hidden) << c.name;
        EXPECT_EQ(shell.IsWindowIconicInHierarchy(button), c.iconic) << c.name;
        EXPECT_EQ(shell.IsWindowFocusInHierarchy(button), c.focus) << c.name;
    }
    // A window that no longer exists: hidden, not minimised, and never focused, even with no
    // active window to compare with.
    Desktop::Activate(0);
    EXPECT_TRUE(shell.IsWindowHiddenInHierarchy(0x7777));
    EXPECT_FALSE(shell.IsWindowIconicInHierarchy(0x7777));
    // With nothing active the active window is 0, so a walk that runs out at 0 must not be taken
    // for a match.
    EXPECT_FALSE(shell.IsWindowFocusInHierarchy(0x7777));
}

// ---- polling and reports ----

TEST_F(PlatformWinTest, ReportsReachLuaOnlyAfterLuaInitAndEarlierChangesAreNotReplayed) {
    // A zero handle means the game window was not found. Each check then logs a line under its own
    // name.
    shell.CheckGameWindowVisibleChange(0);
    shell.CheckGameWindowIconicChange(0);
    shell.CheckGameWindowFocusChange(0);
    EXPECT_TRUE(Logged("CheckGameWindowVisibleChange: Game wnd init fail"));
    EXPECT_TRUE(Logged("CheckGameWindowIconicChange: Game wnd init fail"));
    EXPECT_TRUE(Logged("CheckGameWindowFocusChange: Game wnd init fail"));

    const HWND game = shell.GetProcessWnd();
    // The order of the three checks is also the order in which Lua sees changes found by one poll:
    // visible, then iconic, then focus.
    auto poll = [&] {
        shell.CheckGameWindowVisibleChange(game);
        shell.CheckGameWindowIconicChange(game);
        shell.CheckGameWindowFocusChange(game);
    };
    // Before Lua is ready: the first check of the visible, active window is stored and logged only.
    poll();
    // The flags start out false after the reset, so a visible and active window counts as two
    // changes, while "not minimised" equals the stored value and counts as none.
    EXPECT_TRUE(PlatformWinVirtual::isGameWindowVisible);
    EXPECT_TRUE(PlatformWinVirtual::isGameWindowFocus);
    EXPECT_FALSE(PlatformWinVirtual::isGameWindowIconic);
    EXPECT_TRUE(Logged("OnGameWindowVisibleChange :True"));
    EXPECT_TRUE(Logged("OnGameWindowFocusChange :True"));
    EXPECT_FALSE(Logged("OnGameWindowIconicChange :")) << "not minimised: no change";
    EXPECT_FALSE(Logged("CallLuaFunction"));
    EXPECT_EQ(Reports(), "");

    // Opens the way to Lua. The window has not changed since the last poll, so the stored flags
    // match it and nothing is reported.
    PlatformWinVirtual::lua_init = true;
    poll();
    EXPECT_EQ(Reports(), "") << "the change seen before is not replayed";

    win32::ShowWindowAsync(game, win32::SW_MINIMIZE);  // minimised, and no longer active
    poll();
    // A minimised window still counts as visible, so this poll yields two reports and not three.
    EXPECT_EQ(Reports(), "iconic true,focus false");
    // Only the state at the time of a poll is compared with the stored flags. The window was
    // visible at the last poll and is visible at the next, so the hiding in between leaves no
    // trace.
    win32::ShowWindowAsync(game, win32::SW_HIDE);
    win32::ShowWindowAsync(game, win32::SW_RESTORE);
    Desktop::Activate(game);
    poll();
    EXPECT_EQ(Reports(), "iconic true,focus false,iconic false,focus true") << "hidden and shown between two polls";
    win32::ShowWindowAsync(game, win32::SW_HIDE);
    poll();
    EXPECT_EQ(Reports(), "iconic true,focus false,iconic false,focus true,visible false");
    // The log writes True and False with a capital, while Lua's own tostring in the reports gives
    // them in lower case.
    EXPECT_TRUE(Logged("CallLuaFunction OnGameWindowVisibleChange :False"));
    EXPECT_TRUE(Logged("CallLuaFunction OnGameWindowIconicChange :True"));
    EXPECT_TRUE(Logged("CallLuaFunction OnGameWindowFocusChange :False"));

    // Without a delegate the report reaches nothing.
    PlatformWin bare;
    EXPECT_FALSE(bare.CallLuaFunction("OnGameWindowVisibleChange", {engine::lua::LuaValue(true)}).has_value());
    // The Lua function returns nothing, so the value here means that the call was made, not that
    // it had a result.
    ASSERT_TRUE(shell.CallLuaFunction("OnGameWindowVisibleChange", {engine::lua::LuaValue(true)}).has_value());
}

// ---- base behaviour ----

TEST_F(PlatformWinTest, TheBaseAndTheDefaultShellAnswerNeutrally) {
    PlatformWinVirtual base;
    PlatformWin win;
    // Runs the same calls on the base class and on the unconfigured shell, so an override that
    // changes one of these defaults is noticed.
    for (PlatformWinVirtual* p : {&base, static_cast<PlatformWinVirtual*>(&win)}) {
        p->Init();
        p->OpenLogin();
        p->OpenPay("c", 1, 2, 3, 4, 5, "u", "n", "s", "m", 1.5f, "r", "e", "1", "2", "3");
        p->SetUserInfo(1, 2, 3, "u", "n", "s", "r", 9, "x");
        p->SendStatistic(1, "m");
        p->OpenUserPanel();
        p->Logout("u");
        p->QuitGame();
        p->Update();
        p->OnStartLuaDone();
        EXPECT_EQ(p->CallPlatformFunc("k", "d", {}), "");
        EXPECT_FALSE(p->CanUsePlatformBySelf());
        // These two defaults are what the configuration tests build on: a plain shell asks for
        // platform.lua and has no address to fetch from.
        EXPECT_EQ(p->GetPlatformLuaName(), "platform.lua");
        EXPECT_EQ(p->GetPlatUrl(), "");
        // A filled dictionary still gives an empty string. Only the opposite direction,
        // ConvertJsonToDict, does real work in this shell.
        EXPECT_EQ(p->ConvertDictToJson({{"a", "b"}}), "");
    }
    EXPECT_TRUE(host->calls().empty()) << "no host behind the shell";
    PlatformWinVirtual::browser_tool_path = "C:/tools/WebBrowserTool.exe";
    PlatformWinVirtual::parameters = "-fullscreen";
    EXPECT_EQ(PlatformWinVirtual::GetBrowserPath(), "C:/tools/WebBrowserTool.exe");
    EXPECT_TRUE(Logged("GetBrowserPath: C:/tools/WebBrowserTool.exe"));
    EXPECT_EQ(PlatformWinVirtual::GetParameters(), "-fullscreen");
    EXPECT_FALSE(PlatformWinVirtual::CloseWebBrowser());
    EXPECT_EQ(PlatformWinVirtual::Md5("x"), "");
    EXPECT_EQ(PlatformWinVirtual::HttpBuildQuery({{"a", "b"}}), "");
    EXPECT_EQ(PlatformWinVirtual::GetClientCmdArguments("a"), "");
    // These are the values the Windows API gives these names, so they must not be renumbered.
    EXPECT_EQ(PlatformWinVirtual::SW_MAXIMIZE, 3);
    EXPECT_EQ(PlatformWinVirtual::SW_MINIMIZE, 6);
    EXPECT_EQ(PlatformWinVirtual::WM_COPYDATA, 74);
    EXPECT_EQ(PlatformWinVirtual::GA_PARENT, 1u);
}

TEST_F(PlatformWinTest, TheTimestampIsLocalWallClockSecondsRoundedHalvesToEven) {
    using namespace std::chrono;
    const char* saved = std::getenv("TZ");
    // The text is copied because the pointer from getenv may no longer be valid once setenv has
    // run. Afterwards saved only tells whether the variable was set at all.
    const std::string before = saved ? saved : "";
    auto at = [](double s) { return system_clock::time_point(duration_cast<system_clock::duration>(duration<double>(s))); };
    struct Case {
        const char* tz;
        double utcSeconds;
        std::int64_t expected;
    };
    // Halves go to the even neighbour: 1.5 and 2.5 both give 2, and 3.5 gives 4. A TZ offset
    // counts westwards, so XST-2 lies two hours ahead of UTC and 2.5 becomes 2 + 7200 = 7202,
    // while YST5 lies five hours behind and loses 18000 seconds.
    const Case cases[] = {
        {"UTC0", 1.5, 2},  {"UTC0", 2.5, 2},          {"UTC0", 3.5, 4}, {"UTC0", 2.4999, 2}, {"UTC0", 2.5001, 3},
        {"UTC0", -0.5, 0}, {"XST-2", 2.5, 7202},      {"YST5", 1700000000.5, 1700000000 - 5 * 3600},
    };
    for (const Case& c : cases) {
        setenv("TZ", c.tz, 1);
        // Makes the C library read the changed TZ again. Without it the conversion could go on
        // using the previous zone.
        tzset();
        EXPECT_EQ(PlatformWinVirtual::GetTimestamp(at(c.utcSeconds)), c.expected) << c.tz << " " << c.utcSeconds;
    }
    // A variable that was not set is removed again, because an empty TZ is not the same as none.
    if (saved)
        setenv("TZ", before.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    const auto now = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    // Local time and UTC differ by at most 14 hours in any present zone. The 15 leave room for the
    // clock moving on between the two readings.
    EXPECT_LE(std::llabs(shell.GetTimestamp() - now), 15 * 3600) << "the machine's own clock and zone";
}

TEST_F(PlatformWinTest, JsonBecomesAStringDictionaryAndBadJsonAnEmptyOne) {
    using Dict = PlatformWinVirtual::Dictionary;
    // Each simple value becomes its text, and null becomes an empty string while its key is kept.
    EXPECT_EQ(shell.ConvertJsonToDict(R"({"a": "x", "n": 3, "f": 1.5, "b": true, "z": null})"),
              (Dict{{"a", "x"}, {"n", "3"}, {"f", "1.5"}, {"b", "true"}, {"z", ""}}));
    EXPECT_EQ(shell.ConvertJsonToDict("{}"), Dict{});
    // In turn: a cut-off object, an array, a bare string, no text at all, and a nested object. The
    // last is valid JSON but does not fit a flat dictionary, so the whole result is empty and the
    // key is not merely skipped.
    for (const char* bad : {"{\"a\": ", "[1, 2]", "\"text\"", "", "{\"a\": {\"b\": 1}}"}) {
        EXPECT_EQ(shell.ConvertJsonToDict(bad), Dict{}) << bad;
    }
    // One line for each bad text. The empty object above gives the same empty dictionary but logs
    // nothing, so the log is what separates the two.
    EXPECT_EQ(LogCount("ConvertJsonToDict: "), 5u);
}

// ---- the platform configuration ----

class PlatformConfigTest : public PlatformWinTest {
protected:
    void SetUp() override {
        PlatformWinTest::SetUp();
        // The package holds platform.lua, while the shell below asks for platform_win.lua. The
        // package therefore never has the wanted script, and the shell has to turn to the address.
        Package("platform/platform.lua", kPackaged);
        server.Route("/api/customize_platform/get_platform_file.php", HttpRoute::Body(kServed));
        // The loopback server's certificate is vouched for only by this file, so without it no
        // https request here would succeed.
        engine::web::Settings::SetCaFile(server.caFile());
        shell.url = server.Url("");
        shell.name = "platform_win.lua";
        // The digest of exactly what the server answers. Tests that want a refusal change this
        // value or the answer.
        PlatformWinVirtual::platformConfigSha256 = Sha256::OfText(kServed);
    }

    // As a member it is already listening when SetUp asks for its address and CA file.
    HttpServer server{HttpServer::Mode::Https};
};

TEST_F(PlatformConfigTest, WithoutAnAddressThePackagedScriptIsRead) {
    PlatformWin plain;  // empty address, "platform.lua"
    EXPECT_EQ(Text(plain.GetPlatformConfig()), kPackaged);
    EXPECT_TRUE(Logged("GetPlatformConfig()：GetPlatformLuaName: platform.lua"));
    EXPECT_TRUE(Logged("GetPlatformConfig()：ReadFileFrom:" + (package() / "platform/platform.lua").string()));

    // A script the package lacks, and no address: the packaged default.
    shell.url.clear();
    EXPECT_EQ(Text(shell.GetPlatformConfig()), kPackaged);
    EXPECT_TRUE(Logged("DownloadPlatform failed, use default platform.lua"));
    EXPECT_EQ(server.RequestCount(), 0u);

    // Packaged texts are stored scrambled.
    AssetBundleConfig::EncryptSeedTXT = 0x1234567;
    std::vector<std::uint8_t> scrambled(kPackaged, kPackaged + std::strlen(kPackaged));
    DataEncrypt::EncryptDataSimplified(scrambled, static_cast<std::uint32_t>(scrambled.size()), 0x1234567);
    Package("platform/platform.lua", std::string(scrambled.begin(), scrambled.end()));
    EXPECT_EQ(Text(plain.GetPlatformConfig()), kPackaged);
}

TEST_F(PlatformConfigTest, AVerifiedScriptIsKeptUnderTheWritableFolderAndUsedAgain) {
    // The first call finds no copy, fetches the script, checks it against the digest and stores
    // it. The rest of the test depends on that stored copy.
    EXPECT_EQ(Text(shell.GetPlatformConfig()), kServed);
    ASSERT_EQ(server.RequestCount(), 1u);
    const auto request = server.Requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/customize_platform/get_platform_file.php?file=platform_win.lua");
    EXPECT_EQ(request.Header("Content-Type"), "text/html;charset=UTF-8");
    EXPECT_EQ(testing_support::ReadFile(Kept("platform_win.lua")), kServed);
    EXPECT_TRUE(Logged("GetPlatformConfig()：WriteFileTo:" + Kept("platform_win.lua").string()));
    // The logged address ends in a star where the request itself carries the file name.
    EXPECT_TRUE(Logged("GetPlatformConfigFromUrl()：GetRequestUrl: " + server.Url("") +
                       "/api/customize_platform/get_platform_file.php?file=*"));
    EXPECT_FALSE(fs::exists(package() / "platform/platform_win.lua")) << "never into the package";

    // The kept copy serves the next start without a request.
    EXPECT_EQ(Text(shell.GetPlatformConfig()), kServed);
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_TRUE(Logged("GetPlatformConfig()：ReadFileFrom:" + Kept("platform_win.lua").string()));

    // A kept copy the digest no longer vouches for is fetched again (and refused here).
    PlatformWinVirtual::platformConfigSha256 = Sha256::OfText("another script");
    EXPECT_EQ(Text(shell.GetPlatformConfig()), kPackaged);
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(testing_support::ReadFile(Kept("platform_win.lua")), kServed) << "left as it was";
}

TEST_F(PlatformConfigTest, TheFileNameIsPercentEncoded) {
    // The name contains a space, an ampersand and an equals sign. Sent as it stands, the ampersand
    // would end the parameter and the server would see only "win 1".
    shell.name = "win 1&x=y.lua";
    shell.GetPlatformConfig();
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/api/customize_platform/get_platform_file.php?file=win%201%26x%3Dy.lua");
    EXPECT_EQ(server.Requests()[0].Param("file"), "win 1&x=y.lua");
}

TEST_F(PlatformConfigTest, EveryUnvouchedAnswerFallsBackToThePackagedScriptAndWritesNothing) {
    HttpServer plain;
    plain.Route("/api/customize_platform/get_platform_file.php", HttpRoute::Body(kServed));
    HttpServer other{HttpServer::Mode::Https};
    // One byte over the limit, the smallest answer that has to be refused for its size.
    const std::string big(PlatformWinVirtual::kMaxPlatformConfigBytes + 1, 'x');
    other.Route("/missing/api/customize_platform/get_platform_file.php", HttpRoute::Body("gone").WithStatus(404));
    other.Route("/empty/api/customize_platform/get_platform_file.php", HttpRoute::Body("").WithStatus(204));
    // The answer is held back until ReleaseStalls, so this request can only end by the client's
    // own time-out.
    other.Route("/slow/api/customize_platform/get_platform_file.php",
                HttpRoute::Body(kServed).WithHeaderDelay(testing_support::kUntilReleased));
    other.Route("/big/api/customize_platform/get_platform_file.php", HttpRoute::Body(big));
    other.Route("/tampered/api/customize_platform/get_platform_file.php", HttpRoute::Body(std::string(kServed) + "x"));
    struct Case {
        const char* name;
        std::string url;
        std::string digest;
        const char* line;  // the failure line, or nullptr for a plain "not 200"
    };
    const std::string good = Sha256::OfText(kServed);
    // Only the untrusted server's own certificate is missing: trust both https servers.
    const std::string both = (dir.path() / "both.pem").string();
    testing_support::WriteFile(both, testing_support::ReadFile(server.caFile()) + testing_support::ReadFile(other.caFile()));
    engine::web::Settings::SetCaFile(both);
    // A status other than 200 logs only the line about the default, so 404 and 204 have no failure
    // line. The tampered answer is one byte longer than the good one. The "no digest set" case
    // uses the proper server and script, which shows that a missing digest refuses the answer and
    // does not skip the check.
    const std::vector<Case> cases = {
        {"404", other.Url("/missing"), good, nullptr},
        {"204", other.Url("/empty"), good, nullptr},
        {"plain http", plain.Url(""), good, "GetPlatformConfigFromUrl failed:only an https address is fetched"},
        {"digest mismatch", other.Url("/tampered"), good,
         "GetPlatformConfigFromUrl failed:the answer's SHA-256 does not match the expected one"},
        {"no digest set", server.Url(""), "", "GetPlatformConfigFromUrl failed:no expected SHA-256 is set"},
        {"time-out", other.Url("/slow"), good, "GetPlatformConfigFromUrl failed:"},
        {"too large", other.Url("/big"), good, "GetPlatformConfigFromUrl failed:the answer is larger than"},
    };
    for (const Case& c : cases) {
        shell.url = c.url;
        PlatformWinVirtual::platformConfigSha256 = c.digest;
        // Only the stalled answer gets the short time-out: any other may be slow on a busy machine.
        PlatformWinVirtual::platformConfigTimeoutMs = c.url == other.Url("/slow") ? 300 : 10000;
        // The log keeps growing over the cases, so each one is judged by how much the counts rise
        // and not by their totals.
        const std::size_t before = LogCount("DownloadPlatform failed, use default platform.lua");
        const std::size_t failures = LogCount("GetPlatformConfigFromUrl failed:");
        EXPECT_EQ(Text(shell.GetPlatformConfig()), kPackaged) << c.name;
        EXPECT_EQ(LogCount("DownloadPlatform failed, use default platform.lua"), before + 1) << c.name;
        EXPECT_EQ(LogCount("GetPlatformConfigFromUrl failed:"), failures + (c.line ? 1 : 0)) << c.name;
        if (c.line) {
            // Logged searches everything so far, and the time-out case gives only the common
            // prefix, which earlier cases have already written. For that case the count above is
            // the real proof.
            EXPECT_TRUE(Logged(c.line)) << c.name;
        }
        // Looks for the folder itself, so a refused answer may not leave even an empty directory
        // behind.
        EXPECT_FALSE(fs::exists(dir.path() / "platform")) << c.name << ": nothing written";
    }
    // Lets the held answer go before the servers are destroyed at the end of the test.
    other.ReleaseStalls();
    EXPECT_EQ(plain.RequestCount(), 0u) << "a plain address is never contacted";
}

TEST_F(PlatformConfigTest, AMissingPackagedFallbackIsLoggedAndAnswersNoBytes) {
    fs::remove(package() / "platform/platform.lua");
    // With no address and no packaged default left, nothing remains to fall back on, and the
    // caller gets an empty result with a log line that names the missing file.
    shell.url.clear();
    EXPECT_TRUE(shell.GetPlatformConfig().empty());
    EXPECT_TRUE(Logged("GetPlatformConfig: the packaged " + (package() / "platform/platform.lua").string() + " is missing"));
    // The name becomes part of file paths, so one that contains a folder part is turned down with
    // its own log line and an empty answer.
    shell.name = "../escape.lua";
    EXPECT_TRUE(shell.GetPlatformConfig().empty());
    EXPECT_TRUE(Logged("GetPlatformConfig: ../escape.lua is not a plain file name"));
}

}  // namespace
}  // namespace servicestest
