/*
 * Receives what the host and the engine report and passes it on to Lua, the platform SDK and the
 * device services. OnMessage looks a host message up in one table and runs its handler under a
 * guard, so a failure ends in the log. Around that sit the start-up work (crash configuration,
 * feature flags), a beacon sent once per installation, the upload of the previous client log, and
 * file work the host asks for. Init must run before messages can reach a component on the game's
 * main object, and ReadCrashConfig must come before initData, which depends on its flag.
 */
#include "services/platform_msg_handler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "core/client_info.h"
#include "core/lua_script_mgr.h"
#include "core/package_settings.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/safe_path.h"
#include "engine/system_info.h"
#include "engine/atomic_file.h"
#include "engine/utf.h"
#include "engine/web/web_request.h"
#include "foundation/data_encrypt.h"
#include "foundation/guard.h"
#include "foundation/md5.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "platform/host/host_activity.h"
#include "platform/host/pakx_helper.h"
#include "resources/file_helper_ex.h"
#include "resources/res_service.h"
#include "services/http_manager.h"
#include "services/image_picker.h"
#include "services/platform_sdk.h"
#include "services/sound_recorder.h"
#include "services/x_device.h"

namespace {

namespace fs = std::filesystem;
using engine::lua::LuaTable;
using engine::lua::LuaValue;

constexpr const char* kCrashConfig = "platform/crashConfig.lua";

// The crash service's application id: a build setting of 10 hexadecimal digits.
constexpr const char* kDefaultBuglyAppId = "5c2e9a7f1b";
constexpr const char* kBuglyAppIdEnv = "XC_BUGLY_APP_ID";

// Lets the environment override the built-in id, but only with a well-formed value: nine digits,
// or a letter past f, logs a warning and falls back. An unset variable falls back silently.
std::string ConfiguredBuglyAppId() {
    const char* v = std::getenv(kBuglyAppIdEnv);
    if (v == nullptr) return kDefaultBuglyAppId;
    const std::string id(v);
    // The parameter is unsigned char because isxdigit is undefined for a negative char value.
    if (id.size() == 10 && std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isxdigit(c) != 0; }))
        return id;
    QLog::LogWarning("{0} is not 10 hexadecimal digits; the built-in application id is used", kBuglyAppIdEnv);
    return kDefaultBuglyAppId;
}

// For callers that cannot go on without Lua. It throws, so they run inside a guard; code that may
// simply skip Lua asks LuaScriptMgr::Current() itself.
LuaScriptMgr& LuaHost() {
    LuaScriptMgr* lua = LuaScriptMgr::Current();
    if (lua == nullptr) throw std::runtime_error("no Lua host");
    return *lua;
}

// Turns a missing table into an exception here, so the guarded config readers log its name and
// leave their target as it was.
LuaTable Table(const std::string& name) {
    LuaTable t = LuaHost().GetLuaTable(name);
    if (!t.IsAlive()) throw std::runtime_error("table " + name + " not exists");
    return t;
}

// The size test comes first because std::equal takes its length from the first range alone and
// would read past a shorter second one.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// An empty file yields an empty string, while nullopt means the file could not be opened or a read
// failed. Callers rely on that difference.
std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// The crash configuration to run: the writable copy only when its digest is the one the version
// database recorded for it (a copy nobody downloaded must not run), else the packaged file.
std::optional<std::string> CrashConfigText() {
    const std::string writable = Util::GetWritablePath(kCrashConfig);
    std::error_code ec;
    // The error_code overload makes an absent file a plain false instead of an exception, so the
    // packaged file is used without a warning.
    if (fs::is_regular_file(writable, ec)) {
        const std::optional<std::string> text = ReadWhole(writable);
        const std::string recorded = ResService::Instance()->GetLocalDBResMd5(kCrashConfig);
        // The text that was hashed is the text returned. Reading the file again after the check
        // could run bytes that were never compared. A missing record counts as a mismatch.
        if (text && !recorded.empty() && EqualsIgnoreCase(Md5::OfText(*text), recorded)) return text;
        QLog::LogWarning("ReadCrashConfig: the writable {0} does not match its version record; the packaged file runs",
                         kCrashConfig);
    }
    return FileHelperEx::Instance()->ReadAllTextInStreamingAsset(kCrashConfig);
}

