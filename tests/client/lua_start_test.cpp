// The hand-over to Lua on the running client (manual clock, real configuration, real script packs
// and shader bundles written by xpack): the frames "start" takes, the dependency waits, the main
// script run once, and the reload after a reconnect.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "client/client_install.h"
#include "core/hard_ware_quality.h"
#include "core/lua_script_mgr.h"
#include "core/main_loop_switches.h"
#include "core/main_start.h"
#include "resources/script_loader.h"
#include "core/xclient_proxy.h"
#include "diagnostics/stat_helper.h"
#include "engine/assets/bundle_writer.h"
#include "engine/player.h"
#include "resources/bundle_cache_manager.h"
#include "resources/shader_manager.h"
#include "tests/client/config_scripts.h"
#include "tests/client/package_parts.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/http_server.h"
#include "tests/client/served_versions.h"
#include "tests/support/temp_dir.h"
#include "tools/xpack/xpack.h"
#include "services/protocal_analyze.h"
#include "core/common_proxy.h"
#include "engine/application.h"
#include "foundation/md5.h"
#include "resources/res_service.h"
#include "engine/system_info.h"
#include "platform/host/host_activity.h"
#include "platform/host/pakx_helper.h"
#include "services/platform_msg_handler.h"
#include "update/ui_load_panel.h"
#include "ui/ui_res_manager.h"
#include "update/update_controller_ex.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

constexpr const char* kMain = R"(
main_runs = (main_runs or 0) + 1
require("game.hero")
started, frames, late = false, 0, 0
function start() started = true end
function update(dt)
    frames = frames + 1
    if restart_now then restart_now = false PlatformSDK.ReStartResourceUpdate() end
end
function OnLateUpdate(dt) late = late + 1 end
function OnNetRecv(msg, id) end
function ReConnectSuccess() reconnected = (reconnected or 0) + 1 end
function get(name) return _G[name] end
)";

class LuaStart : public ::testing::Test {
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
        HardWareQuality::scriptUpdateDelta = 0.0f;
        MainLoopSwitches::mLuaMgrUpdate = true;
        MainLoopSwitches::mXClientUpdate = true;
    }

    void TearDown() override {
        PlatformMsgHandler::privacyConfirm = false;
        PakxHelper::deviceid.clear();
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
        config_scripts::ResetTargets();
    }

    std::filesystem::path pkg() const { return dir.path() / "package"; }

    // Set before Package: the configuration URLs stay as the script has them (a test points them
    // at a server of its own).
    bool configServer = false;

    // The package: configuration (skip-update as given), the eight script packs, the shader
    // bundles of the list, and the packaged version list naming them.
    // With a server list the packs are the two that hold scripts, in the "v2" folder.
    void Package(bool skipUpdate, bool withSceneShaders = true, bool serverList = false) {
        std::string platform(config_scripts::kPlatform);
        if (!skipUpdate) platform.replace(platform.find("skip_update = 1"), 15, "skip_update = 0");
        config_scripts::Write(pkg(), configServer ? platform : config_scripts::WithConfigServer(platform));
        const std::filesystem::path list = pkg() / "pack/rawpack/local_res.json";

        const std::filesystem::path scripts = dir.path() / "scripts";
        testing_support::WriteFile(scripts / "game.pak/main.lua", kMain);
        testing_support::WriteFile(scripts / "gameplay.pak/game/hero.lua", "hero = true");
        testing_support::WriteFile(scripts / "gameplay.pak/reload.lua", "reload_runs = (reload_runs or 0) + 1");
        xpack::ScriptPackOptions s;
        s.source = scripts;
        s.out = pkg();
        s.versionList = list;
        if (serverList) {
            s.packs = {"game.pak", "gameplay.pak"};
            s.v2 = true;
            LuaLoader::Instance()->SetLuaPaks(s.packs);
        }
        xpack::BuildScriptPacks(s);

        std::string shaders = R"({"shader/shaderex": [{"name": "Z9/Default"}],
            "model_and_effect/model/model_shader": [{"name": "Z9/Model"}],
            "model_and_effect/effect/effect_shader": [{"name": "Z9/Effect"}])";
        if (withSceneShaders) shaders += R"(, "map/sceneshader": [{"name": "Z9/Scene"}])";
        shaders += "}";
        testing_support::WriteFile(dir.path() / "shaders.json", shaders);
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
    // The update's configuration answer comes over a real socket: frames give it real time too.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            player->Tick(kFrame);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    // Ticks until the update hands over; false when it never does.
    bool TickUntilHandOver(int max = 3000) {
        for (int i = 0; i < max && !UpdateControllerEx::Instance()->isUpdateFinish; ++i) Tick();
        return UpdateControllerEx::Instance()->isUpdateFinish;
    }

    engine::lua::LuaValue Get(const char* name) {
        auto r = LuaScriptMgr::Current()->CallLuaFunction("get", {engine::lua::LuaValue(name)});
        return r && !r->empty() ? (*r)[0] : engine::lua::LuaValue();
    }
    bool Started() {
        LuaScriptMgr* lua = LuaScriptMgr::Current();
        if (!lua || !lua->IsFuncExists("get")) return false;
        return Get("started").AsBool();
    }
    double Num(const char* name) { return Get(name).AsNumber(); }

    std::string Log() { return testing_support::ReadFile(dir.path() / "client.log"); }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
        return n;
    }

    testing_support::TempDir dir;
    engine_test::LogCapture capture;
    std::unique_ptr<engine::Player> player;
};

