#pragma once
// Configuration scripts for tests that run the client: a package folder with
// "platform/platform.lua" and "scriptspak/engineconfig.lua", plain (text seed 0) unless a seed is
// given, and the reset of every switch the configuration writes.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/asset_bundle_config.h"
#include "core/client_info.h"
#include "core/lua_object_stats.h"
#include "core/xclient_proxy.h"
#include "diagnostics/stat_helper.h"
#include "engine/application.h"
#include "foundation/audit_manager.h"
#include "foundation/data_encrypt.h"
#include "foundation/performance_module.h"
#include "foundation/qlog.h"
#include "resources/res_service.h"
#include "services/platform_msg_handler.h"
#include "services/protocal.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace config_scripts {

// A platform script with every key of PlatformTable.common, and the table clearing function the
// client calls before it reads a table again.
inline constexpr std::string_view kPlatform = R"(
PlatformTable = { common = {
    login_mode = 2, ditch_name = "test_ditch", plat_name = "test_plat", plat_url = "http://plat.test",
    config_url = "http://config.test/a", config_url2 = "http://config.test/b", sdk_version = "9.1",
    skip_update = 1, audit_day = 3, scene_res_download = 1, play_res_download = 1,
    plat_url_device_static = "http://static.test",
} }
function DeleteTable(name) _G[name] = nil end
)";

// A loopback server standing for the update server of the tests that only need the update to
// end: it answers every configuration request with no difference and MobileTable naming the
// packaged version 1 (WriteVersionFiles' default), so the update finishes once the answer is in.
inline testing_support::HttpServer& ConfigServer() {
    static testing_support::HttpServer server;
    static const bool routed = [] {
        const std::string answer =
            "nelq_json_start:{\"status\":0,\"zip_mode\":0,\"diff_file_list\":{\"list\":{}}}nelq_json_end\n"
            "nelq_lua_start:MobileTable = { remote_version = 1, force_update = 0 }nelq_lua_end\n";
        server.Route("/a", testing_support::HttpRoute::Body(answer));
        server.Route("/b", testing_support::HttpRoute::Body(answer));
        return true;
    }();
    (void)routed;
    return server;
}

// The platform script with its configuration URLs on ConfigServer().
inline std::string WithConfigServer(std::string platform) {
    for (const char* from : {"http://config.test/a", "http://config.test/b"}) {
        const std::size_t at = platform.find(from);
        if (at != std::string::npos) platform.replace(at, std::string_view(from).size(), ConfigServer().Url(std::string_view(from).substr(18)));
    }
    return platform;
}

// An engine script that keeps the client log and Lua's print on, followed by `extra` table fields.
inline std::string Engine(std::string_view extra = {}) {
    return "ConfigTable = { log_by_agent_write = 1, open_lua_print = 1, PrintModule = { out_to_file = 1 }, " +
           std::string(extra) + " }\n";
}

inline void WriteScript(const std::filesystem::path& file, std::string_view text, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (seed != 0) DataEncrypt::EncryptDataSimplified(bytes, static_cast<std::uint32_t>(bytes.size()), seed);
    std::filesystem::create_directories(file.parent_path());
    testing_support::WriteFile(file, std::string(bytes.begin(), bytes.end()));
}

// The packaged version files the update reads at start ("version/version.txt", "version/rtype.txt"),
// plain as the package stores them.
inline void WriteVersionFiles(const std::filesystem::path& package, std::int32_t version = 1, std::int32_t level = 0) {
    testing_support::WriteFile(package / "version/version.txt", std::to_string(version));
    testing_support::WriteFile(package / "version/rtype.txt", std::to_string(level));
}

// Writes both scripts into the package folder, with the version files; an empty text leaves that
// script out.
inline void Write(const std::filesystem::path& package, std::string_view platform = kPlatform,
                  std::string_view engine = {}, std::uint32_t seed = 0) {
    if (!platform.empty()) WriteScript(package / "platform/platform.lua", platform, seed);
    const std::string e = engine.empty() ? Engine() : std::string(engine);
    WriteScript(package / "scriptspak/engineconfig.lua", e, seed);
    WriteVersionFiles(package);
}

