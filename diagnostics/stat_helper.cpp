/*
 * Gathers frame figures, error alerts, error reports and named timers, and draws the figures,
 * alerts and timers in the GUI. An error enters through AlertWindow on whichever thread logged it;
 * its text goes to the alert list, and its report is either sent at once on the main thread or
 * queued for the next Update. upLoadError then redacts, shortens, deduplicates and rate-limits it
 * before the request. Sample refreshes the frame figures at intervals and OnGUI draws what is
 * kept. CreateInstance has to run on the main thread, because it records that thread's id for
 * AlertWindow to compare with.
 */
#include "diagnostics/stat_helper.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "core/client_info.h"
#include "core/effect_switches.h"
#include "core/lua_script_mgr.h"
#include "core/main_loop_switches.h"
#include "core/util.h"
#include "diagnostics/performance_module.h"
#include "diagnostics/static_panel.h"
#include "engine/application.h"
#include "engine/debug.h"
#include "engine/player.h"
#include "engine/safe_path.h"
#include "engine/time.h"
#include "engine/utf.h"
#include "foundation/format.h"
#include "foundation/log_redact.h"
#include "foundation/md5.h"
#include "foundation/qlog.h"
#include "fx/fx_manager.h"
#include "model/model_hierarchy_manager.h"
#include "services/http_manager.h"
#include "services/http_request.h"
#include "services/protocal.h"
#include "services/x_device.h"

namespace {

// What errors leave on any thread for the main thread: the alert texts and the queued reports.
struct AlertState {
    // Guards list alone, as queueMutex guards queue alone. The two are never held together here,
    // so there is no lock order to keep.
    std::mutex listMutex;
    std::vector<std::string> list;
    std::mutex queueMutex;
    std::vector<StatHelper::PendingUpload> queue;
};

AlertState& Alerts() {
    // Never deleted, so a thread that logs while the process is shutting down still finds the
    // mutexes and vectors alive.
    static auto* state = new AlertState();
    return *state;
}

// Main thread only.
struct ReportState {
    // Used as a set: the key is the report's id and the value is 1.
    std::unordered_map<std::string, int> g_error_md5_record;  // bounded by the run's cap
    std::deque<double> lastMinute;                            // when the reports of the last minute went
    int reportsThisRun = 0;
    bool uploading = false;  // an error raised while a report is made starts no other
};

ReportState& Reports() {
    static auto* state = new ReportState();
    return *state;
}

struct TimerState {
    // An entry stays after EndTimer, so a timer can be ended several times and each result counts
    // from the same start.
    std::map<std::string, double> m_item_list;      // name -> start, real seconds
    std::map<std::string, float> m_show_item_list;  // name -> last result, milliseconds
};

TimerState& Timers() {
    static auto* state = new TimerState();
    return *state;
}

engine::Ref<StatHelper>& TheInstance() {
    static auto* instance = new engine::Ref<StatHelper>();
    return *instance;
}

std::atomic<std::thread::id>& MainThread() {
    // The default id equals that of no running thread. Until CreateInstance stores the real one,
    // AlertWindow therefore takes every caller for a worker and queues its report.
    static std::atomic<std::thread::id> id{};
    return id;
}

// A client run starts without the last one's alerts, reports and timers.
void ResetRun() {
    AlertState& a = Alerts();
    {
        std::lock_guard<std::mutex> lock(a.listMutex);
        a.list.clear();
    }
    {
        std::lock_guard<std::mutex> lock(a.queueMutex);
        a.queue.clear();
    }
    // A fresh state also forgets the ids and the counts, so an error reported in the last run may
    // be reported again in this one.
    Reports() = ReportState{};
    Timers() = TimerState{};
}

// Clears the flag on each way out of a scope, early returns included. The flag is no counter: the
// first guard destroyed clears it, so two must not be nested. Copying is off because a copy's
// destructor would clear it too.
struct UploadGuard {
    UploadGuard() { Reports().uploading = true; }
    ~UploadGuard() { Reports().uploading = false; }
    UploadGuard(const UploadGuard&) = delete;
    UploadGuard& operator=(const UploadGuard&) = delete;
};

std::tm LocalNow(long long* millis = nullptr) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    // localtime_r fills the caller's own struct, where localtime would share one buffer between
    // threads.
    localtime_r(&t, &tm);
    // Despite its name, millis receives the microseconds within the current second, 0 to 999999:
    // at 12.345678 s it gets 345678.
    if (millis)
        *millis = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    return tm;
}

