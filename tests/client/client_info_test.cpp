/*
 * Runs the client's configuration read on Lua scripts written into a temporary package and checks
 * the static fields the values land in and the lines left in client.log. ClientConfig points the
 * application paths at that folder; Read writes a platform and an engine script and ReadAll runs
 * them, handing back the callback's answer. The fields are shared by the whole process, so they
 * are reset around tests and between runs that must not see each other's values. ClientStart adds
 * a player on a manual clock to follow the same read through start-up, and the URL test sets its
 * fields directly.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/client_install.h"
#include "core/client_info.h"
#include "core/lua_object_stats.h"
#include "core/lua_script_mgr.h"
#include "core/main_start.h"
#include "core/util.h"
#include "core/xclient_proxy.h"
#include "foundation/performance_module.h"
#include "diagnostics/stat_helper.h"
#include "engine/application.h"
#include "engine/player.h"
#include "foundation/audit_manager.h"
#include "foundation/format.h"
#include "foundation/qlog.h"
#include "foundation/remote_log.h"
#include "resources/res_service.h"
#include "services/platform_msg_handler.h"
#include "tests/client/config_scripts.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;

// The texts of the client log's lines, without their "[time] Engine (Level): " prefix.
std::vector<std::string> Bodies(const std::string& log) {
    // Cuts the log at line ends and keeps what follows the first "): " of a line, so "[t] Engine
    // (Info): done" becomes "done". A line without that mark is kept whole, and a last line
    // without a newline still counts.
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        std::size_t p = line.find("): ");
        out.push_back(p == std::string::npos ? line : line.substr(p + 3));
        start = end + 1;
    }
    return out;
}

class ClientConfig : public ::testing::Test {
protected:
    // The paths have to be set before Initpath, which works from them, and the log is opened last
    // so that it lands in this test's folder. The package folder is not made here; the tests fill
    // it.
    void SetUp() override {
        engine::Application::SetPersistentDataPath(dir.str());
        engine::Application::SetStreamingAssetsPath(package.string());
        engine::Application::SetDataPath(package.string());
        engine::Application::SetTemporaryCachePath((dir / "cache").string());
        Util::Initpath();
        config_scripts::ResetTargets();
        QLog::OpenLog(5);
    }

    // The Lua manager is destroyed while the log is still open, and the shared fields are reset
    // last. Current() can be null when a test ended before reading anything.
    void TearDown() override {
        if (LuaScriptMgr::Current()) LuaScriptMgr::Current()->Destroy();
        LuaScriptMgr::DestroyInstance();
        QLog::QuitGame();
        config_scripts::ResetTargets();
    }

    // Runs the whole configuration read on the scripts in the package; the callback's answer.
    bool ReadAll() {
        // The optional tells a callback that did not run from one that answered false. The lambda
        // refers to this local, so the callback has to come before ReadAllConfig returns, which
        // the check below demands.
        std::optional<bool> answer;
        ClientInfo::ReadAllConfig([&](bool succ) { answer = succ; });
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(false);
    }
    bool Read(std::string_view engine, std::string_view platform = config_scripts::kPlatform) {
        // Both scripts are rewritten on every call, so a test that removed or changed a file by
        // hand must call ReadAll instead.
        config_scripts::Write(package, platform, engine);
        return ReadAll();
    }

    // Reads the file anew on each call, so the counts cover the whole log of the test so far, not
    // just the last read.
    std::vector<std::string> Lines() { return Bodies(ReadFile(dir / "client.log")); }
    int CountLines(const std::string& text) {
        int n = 0;
        for (const auto& l : Lines()) n += l == text;
        return n;
    }
    int CountPrefix(const std::string& prefix) {
        int n = 0;
        for (const auto& l : Lines()) n += l.rfind(prefix, 0) == 0;
        return n;
    }

    testing_support::TempDir dir;
    fs::path package = dir / "package";
};

// ConfigTable with the client log kept on, every module table present, and `key` set to `value`
// (nil when none).
std::string EngineWith(const std::string& key, const char* value) {
    // The agent switch stays on by default because without it and the stream switch the client log
    // stops, and the file checks would find nothing.
    std::string s =
        "ConfigTable = { log_by_agent_write = 1, PrintModule = { out_to_file = 1 }, DisplayModule = {}, "
        "PerformancePrintModule = {}, EngineModule = {}, StatisticModule = {} }\n";
    // The assignment comes after the table and so replaces a default; a dotted key such as
    // PrintModule.out_to_file reaches into its sub-table. The value is pasted in as Lua source, so
    // text needs its own quotes.
    s += "ConfigTable." + key + " = " + (value ? value : "nil") + "\n";
    return s;
}

struct KeyCase {
    std::string key;
    // A function, because the field has to be read after the configuration run and not when the
    // table is built.
    std::function<std::string()> target;
    // With the key missing, 0, and `set`.
    std::array<std::string, 3> expect;
    // Lua source for the third run; also used for values that must be refused, such as 2 for a
    // switch.
    const char* set = "1";
};

std::string B(bool v) { return ToText(v); }

TEST_F(ClientConfig, EveryEngineKeyGivesItsResultWhenMissingZeroOrSet) {
    using PM = StatManager::PerformanceSwitches;
    // A plain switch wants a 1: pop_window and display_stats stay False for 2. Limits and times
    // treat 0 like a missing key and keep their default, so a timeout of 0 stays 120. gc_time =
    // 100 also leaves 3600, while 7200 is taken. loading_background_images shows that a number is
    // turned into text, 0 to "0".
    const std::vector<KeyCase> cases = {
        {"PrintModule.error_printer", [] { return B(StatHelper::mErrorPrint); }, {"False", "False", "True"}},
        {"PrintModule.out_to_console", [] { return B(QLog::m_out_to_console); }, {"False", "False", "True"}},
        {"upload_lua_error", [] { return B(StatHelper::m_upload_lua_error); }, {"False", "False", "True"}},
        {"upload_csharp_error", [] { return B(xClientProxy::m_upload_csharp_error); }, {"False", "False", "True"}},
        {"out_log_to_server", [] { return B(QLog::m_out_to_log_server); }, {"False", "False", "True"}},
        {"open_buggly", [] { return B(PlatformMsgHandler::is_open_buggly); }, {"False", "False", "True"}},
        {"open_testin", [] { return B(PlatformMsgHandler::is_open_TestinCrash); }, {"False", "False", "True"}},
        {"open_vtcrash", [] { return B(PlatformMsgHandler::is_open_vtcrash); }, {"False", "False", "True"}},
        // Preset true, but a missing key in an existing table reads as 0.
        {"pop_window", [] { return B(PlatformMsgHandler::is_pop_window); }, {"False", "False", "True"}},
        {"pop_window", [] { return B(PlatformMsgHandler::is_pop_window); }, {"False", "False", "False"}, "2"},
        {"log_by_stream_write", [] { return B(QLog::m_log_by_stream_write); }, {"False", "False", "True"}},
        {"log_by_agent_write", [] { return B(QLog::m_log_by_agent); }, {"False", "False", "True"}},
        {"read_out_res_first", [] { return B(ClientInfo::BResReadOutSide); }, {"False", "False", "True"}},
        // A missing key keeps the digest check on; only 0 turns it off.
        {"check_md5", [] { return B(ResService::BCheckMd5); }, {"True", "False", "True"}},
        {"res_download_timeout_second", [] { return ToText(ResService::ResDownloadTimeoutSecond); },
         {"120", "120", "30"}, "30"},
        {"res_download_size_factor", [] { return ToText(ResService::ListedSizeFactor); }, {"2", "2", "3"}, "3"},
        {"res_download_size_margin_kb", [] { return ToText(ResService::ListedSizeMarginKb); }, {"1024", "1024", "64"},
         "64"},
        {"is_check_protocol_align", [] { return B(Protocal::m_is_check_protocol_align); }, {"False", "False", "True"}},
        {"DisplayModule.display_stats", [] { return B(StatHelper::m_enable_gui); }, {"False", "False", "True"}},
        {"DisplayModule.display_stats", [] { return B(StatHelper::m_enable_gui); }, {"False", "False", "False"}, "2"},
        {"DisplayModule.display_stats_detail", [] { return B(StatHelper::m_enable_gui_detail); }, {"False", "False", "True"}},
        {"EngineModule.gc_time", [] { return ToText(xClientProxy::mGCDelayTime); }, {"3600", "3600", "7200"}, "7200"},
        {"EngineModule.gc_time", [] { return ToText(xClientProxy::mGCDelayTime); }, {"3600", "3600", "3600"}, "100"},
        {"DisplayModule.display_stats_performance", [] { return B(StatHelper::m_display_stats_performance); },
         {"False", "False", "True"}},
        {"DisplayModule.display_stats_fps_only", [] { return B(StatHelper::m_display_stats_fps_only); },
         {"False", "False", "True"}},
        {"DisplayModule.display_stats_mem_only", [] { return B(StatHelper::m_display_stats_mem_only); },
         {"False", "False", "True"}},
        {"PerformancePrintModule.print_stats_spf", [] { return B(StatHelper::m_print_stats_spf); }, {"False", "False", "True"}},
        {"PerformancePrintModule.print_performance_log", [] { return B(PM::print_performance_log); },
         {"False", "False", "True"}},
        {"PerformancePrintModule.print_fps_static", [] { return B(PM::fame_static_flag); }, {"False", "False", "True"}},
        {"PerformancePrintModule.print_mem_static", [] { return B(PM::mem_static_flag); }, {"False", "False", "True"}},
        {"PerformancePrintModule.time_interval_print", [] { return ToText(PM::time_interval.load()); },
         {"25", "25", "10"}, "10"},
        {"PrintModule.out_to_file", [] { return B(QLog::m_out_to_file); }, {"False", "False", "True"}},
        {"thread_stack_size", [] { return ToText(ClientInfo::threadStackSize); }, {"8192000", "8192000", "4096"}, "4096"},
        {"effect_load_mode", [] { return ToText(ClientInfo::effectLoadMode); }, {"0", "0", "1"}},
        {"resource_update_notice_mode", [] { return ToText(ClientInfo::resourceUpdateNoticeMode); }, {"1", "1", "2"},
         "2"},
        {"loading_background_images", [] { return ClientInfo::loadingBackgroundImages; }, {"", "0", "a.png,b.png"},
         "'a.png,b.png'"},
        {"loading_background_switch_interval", [] { return ToText(ClientInfo::loadingBackgroundSwitchInterval); },
         {"5", "5", "9"}, "9"},
        {"StatisticModule.lua_object_statistic", [] { return B(LuaObjectStats::openLuaNilDebug); },
         {"False", "False", "True"}},
        {"EngineModule.open_debug_module", [] { return B(ClientInfo::open_debug_module); }, {"False", "False", "True"}},
        {"open_crc", [] { return B(ClientInfo::openCRC); }, {"False", "False", "True"}},
    };
    for (const KeyCase& c : cases) {
        const std::array<const char*, 3> values = {nullptr, "0", c.set};
        for (int i = 0; i < 3; ++i) {
            // Reset before each run, or a value left by the run before could pass for this one's
            // result.
            config_scripts::ResetTargets();
            ASSERT_TRUE(Read(EngineWith(c.key, values[i])));
            EXPECT_EQ(c.target(), c.expect[i]) << c.key << " = " << (values[i] ? values[i] : "(missing)");
        }
    }
}

TEST_F(ClientConfig, KeysAreReadInTheirOrderWithTheStepsBetween) {
    // Every key but the two log switches holds a table, so each reader logs its one error line.
    const char* engine = R"(ConfigTable = {
        log_by_agent_write = 1, PrintModule = { out_to_file = 1, error_printer = {}, out_to_console = {} },
        upload_lua_error = {}, upload_csharp_error = {}, out_log_to_server = {}, open_buggly = {},
        open_testin = {}, open_vtcrash = {}, pop_window = {}, log_by_stream_write = {},
        read_out_res_first = {}, check_md5 = {}, res_download_timeout_second = {},
        is_check_protocol_align = {}, thread_stack_size = {}, effect_load_mode = {},
        resource_update_notice_mode = {}, loading_background_images = {},
        loading_background_switch_interval = {}, open_crc = {},
        DisplayModule = { display_stats = {}, display_stats_detail = {}, display_stats_performance = {},
            display_stats_fps_only = {}, display_stats_mem_only = {} },
        EngineModule = { debug_ui_camera = {}, gc_time = {}, open_debug_module = {} },
        StatisticModule = { lua_object_statistic = {} },
        PerformancePrintModule = { print_stats_spf = {}, print_performance_log = {}, print_fps_static = {},
            print_mem_static = {}, time_interval_print = {} } })";
    // A table cannot be read as a switch, number or text, so the error lines come out in the order
    // in which the keys are read, and the test compares that order.
    ASSERT_TRUE(Read(engine));
    std::vector<std::string> seen;
    // Lines before the start of the debug section are skipped, so the two log switches and the
    // platform read stay out of the list.
    bool inDebug = false;
    for (const std::string& l : Lines()) {
        if (l == "ClientInfo Reload Debug Config") inDebug = true;
        if (!inDebug) continue;
        // The key sits between the prefix and the comma: in "ReadConfigBool pop_window, Error" the
        // prefix is 15 long and the comma at 25, which leaves the 10 characters of pop_window.
        for (const char* p : {"ReadConfigBool ", "ReadConfigNumber ", "ReadConfigDouble "})
            if (l.rfind(p, 0) == 0) seen.push_back(l.substr(std::string(p).size(), l.find(',') - std::string(p).size()));
        if (l.rfind("Read Config key:", 0) == 0) seen.push_back(l.substr(16, l.find(" Error") - 16));
        // These lines mark steps between the reads; keeping them whole in the same list ties each
        // step to its place among the keys.
        if (l.rfind("ResService BResReadOutSide", 0) == 0 || l.rfind("m_upload_csharp_error", 0) == 0 ||
            l.rfind("QLog.m_out_to_file", 0) == 0 || l == "ClientInfo Reload Debug Config Done")
            seen.push_back(l);
    }
    const std::vector<std::string> expected = {
        "error_printer", "out_to_console", "upload_lua_error", "upload_csharp_error", "out_log_to_server",
        "open_buggly", "open_testin", "open_vtcrash", "pop_window", "log_by_stream_write", "read_out_res_first",
        "ResService BResReadOutSide: False", "check_md5", "res_download_timeout_second", "is_check_protocol_align",
        "m_upload_csharp_error = False, m_upload_lua_error = False", "display_stats", "display_stats_detail",
        "debug_ui_camera", "gc_time", "display_stats_performance", "display_stats_fps_only", "display_stats_mem_only",
        "print_stats_spf", "print_performance_log", "print_fps_static", "print_mem_static", "time_interval_print",
        "QLog.m_out_to_file True", "thread_stack_size", "effect_load_mode", "resource_update_notice_mode",
        "loading_background_images", "loading_background_switch_interval", "lua_object_statistic",
        "open_debug_module", "open_crc", "ClientInfo Reload Debug Config Done"};
    EXPECT_EQ(seen, expected);
}

TEST_F(ClientConfig, MissingConfigTableKeepsThePresetsAndLogsOneLinePerKey) {
    PlatformMsgHandler::is_pop_window = false;  // the preset is stored before the read
    // The script runs without error but defines no ConfigTable. That differs from a table without
    // the key: here pop_window and open_debug_module keep their preset true, there both become
    // false.
    ASSERT_TRUE(Read("local nothing = 1"));
    EXPECT_TRUE(PlatformMsgHandler::is_pop_window);
    EXPECT_TRUE(ResService::BCheckMd5);
    EXPECT_EQ(ResService::ResDownloadTimeoutSecond, 120);
    EXPECT_EQ(ClientInfo::threadStackSize, 8192000);
    EXPECT_TRUE(ClientInfo::open_debug_module);
    EXPECT_EQ(xClientProxy::mGCDelayTime, 3600.0);
    // The log switches are preset off too, so the client log stops after that reader, and its
    // last line says so.
    EXPECT_FALSE(QLog::m_log_by_agent);
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().back(), "file logging is off from here on: neither log_by_agent_write nor log_by_stream_write is 1");
    // The message names the table that was looked for: a plain key reports ConfigTable, a dotted
    // one the path up to its last dot.
    EXPECT_EQ(CountLines("ReadConfigBool pop_window, Error: table ConfigTable not exists"), 1);
    EXPECT_EQ(CountLines("ReadConfigBool error_printer, Error: table ConfigTable.PrintModule not exists"), 1);
    EXPECT_EQ(CountPrefix("ReadConfigBool open_vtcrash, Error:"), 1);
}

TEST_F(ClientConfig, MissingEngineScriptIsLoggedAndTheReadGoesOn) {
    config_scripts::Write(package);
    fs::remove(package / "scriptspak/engineconfig.lua");
    // A missing engine script does not make the answer false, unlike a missing platform script.
    EXPECT_TRUE(ReadAll());
    EXPECT_EQ(CountLines("Load engineconfig error, stop the game : cannot read scriptspak/engineconfig.lua"), 1);
    EXPECT_EQ(ClientInfo::PlatName, "test_plat");  // the platform keys were still read
}

TEST_F(ClientConfig, DevelopmentBuildReadsTheDebugEngineScript) {
    config_scripts::Write(package);
    config_scripts::WriteScript(package / "scriptspak/engineconfig_debug.lua", config_scripts::Engine("thread_stack_size = 777"), 0);
    engine::Application::SetDebugBuild(true);
    EXPECT_TRUE(ReadAll());
    EXPECT_EQ(ClientInfo::threadStackSize, 777);
    EXPECT_EQ(CountLines("Load Engine Config, configPath:scriptspak/engineconfig_debug.lua"), 1);
    EXPECT_EQ(CountLines("This is not a DEVELOPMENT_BUILD"), 0);
}

TEST_F(ClientConfig, ScrambledScriptsAreDescrambledWithTheTextSeed) {
    AssetBundleConfig::EncryptSeedTXT = 1700000000u;
    // Writes with the seed that the reader will use; the seed is set first so that both sides
    // agree.
    config_scripts::Write(package, config_scripts::kPlatform, config_scripts::Engine("effect_load_mode = 1"),
                          AssetBundleConfig::EncryptSeedTXT);
    // Makes sure the file is really scrambled, since plain text would let the checks below pass
    // without any descrambling.
    ASSERT_EQ(ReadFile(package / "platform/platform.lua").find("PlatformTable"), std::string::npos);
    EXPECT_TRUE(ReadAll());
    EXPECT_EQ(ClientInfo::PlatName, "test_plat");
    EXPECT_EQ(ClientInfo::effectLoadMode, 1);
}

TEST_F(ClientConfig, PlatformKeysAreReadIntoTheirFields) {
    ASSERT_TRUE(Read(config_scripts::Engine()));
    EXPECT_EQ(ClientInfo::LoginMode, 2);
    EXPECT_EQ(ClientInfo::DitchName, "test_ditch");
    EXPECT_EQ(ClientInfo::PlatUrl, "http://plat.test");
    EXPECT_EQ(ClientInfo::ConfigUrl, "http://config.test/a");
    EXPECT_EQ(ClientInfo::ConfigUrl2, "http://config.test/b");
    EXPECT_EQ(ClientInfo::LocalSDKVersion, "9.1");
    EXPECT_EQ(ClientInfo::StaticUrl, "http://static.test");
    EXPECT_TRUE(ClientInfo::bSkipUpdate);
    EXPECT_TRUE(ClientInfo::bSceneResDownload);
    EXPECT_TRUE(ClientInfo::bPlayResDownload);
    EXPECT_EQ(AuditManager::Instance()->extAuditDay, 3);
    EXPECT_EQ(CountLines("ReadPlatformConfig bSkipUpdate:True bSceneResDownload:True bPlayResDownload:True "
                         "extAuditDay:3"),
              1);
}

TEST_F(ClientConfig, PlatformSwitchesAreOnOnlyForOneAndTheFullPackageFetchesNothing) {
    // skip_update = 2 is neither missing nor 1 and must leave the switch off; login_mode = 2.5
    // becomes 2; ditch_name is left out and stays empty.
    const char* platform = R"(PlatformTable = { common = { skip_update = 2, scene_res_download = 1,
        play_res_download = 1, login_mode = 2.5 } })";
    ASSERT_TRUE(Read(config_scripts::Engine(), platform));
    EXPECT_FALSE(ClientInfo::bSkipUpdate);
    EXPECT_TRUE(ClientInfo::bSceneResDownload);
    EXPECT_EQ(ClientInfo::LoginMode, 2);  // halves round to the even integer
    EXPECT_TRUE(ClientInfo::DitchName.empty());

    config_scripts::ResetTargets();
    // The level is the version database's: what the resource service stores is what the rule
    // sees, also before the start-up has reset the service.
    ClientInfo::SetResLocalLevel(9999);
    EXPECT_EQ(ResService::Instance()->GetLocalLevel(), 9999);
    // The same script still asks for both downloads with 1; the level 9999 is what turns them off.
    ASSERT_TRUE(Read(config_scripts::Engine(), platform));
    EXPECT_FALSE(ClientInfo::bSceneResDownload);
    EXPECT_FALSE(ClientInfo::bPlayResDownload);
}

TEST_F(ClientConfig, PlatformErrorStopsAtTheKeyAndKeepsWhatWasRead) {
    // A marker set before the read: sdk_version comes after the faulty plat_url, so it must
    // survive, and config_url must stay empty although the script gives both.
    ClientInfo::LocalSDKVersion = "kept";
    const char* platform = R"(PlatformTable = { common = { ditch_name = "d", plat_name = "p", plat_url = 7,
        config_url = "c", sdk_version = "s" } })";
    // A wrong entry stops the platform read but the callback still answers true; false is for a
    // script that cannot be loaded.
    EXPECT_TRUE(Read(config_scripts::Engine(), platform));
    EXPECT_EQ(ClientInfo::DitchName, "d");
    EXPECT_EQ(ClientInfo::PlatName, "p");
    EXPECT_TRUE(ClientInfo::ConfigUrl.empty());
    EXPECT_EQ(ClientInfo::LocalSDKVersion, "kept");
    EXPECT_EQ(CountLines("Load platform error, stop the game : PlatformTable.common.plat_url is a number, not a string"),
              1);

    EXPECT_TRUE(Read(config_scripts::Engine(), "PlatformTable = {}"));
    EXPECT_EQ(CountLines("Load platform error, stop the game : table PlatformTable.common not exists"), 1);
}

TEST_F(ClientConfig, BrokenOrMissingPlatformScriptCallsBackFalseAndReadsNothingElse) {
    // The platform script breaks off in the middle of a table. The engine script asks for 4096 so
    // that the untouched 8192000 shows it did not run.
    EXPECT_FALSE(Read(config_scripts::Engine("thread_stack_size = 4096"), "PlatformTable = { common = "));
    EXPECT_EQ(CountPrefix("Load platform error, stop the game : "), 1);
    EXPECT_EQ(ClientInfo::threadStackSize, 8192000);  // the engine script was not run

    fs::remove(package / "platform/platform.lua");
    // ReadAll and not Read, which would write the removed file again.
    EXPECT_FALSE(ReadAll());
    EXPECT_EQ(CountLines("Load platform error, stop the game : cannot read platform/platform.lua"), 1);
}

TEST_F(ClientConfig, ReadOutResFirstReadsThePlatformTableAgainAfterClearingIt) {
    // The platform script defines DeleteTable, so the second read finds no table and keeps
    // what the first read gave.
    ASSERT_TRUE(Read(config_scripts::Engine("read_out_res_first = 1")));
    EXPECT_TRUE(ClientInfo::BResReadOutSide);
    EXPECT_EQ(CountLines("ResService BResReadOutSide: True"), 1);
    EXPECT_EQ(CountLines("Load platform error, stop the game : table PlatformTable.common not exists"), 1);
    EXPECT_EQ(ClientInfo::PlatName, "test_plat");

    // Once set, the next start reads the platform script from the writable folder.
    config_scripts::WriteScript(dir / "platform/platform.lua", "PlatformTable = { common = { plat_name = 'outside' } }", 0);
    // The fields are not reset here: BResReadOutSide has to stay on from the first run. The
    // package still says test_plat, so 'outside' shows which folder was used.
    EXPECT_TRUE(ReadAll());
    EXPECT_EQ(ClientInfo::PlatName, "outside");
}

TEST_F(ClientConfig, TypedReadersConvertEntriesAndLogTheKeyAfterSplitting) {
    config_scripts::Write(package, config_scripts::kPlatform,
                          config_scripts::Engine("half = 2.5, half2 = 3.5, neg = -1.5, text = ' 12 ', yes = true, "
                                                 "word = 'abc', big = 1e12, tbl = {}, real = '0.25', A = { B = { c = 5 } }"));
    ASSERT_TRUE(ReadAll());
    struct NumberCase {
        const char* key;
        int expect;
    };
    // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4, -1.5 to -2. Text is trimmed and
    // converted, true counts as 1, and a dotted key walks down the sub-tables. A word, a value
    // beyond 2147483647, a table and a missing key leave the 99 in place.
    for (const NumberCase& c : {NumberCase{"half", 2}, {"half2", 4}, {"neg", -2}, {"text", 12}, {"yes", 1},
                                {"word", 99}, {"big", 99}, {"tbl", 99}, {"missing", 99}, {"A.B.c", 5}}) {
        int v = 99;
        ClientInfo::ReadConfigNumber(c.key, v);
        EXPECT_EQ(v, c.expect) << c.key;
    }
    EXPECT_EQ(CountLines("ReadConfigNumber word, Error: text 'abc' is not a 32-bit integer"), 1);
    EXPECT_EQ(CountLines("ReadConfigNumber big, Error: value 1000000000000 is out of the 32-bit integer range"), 1);

    // A sub-table left out keeps its keys' defaults and is told once, as information.
    int v = 3;
    ClientInfo::ReadConfigNumber("A.X.c", v);
    // The second key of the same absent table adds no further line, so the count below stays 1.
    ClientInfo::ReadConfigNumber("A.X.d", v);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(CountLines("ConfigTable.A.X is not in the configuration: its settings keep their defaults"), 1);
    EXPECT_EQ(CountPrefix("ReadConfigNumber c, Error:"), 0);

    double d = 7.0;
    // Numbers given as text are converted. For a missing key this reader and the bool reader write
    // 0 and false, while the number and string readers leave the variable alone, so a caller's
    // default survives in two of the four.
    ClientInfo::ReadConfigDouble("real", d);
    EXPECT_EQ(d, 0.25);
    ClientInfo::ReadConfigDouble("missing", d);
    EXPECT_EQ(d, 0.0);  // a missing entry is stored as 0
    std::string s = "default";
    ClientInfo::ReadConfigString("missing", s);
    EXPECT_EQ(s, "default");
    ClientInfo::ReadConfigString("half", s);
    EXPECT_EQ(s, "2.5");
    // The refused table leaves the 2.5 of the read before, which shows that a failure does not
    // empty the string.
    ClientInfo::ReadConfigString("tbl", s);
    EXPECT_EQ(s, "2.5");
    EXPECT_EQ(CountLines("Read Config key:tbl Error a table has no text form"), 1);
    bool b = true;
    ClientInfo::ReadConfigBool("missing", b);
    EXPECT_FALSE(b);
}

TEST_F(ClientConfig, LoadingModuleTextsReplaceTheDefaultWhenPresent) {
    ASSERT_TRUE(Read(config_scripts::Engine()));
    std::string text = "default";
    ClientInfo::ReadLoadingModuleString("tip", text);
    EXPECT_EQ(text, "default");
    EXPECT_EQ(CountLines("ReadLoadingModuleString tip, Error: table LoadingModule not exists"), 1);
    LuaScriptMgr::Current()->DoString("LoadingModule = { tip = 'Loading...' }");
    ClientInfo::ReadLoadingModuleString("tip", text);
    EXPECT_EQ(text, "Loading...");
    ClientInfo::ReadLoadingModuleString("other", text);
    EXPECT_EQ(text, "Loading...");
}

TEST_F(ClientConfig, PanelSettingFallsBackToThePackagedCopy) {
    ASSERT_TRUE(Read(config_scripts::Engine()));
    // The copy in the writable folder breaks off after the equals sign, so it fails to load and
    // the packaged one has to be taken.
    config_scripts::WriteScript(dir / "misc/android/panel_setting.lua", "panel = ", 0);
    config_scripts::WriteScript(package / "misc/android/panel_setting.lua", "panel = 'packaged'", 0);
    ClientInfo::ReadPanelSetting();
    EXPECT_EQ(CountPrefix("Load panel_setting error, try to reload engineconfig from asset : "), 1);
    auto r = LuaScriptMgr::Current()->lua->GetTable("_G").Get("panel");
    EXPECT_EQ(r.ToString(), "packaged");

    fs::remove(package / "misc/android/panel_setting.lua");
    // The broken copy is still there, so now both attempts fail; the last error is about the
    // packaged file, and the call just returns.
    ClientInfo::ReadPanelSetting();
    EXPECT_EQ(CountLines("Load panel_setting error, stop the game : cannot read misc/android/panel_setting.lua"), 1);
}

TEST_F(ClientConfig, DemoConfigurationScriptsAreRead) {
    // The demo files are found through the source folder in this variable; without it the test
    // fails instead of being skipped.
    const char* src = std::getenv("XC_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    fs::create_directories(package);
    fs::copy(fs::path(src) / "examples/demo/package-src", package, fs::copy_options::recursive);
    EXPECT_TRUE(ReadAll());
    EXPECT_EQ(ClientInfo::PlatName, "xc_demo");
    EXPECT_TRUE(QLog::m_out_to_file);
    EXPECT_TRUE(QLog::m_log_by_agent);
    EXPECT_TRUE(xClientProxy::m_upload_csharp_error);
    EXPECT_TRUE(ClientInfo::open_debug_module);
    EXPECT_EQ(ClientInfo::loadingBackgroundImages, "loading_bg.png, loading_bg_missing.png, loading_bg_2.png");
    EXPECT_FALSE(LuaObjectStats::openLuaNilDebug);
    EXPECT_EQ(CountPrefix("ReadConfig") + CountPrefix("Read Config key:"), 0);  // no reader failed

    // After the reset the second read is made as a development build, so it takes the debug engine
    // script, where openLuaNilDebug is on after being off above.
    config_scripts::ResetTargets();
    engine::Application::SetDebugBuild(true);
    EXPECT_TRUE(ReadAll());
    EXPECT_TRUE(LuaObjectStats::openLuaNilDebug);
    EXPECT_TRUE(StatManager::PerformanceSwitches::mem_static_flag);
}

TEST_F(ClientConfig, LogServerSwitchStartsTheRemoteStreamToTheConfiguredAddress) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    // The port stays 0, so the system picks a free one; getsockname reads it back for the script.
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const int port = ntohs(addr.sin_port);

    ASSERT_TRUE(Read(config_scripts::Engine("out_log_to_server = 1, log_server_host_name = '127.0.0.1', "
                                            "log_server_port = " + std::to_string(port))));
    pollfd pf{listener, POLLIN, 0};
    ASSERT_EQ(poll(&pf, 1, 10000), 1);  // a bound on a broken stream, not a speed check
    int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    std::string got;
    char buf[4096];
    // TCP gives no message borders, so the pieces are gathered until the word is complete. A
    // timeout, a closed connection or an error ends the loop, and the check after it then fails
    // instead of hanging.
    while (got.find("CMD_START") == std::string::npos) {
        pollfd pp{peer, POLLIN, 0};
        if (poll(&pp, 1, 10000) != 1) break;
        ssize_t n = recv(peer, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_NE(got.find("CMD_START "), std::string::npos);
    // The switch goes off before the stream is stopped, so lines logged afterwards are no longer
    // meant for the server.
    QLog::m_out_to_log_server = false;
    RemoteLog::Instance()->Stop();
    close(peer);
    close(listener);

    // Without an address the stream is not started.
    config_scripts::ResetTargets();
    ASSERT_TRUE(Read(config_scripts::Engine("out_log_to_server = 1")));
    EXPECT_EQ(CountLines("RemoteLog not started: no log server address (host \"\", port 0)"), 1);
    EXPECT_EQ(RemoteLog::Instance()->state(), RemoteLog::kDisconnected);
    QLog::m_out_to_log_server = false;
}

// One slash at the end of the root is dropped, which is why "res//" keeps one of its two. With the
// checksum switched on, a nonzero value is appended as 16 decimal digits, 4660 as
// 0000000000004660; switched off, it replaces the version in ?v=. With checksum 0 the version is
// used if it is above 0. An empty backup root falls back to the main one.
TEST(ClientInfoUrl, DownloadUrlForms) {
    struct Case {
        const char* root;
        const char* bak;
        bool useBak;
        bool crcOn;
        std::uint32_t crc;
        int version;
        const char* expect;
    };
    const Case cases[] = {
        {"http://cdn.test/res/", "", false, false, 0, 7, "http://cdn.test/res/a/b.ab?v=7"},
        {"http://cdn.test/res", "", false, false, 0, 0, "http://cdn.test/res/a/b.ab"},
        {"http://cdn.test/res//", "", false, false, 0, 0, "http://cdn.test/res//a/b.ab"},
        {"http://cdn.test/res", "", false, true, 4660, 7, "http://cdn.test/res/a/b.ab_0000000000004660"},
        {"http://cdn.test/res", "", false, false, 4660, 7, "http://cdn.test/res/a/b.ab?v=4660"},
        {"http://cdn.test/res", "", false, false, 0, -3, "http://cdn.test/res/a/b.ab"},
        {"http://cdn.test/res", "http://bak.test/", true, false, 0, 1, "http://bak.test/a/b.ab?v=1"},
        {"http://cdn.test/res", "", true, false, 0, 1, "http://cdn.test/res/a/b.ab?v=1"},
        {"http://cdn.test/res", "", false, true, 4294967295u, 0, "http://cdn.test/res/a/b.ab_0000004294967295"},
    };
    for (const Case& c : cases) {
        ClientInfo::resRoot = c.root;
        ClientInfo::resRootBak = c.bak;
        ClientInfo::openCRC = c.crcOn;
        EXPECT_EQ(ClientInfo::GetDownloadUrl("a/b.ab", c.crc, c.version, c.useBak), c.expect) << c.root;
    }
    // Without a root there is no URL to give.
    ClientInfo::resRoot.clear();
    ClientInfo::resRootBak = "http://bak.test";
    // A backup root is set but not asked for, so it does not step in for the empty main root.
    EXPECT_EQ(ClientInfo::GetDownloadUrl("/a", 0, 1, false), "");
    // There is no fixture here to reset the fields, so the test clears them for those that follow.
    ClientInfo::resRootBak.clear();
    ClientInfo::openCRC = false;
}

// The client as the app starts it, on a manual clock.
class ClientStart : public ClientConfig {
protected:
    // The base comes first so that paths and log exist before the player. MainStart is attached
    // before the tests have written their scripts, so the configuration must not be read until the
    // first tick.
    void SetUp() override {
        ClientConfig::SetUp();
        player = std::make_unique<engine::Player>(engine::ClockKind::Manual);
        engine::SceneObject::Create("Main Camera")->SetTag("MainCamera");
        engine::SceneObject::Create("Main")->AddComponent<MainStart>();
    }
    // The components end with the player while the Lua manager and the log of the base are still
    // there.
    void TearDown() override {
        player->Shutdown();
        player.reset();
        ClientConfig::TearDown();
    }
    std::unique_ptr<engine::Player> player;
    engine_test::LogCapture capture;
};

TEST_F(ClientStart, BrokenPlatformScriptLeavesTheLoopIdle) {
    config_scripts::Write(package, "PlatformTable = { common = ", config_scripts::Engine());
    for (int i = 0; i < 6; ++i) player->Tick(1.0 / 60);
    ASSERT_NE(xClientProxy::instance, nullptr);
    // The proxy exists even after the failed read, but its configuration flag stays false and its
    // frame counter at 0.
    EXPECT_FALSE(xClientProxy::instance->mAllConfigInit);
    EXPECT_EQ(xClientProxy::instance->mFrameCount, 0);
    EXPECT_EQ(CountPrefix("Load platform error, stop the game : "), 1);
    EXPECT_EQ(CountLines("[keypath] ReadAllConfigCallback False"), 1);
    EXPECT_EQ(capture.Count(engine::LogType::Exception), 0);  // nothing escaped the creation step
}

TEST_F(ClientStart, RealConfigurationStartsTheLoop) {
    // 7200 differs from the default 3600, so it can be told from a value the start-up put back.
    config_scripts::Write(package, config_scripts::kPlatform, config_scripts::Engine("EngineModule = { gc_time = 7200 }"));
    for (int i = 0; i < 6; ++i) player->Tick(1.0 / 60);
    ASSERT_NE(xClientProxy::instance, nullptr);
    EXPECT_TRUE(xClientProxy::instance->mBInit);
    EXPECT_EQ(xClientProxy::mGCDelayTime, 7200.0);  // after the reset of the creation step
    EXPECT_EQ(CountLines("[keypath] ReadAllConfigCallback True"), 1);
    EXPECT_EQ(capture.Count(engine::LogType::Exception), 0);
}

}  // namespace
