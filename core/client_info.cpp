/*
 * Fills the static settings of ClientInfo from the Lua tables that two configuration scripts
 * build. ReadAllConfig leads: it clears the tables, runs the platform script and, only if that
 * works, runs the engine script, copies the platform values and calls the installed readers in
 * order. The typed readers share ReadEntry, which finds the table, converts the entry and logs a
 * failure while the caller's default stays. Conversion errors travel as ConfigError to the nearest
 * GuardCall. The resource version and levels go through installed accessors or, without them,
 * private fields.
 */
#include "core/client_info.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>

#include "core/asset_bundle_config.h"
#include "core/common_const.h"
#include "core/core_files.h"
#include "core/lua_object_stats.h"
#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/time.h"
#include "foundation/audit_manager.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"

namespace {

using engine::lua::LuaTable;
using engine::lua::LuaValue;

// The platform script is read from the writable folder or the package, depending on
// BResReadOutSide; the two engine scripts come from the package only.
constexpr const char* kPlatformScript = "platform/platform.lua";
constexpr const char* kEngineScript = "scriptspak/engineconfig.lua";
constexpr const char* kEngineDebugScript = "scriptspak/engineconfig_debug.lua";

// A type of its own lets PlatformInt catch conversion failures alone and add the key name, while
// outside callers of ConfigInt32 and ConfigText still see a std::runtime_error.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Used in error texts only. Kinds without a case of their own are reported as userdata.
const char* KindName(LuaValue::Type t) {
    switch (t) {
        case LuaValue::Type::Nil: return "nil";
        case LuaValue::Type::Boolean: return "boolean";
        case LuaValue::Type::Number: return "number";
        case LuaValue::Type::String: return "string";
        case LuaValue::Type::Table: return "table";
        case LuaValue::Type::Function: return "function";
        default: return "userdata";
    }
}

// Returns a view into the caller's text, so that text must outlive the result. The casts matter:
// isspace is undefined for a negative char, which bytes above 127 can be.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Numbers round to the nearest integer, halves to the even one; texts are decimal integers; a
// missing entry is 0.
std::int32_t ToInt32(const LuaValue& v) {
    switch (v.type()) {
        case LuaValue::Type::Nil: return 0;
        case LuaValue::Type::Boolean: return v.AsBool() ? 1 : 0;
        case LuaValue::Type::Number: {
            // With the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range is tested
            // after rounding, so 2147483647.4 passes as 2147483647 while 2147483647.6 throws. NaN
            // and infinities must be stopped here too, because casting them to an integer is
            // undefined.
            const double r = std::nearbyint(v.AsNumber());
            if (!std::isfinite(r) || r < std::numeric_limits<std::int32_t>::min() ||
                r > std::numeric_limits<std::int32_t>::max())
                throw ConfigError("value " + v.ToString() + " is out of the 32-bit integer range");
            return static_cast<std::int32_t>(r);
        }
        case LuaValue::Type::String: {
            std::string_view s = Trim(*v.AsStringPtr());
            // from_chars does not accept a leading plus sign, so it is dropped first: " +12 " is
            // read as 12.
            if (!s.empty() && s.front() == '+') s.remove_prefix(1);
            std::int32_t out = 0;
            auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
            // The end check refuses trailing characters: "12ms" or "1.5" throws instead of giving
            // 12 or 1. Overflow arrives through ec.
            if (s.empty() || ec != std::errc() || end != s.data() + s.size())
                throw ConfigError("text '" + *v.AsStringPtr() + "' is not a 32-bit integer");
            return out;
        }
        default: throw ConfigError(std::string("a ") + KindName(v.type()) + " is not a number");
    }
}

// Follows ToInt32 case by case but neither rounds nor checks a range, so a Lua number passes
// through unchanged.
double ToDouble(const LuaValue& v) {
    switch (v.type()) {
        case LuaValue::Type::Nil: return 0.0;
        case LuaValue::Type::Boolean: return v.AsBool() ? 1.0 : 0.0;
        case LuaValue::Type::Number: return v.AsNumber();
        case LuaValue::Type::String: {
            std::string_view s = Trim(*v.AsStringPtr());
            if (!s.empty() && s.front() == '+') s.remove_prefix(1);
            double out = 0.0;
            auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
            if (s.empty() || ec != std::errc() || end != s.data() + s.size())
                throw ConfigError("text '" + *v.AsStringPtr() + "' is not a number");
            return out;
        }
        default: throw ConfigError(std::string("a ") + KindName(v.type()) + " is not a number");
    }
}

// The text form of a plain value; none for a missing entry.
std::optional<std::string> TextForm(const LuaValue& v) {
    switch (v.type()) {
        case LuaValue::Type::Nil: return std::nullopt;
        case LuaValue::Type::Boolean:
        case LuaValue::Type::Number:
        case LuaValue::Type::String: return v.ToString();
        default: throw ConfigError(std::string("a ") + KindName(v.type()) + " has no text form");
    }
}

// Callers use the pointer without a null test, so the script manager must exist before any
// configuration is read.
LuaScriptMgr* Host() { return LuaScriptMgr::GetInstance(); }

// For tables that must exist: a missing one becomes a ConfigError naming it, rather than a dead
// handle that the caller would index.
LuaTable FetchTable(const std::string& name) {
    LuaTable t = Host()->GetLuaTable(name);
    if (!t.IsAlive()) throw ConfigError("table " + name + " not exists");
    return t;
}

// The sub-tables of ConfigTable already told missing; a configuration run anew tells them again.
std::set<std::string>& ToldMissing() {
    static std::set<std::string> told;
    return told;
}

// Runs `apply` on the entry the key names; a failure is logged with `errorFormat` (key, error).
// A sub-table of ConfigTable may be left out: its keys keep their defaults, told once per table.
template <class F>
void ReadEntry(const char* errorFormat, std::string key, F&& apply) {
    // Must come first, as it also shortens the key: "EngineModule.gc_time" gives the table
    // "ConfigTable.EngineModule" and leaves "gc_time", the name used for the lookup and shown in
    // the error line.
    const std::string table = ClientInfo::GetTableName(key);
    GuardCall(
        [&] {
            // Without ConfigTable itself the configuration is broken: that stays an error.
            const bool optional = table != "ConfigTable" && Host()->FindLuaTable("ConfigTable").IsAlive();
            LuaTable t = optional ? Host()->FindLuaTable(table) : FetchTable(table);
            if (!t.IsAlive()) {
                // insert reports true only for a name not yet in the set, so twenty keys of one
                // absent table give one log line.
                if (ToldMissing().insert(table).second)
                    QLog::Log("{0} is not in the configuration: its settings keep their defaults", table);
                // A normal return, so GuardCall sees no failure, and since apply is never reached
                // the caller's default survives.
                return;
            }
            apply(t.Get(key));
        },
        errorFormat, key);
}

// Platform texts must be Lua strings; a missing entry is absent.
std::string PlatformText(const LuaTable& common, const char* key) {
    // Stricter than TextForm: a number or boolean is refused rather than turned into text, so
    // sdk_version = 12 without quotes throws and ends ReadPlatformConfig at that field.
    LuaValue v = common.Get(key);
    if (v.IsNil()) return {};
    if (v.type() != LuaValue::Type::String)
        throw ConfigError(std::string("PlatformTable.common.") + key + " is a " + KindName(v.type()) + ", not a string");
    return *v.AsStringPtr();
}

std::int32_t PlatformInt(const LuaTable& common, const char* key) {
    try {
        return ToInt32(common.Get(key));
    } catch (const ConfigError& e) {
        // The conversion error does not know which entry it came from, so it is thrown again with
        // the full path in front.
        throw ConfigError(std::string("PlatformTable.common.") + key + ": " + e.what());
    }
}

// Reads, descrambles and runs one configuration script.
void RunScript(const std::optional<std::vector<std::uint8_t>>& bytes, const std::string& name) {
    if (!bytes) throw ConfigError("cannot read " + name);
    // DecryptData works in place and the input is const, so it gets a copy.
    std::vector<std::uint8_t> data = *bytes;
    std::string text = AssetBundleConfig::DecryptData(data);
    // Cleared before the script runs, so that reads following the new configuration can report
    // their missing tables again.
    ToldMissing().clear();
    Host()->DoFile(std::optional<std::string_view>(text), name);
}

}  // namespace