std::string FormatTime(const char* format, const std::tm& tm) {
    char buf[64];
    // strftime returns 0 when the text does not fit in the buffer, so a format that is too long
    // gives an empty string.
    const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

// The name of an HTTP status as the error service's logs have always shown it; the number when
// it has none.
std::string StatusName(long status) {
    static const std::map<long, const char*> kNames = {
        {100, "Continue"},          {101, "SwitchingProtocols"},     {200, "OK"},
        {201, "Created"},           {202, "Accepted"},               {203, "NonAuthoritativeInformation"},
        {204, "NoContent"},         {205, "ResetContent"},           {206, "PartialContent"},
        {300, "Ambiguous"},         {301, "Moved"},                  {302, "Redirect"},
        {303, "RedirectMethod"},    {304, "NotModified"},            {305, "UseProxy"},
        {307, "RedirectKeepVerb"},  {400, "BadRequest"},             {401, "Unauthorized"},
        {402, "PaymentRequired"},   {403, "Forbidden"},              {404, "NotFound"},
        {405, "MethodNotAllowed"},  {406, "NotAcceptable"},          {407, "ProxyAuthenticationRequired"},
        {408, "RequestTimeout"},    {409, "Conflict"},               {410, "Gone"},
        {411, "LengthRequired"},    {412, "PreconditionFailed"},     {413, "RequestEntityTooLarge"},
        {414, "RequestUriTooLong"}, {415, "UnsupportedMediaType"},   {416, "RequestedRangeNotSatisfiable"},
        {417, "ExpectationFailed"}, {500, "InternalServerError"},    {501, "NotImplemented"},
        {502, "BadGateway"},        {503, "ServiceUnavailable"},     {504, "GatewayTimeout"},
        {505, "HttpVersionNotSupported"},
    };
    const auto it = kNames.find(status);
    // An unlisted status comes out as its digits, for example 418 as "418".
    return it != kNames.end() ? it->second : ToText(status);
}

// `arrived`: the whole answer came; a transfer cut short after a 200 is no success.
void LogAnswer(long status, bool arrived) {
    UploadGuard guard;
    // Logged whether or not the answer arrived whole: a transfer cut short after a 200 shows "OK"
    // here and then the failure line.
    QLog::Log("Http Status Code :" + StatusName(status));
    // Not an error line: a report that fails must not raise a report of its own.
    if (arrived && status == 200)
        QLog::Log("upload success");
    else
        QLog::Log("upload error fail");
}

// The text the id is made of: the whole text up to 200 characters, else its first 199.
std::string IdText(const std::string& text) {
    if (engine::utf::Utf16Length(text) <= 200) return text;
    // The length is counted and cut in UTF-16 units, not bytes. A text of 200 units is kept whole
    // and one of 201 becomes 199, so long texts that share their first 199 units get the same id
    // and count as one error.
    std::u16string units = engine::utf::Utf8ToUtf16(text);
    units.resize(199);
    return engine::utf::Utf16ToUtf8(units);
}

bool IsHttps(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    if (url.size() <= kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kScheme[i]) return false;
    }
    return true;
}

void ReadStat(const char* key, bool& value) { ClientInfo::ReadConfigSwitch(key, value); }

}  // namespace