// "MM/dd/yyyy HH:mm:ss", the invariant date-and-time form, in local time.
std::string TimeText(std::chrono::system_clock::time_point t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    // localtime_r fills the local tm, so no buffer is shared with other threads.
    localtime_r(&secs, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%m/%d/%Y %H:%M:%S", &tm);
    return buf;
}

// A report never replaces one written before: the name must be free, then the bytes go in
// through the one atomic write, so a reader never sees half a report.
void WriteNewFile(const fs::path& path, std::string_view text) {
    std::error_code ec;
    // Throws instead of picking another name, which leaves the earlier report untouched;
    // BackUpDumpFile's guard logs it.
    if (fs::exists(path, ec)) throw std::runtime_error(path.string() + " already exists");
    const engine::AtomicWriteResult r = engine::WriteFileAtomic(
        path.string(), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
        {engine::Durability::kSyncFile});
    if (!r) throw std::runtime_error(path.string() + ": " + r.Describe());
}

// Host messages and engine notifications are entry points: a failure (a Lua error in a callback,
// a host call that fails) is logged and goes no further.
constexpr const char* kEntryFailed = "PlatformMsgHandler {0} error: {1}";

// The host's messages and what each does; one row per message.
using MessageHandler = void (*)(PlatformMsgHandler& self, std::string_view arg);
// The handler is a plain function pointer, so a row can only hold a lambda without captures.
// Whatever it needs arrives through self and arg.
struct HostMessage {
    std::string_view name;
    MessageHandler handle;
};

void LogOnly(std::string_view line) { QLog::Log(line); }

// Names are matched exactly, including case, and the first match wins. The argument is a view that
// belongs to the caller, so a handler that needs it beyond the call has to pass on a copy.
const HostMessage kHostMessages[] = {
    {"LoginResult", [](PlatformMsgHandler&, std::string_view a) { PlatformSDK::GetInstance()->nativeLoginCallback(std::string(a)); }},
    {"PrivacyConfirm",
     [](PlatformMsgHandler&, std::string_view a) {
         QLog::Log("PlatformMsgHandler PrivacyConfirm {0}", a);
         // Only the exact text "true" counts as consent; "True" or "1" gives false. The flag is
         // set before WebLog because the device id it asks for waits for this consent.
         PlatformMsgHandler::privacyConfirm = a == "true";
         PlatformMsgHandler::WebLog();
     }},
    {"HttpGetResponse", [](PlatformMsgHandler&, std::string_view a) { PlatformMsgHandler::HttpGetResponse(a); }},
    {"CallScriptFunc", [](PlatformMsgHandler&, std::string_view a) { PlatformSDK::GetInstance()->CallScriptFunc(std::string(a)); }},
    {"TeaDecodeOrvelStr", [](PlatformMsgHandler&, std::string_view a) { PlatformMsgHandler::TeaDecodeOrvelStr(a); }},
    {"ImagePicker_OnPickFinish",
     [](PlatformMsgHandler&, std::string_view a) {
         QLog::Log(">>>>><<<<< ImagePicker_OnPickFinish -> {0}", a);
         ImagePicker::GetInstance()->OnPickFinish(std::string(a));
     }},
    {"ImagePicker_OnResizeImageFinish",
     [](PlatformMsgHandler&, std::string_view a) {
         QLog::Log(">>>>><<<<< ImagePicker_OnResizeImageFinish -> {0}", a);
         ImagePicker::GetInstance()->OnResizeImageFinish(std::string(a));
     }},
    {"SoundRecorderHelper_OnRecordFinish",
     [](PlatformMsgHandler&, std::string_view a) { SoundRecorder::GetInstance()->nativeOnRecordFinish(a); }},
    {"SoundRecorderHelper_VolumeChanged",
     [](PlatformMsgHandler&, std::string_view a) { SoundRecorder::GetInstance()->nativeOnVolumeChanged(a); }},
    {"OnMemoryWarning",
     [](PlatformMsgHandler&, std::string_view) {
         QLog::Log(">>>>><<<<< OnMemoryWarning");
         PlatformMsgHandler::OnMemoryWarning();
     }},
    {"QuitGame",
     [](PlatformMsgHandler&, std::string_view) {
         QLog::Log("QuitGame begin");
         engine::Application::Quit();
     }},
    {"ClearVersionFile", [](PlatformMsgHandler&, std::string_view) { engine::Application::Quit(); }},
    {"DeleteDir", [](PlatformMsgHandler&, std::string_view a) { PlatformMsgHandler::DeleteDir(a); }},
    {"OnStart", [](PlatformMsgHandler&, std::string_view) { LogOnly("PlatformMsgHandler>>>>><<<<< OnStart -> "); }},
    {"OnPause", [](PlatformMsgHandler&, std::string_view) { LogOnly("PlatformMsgHandler>>>>><<<<< OnPause -> "); }},
    {"OnStop", [](PlatformMsgHandler&, std::string_view) { LogOnly("PlatformMsgHandler>>>>><<<<< OnStop -> "); }},
    {"OnRestart", [](PlatformMsgHandler&, std::string_view) { LogOnly("PlatformMsgHandler>>>>><<<<< OnRestart -> "); }},
    {"OnResume", [](PlatformMsgHandler&, std::string_view) { LogOnly("PlatformMsgHandler>>>>><<<<< OnResume -> "); }},
};

}  // namespace

