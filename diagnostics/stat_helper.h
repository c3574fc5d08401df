#pragma once
// The statistics component on the scene object "StatHelper" (kept across scenes): the run-time
// switches of the main loop, the effects and the debug logs, the frame-rate sampler and the
// statistics texts, the error alert window and the error reports, log uploads and named timers.
//
// Errors arrive from any thread through the log facade's sink (InstallLogSink). The alert list
// and the report queue are class-wide and locked, so that path never touches the scene object;
// the component's Update sends what the workers queued, on the main thread. An error raised on
// the main thread while the component exists is reported at once.
//
// The switches are class-wide too: the configuration reader may set them before there is a scene
// to put the component in. Lua reaches them as fields of the instance.
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/gui.h"

class StatHelper : public engine::GuiBehaviour {
public:
    struct PendingUpload {
        std::string type;
        std::string content;
    };

    // Texts waiting in the alert window never exceed this.
    static constexpr std::size_t kMaxAlertTexts = 6;
    // Reports waiting for the main thread; later errors are not reported until it drains them.
    static constexpr std::size_t kMaxPendingUploads = 256;
    // Error reports carry at most this much of the error text.
    static constexpr std::size_t kMaxReportBytes = 4096;
    // Reports sent in any minute and in the whole run, so that texts with counters or times in
    // them cannot flood the error service.
    static constexpr int kMaxReportsPerMinute = 20;
    static constexpr int kMaxReportsPerRun = 200;
    // The framework version the reports name.
    static constexpr int kFrameworkVersion = 55184;

    // The component, made with its object on first use. Main thread; null while no player runs.
    static StatHelper* CreateInstance();
    static StatHelper* Instance();

    // ---- switches ----
    static void setLuaMgrUpdate(bool enable);
    static void setXClientUpdate(bool enable);
    static void SetEnableGUI(bool enable) { m_enable_gui = enable; }
    static bool GetEnableGUI() { return m_enable_gui; }
    static void SetEnableGUIDetail(bool enable) { m_enable_gui_detail = enable; }
    static bool GetEnableGUIDetail() { return m_enable_gui_detail; }
    static void SetEnableDisplayPerformance(bool enable) { m_display_stats_performance = enable; }
    static void SetEnableDisplayFpsOnly(bool enable) { m_display_stats_fps_only = enable; }
    static void SetEnableDisplayMemOnly(bool enable) { m_display_stats_mem_only = enable; }
    static void SetEnablePrintStatSpf(bool enable) { m_print_stats_spf = enable; }
    static void SetHideAllEffect(bool enable);
    static bool GetHideAllEffect();
    static void SetHideMainRoleEffect(bool enable) { m_hide_mainrole_effect = enable; }
    static bool GetHideMainRoleEffect() { return m_hide_mainrole_effect; }
    static void SetHideOtherRoleEffect(bool enable) { m_hide_otherrole_effect = enable; }
    static bool GetHideOtherRoleEffect() { return m_hide_otherrole_effect; }
    static void SetHideSceneEffect(bool enable) { m_hide_scene_effect = enable; }
    static bool GetHideSceneEffect() { return m_hide_scene_effect; }
    // The debug-log switch is the log facade's (QLog::m_open_log_debug, read on any thread).
    static void SetOpenLogDebug(bool enable);
    static bool GetOpenLogDebug();
    static void SetOpenLogModelDebug(bool enable);
    static bool GetOpenLogModelDebug() { return m_open_log_model_debug; }
    static void SetOpenLogEffectDebug(bool enable);
    static bool GetOpenLogEffectDebug() { return m_open_log_effect_debug; }
    static bool getEnableFpsPanel() { return enableFpsPanel; }
    // Puts the frame-time graph on the main camera, or takes it off.
    static void setEnableFpsPanel(bool enable);

    static inline bool m_enable_gui = false;
    static inline bool m_enable_gui_detail = false;
    static inline bool m_display_stats_performance = false;
    static inline bool m_display_stats_fps_only = true;
    static inline bool m_display_stats_mem_only = true;
    static inline bool m_print_stats_spf = true;
    static inline bool m_hide_mainrole_effect = false;
    static inline bool m_hide_otherrole_effect = false;
    static inline bool m_hide_scene_effect = false;
    static inline bool m_open_log_model_debug = false;
    static inline bool m_open_log_effect_debug = false;
    static inline bool enableFpsPanel = false;
    // Read on any thread: alert texts are kept only with mErrorPrint on; errors are reported
    // only with m_upload_lua_error on.
    static inline std::atomic<bool> mErrorPrint{false};
    static inline std::atomic<bool> m_upload_lua_error{false};

