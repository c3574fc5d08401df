// The running client (manual clock, real configuration, script packs written by xpack) with and
// without the Windows shell: dormant in the ordinary client; on request it fetches the platform
// script at start-up over loopback https, puts it in force, and once "start" has run reports the
// game window to the Lua game's global functions every frame it changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "client/client_install.h"
#include "client/windows_shell.h"
#include "core/client_info.h"
#include "core/hard_ware_quality.h"
#include "core/lua_script_mgr.h"
#include "core/main_loop_switches.h"
#include "core/main_start.h"
#include "core/xclient_proxy.h"
#include "engine/player.h"
#include "engine/time.h"
#include "engine/web/web_settings.h"
#include "foundation/sha256.h"
#include "platform/win32/win32.h"
#include "resources/bundle_cache_manager.h"
#include "tests/client/package_parts.h"
#include "resources/script_loader.h"
#include "resources/shader_manager.h"
#include "tests/client/config_scripts.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/player_loop.h"
#include "tools/xpack/xpack.h"
#include "update/update_controller_ex.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HttpRoute;
using testing_support::HttpServer;

constexpr double kFrame = 1.0 / 60.0;

constexpr const char* kMain = R"(
started = false
seen = {}
function start() started = true end
function update(dt) end
function OnLateUpdate(dt) end
function OnNetRecv(msg, id) end
function OnGameWindowVisibleChange(v) seen[#seen + 1] = 'visible ' .. tostring(v) end
function OnGameWindowFocusChange(v) seen[#seen + 1] = 'focus ' .. tostring(v) end
function get(name) return _G[name] end
function seen_text() return table.concat(seen, ',') end
)";

// The platform script as the package and the platform server hold it.
std::string PlatformScript(const std::string& platUrl, const std::string& platName) {
    return "PlatformTable = { common = { login_mode = 0, ditch_name = 'win', plat_name = '" + platName +
           "', plat_url = '" + platUrl + "', sdk_version = '1.0', skip_update = 1, open_vtcrash = 0 } }\n"
           "function DeleteTable(name) _G[name] = nil end\n";
}

class WindowsShellClient : public ::testing::Test {
protected:
    void SetUp() override {
        config_scripts::ResetTargets();
        LuaLoader::DestroyInstance();
        ShaderManager::DestroyInstance();
        UpdateControllerEx::DestroyInstance();
        BundleCacheManager::DestroyInstance();
        engine::Application::SetPersistentDataPath(dir.str());
        engine::Application::SetStreamingAssetsPath(pkg().string());
        engine::Application::SetTemporaryCachePath(dir.str() + "/cache");
        engine::Application::SetDataPath(pkg().string());
        engine::web::Settings::SetCaFile(server.caFile());
        HardWareQuality::scriptUpdateDelta = 0.0f;
        MainLoopSwitches::mLuaMgrUpdate = true;
        MainLoopSwitches::mXClientUpdate = true;
        win32::Desktop::Reset();
        served = PlatformScript(server.Url(""), "served_win");
        server.Route("/api/customize_platform/get_platform_file.php", HttpRoute::Body(served));
        Package();
    }

    void TearDown() override {
        if (player) player->Shutdown();
        player.reset();
        if (LuaScriptMgr::Current()) LuaScriptMgr::Current()->Destroy();
        LuaScriptMgr::DestroyInstance();
        LuaScriptMgr::SetLuaPath(nullptr);
        LuaScriptMgr::SetLuaGetBuf(nullptr);
        QLog::QuitGame();
        LuaLoader::DestroyInstance();
        ShaderManager::DestroyInstance();
        UpdateControllerEx::DestroyInstance();
        BundleCacheManager::DestroyInstance();
        client::RemoveWindowsShell();
        engine::web::Settings::SetCaFile("");
        win32::Desktop::Reset();
        config_scripts::ResetTargets();
    }

    fs::path pkg() const { return dir.path() / "package"; }

    void Package() {
        config_scripts::Write(pkg(), PlatformScript(server.Url(""), "packaged"));
        const fs::path list = pkg() / "pack/rawpack/local_res.json";
        const fs::path scripts = dir.path() / "scripts";
        testing_support::WriteFile(scripts / "game.pak/main.lua", kMain);
        xpack::ScriptPackOptions s;
        s.source = scripts;
        s.out = pkg();
        s.versionList = list;
        xpack::BuildScriptPacks(s);
        testing_support::WriteFile(dir.path() / "shaders.json",
                                   R"({"shader/shaderex": [{"name": "Z9/Default"}],
            "model_and_effect/model/model_shader": [{"name": "Z9/Model"}],
            "model_and_effect/effect/effect_shader": [{"name": "Z9/Effect"}],
            "map/sceneshader": [{"name": "Z9/Scene"}]})");
        xpack::ShaderBundleOptions b;
        b.list = dir.path() / "shaders.json";
        b.out = pkg();
        b.versionList = list;
        xpack::BuildShaderBundles(b);
        package_parts::BuildModelStartBundles(pkg(), list);
    }

    void StartClient() {
        player = std::make_unique<engine::Player>(engine::ClockKind::Manual);
        engine::SceneObject::Create("Main Camera")->SetTag("MainCamera");
        engine::SceneObject::Create("Main")->AddComponent<MainStart>();
        player->Tick(kFrame);
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) player->Tick(kFrame);
    }
    engine::lua::LuaValue Get(const char* name) {
        LuaScriptMgr* lua = LuaScriptMgr::Current();
        if (!lua || !lua->IsFuncExists("get")) return {};
        auto r = lua->CallLuaFunction("get", {engine::lua::LuaValue(name)});
        return r && !r->empty() ? (*r)[0] : engine::lua::LuaValue();
    }
    bool Started() { return Get("started").AsBool(); }
    std::string Seen() {
        auto r = LuaScriptMgr::Current()->CallLuaFunction("seen_text", {});
        return r && !r->empty() && (*r)[0].AsStringPtr() ? *(*r)[0].AsStringPtr() : "<none>";
    }
    bool RunUntilStarted(int max = 60) {
        for (int i = 0; i < max && !Started(); ++i) Tick();
        return Started();
    }
    // The start-up's counted frames have begun: its configuration waits are over.
    static bool Counting() { return xClientProxy::instance != nullptr && xClientProxy::instance->mFrameCount > 0; }
    // Frames at a standing clock until the counted ones begin: the fetch runs on a thread, and
    // no time-out of the start-up may fire while it does. A minute of real time at most.
    bool TickUntilCounting() {
        return testing_support::FramesUntilInRealTime(Counting, [&] { player->Tick(0.0); });
    }
    std::string Log() { return testing_support::ReadFile(dir.path() / "client.log"); }
    bool Logged(const std::string& s) { return Log().find(s) != std::string::npos; }

    static bool HasStep(const std::vector<ClientStep>& table, std::string_view name) {
        for (const ClientStep& s : table)
            if (s.name == name) return true;
        return false;
    }

    testing_support::TempDir dir;
    engine_test::LogCapture capture;
    HttpServer server{HttpServer::Mode::Https};
    std::string served;
    std::unique_ptr<engine::Player> player;
};