// ---- set-up ----

PlatformMsgHandler* PlatformMsgHandler::GetInstance() {
    // Finds the component by the object's name once and then reuses the kept reference. The result
    // is null while the object or its component does not exist, and in that case the next call
    // searches again.
    if (PlatformMsgHandler* kept = instance.Get()) return kept;
    engine::SceneObject* gameMain = engine::SceneObject::Find(platform::kGameMainObject);
    PlatformMsgHandler* found = gameMain != nullptr ? gameMain->GetComponent<PlatformMsgHandler>() : nullptr;
    instance = found;
    return found;
}

void PlatformMsgHandler::Init() {
    const std::string name(platform::kGameMainObject);
    engine::SceneObject* gameMain = engine::SceneObject::Find(name);
    // The headless start scene has no "GameMain" of its own: the receiver's object is made here.
    if (gameMain == nullptr) {
        gameMain = engine::SceneObject::Create(name);
        engine::DontDestroyOnLoad(gameMain);
    }
    // Checked so that a second Init does not add a second receiver to the same object.
    if (gameMain->GetComponent<PlatformMsgHandler>() == nullptr) gameMain->AddComponent<PlatformMsgHandler>();

    // A failed lookup leaves the flag at its earlier value, so the log line after it shows the
    // value in effect, not necessarily one read from the table.
    ReadPlatformConfigBool("open_vtcrash", is_open_vtcrash);
    QLog::Log("PlatformMsgHandler Init, is_open_vtcrash: {0}", is_open_vtcrash);
    if (is_open_vtcrash) {
        QLog::Log("open_vtcrash");
        PakxHelper::openCrashReport();
    }
    ReadPlatformConfigBool("open_bugly", is_open_buggly);
    QLog::Log("PlatformMsgHandler Init, is_open_buggly: {0}", is_open_buggly);
    if (is_open_buggly && !engine::Application::isDebugBuild()) QLog::Log("is_open_buggly");
}

// Shares two flags with Init, is_open_vtcrash and is_open_buggly, so whichever of the two runs
// later decides their value.
void PlatformMsgHandler::ReadConfig() {
    for (auto [key, target, preset] : {std::tuple{"open_buggly", &is_open_buggly, false},
                                       std::tuple{"open_testin", &is_open_TestinCrash, false},
                                       std::tuple{"open_vtcrash", &is_open_vtcrash, false},
                                       std::tuple{"pop_window", &is_pop_window, true}}) {
        *target = preset;
        ClientInfo::ReadConfigBool(key, *target);
    }
}

void PlatformMsgHandler::ReadPlatformConfigBool(const std::string& key, bool& flag) {
    // Any non-zero number turns the flag on. The assignment happens last, so a missing table or a
    // failed conversion throws before the flag is touched.
    GuardCall([&] { flag = ClientInfo::ConfigInt32(Table("PlatformTable.common").Get(key)) != 0; },
              "ReadPlatformConfigBool {0}, Error: {1}", key);
}

// ---- the device beacon ----