TEST_F(LuaStart, WithEveryDependencyReadyStartRunsFourFramesAfterReloadBegan) {
    // The update server holds its answer until the test lets it go.
    testing_support::HttpServer server;
    server.Route("/a", testing_support::HttpRoute::Body(
                           "nelq_json_start:{\"status\":0,\"zip_mode\":0,\"diff_file_list\":{}}nelq_json_end"
                           "nelq_lua_start:MobileTable = { remote_version = 1 }nelq_lua_end")
                           .WithHeaderDelay(testing_support::kUntilReleased));
    configServer = true;
    Package(/*skipUpdate=*/false, /*withSceneShaders=*/true, /*serverList=*/true);
    std::string platform = testing_support::ReadFile(pkg() / "platform/platform.lua");
    platform.replace(platform.find("http://config.test/a"), 20, server.Url("/a"));
    testing_support::WriteFile(pkg() / "platform/platform.lua", platform);
    StartClient();
    for (int i = 0; i < 30 && !ShaderManager::Instance()->CheckDependencyLoadComplete(); ++i) Tick();
    ASSERT_TRUE(ShaderManager::Instance()->CheckDependencyLoadComplete());
    ASSERT_TRUE(server.WaitForRequests(1));
    Tick(3);
    EXPECT_FALSE(UpdateControllerEx::Instance()->isUpdateFinish);  // no answer yet: it waits

    server.ReleaseStalls();
    // Frame F: the answer is read, the update finishes and Reload begins.
    ASSERT_TRUE(TickUntilHandOver());
    EXPECT_NE(Log().find("[keypath] xClientProxy_Reload_begin at Time: "), std::string::npos);
    std::vector<bool> started;
    for (int i = 0; i < 5; ++i) {
        started.push_back(Started());
        Tick();
    }
    started.push_back(Started());
    // The model registry's bundles are queued by the reload itself and come in a frame later.
    EXPECT_EQ(started, (std::vector<bool>{false, false, false, false, true, true}));  // F+4
    const std::string log = Log();
    EXPECT_EQ(Count(log, "dependency not loaded yet"), 1);
    EXPECT_EQ(Count(log, "ModelObjectManager dependency not loaded yet, can't start lua!!!"), 1);
    EXPECT_LT(log.find("ModelObjectManager LoadModelNecessaryComplete model_auxtex"), log.find("[keypath] xClientProxy StartLua "));
    EXPECT_EQ(Count(log, "[keypath] xClientProxy_Reload_end at Time: "), 1);
    for (const char* line : {"[keypath] UIResManager Preload Begin, Time: ", "[keypath] UIResManager Preload End, Time: ",
                             "[keypath] xClientProxy LoadMainLua ", "[keypath] xClientProxy_Reload LoadMainLua Begin: ",
                             "[keypath] xClientProxy_Reload LoadMainLua End: ", "[keypath] xClientProxy StartLua ",
                             "[key_stat] LuaScriptMgr.Start:"})
        EXPECT_NE(log.find(line), std::string::npos) << line;

    // The package ships none of the preloaded fonts: each is stored as none, and the start goes on.
    UI::UIResManager* ui = UI::UIResManager::Instance();
    ASSERT_NE(ui, nullptr);
    ASSERT_EQ(ui->dynamicFontCache.size(), 3u);
    for (const auto& [name, font] : ui->dynamicFontCache) EXPECT_EQ(font, nullptr) << name;
    EXPECT_NE(log.find("fail to load dynamic font, bundle: dynamicfont/simkai font name: simkai"), std::string::npos);

    // The globals came before main.lua; the frame functions run from the next frame on.
    EXPECT_TRUE(Get(xClientProxy::kBindingGenerationFlag).AsBool());
    EXPECT_TRUE(Get("OPEN_LUA_GC").AsBool());
    EXPECT_EQ(Get("OPEN_DEBUG_MODULE").AsBool(), ClientInfo::open_debug_module);
    EXPECT_TRUE(Get("OPEN_JUDGE_FUNCTION_EXIST").AsBool());
    EXPECT_TRUE(Get("hero").AsBool());
    const double before = Num("frames");
    Tick(5);
    EXPECT_EQ(Num("frames"), before + 5);
    EXPECT_GE(Num("late"), 5);
    EXPECT_TRUE(ProtocalAnalyze::onNetRecv.IsAlive());

    // A second run does nothing: no globals, no main.lua.
    LuaScriptMgr::Current()->DoString("OPEN_LUA_GC = false");
    xClientProxy::LoadMainLua();
    EXPECT_FALSE(Get("OPEN_LUA_GC").AsBool());
    EXPECT_EQ(Num("main_runs"), 1);
}