StatHelper* StatHelper::CreateInstance() {
    if (StatHelper* s = TheInstance().Get()) return s;
    if (engine::Player::Current() == nullptr) return nullptr;
    // Whichever thread gets here first with a Player present becomes the main thread for
    // AlertWindow, and upLoadError is then called directly on it.
    MainThread().store(std::this_thread::get_id());
    engine::SceneObject* go = engine::SceneObject::Find("StatHelper");
    if (go == nullptr) {
        go = engine::SceneObject::Create("StatHelper");
        engine::DontDestroyOnLoad(go);
    }
    StatHelper* s = go->GetComponent<StatHelper>();
    if (s == nullptr) s = go->AddComponent<StatHelper>();
    TheInstance() = s;
    return s;
}

StatHelper* StatHelper::Instance() { return CreateInstance(); }

void StatHelper::Awake() {
    // Static, because the component can be made again while the reset hook must be registered only
    // once.
    static bool registered = false;
    if (!registered) {
        registered = true;
        engine::detail::RegisterSystemReset(&ResetRun);
    }
    // Ratio of the real screen to the design size, taken here and not at each draw. The alert
    // window multiplies its offsets and sizes by it; the statistics and timer texts use plain
    // pixels.
    m_fScaleWidth = static_cast<float>(engine::Screen::width()) / m_fScreenWidth;
    m_fScaleHeight = static_cast<float>(engine::Screen::height()) / m_fScreenHeight;
}

void StatHelper::Start() {
    f_LastInterval = engine::Time::realtimeSinceStartup();
    i_Frames = 0;
    m_info_style = engine::GUIStyle{};
    m_info_style.fontSize = 15;
    m_info_style.textColor = engine::Color{1, 1, 1, 1};
}

// ---- switches ----

void StatHelper::setLuaMgrUpdate(bool enable) { MainLoopSwitches::mLuaMgrUpdate = enable; }
void StatHelper::setXClientUpdate(bool enable) { MainLoopSwitches::mXClientUpdate = enable; }
void StatHelper::SetHideAllEffect(bool enable) { EffectSwitches::m_hide_all_effect = enable; }
bool StatHelper::GetHideAllEffect() { return EffectSwitches::m_hide_all_effect; }

void StatHelper::SetOpenLogDebug(bool enable) {
    QLog::Log("set log debug : {0}", enable);
    QLog::m_open_log_debug.store(enable);
}

bool StatHelper::GetOpenLogDebug() { return QLog::m_open_log_debug.load(); }

void StatHelper::SetOpenLogModelDebug(bool enable) {
    QLog::Log("set model log debug : {0}", enable);
    m_open_log_model_debug = enable;
}

void StatHelper::SetOpenLogEffectDebug(bool enable) {
    QLog::Log("set effect log debug : {0}", enable);
    m_open_log_effect_debug = enable;
}

void StatHelper::setEnableFpsPanel(bool enable) {
    enableFpsPanel = enable;
    if (enable)
        StaticPanel::CreateInstance();
    else
        StaticPanel::Destroy();
}

void StatHelper::ReadErrorPrintConfig() {
    // Called for its effect: once the component exists, its Update sends queued reports and its
    // OnGUI shows the alerts that mErrorPrint lets in.
    CreateInstance();
    ClientInfo::ReadConfigBool("PrintModule.error_printer", mErrorPrint);
}

void StatHelper::ReadUploadConfig() {
    // Off before the read, so reports go out only if this read turns them on. mErrorPrint above
    // has no such reset.
    m_upload_lua_error.store(false);
    ClientInfo::ReadConfigBool("upload_lua_error", m_upload_lua_error);
}

void StatHelper::ReadDisplayConfig() {
    ReadStat("DisplayModule.display_stats", m_enable_gui);
    ReadStat("DisplayModule.display_stats_detail", m_enable_gui_detail);
}

void StatHelper::ReadStatsDisplayConfig() {
    ReadStat("DisplayModule.display_stats_performance", m_display_stats_performance);
    ReadStat("DisplayModule.display_stats_fps_only", m_display_stats_fps_only);
    ReadStat("DisplayModule.display_stats_mem_only", m_display_stats_mem_only);
    ReadStat("PerformancePrintModule.print_stats_spf", m_print_stats_spf);
}