// ---- typed readers ----

std::int32_t ClientInfo::ConfigInt32(const LuaValue& v) { return ToInt32(v); }
std::optional<std::string> ClientInfo::ConfigText(const LuaValue& v) { return TextForm(v); }

// Splits at the last dot, so deeper nesting works: "A.B.c" gives "ConfigTable.A.B" and leaves "c"
// in key. A key without a dot is not changed.
std::string ClientInfo::GetTableName(std::string& key) {
    const std::size_t dot = key.rfind('.');
    if (dot == std::string::npos) return "ConfigTable";
    std::string table = "ConfigTable." + key.substr(0, dot);
    key.erase(0, dot + 1);
    return table;
}

void ClientInfo::ReadConfigBool(std::string key, bool& value) {
    // A missing entry converts to 0 and so stores false, even over a default of true; only a
    // missing sub-table or a failed conversion keeps the default. Use ReadConfigBoolKeepMissing
    // where absence must not switch something off. A value of 2 is false as well.
    ReadEntry("ReadConfigBool {0}, Error: {1}", std::move(key),
              [&](const LuaValue& v) { value = ToInt32(v) == 1; });
}

void ClientInfo::ReadConfigBoolKeepMissing(std::string key, bool& value) {
    ReadEntry("ReadConfigBool {0}, Error: {1}", std::move(key), [&](const LuaValue& v) {
        if (!v.IsNil()) value = ToInt32(v) == 1;
    });
}