TEST_F(LuaStart, AShaderRegistryStillLoadingIsLoggedOnceWhileTheStartWaits) {
    Package(/*skipUpdate=*/true, /*withSceneShaders=*/false);
    StartClient();
    ASSERT_TRUE(TickUntilHandOver());
    Tick(10);
    EXPECT_FALSE(Started());
    const std::string wait = "ShaderManager dependency not loaded yet, can't start lua!!!";
    EXPECT_EQ(Count(Log(), wait), 1);
    // Quiet for its first seconds, then told once a second with the bundle it misses.
    const std::string still = "the Lua start has waited ";
    EXPECT_EQ(Count(Log(), still), 0);
    Tick(static_cast<int>(5.5 / kFrame));
    EXPECT_FALSE(Started());
    EXPECT_EQ(Count(Log(), still), 3);
    EXPECT_NE(Log().find("the Lua start has waited 3 s for ShaderManager, which still misses the shader bundles map/sceneshader"),
              std::string::npos);

    // The last bundle arrives: the start goes on.
    engine::BundleWriter w("late_scene_shaders");
    w.AddShader("Z9/Scene");
    auto bundle = engine::AssetBundle::LoadFromMemory(*w.ToBytes());
    ShaderManager::Instance()->mShaderSceneAB = bundle;
    for (int i = 0; i < 5 && !Started(); ++i) Tick();
    EXPECT_TRUE(Started());
    EXPECT_EQ(Count(Log(), wait), 1);
}