void StatHelper::GetFXCreateCount() {
    QLog::Log("log fx create count info");
    FxManager::GetInstance()->PrintInfo();
}

void StatHelper::GetModelRootNodeAllInfo() {
    QLog::Log("log model root info");
    ModelHierarchyManager::GetInstance()->GetModelRootNodeAllInfo();
}

void StatHelper::ShowTextureList() { StatManager::PerformanceModule::Instance()->ListTexture(); }

void StatHelper::PrintMemPerformanceLog() {
    StatManager::PerformanceModule::Instance()->PrintLog(true);
    if (printObjectLog != nullptr) printObjectLog();
}

void StatHelper::GetModelTemplatePoolNodeAllInfo() {
    QLog::Log("log model template info");
    ModelHierarchyManager::GetInstance()->GetModelTemplatePoolNodeAllInfo();
}

// ---- the frame ----

void StatHelper::Update() {
    // The queue is emptied in one step before any report is made, so errors queued by other
    // threads during the loop wait for the next frame.
    for (PendingUpload& u : TakePendingUploads()) upLoadError(u.type, u.content);
    Sample();
}

void StatHelper::Sample() {
    m_current_time = engine::Time::realtimeSinceStartup();
    ++i_Frames;
    // Both counters return to zero together, so the logged number covers one window of count_frame
    // and not the whole run.
    if (start_count && count_frame == count_Fps) {
        QLog::Log("每" + ToText(count_frame) + "帧c# lua交互次数：" + ToText(LuaScriptMgr::getLuaObjectCount));
        count_Fps = 0;
        LuaScriptMgr::getLuaObjectCount = 0;
    }
    const double elapsed = m_current_time - f_LastInterval;
    // Frames and the interval's start are left alone on this return. While the GUI is off both
    // keep running, and the first figure after it is switched on averages the whole time since the
    // last sample.
    if (elapsed < f_UpdateInterval || !m_enable_gui) return;
    // 30 frames in 0.5 s give 60. i_Frames was raised above, so it is at least 1 and the division
    // by f_Fps below has no zero divisor.
    f_Fps = static_cast<float>(i_Frames / elapsed);
    mPSCnt = StatManager::PerformanceModule::Instance()->StatPSCnt();
    if (m_print_stats_spf) {
        const float ms = 1000.0f / f_Fps;
        // 25 frames a second is 40 ms and is logged; 60 is about 16.7 ms and is not.
        if (ms > 30) QLog::Log("Now SPF bigger than 30ms ,  the time is " + ToText(ms) + " ms");
    }
    // The memory query runs at most once in 5 seconds, and the labels show the kept value in
    // between.
    if (m_current_time - m_last_time > 5) {
        m_last_time = m_current_time;
        if (m_display_stats_mem_only) m_used_memory = XDevice::GetInstance()->GetUsedMemory();
    }
    i_Frames = 0;
    f_LastInterval = m_current_time;
    // Counted once per sample; DrawStats then reads the triangle and vertex fields without
    // counting again.
    if (m_display_stats_performance) StatManager::PerformanceModule::Instance()->StatVerticesAndTriangles();
}

void StatHelper::OnGUI() {
    DrawAlertWindow();
    if (m_enable_gui) DrawStats();
    if (m_enable_gui_detail) DrawTimers();
}

void StatHelper::DrawAlertWindow() {
    {
        // Copied out under the lock (worker threads add to the list) into a kept buffer: a window
        // that stays open draws each frame without allocating.
        AlertState& a = Alerts();
        // The lock ends with this block, before the window is drawn. The close button calls
        // CloseOldestError, which takes the same mutex, and a std::mutex locked twice by one
        // thread deadlocks.
        std::lock_guard<std::mutex> lock(a.listMutex);
        if (a.list.empty()) return;
        mShownAlert.assign(a.list.front());
    }
    const float sw = m_fScaleWidth, sh = m_fScaleHeight;
    // Offsets and sizes are design units times the scale: at scale 1 a screen 1280 wide puts the
    // left edge at 640 - 100 = 540.
    const engine::Rect rect{static_cast<float>(engine::Screen::width() / 2) - 100 * sw,
                            static_cast<float>(engine::Screen::height() / 2) - 75 * sh, 300 * sw, 528 * sh};
    // Only `this` captured: the draw function fits std::function's own storage.
    engine::GUI::Window(
        0, rect,
        [this](int) {
            const float w = m_fScaleWidth, h = m_fScaleHeight;
            engine::GUI::Label({0, 20 * h, 300 * w, 528 * h}, mShownAlert);
            if (engine::GUI::Button({226 * w, 420 * h, 38 * w, 35 * h}, "close")) CloseOldestError();
        },
        "请截图和把client.log,last_client.log发到群里");
}