TEST_F(WindowsShellClient, TheOrdinaryClientLeavesTheShellDormant) {
    EXPECT_EQ(client::InstalledWindowsShell(), nullptr);
    const ClientSteps& steps = xClientProxy::Steps();
    for (const auto* table : {&steps.awake, &steps.frameEnd, &steps.afterLuaStart, &steps.quit})
        for (const ClientStep& s : *table) EXPECT_NE(std::string_view(s.name).substr(0, 11), "PlatformWin") << s.name;
    StartClient();
    ASSERT_TRUE(RunUntilStarted());
    Tick(5);
    EXPECT_EQ(client::InstalledWindowsShell(), nullptr);
    EXPECT_EQ(win32::Desktop::CallCount(), 0) << "no Win32 call at all";
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_EQ(ClientInfo::PlatName, "packaged");
    EXPECT_EQ(Seen(), "");
    EXPECT_FALSE(Logged("GetPlatformConfig"));
    // Nothing of the shell is offered to Lua.
    for (const char* name : {"PlatformWinVirtual", "PlatformWin", "ProcessHelper", "WindowsShell"})
        EXPECT_TRUE(Get(name).IsNil()) << name;
}

TEST_F(WindowsShellClient, TheShellFetchesThePlatformScriptAndReportsTheWindowOnceLuaStarted) {
    client::InstallWindowsShell({"platform_win.lua", Sha256::OfText(served)});
    const ClientSteps& steps = xClientProxy::Steps();
    EXPECT_TRUE(HasStep(steps.awake, "PlatformWin.Init"));
    EXPECT_TRUE(HasStep(steps.frameEnd, "PlatformWin.Update"));
    EXPECT_TRUE(HasStep(steps.afterLuaStart, "PlatformWin.OnStartLuaDone"));
    EXPECT_TRUE(HasStep(steps.quit, "PlatformWin.QuitGame"));
    // Right after the platform SDK's own steps.
    const auto awake = ClientSteps::Names(steps.awake);
    const auto sdk = std::find(awake.begin(), awake.end(), "PlatformSDK.Init");
    ASSERT_NE(sdk, awake.end());
    EXPECT_EQ(*(sdk + 1), "PlatformWin.Init");

    // The answer comes late: the start-up's frames go on meanwhile, but its counted ones wait.
    server.Route("/api/customize_platform/get_platform_file.php", HttpRoute::Body(served).WithHeaderDelay(testing_support::kUntilReleased));
    StartClient();
    ASSERT_TRUE(server.WaitForRequests(1));
    Tick(30);
    EXPECT_FALSE(Counting());
    EXPECT_EQ(ClientInfo::PlatName, "packaged");
    server.ReleaseStalls();
    // The fetched script is in force before the counted frames begin, and kept under the writable folder.
    ASSERT_TRUE(TickUntilCounting());
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/api/customize_platform/get_platform_file.php?file=platform_win.lua");
    EXPECT_EQ(ClientInfo::PlatName, "served_win");
    EXPECT_EQ(testing_support::ReadFile(dir.path() / "platform/platform_win.lua"), served);
    EXPECT_FALSE(fs::exists(pkg() / "platform/platform_win.lua"));
    EXPECT_TRUE(Logged("PlatformWin Init: platform configuration platform_win.lua in force, plat_name served_win"));

    ASSERT_TRUE(RunUntilStarted());
    EXPECT_TRUE(PlatformWinVirtual::lua_init);
    EXPECT_EQ(PlatformWinVirtual::game_wnd, win32::Desktop::GameWindow());
    Tick();
    EXPECT_EQ(Seen(), "visible true,focus true") << "the first poll after the start reaches Lua";
    EXPECT_TRUE(Logged("CallLuaFunction OnGameWindowVisibleChange :True"));
    Tick(3);
    EXPECT_EQ(Seen(), "visible true,focus true") << "reported on change only";

    win32::ShowWindowAsync(PlatformWinVirtual::game_wnd, win32::SW_HIDE);
    Tick();
    EXPECT_EQ(Seen(), "visible true,focus true,visible false");
    // Lua has no OnGameWindowIconicChange: the missing function is logged, the client goes on.
    win32::ShowWindowAsync(PlatformWinVirtual::game_wnd, win32::SW_MINIMIZE);
    Tick();
    EXPECT_TRUE(Logged("Lua function OnGameWindowIconicChange not exists"));
    EXPECT_EQ(Seen(), "visible true,focus true,visible false,focus false");
}