TEST_F(LuaStart, TheHostBridgeIsInPlaceFromTheCreationStep) {
    platform::SetHost(nullptr);  // a phone that has not shown its privacy terms yet
    Package(/*skipUpdate=*/true);
    StartClient();
    engine::SceneObject* gameMain = engine::SceneObject::Find("GameMain");
    ASSERT_NE(gameMain, nullptr);
    EXPECT_NE(gameMain->GetComponent<PlatformMsgHandler>(), nullptr);
    EXPECT_EQ(CommonProxy::getDeviceModel(), engine::SystemInfo::Current().deviceModel);
    // The default host shows its privacy terms over the first loading screen; the user accepts.
    EXPECT_FALSE(PlatformMsgHandler::privacyConfirm);
    Tick();
    EXPECT_TRUE(PlatformMsgHandler::privacyConfirm);
    const std::string log = Log();
    EXPECT_EQ(Count(log, "PlatformMsgHandler PrivacyConfirm true"), 1);
    EXPECT_EQ(Count(log, "PlatformMsgHandler WebLog, client_uid: xc-device-0001"), 1);
    EXPECT_EQ(Count(log, "PlatformMsgHandler WebLog success"), 1);
}

TEST_F(LuaStart, TheReconnectPathWaitsForThePacksRunsReloadAndSelectsUpdateAgain) {
    Package(/*skipUpdate=*/true);
    StartClient();
    ASSERT_TRUE(TickUntilHandOver());
    for (int i = 0; i < 20 && !Started(); ++i) Tick();
    ASSERT_TRUE(Started());

    // The game restarts the resource update from its per-frame function: the Lua ticks stop at
    // once, the loading panel opens again and the update reruns from its panel state.
    auto host = std::make_shared<platform::RecordingHost>();
    platform::SetHost(host);
    LuaScriptMgr::Current()->DoString("restart_now = true");
    Tick();
    EXPECT_TRUE(xClientProxy::IsReConnect);
    EXPECT_EQ(host->CallsTo("CallPlatformFunc").size(), 1u) << "the panel's pre_loading";
    EXPECT_EQ(host->CallsTo("showProgress").size(), 1u) << "the panel's Init";
    const double stopped = Num("frames");
    ASSERT_TRUE(TickUntilHandOver());  // the update finishes again: Reload takes the reconnect path
    EXPECT_EQ(Num("frames"), stopped);
    platform::SetHost(nullptr);
    for (int i = 0; i < 20 && Get("reconnected").AsNumber() < 1; ++i) Tick();
    EXPECT_EQ(Num("reconnected"), 1);
    // "reload" could only run with the packs back: once, then again after the module reset.
    EXPECT_EQ(Num("reload_runs"), 2);
    EXPECT_EQ(Num("main_runs"), 1);
    EXPECT_TRUE(LuaLoader::Instance()->CheckDependencyLoadComplete());
    const double resumed = Num("frames");
    Tick(3);
    EXPECT_EQ(Num("frames"), resumed + 3);
    const std::string log = Log();
    EXPECT_EQ(Count(log, "[keypath] xClientProxy_Reload_end at Time: "), 2);
    EXPECT_EQ(Count(log, "[keypath] xClientProxy StartLua "), 1);
    // Once on the first start (eight packs load a few per frame), once more on the reconnect.
    EXPECT_EQ(Count(log, "LuaLoader dependency not loaded yet, can't start lua!!!"), 2);
}