// The configuration of a package that runs its update against the update server at `config`
// (both addresses), with the device beacon at `beacon`: no downloads outside the update, the
// client log and the digest check on; the packaged version files say `version` and `level`.
inline void WriteUpdating(const std::filesystem::path& package, const std::string& config, const std::string& beacon,
                          std::int32_t version, std::int32_t level) {
    std::string platform(kPlatform);
    auto put = [&](const std::string& from, const std::string& to) { platform.replace(platform.find(from), from.size(), to); };
    put("http://config.test/a", config);
    put("http://config.test/b", config);
    put("skip_update = 1", "skip_update = 0");
    put("scene_res_download = 1, play_res_download = 1", "scene_res_download = 0, play_res_download = 0");
    put("http://static.test", beacon);
    Write(package, platform, Engine("check_md5 = 1"));
    WriteVersionFiles(package, version, level);
}

// Every switch the configuration reader writes, back to its start-up value.
inline void ResetTargets() {
    ClientInfo::bSceneResDownload = ClientInfo::bPlayResDownload = ClientInfo::bSkipUpdate = false;
    ClientInfo::LoginMode = 0;
    for (std::string* s : {&ClientInfo::DitchName, &ClientInfo::PlatName, &ClientInfo::PlatUrl, &ClientInfo::ConfigUrl,
                           &ClientInfo::ConfigUrl2, &ClientInfo::StaticUrl, &ClientInfo::LocalSDKVersion,
                           &ClientInfo::loadingBackgroundImages, &ClientInfo::resRoot, &ClientInfo::resRootBak})
        s->clear();
    ClientInfo::extAuditDay = 0;
    ClientInfo::threadStackSize = 8192000;
    ClientInfo::open_debug_module = true;
    ClientInfo::effectLoadMode = 0;
    ClientInfo::openCRC = false;
    ClientInfo::resourceUpdateNoticeMode = 1;
    ClientInfo::loadingBackgroundSwitchInterval = 5;
    ClientInfo::BResReadOutSide = false;
    ResService::BCheckMd5 = true;
    ResService::ResDownloadTimeoutSecond = 120;
    ResService::ListedSizeFactor = 2;
    ResService::ListedSizeMarginKb = 1024;
    Protocal::m_is_check_protocol_align = false;
    ClientInfo::SetResLocalLevel(0);
    ClientInfo::readAllConfigCallback = nullptr;

    xClientProxy::mGCDelayTime = 3600.0;
    xClientProxy::m_upload_csharp_error = false;

    QLog::m_out_to_console = false;
    QLog::m_out_to_file = true;
    QLog::m_out_to_log_server = false;
    QLog::m_log_by_stream_write = false;
    QLog::m_log_by_agent = true;

    StatHelper::mErrorPrint = false;
    StatHelper::m_upload_lua_error = false;
    StatHelper::m_enable_gui = StatHelper::m_enable_gui_detail = StatHelper::m_display_stats_performance = false;
    StatHelper::m_display_stats_fps_only = StatHelper::m_display_stats_mem_only = StatHelper::m_print_stats_spf = true;

    PlatformMsgHandler::is_open_buggly = PlatformMsgHandler::is_open_TestinCrash = false;
    PlatformMsgHandler::is_open_vtcrash = false;
    PlatformMsgHandler::is_pop_window = true;

    StatManager::PerformanceSwitches::print_performance_log = false;
    StatManager::PerformanceSwitches::fame_static_flag = false;
    StatManager::PerformanceSwitches::mem_static_flag = false;
    StatManager::PerformanceSwitches::time_interval = 25;

    LuaObjectStats::openLuaNilDebug = false;
    AuditManager::Instance()->extAuditDay = 0;
    AssetBundleConfig::EncryptSeedTXT = 0;
    engine::Application::SetDebugBuild(false);
    engine::Application::SetEditor(false);
}

}  // namespace config_scripts