void ClientInfo::ReadConfigNumber(std::string key, std::int32_t& value) {
    ReadEntry("ReadConfigNumber {0}, Error: {1}", std::move(key), [&](const LuaValue& v) {
        const std::int32_t n = ToInt32(v);
        // Zero stands for "not set", so a configuration cannot use it to override a default:
        // loading_background_switch_interval = 0 leaves 5. The test is on the rounded value, so
        // 0.4 counts as zero too.
        if (n != 0) value = n;
    });
}

void ClientInfo::ReadConfigString(std::string key, std::string& value) {
    ReadEntry("Read Config key:{0} Error {1}", std::move(key), [&](const LuaValue& v) {
        // Only a missing entry keeps the default; numbers and booleans are accepted in their text
        // form.
        if (std::optional<std::string> s = TextForm(v)) value = std::move(*s);
    });
}

void ClientInfo::ReadConfigDouble(std::string key, double& value) {
    // Zero is stored here, unlike in ReadConfigNumber, and an entry missing from an existing table
    // also gives 0.0.
    ReadEntry("ReadConfigDouble {0}, Error: {1}", std::move(key), [&](const LuaValue& v) { value = ToDouble(v); });
}

void ClientInfo::ReadLoadingModuleString(const std::string& key, std::string& text) {
    if (loadingModuleReader != nullptr) loadingModuleReader(key, text);
}

// ---- start-up reading ----

void ClientInfo::ReadAllConfig(const ReadAllConfigCallback& callback) {
    // Stored before any loading starts, so the callback is in place on the failure path as well.
    readAllConfigCallback = callback;
    // Without the platform script the client must not start.
    const bool succ = GuardCall(
        [] {
            LuaScriptMgr* lua = Host();
            // Both tables are emptied before either script runs, so entries of an earlier
            // configuration cannot show through when this is called again.
            lua->ClearTable("PlatformTable");
            lua->ClearTable("ConfigTable");
            LoadPlatformConfig();
        },
        "Load platform error, stop the game : {0}");
    if (succ) {
        GuardCall(
            [] {
                // Swallows its own failure, so a broken engine script still lets the platform
                // values and the readers run. It does not change succ, which reflects the platform
                // script alone.
                LoadEngineConfig();
                ReadPlatformConfig();
                ReadDebugConfig();
            },
            "ClientInfo Reload Debug Config error : {0}");
    }
    GuardCall(
        [&] {
            // Guarded separately, so an exception in the callback is logged here. It is called
            // after a failed platform script too, with false.
            if (readAllConfigCallback) readAllConfigCallback(succ);
        },
        "ReadAllConfig callback error : {0}");
}

void ClientInfo::LoadPlatformConfig() {
    // Nothing is caught here: a missing or failing script throws to the caller, and ReadAllConfig
    // turns that into succ = false.
    RunScript(BResReadOutSide ? CoreFiles::ReadAllBytes(kPlatformScript)
                              : CoreFiles::ReadAllBytesInStreamingAsset(kPlatformScript),
              kPlatformScript);
}

void ClientInfo::LoadEngineConfig() {
    GuardCall(
        [] {
            TestReleaseBuild();
            const bool debug = engine::Application::isDebugBuild() || engine::Application::isEditor();
            const std::string path = debug ? kEngineDebugScript : kEngineScript;
            QLog::Log("Load Engine Config, configPath:{0}", path);
            RunScript(CoreFiles::ReadAllBytesInStreamingAsset(path), path);
        },
        "Load engineconfig error, stop the game : {0}");
}