void PlatformMsgHandler::WebLog() {
    // Three early returns come before the request: no device id, already sent, no address. None of
    // them sets the mark, so a later PrivacyConfirm message can try again.
    const std::string uid = XDevice::GetInstance()->getDeviceId();
    QLog::Log("PlatformMsgHandler WebLog, client_uid: {0}", uid);
    if (uid.empty()) {
        QLog::Log("PlatformMsgHandler WebLog client_uid is empty");
        return;
    }
    ResService* res = ResService::Instance();
    if (res->HasWebLogInitLoading()) {
        QLog::Log("PlatformMsgHandler WebLog log before");
        return;
    }
    // Without an address the request could only fail; the beacon waits for a start that has one.
    if (ClientInfo::StaticUrl.empty()) {
        QLog::Log("PlatformMsgHandler WebLog: the platform script names no plat_url_device_static, nothing is sent");
        return;
    }
    // Sent for its effect: nobody reads the answer.
    HttpManager http;  // with the automatic "sdk_version", first
    http.SetUrl(ClientInfo::StaticUrl);
    http.SetParams("sdk_version", ClientInfo::LocalSDKVersion);
    http.SetParams("ditch_name", ClientInfo::DitchName);
    http.SetParams("client_uid", uid);
    http.SetParams("oaid", XDevice::GetInstance()->getOAId());
    http.SetParams("client_type", engine::SystemInfo::Current().deviceModel);
    http.SetParams("ac", "init_loading");
    http.SetConnectTimeOut(10);
    http.SetRetryCount(3);
    http.AsyncHttpGetRequest();
    // Once per installation, whatever the answer.
    res->SetHasWebLogInitLoading(true);
    QLog::Log("PlatformMsgHandler WebLog success");
}

// ---- answers the host obtained ----

void PlatformMsgHandler::HttpGetResponse(std::string_view response) {
    // The answer may carry a login token: only its size goes to the log.
    QLog::Log("HttpGetResponse callback response = {0}", std::to_string(response.size()) + " bytes");
    // The callback receives status, text, length and true. "abc" gives 1, "abc", 3; an empty
    // answer or the word "error" gives -1, an empty text, 0.
    int status = 1;
    std::string text(response);
    if (text.empty() || text == "error") {
        status = -1;
        text.clear();
    }
    // Works on a copy, so a callback that assigns a new call_back while it runs does not replace
    // the function being executed.
    const engine::lua::LuaFunction callback = call_back;
    if (callback.IsAlive())
        callback.Call({LuaValue(status), LuaValue(text), LuaValue(engine::utf::Utf16Length(text)), LuaValue(true)});
}

// ---- the client-log upload ----

namespace {

// Takes the shared pointer by value: the copy lives in the coroutine's frame and keeps the request
// alive after StartPostUpload has returned.
engine::Task PostData(std::shared_ptr<engine::WebRequest> request) { co_await *request->SendWebRequest(); }

bool IsHttps(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    return url.size() > kScheme.size() && EqualsIgnoreCase(url.substr(0, kScheme.size()), kScheme);
}

}  // namespace

// Runs at most one upload per set flag. Returning because the feature is off or the address is
// refused leaves is_upload_last_log clear, so a later call may still upload.
void PlatformMsgHandler::StartPostUpload(const std::string& platUserName) {
    if (is_upload_last_log) return;
    if (!ClientInfo::upLoad_last_clientLog_flag) {
        QLog::Log("upload log ===> False Open");
        return;
    }
    // The form carries the device id and the whole previous log: never in clear.
    const std::string& url = ClientInfo::upLoad_clientLog_url;
    if (!IsHttps(url)) {
        QLog::LogError("upload log ===> refused: the upload address is not https");
        return;
    }
    // An unreadable or absent log leaves the list empty, and the form then goes out with its
    // fields alone.
    std::vector<engine::WebFormFile> files;
    if (std::optional<std::string> log = ReadWhole(Util::GetWritablePath("last_client.log")))
        files.push_back({"clientLog", "clientLog.dat", "application/octet-stream", std::move(*log)});
    auto request = std::make_shared<engine::WebRequest>(
        engine::WebRequest::PostMultipart(url, ClientLogFields(platUserName), std::move(files)));
    if (!StartCoroutine(PostData(request))) QLog::LogError("upload log ===> the upload could not start");
    is_upload_last_log = true;
    QLog::Log("upload log ===> StartPostUpload");
}