void StatHelper::DrawStats() {
    constexpr float kWide = 200, kHigh = 200;
    if (m_display_stats_mem_only) {
        engine::GUI::Label({0, 335, kWide, kHigh}, "Mem:" + ToText(m_used_memory));
        engine::GUI::Label({0, 350, kWide, kHigh}, "PS:" + ToText(mPSCnt));
    }
    if (m_display_stats_performance) {
        // The calls to pm in this block work out their figure at every draw, while its m_ fields
        // hold what the last Sample left. This switch is therefore far more costly than the memory
        // one.
        StatManager::PerformanceModule* pm = StatManager::PerformanceModule::Instance();
        engine::GUI::Label({0, 270, kWide, kHigh}, "FPS:" + Format("{0:F2}", f_Fps), m_info_style);
        engine::GUI::Label({0, 285, kWide, kHigh}, "Mem:" + ToText(m_used_memory));
        engine::GUI::Label({0, 300, kWide, kHigh}, "sceneObject " + ToText(pm->StatSceneNodes()), m_info_style);
        engine::GUI::Label({0, 315, kWide, kHigh}, "Texture mem: " + Format("{0:F2}", pm->StatTextureMem()));
        engine::GUI::Label({0, 330, kWide, kHigh}, "Mesh mem: " + Format("{0:F2}", pm->StatMeshMem()));
        engine::GUI::Label({0, 345, kWide, kHigh}, "Animation mem: " + Format("{0:F2}", pm->StatAnimationClipsMem()),
                           m_info_style);
        engine::GUI::Label({0, 360, kWide, kHigh}, "meshTriangles: " + ToText(pm->m_meshTriangles), m_info_style);
        engine::GUI::Label({0, 375, kWide, kHigh}, "skinnedMeshTriangles: " + ToText(pm->m_skinnedMeshTriangles),
                           m_info_style);
        engine::GUI::Label({0, 390, kWide, kHigh}, "vertices: " + ToText(pm->m_vertices), m_info_style);
        engine::GUI::Label({0, 405, kWide, kHigh}, "meshCount: " + ToText(pm->StatMeshCnt()), m_info_style);
    }
}

void StatHelper::DrawTimers() {
    float y = 115;
    // The map is sorted, so rows appear in name order, 15 pixels apart: the third timer is at 145.
    // A name stays on screen until the run is reset.
    for (const auto& [name, ms] : Timers().m_show_item_list) {
        engine::GUI::Label({0, y, 500, 200}, name + ":" + Format("{0:F2}", ms) + "ms");
        y += 15;
    }
}

// ---- alerts and reports ----

void StatHelper::InstallLogSink() { QLog::SetErrorSink(&StatHelper::AlertWindow); }