void ClientInfo::ReadPanelSetting() {
    const std::string path = "misc/" + GetOsType() + "/panel_setting.lua";
    const bool read = GuardCall(
        [&] {
            // The first attempt runs the file as plain text. Only if reading or running it fails
            // does the packaged copy follow, and that one goes through descrambling in RunScript.
            std::optional<std::string> text = CoreFiles::ReadAllText(path);
            if (!text) throw ConfigError("cannot read " + path);
            Host()->DoFile(std::optional<std::string_view>(*text), path);
        },
        "Load panel_setting error, try to reload engineconfig from asset : {0}");
    if (read) return;
    GuardCall([&] { RunScript(CoreFiles::ReadAllBytesInStreamingAsset(path), path); },
              "Load panel_setting error, stop the game : {0}");
}

void ClientInfo::ReadPlatformConfig() {
    GuardCall(
        [] {
            // Fields are assigned one after another, so an entry that throws leaves those above it
            // new and those below it at their old values, and platformConfigRead is not called.
            LuaTable common = FetchTable("PlatformTable.common");
            LoginMode = PlatformInt(common, "login_mode");
            DitchName = PlatformText(common, "ditch_name");
            PlatName = PlatformText(common, "plat_name");
            PlatUrl = PlatformText(common, "plat_url");
            ConfigUrl = PlatformText(common, "config_url");
            ConfigUrl2 = PlatformText(common, "config_url2");
            LocalSDKVersion = PlatformText(common, "sdk_version");
            bSkipUpdate = PlatformInt(common, "skip_update") == 1;
            extAuditDay = PlatformInt(common, "audit_day");
            // Copied to AuditManager because it keeps a day count of its own; changing only the
            // ClientInfo field later does not reach it.
            AuditManager::Instance()->extAuditDay = extAuditDay;
            bSceneResDownload = PlatformInt(common, "scene_res_download") == 1;
            bPlayResDownload = PlatformInt(common, "play_res_download") == 1;
            // Level 9999 is the full package: nothing is fetched on demand.
            if (ResLocalLevel() == 9999) {
                // Has to follow the two reads above, which would otherwise set the flags again.
                bSceneResDownload = false;
                bPlayResDownload = false;
            }
            StaticUrl = PlatformText(common, "plat_url_device_static");
            QLog::Log("ReadPlatformConfig bSkipUpdate:{0} bSceneResDownload:{1} bPlayResDownload:{2} extAuditDay:{3}",
                      bSkipUpdate, bSceneResDownload, bPlayResDownload, extAuditDay);
            if (platformConfigRead != nullptr) platformConfigRead();
        },
        "Load platform error, stop the game : {0}");
}

void ClientInfo::ReadDebugConfig() {
    QLog::Log("ClientInfo Reload Debug Config");
    // The list order is the run order. An exception from a reader skips the later ones and the
    // time step below, and is logged by ReadAllConfig.
    for (const ClientStep& reader : ConfigReaders()) reader.run();
    // Set after the readers, so it replaces a step that one of them may have set.
    engine::Time::SetFixedDeltaTime(0.2);
    QLog::Log("ClientInfo Reload Debug Config Done");
}

ClientInfo::ResourceNumbers& ClientInfo::ResourceStore() {
    // Built on first use, so accessors can be installed from other static initialisers whatever
    // their order.
    static ResourceNumbers store;
    return store;
}

std::int32_t ClientInfo::localResVersion() {
    // Getter and setter are chosen independently, so install them as a pair: with a getter alone,
    // SetLocalResVersion would write the private field that this no longer reads. Values held
    // before installation are not carried over. The two levels work the same way.
    const ResourceNumbers& s = ResourceStore();
    return s.localVersion ? s.localVersion() : sLocalResVersion;
}
void ClientInfo::SetLocalResVersion(std::int32_t v) {
    const ResourceNumbers& s = ResourceStore();
    if (s.setLocalVersion)
        s.setLocalVersion(v);
    else
        sLocalResVersion = v;
}
std::int32_t ClientInfo::ResLocalLevel() {
    const ResourceNumbers& s = ResourceStore();
    return s.localLevel ? s.localLevel() : sResLocalLevel;
}
void ClientInfo::SetResLocalLevel(std::int32_t v) {
    const ResourceNumbers& s = ResourceStore();
    if (s.setLocalLevel)
        s.setLocalLevel(v);
    else
        sResLocalLevel = v;
}
std::int32_t ClientInfo::ResRemoteLevel() {
    const ResourceNumbers& s = ResourceStore();
    return s.remoteLevel ? s.remoteLevel() : sResRemoteLevel;
}
void ClientInfo::SetResRemoteLevel(std::int32_t v) {
    const ResourceNumbers& s = ResourceStore();
    if (s.setRemoteLevel)
        s.setRemoteLevel(v);
    else
        sResRemoteLevel = v;
}