// A downloaded script pack that passes its digest but is no bundle: the start ends on it with
// the code 800 on the panel within a few frames of the failed load, and the panel's retry runs
// the update again, which brings a good pack and starts Lua.
TEST_F(LuaStart, AScriptPackThatCannotBeLoadedEndsTheStartAndTheRetryBringsAGoodOne) {
    namespace fs = std::filesystem;
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    configServer = true;
    Package(/*skipUpdate=*/false, /*withSceneShaders=*/true, /*serverList=*/true);
    const std::string pack = "/scriptspak/android/bytes/64bitv2/game.pak";

    // The server's versions: 1 holds the packaged packs, 2 a game.pak of random bytes (its
    // digest listed), 3 a good game.pak of its own.
    const fs::path served = dir.path() / "served";
    const fs::path src1 = dir.path() / "src1";
    fs::create_directories(src1 / "scriptspak");
    fs::copy(pkg() / "scriptspak/android", src1 / "scriptspak/android", fs::copy_options::recursive);
    const fs::path src2 = dir.path() / "src2", src3 = dir.path() / "src3";
    fs::copy(src1, src2, fs::copy_options::recursive);
    fs::copy(src1, src3, fs::copy_options::recursive);
    std::mt19937 noise(48);
    std::string spoiled(6000, '\0');
    for (char& c : spoiled) c = static_cast<char>(noise() & 0xff);
    testing_support::WriteFile(src2 / pack.substr(1), spoiled);
    testing_support::WriteFile(dir.path() / "scripts3/game.pak/main.lua", std::string(kMain) + "pack_version = 3\n");
    xpack::ScriptPackOptions good;
    good.source = dir.path() / "scripts3";
    good.out = src3;
    good.packs = {"game.pak"};
    good.v2 = true;
    xpack::BuildScriptPacks(good);
    // Each offer adds the next version and answers a client at `local` with it.
    testing_support::HttpServer web;
    auto offer = [&](int version, const std::string& local) {
        xpack::RemoteOptions r;
        r.source = dir.path() / ("src" + std::to_string(version));
        r.out = served / std::to_string(version);
        r.version = version;
        if (version > 1) r.previous = served / std::to_string(version - 1);
        xpack::BuildRemoteVersion(r);
        if (version == 1) return;
        web.Route("/a", testing_support::HttpRoute::Body(served_versions::ConfigAnswer(served, local, web.Url(""))));
        served_versions::ServeFiles(web, served, version);
    };
    offer(1, "");
    offer(2, "1");
    std::string platform = testing_support::ReadFile(pkg() / "platform/platform.lua");
    platform.replace(platform.find("http://config.test/a"), 20, web.Url("/a"));
    testing_support::WriteFile(pkg() / "platform/platform.lua", platform);

    StartClient();
    auto state = [] { return UpdateControllerEx::Instance()->RunningStateName(); };
    int frame = 0, failedAt = -1;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (state() != "UpdateError" && std::chrono::steady_clock::now() < limit) {
        Tick();
        ++frame;
        if (failedAt < 0 && !LuaLoader::Instance()->FailureText().empty()) failedAt = frame;
    }
    ASSERT_EQ(state(), "UpdateError");
    ASSERT_GE(failedAt, 0);
    EXPECT_LE(frame - failedAt, 5) << "frames from the failed load to the error";
    UILoadPanel* panel = UILoadPanel::Existing();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->TipText(), "脚本加载失败   错误码(800)");
    EXPECT_EQ(panel->ShownConfirmKind(), UILoadPanel::ConfirmKind::Retry);
    EXPECT_EQ(panel->ConfirmText(), "更新未能完成，是否重新更新？");
    EXPECT_FALSE(Started());
    // The pack passed its digest, but its record is not trusted any more.
    EXPECT_EQ(ResService::Instance()->GetLocalDBResMd5(pack), "");
    const std::string failed = Log();
    EXPECT_NE(failed.find("LuaLoader:LoadBundleFailed the script pack " + pack + " cannot be loaded: "), std::string::npos);
    EXPECT_NE(failed.find("[keypath] xClientProxy can't start lua: a script pack cannot be loaded, " + pack + ": "),
              std::string::npos);
    EXPECT_EQ(failed.find("[keypath] xClientProxy LoadMainLua"), std::string::npos);

    // The server now offers version 3; the retry runs the update again and Lua starts on it.
    offer(3, "2");
    panel->OnConfirmClicked();
    const auto again = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Started() && std::chrono::steady_clock::now() < again) Tick();
    ASSERT_TRUE(Started()) << state();
    EXPECT_EQ(Num("pack_version"), 3);
    EXPECT_EQ(ClientInfo::localResVersion(), 3);
    bool fetched = false;
    for (const auto& r : web.Requests())
        fetched = fetched || (r.path.rfind("/res/3/", 0) == 0 && r.path.ends_with(pack));
    EXPECT_TRUE(fetched);
    const std::string log = Log();
    EXPECT_EQ(Count(log, "[KeyPath]UpdateError retry result True"), 1);
    EXPECT_EQ(Count(log, "Enter State: UpdateError"), 1);
    EXPECT_EQ(Count(log, "[keypath] xClientProxy StartLua "), 1);
}

}  // namespace