// The network type has just two values: whatever is not Wi-Fi is reported as "mobile", including
// no connection at all.
engine::WebFormFields PlatformMsgHandler::ClientLogFields(const std::string& platUserName) {
    return {
        {"appName", "nelq_game"},
        {"appVersion", std::to_string(ClientInfo::localResVersion())},
        {"client_uid", XDevice::GetInstance()->getDeviceId()},
        {"deviceInfo", engine::SystemInfo::Current().deviceModel},
        {"ditch_name", ClientInfo::DitchName},
        {"fileType", "log"},
        {"game", "vyrgame"},
        {"netType", XDevice::GetInstance()->isWifiConnected() ? "wifi" : "mobile"},
        {"problemMsg", "log upload"},
        {"platUserName", platUserName},
    };
}

// ---- crash reports and the crash configuration ----

void PlatformMsgHandler::BackUpDumpFile(const CrashReport& report) {
    // An empty report writes nothing, so no empty file takes up the name for that second.
    if (report.text.empty()) return;
    GuardCall(
        [&] {
            const fs::path folder = Util::GetWritablePath("dump");
            fs::create_directories(folder);
            std::string stamp = TimeText(report.time);
            // The slashes would be read as folders and colons are not valid in names everywhere,
            // so MM/dd/yyyy HH:mm:ss becomes MM_dd_yyyy_HH_mm_ss. Reports from the same second
            // share a name, and the first one stays.
            std::replace_if(stamp.begin(), stamp.end(), [](char c) { return c == '/' || c == ' ' || c == ':'; }, '_');
            WriteNewFile(folder / ("dump" + stamp + ".plcrash"), report.text);
        },
        kEntryFailed, "BackUpDumpFile");
}

// Tries twice. The first run uses whatever CrashConfigText chose; if reading or executing it
// throws, the guard logs that and the packaged bytes are run directly, so a writable copy that
// passes the digest check but fails as a script still has a fallback.
void PlatformMsgHandler::ReadCrashConfig() {
    const bool ran = GuardCall(
        [] {
            const std::optional<std::string> text = CrashConfigText();
            if (!text) throw std::runtime_error(std::string("cannot read ") + kCrashConfig);
            LuaHost().DoFile(std::optional<std::string_view>(*text), kCrashConfig);
        },
        "Load crashConfig error, try to reload crashConfig from asset : {0}");
    if (ran) {
        // initData looks at this flag before it consults the CrashConfig table.
        hasReadCrashConfig = true;
        return;
    }
    GuardCall(
        [] {
            const std::optional<std::vector<std::uint8_t>> bytes =
                FileHelperEx::Instance()->ReadAllBytesInStreamingAsset(kCrashConfig);
            if (!bytes) throw std::runtime_error(std::string("no packaged ") + kCrashConfig);
            const std::string text(bytes->begin(), bytes->end());
            LuaHost().DoFile(std::optional<std::string_view>(text), kCrashConfig);
        },
        "Load crashConfig error, stop the game : {0}");
}

void PlatformMsgHandler::initData() {
    // The configured id goes in first and is replaced only if the crash configuration supplies
    // one, because ReadConfigString leaves its target alone on failure.
    BuglyAppID = ConfiguredBuglyAppId();
    if (hasReadCrashConfig) ReadConfigString("ABuglyAppID", BuglyAppID);
}

// Splits at the last dot and shortens the caller's key to the part after it. "a.b.c" gives table
// CrashConfig.Bugly.a.b and key "c"; "ABuglyAppID" has no dot, so it stays whole and is looked up
// in CrashConfig.Bugly.
std::string PlatformMsgHandler::GetTableName(std::string& key) {
    const std::size_t dot = key.rfind('.');
    if (dot == std::string::npos) return "CrashConfig.Bugly";
    std::string table = "CrashConfig.Bugly." + key.substr(0, dot);
    key.erase(0, dot + 1);
    return table;
}

// The key is taken by value because GetTableName cuts it down; a failure message therefore shows
// the shortened key.
void PlatformMsgHandler::ReadConfigString(std::string key, std::string& value) {
    const std::string table = GetTableName(key);
    GuardCall(
        [&] {
            std::optional<std::string> text = ClientInfo::ConfigText(Table(table).Get(key));
            if (!text) throw std::runtime_error("value not exists");
            value = std::move(*text);
        },
        "ReadConfigString {0}, Error: {1}", key);
}

// ---- package files and folders for the host ----