std::vector<ClientStep>& ClientInfo::ConfigReaders() {
    static std::vector<ClientStep> readers;
    return readers;
}

void ClientInfo::ReadResourceSourceConfig() {
    // Reset first because a missing sub-table or bad entry leaves the value alone, and a setting
    // from an earlier run would then stay on.
    BResReadOutSide = false;
    ReadConfigBool("read_out_res_first", BResReadOutSide);
    QLog::Log("ResService BResReadOutSide: {0}", BResReadOutSide);
    if (BResReadOutSide) {
        Host()->ClearTable("PlatformTable");
        ReadPlatformConfig();
    }
}

void ClientInfo::ReadOwnConfig() {
    ReadConfigNumber("thread_stack_size", threadStackSize);
    ReadConfigNumber("effect_load_mode", effectLoadMode);
    ReadConfigNumber("resource_update_notice_mode", resourceUpdateNoticeMode);
    ReadConfigString("loading_background_images", loadingBackgroundImages);
    ReadConfigNumber("loading_background_switch_interval", loadingBackgroundSwitchInterval);
    // A local starting at 0 keeps statistics closed unless the entry is exactly 1; nothing here
    // closes them again.
    std::int32_t luaObjectStatistic = 0;
    ReadConfigNumber("StatisticModule.lua_object_statistic", luaObjectStatistic);
    if (luaObjectStatistic == 1) LuaObjectStats::OpenLuaObjectStatistic();
    ReadConfigBool("EngineModule.open_debug_module", open_debug_module);
    ReadConfigBool("open_crc", openCRC);
}

void ClientInfo::ReadUICameraDebugConfig() {
    std::int32_t debugUiCamera = 0;
    // The UI camera debug view does not exist in this build; the key is read all the same.
    ReadConfigNumber("EngineModule.debug_ui_camera", debugUiCamera);
}

void ClientInfo::ReadConfigBool(std::string key, std::atomic<bool>& value) {
    // Starts from the current value, so a failed read stores back what was there. Load and store
    // are separate steps: other threads may read the switch, but a write of theirs in between
    // would be lost.
    bool v = value.load();
    ReadConfigBool(std::move(key), v);
    value.store(v);
}

void ClientInfo::ReadConfigSwitch(std::string key, bool& value) {
    // The caller's value is not a default here: it is overwritten in every case, and a missing
    // table or bad text gives false.
    std::int32_t v = 0;
    ReadConfigNumber(std::move(key), v);
    value = v == 1;
}

// ---- other ----

void ClientInfo::TestReleaseBuild() {
    if (!engine::Application::isDebugBuild()) QLog::Log("This is not a DEVELOPMENT_BUILD");
}

std::string ClientInfo::GetDownloadUrl(std::string_view path, std::uint32_t crc, std::int32_t version,
                                       bool useBakUrl) {
    // An empty backup root falls back to resRoot, but an empty resRoot is not replaced by the
    // backup unless the caller asked for it.
    std::string_view root = useBakUrl && !resRootBak.empty() ? resRootBak : resRoot;
    if (root.empty()) {
        QLog::LogError("GetDownloadUrl: no resource root for {0}", path);
        return {};
    }
    // One trailing slash is dropped and none is added, so the separator has to come from the
    // normalised path.
    if (root.back() == '/') root.remove_suffix(1);
    std::string& buf = CommonConst::StringBuffer;
    buf.clear();
    buf += root;
    buf += Util::NormalizePath(path);
    if (crc != 0) {
        if (openCRC) {
            char digits[24];
            // Decimal, padded with zeros to 16 digits: crc 305419896 gives "_0000000305419896".
            // With the terminator that takes 18 of the 24 bytes.
            std::snprintf(digits, sizeof digits, "_%016u", static_cast<unsigned>(crc));
            buf += digits;
        } else {
            buf += "?v=" + std::to_string(crc);
        }
    } else if (version > 0) {
        // Reached only when crc is 0, so a known crc takes precedence over the version. With
        // neither, the URL has no suffix.
        buf += "?v=" + std::to_string(version);
    }
    // Copied rather than moved, so the shared buffer keeps its storage for the next call. Being
    // shared, it must not be used from two threads at once.
    std::string out = buf;
    buf.clear();
    return out;
}