// Showing and reporting are separate decisions: mErrorPrint rules the alert list, while isUpload
// and m_upload_lua_error together rule the report. Either can happen without the other.
void StatHelper::AlertWindow(const std::string& type, const std::string& content, bool isUpload) {
    try {
        AlertState& a = Alerts();
        if (mErrorPrint.load()) {
            std::lock_guard<std::mutex> lock(a.listMutex);
            // When the list is full the new text is dropped and the older ones stay, since the
            // window shows them oldest first.
            if (a.list.size() < kMaxAlertTexts) a.list.push_back(content);
        }
        if (!isUpload || !m_upload_lua_error.load()) return;
        // Both tests are needed: upLoadError touches state that has no lock, so other threads may
        // only queue. Without a live instance the report is queued too, and waits for an Update to
        // take it.
        if (std::this_thread::get_id() == MainThread().load() && TheInstance().Get() != nullptr) {
            upLoadError(type, content);
            return;
        }
        std::lock_guard<std::mutex> lock(a.queueMutex);
        if (a.queue.size() < kMaxPendingUploads) a.queue.push_back(PendingUpload{type, content});
    } catch (...) {
        // Raised from inside logging: never let it throw.
    }
}

std::vector<std::string> StatHelper::GetErrorList() {
    AlertState& a = Alerts();
    std::lock_guard<std::mutex> lock(a.listMutex);
    return a.list;
}

void StatHelper::CloseOldestError() {
    AlertState& a = Alerts();
    std::lock_guard<std::mutex> lock(a.listMutex);
    // The list is checked again under the lock because it may have changed since the window copied
    // its text.
    if (!a.list.empty()) a.list.erase(a.list.begin());
}

std::vector<StatHelper::PendingUpload> StatHelper::TakePendingUploads() {
    AlertState& a = Alerts();
    std::lock_guard<std::mutex> lock(a.queueMutex);
    std::vector<PendingUpload> out;
    // Swapping keeps the lock short: redaction, hashing and the request all run after it is
    // released, so threads that log are not held up.
    out.swap(a.queue);
    return out;
}

std::string StatHelper::StrToMD5(const std::string& str) { return Md5::OfText(str); }

void StatHelper::upLoadError(const std::string& type, const std::string& content) {
    ReportState& r = Reports();
    if (r.uploading) return;
    UploadGuard guard;

    // The report leaves the device: no secrets, and no more of the text than the service needs.
    std::string text = RedactText(content);
    // The cut follows redaction, because cutting first could split a secret and leave a piece that
    // redaction no longer recognises.
    text.resize(engine::utf::Utf8PrefixLength(text, kMaxReportBytes));
    // Made from the redacted, shortened text, so errors that differ only in what was removed share
    // an id. The type is not part of it.
    const std::string id = StrToMD5(IdText(text));
    // Comes before the limits, so a repeated error uses up none of the allowance and logs nothing.
    if (r.g_error_md5_record.contains(id)) return;

    // Times are appended in order, so the front is the oldest. With reports at 10 s and 45 s, at
    // 70 s the first is dropped (70 - 10 = 60) and the second still counts.
    const double now = engine::Time::realtimeSinceStartup();
    while (!r.lastMinute.empty() && now - r.lastMinute.front() >= 60) r.lastMinute.pop_front();
    // A report refused here has not been recorded yet, so the same error can still go out later,
    // once the minute has moved on.
    if (r.reportsThisRun >= kMaxReportsPerRun || static_cast<int>(r.lastMinute.size()) >= kMaxReportsPerMinute) {
        QLog::LogWarning("upload {0} error dropped: {1} reports in the last minute, {2} in this run", type,
                         static_cast<int>(r.lastMinute.size()), r.reportsThisRun);
        return;
    }
    // From here on the report counts against both limits and its id is taken, whatever becomes of
    // the request.
    r.g_error_md5_record.emplace(id, 1);
    r.lastMinute.push_back(now);
    ++r.reportsThisRun;

    QLog::Log("start upload {0} error", type);
    engine::WebForm form;
    form.AddField("sys_type", XDevice::GetInstance()->getDeviceModel());
    form.AddField("res_ver", ToText(kFrameworkVersion) + "|" + ToText(ClientInfo::localResVersion()) + "|" +
                                 ToText(ClientInfo::ResLocalLevel()));
    form.AddField("code_type", type);
    form.AddField("error_id", id);
    // Goes to the log only; the form does not carry it.
    if (Protocal::g_read_msg_type != 0) QLog::Log("upload error NetId = " + ToText(Protocal::g_read_msg_type));
    form.AddField("msg", text);
    form.AddField("cur_time", FormatTime("%m/%d/%Y %H:%M:%S", LocalNow()));
    form.AddField("code_ver", "0000");
    form.AddField("plat_name", ClientInfo::PlatName);

    if (ClientInfo::error_url.empty()) {
        QLog::Log("Have not get the ClientInfo.error_url, can't send wwwform");
        return;
    }
    // The first callback handles a whole answer and the last one a transfer that failed. Neither
    // captures anything, so a late answer does not depend on this component. The form is moved and
    // must not be used afterwards.
    HttpRequest::GetInstance()->Request(
        ClientInfo::error_url,
        [](const std::string&, long status, const std::string&, std::span<const std::uint8_t>) { LogAnswer(status, true); },
        15, 3, false, std::move(form),
        [](const std::string&, long status, const std::string&, std::span<const std::uint8_t>) { LogAnswer(status, false); });
}