    // The engine-configuration keys of the component, each group where the configuration order
    // puts it. The first creates the component (main thread, before any worker exists).
    static void ReadErrorPrintConfig();   // "PrintModule.error_printer"
    static void ReadUploadConfig();       // "upload_lua_error"
    static void ReadDisplayConfig();      // "DisplayModule.display_stats", "display_stats_detail"
    static void ReadStatsDisplayConfig(); // the other display switches and "print_stats_spf"

    // ---- the sampler ----
    float GetNowFPS() const { return f_Fps; }
    float f_UpdateInterval = 0.5f;
    double f_LastInterval = 0;
    int i_Frames = 0;
    float f_Fps = 0;
    double m_current_time = 0;
    double m_last_time = 0;
    int m_used_memory = 0;
    // Set from Lua: every count_frame frames the Lua interactions are logged.
    float count_frame = 1;
    float count_Fps = 0;
    bool start_count = false;
    // The design screen the alert window is laid out on, and the screen's size over it.
    float m_fScreenWidth = 480;
    float m_fScreenHeight = 854;
    float m_fScaleWidth = 1;
    float m_fScaleHeight = 1;

    // Live particles at the last sample.
    static inline int mPSCnt = 0;
    // The texture list in the performance log.
    static void ShowTextureList();
    // A forced performance print, then the list of objects Lua holds (printObjectLog, filled by
    // the client once that list exists; empty, nothing more is printed).
    static void PrintMemPerformanceLog();
    static inline void (*printObjectLog)() = nullptr;

    // Log the effect manager's and the model registry's figures.
    static void GetFXCreateCount();
    static void GetModelRootNodeAllInfo();
    static void GetModelTemplatePoolNodeAllInfo();

    // ---- alerts and reports ----
    // Makes AlertWindow the log facade's error sink.
    static void InstallLogSink();
    // Any thread. Keeps the text for the alert window while 5 or fewer wait; with isUpload and
    // the upload switch on, reports it (on the main thread: at once; elsewhere: queued).
    static void AlertWindow(const std::string& type, const std::string& content, bool isUpload);
    // Main thread: reports one error to the error service, once per error id, within the caps.
    static void upLoadError(const std::string& type, const std::string& content);
    static std::string StrToMD5(const std::string& str);
    // Copy of the waiting alert texts, oldest first.
    static std::vector<std::string> GetErrorList();
    // The alert's "close": drops the oldest text.
    static void CloseOldestError();
    // Main thread: takes every queued report, oldest first (Update sends them).
    static std::vector<PendingUpload> TakePendingUploads();

    // Main thread. Posts the file of that plain name in the writable folder to the platform
    // address ("plat_url") + "/api/upload_clientlog.php" as the form file "files[]", with
    // "sdk_version" and "role_name" (the seconds since start). Logs leave the device over https
    // only, redirects included: any other platform address uploads nothing. A name with a
    // folder in it is refused, a missing file sends nothing; the outcome is not reported.
    static void UploadFile(const std::string& name);

    // ---- timers ----
    // BeginTimer stores the real time under the name (again: restarts it); EndTimer logs
    // "[key_stat] name:12.34ms", keeps the milliseconds for the detail list and answers the
    // seconds since that start, 0 for a name never started. The start stays stored.
    static void BeginTimer(const std::string& name);
    static double EndTimer(const std::string& name);
    // Time-stamped lines on the engine's console log.
    static void LogTime(const std::string& str);
    static void LogTimeMS(const std::string& str);
    static void BeginSample(const std::string&) {}
    static void EndSample() {}
    static void OKCancleWindow() {}

    void OnGUI() override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void Sample();
    void DrawAlertWindow();
    void DrawStats();
    static void DrawTimers();

    engine::GUIStyle m_info_style;
    std::string mShownAlert;  // the alert window's text this frame
};