TEST_F(WindowsShellClient, AnUnvouchedScriptLeavesThePackagedConfigurationInForce) {
    client::InstallWindowsShell({"platform_win.lua", Sha256::OfText("some other script")});
    StartClient();
    ASSERT_TRUE(TickUntilCounting());
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_TRUE(Logged("GetPlatformConfigFromUrl failed:the answer's SHA-256 does not match the expected one"));
    EXPECT_TRUE(Logged("DownloadPlatform failed, use default platform.lua"));
    EXPECT_EQ(ClientInfo::PlatName, "packaged");
    EXPECT_FALSE(fs::exists(dir.path() / "platform"));
    ASSERT_TRUE(RunUntilStarted());
}

// A platform server that trickles its answer never finishes it: the start-up waits for the script
// no longer than the fetch's time-out on the player's clock, never blocking a frame, and then goes
// on with the packaged script.
TEST_F(WindowsShellClient, APlatformServerThatTricklesDelaysTheStartByItsTimeOutAtMost) {
    server.Route("/api/customize_platform/get_platform_file.php", HttpRoute::Body("").WithTrickle(1, std::chrono::milliseconds(50)));
    client::InstallWindowsShell({"platform_win.lua", Sha256::OfText(served)});
    PlatformWinVirtual::platformConfigTimeoutMs = 2000;
    const double started = engine::Time::realtimeSinceStartup();
    StartClient();
    ASSERT_TRUE(server.WaitForRequests(1));
    // The first frame is back while the server still trickles.
    EXPECT_FALSE(Logged("DownloadPlatform failed"));
    EXPECT_FALSE(Counting());
    // Its request seen, the clock moves: just short of the time-out the counted frames still
    // wait, just past it they begin.
    auto since = [&] { return engine::Time::realtimeSinceStartup() - started; };
    while (since() < 2.0 - 2 * kFrame) Tick();
    EXPECT_FALSE(Counting());
    while (since() < 2.0 + 3 * kFrame && !Counting()) Tick();
    EXPECT_TRUE(Counting());
    EXPECT_TRUE(Logged("PlatformWin Init: the platform configuration did not arrive in 2000 ms"));
    EXPECT_TRUE(Logged("DownloadPlatform failed, use default platform.lua"));
    EXPECT_EQ(ClientInfo::PlatName, "packaged");
    EXPECT_FALSE(fs::exists(dir.path() / "platform"));
    ASSERT_TRUE(RunUntilStarted());
}

}  // namespace