void PlatformMsgHandler::TeaDecodeOrvelStr(std::string_view filename) {
    // The name comes from outside: it may name a file beside the package's files, nothing else.
    const bool refused = filename.empty() || filename.front() == '/' ||
                         engine::SafePath::Check(filename) != engine::SafePath::Problem::None;
    if (refused) {
        QLog::LogError("TeaDecodeOrvelStr refused the file name {0}", filename);
        return;
    }
    // The "../" steps out of the asset folder, which is why the name has to pass the checks above
    // before it is appended.
    std::optional<std::vector<std::uint8_t>> bytes =
        FileHelperEx::Instance()->ReadAllBytesInStreamingAsset("../" + std::string(filename));
    if (!bytes) {
        QLog::LogError("TeaDecodeOrvelStr cannot read {0}", filename);
        return;
    }
    // Clamped because a plain cast would wrap: a size of 4294967296 would become a length of 0.
    const std::uint32_t len = bytes->size() > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(bytes->size());
    DataEncrypt::DecryptDataSimplified(*bytes, len, PackageSettings::MapFileSeed());
    // Read as UTF-8 text: a malformed sequence reaches the host as U+FFFD.
    const std::string_view raw(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    const std::string text = engine::utf::Utf16ToUtf8(engine::utf::Utf8ToUtf16(raw));
    PlatformSDK::GetInstance()->CallPlatformFunc("TeaDecodeOrvelStr", text, "");
}

// Empties the folder but keeps the folder itself. The path comes from the host, so it must lie
// under the persistent data or the temporary cache root.
void PlatformMsgHandler::DeleteDir(std::string_view path) {
    if (!engine::SafePath::IsWithin(path, PathRoots::m_persistent_data_path) &&
        !engine::SafePath::IsWithin(path, PathRoots::m_temporary_cache_path)) {
        QLog::LogError("PlatformMsgHandler DeleteDir refused, not in the writable or cache folder: {0}", path);
        return;
    }
    GuardCall(
        [&] {
            // Entries are collected before anything is removed, because deleting while a
            // directory_iterator is running makes it unspecified which entries it still reports.
            std::vector<fs::path> folders, files;
            for (const fs::directory_entry& e : fs::directory_iterator(fs::path(std::string(path))))
                (e.is_directory() && !e.is_symlink() ? folders : files).push_back(e.path());
            // The first removal that throws ends the whole pass, and entries not yet reached stay
            // on disk.
            for (const fs::path& f : folders) fs::remove_all(f);
            for (const fs::path& f : files) fs::remove(f);
        },
        kEntryFailed, "DeleteDir");
}

void PlatformMsgHandler::OnMemoryWarning() {
    // Nothing may be registered yet, so an unset callback is skipped.
    if (onMemoryWarning) onMemoryWarning();
}

// ---- engine notifications ----

void PlatformMsgHandler::OnEnable() {
    isPause = false;
    isFocus = false;
}

void PlatformMsgHandler::OnApplicationPause(bool pauseStatus) {
    isPause = pauseStatus;
    QLog::Log("OnApplicationPause {0} {1}", isPause, isFocus);
    // Lua and the SDK are told under separate guards, so an error in the script's OnBackstageFlag
    // does not keep the pause or return event from the SDK. Without a Lua host the first step is
    // skipped quietly.
    GuardCall(
        [this] {
            if (LuaScriptMgr* lua = LuaScriptMgr::Current())
                lua->CallLuaFunction("OnBackstageFlag", {LuaValue(isPause)});
        },
        kEntryFailed, "OnApplicationPause");
    GuardCall(
        [this] {
            if (isPause)
                PlatformSDK::GetInstance()->CallPauseEvent();
            else
                PlatformSDK::GetInstance()->CallReBackEvent();
        },
        kEntryFailed, "OnApplicationPause");
}

void PlatformMsgHandler::OnApplicationFocus(bool focus) { isFocus = focus; }

bool PlatformMsgHandler::OnMessage(std::string_view method, std::string_view arg) {
    for (const HostMessage& m : kHostMessages) {
        if (m.name != method) continue;
        // True means the name was known, not that the handler succeeded: its failure is logged by
        // the guard and the answer is the same. False is left for names without a row.
        GuardCall([&] { m.handle(*this, arg); }, kEntryFailed, method);
        return true;
    }
    return false;
}