void StatHelper::UploadFile(const std::string& name) {
    // The name is checked before a path is built from it, and the address before any file is
    // looked up. These two refusals are logged; the path and file checks further down return
    // silently.
    if (!engine::SafePath::IsPlainFileName(name)) {
        QLog::LogWarning("StatHelper UploadFile refused {0}: not a plain file name", name);
        return;
    }
    if (!IsHttps(ClientInfo::PlatUrl)) {
        QLog::LogWarning("StatHelper UploadFile {0} refused: the platform address is not https", name);
        return;
    }
    std::optional<std::string> path = Util::CheckedWritablePath(name);
    if (!path) return;
    // With an error code, a missing or unreadable path answers false instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec)) return;
    HttpManager http;  // with "sdk_version"
    http.SetUrl(ClientInfo::PlatUrl + "/api/upload_clientlog.php");
    http.SetIsPost(true);
    // Despite the field's name, the value is the number of seconds since startup.
    http.SetParams("role_name", ToText(static_cast<float>(engine::Time::realtimeSinceStartup())));
    http.SetUpLoadPath("myFile", *path);
    http.SetLoadPriority(0);
    http.SetHttpsOnly(true);
    http.StartToUploadFile();
}

// ---- timers ----

void StatHelper::BeginTimer(const std::string& name) {
    // Beginning a name that is already running restarts it.
    Timers().m_item_list[name] = engine::Time::realtimeSinceStartup();
}

double StatHelper::EndTimer(const std::string& name) {
    TimerState& t = Timers();
    const auto it = t.m_item_list.find(name);
    // A name that was never begun gives 0 and is still shown and logged, as 0.00ms.
    const double seconds = it == t.m_item_list.end() ? 0.0 : engine::Time::realtimeSinceStartup() - it->second;
    const float ms = static_cast<float>(seconds * 1000.0);
    t.m_show_item_list[name] = ms;
    // The text is passed as an argument and not as the format, so braces in a timer's name are not
    // taken for placeholders. The log shows milliseconds while the caller gets seconds: 0.25 is
    // logged as 250.00ms.
    QLog::Log("{0}", "[key_stat] " + name + ":" + Format("{0:F2}", ms) + "ms");
    return seconds;
}

void StatHelper::LogTime(const std::string& str) {
    engine::Debug::Log("[" + FormatTime("[%Y/%m/%d/ %I:%M:%S]", LocalNow()) + "]: " + str);
}

void StatHelper::LogTimeMS(const std::string& str) {
    long long micros = 0;
    // One reading of the clock supplies both the seconds and the fraction, so they cannot fall in
    // different seconds.
    const std::tm tm = LocalNow(&micros);
    char frac[24];
    // Four digits, in tenths of a millisecond: 345678 microseconds give 3456. The zero padding
    // matters, as 1234 gives 12 and must read 0012.
    std::snprintf(frac, sizeof frac, "%04d", static_cast<int>(micros / 100 % 10000));
    engine::Debug::Log("[" + FormatTime("[%Y/%m/%d/ %I:%M:%S:", tm) + frac + "]]: " + str);
}
