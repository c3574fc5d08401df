#pragma once
// The statistics component: display switches, the debug-log switch, and the error alert window fed
// by every error line of the log facade (from any thread).

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class StatHelper {
public:
    struct PendingUpload {
        std::string type;
        std::string content;
    };

    // Texts waiting in the alert window never exceed this.
    static constexpr std::size_t kMaxAlertTexts = 6;
    // Uploads waiting for the main thread; later errors are dropped until it drains them.
    static constexpr std::size_t kMaxPendingUploads = 256;

    StatHelper() = default;

    // The one instance, created on first use (first by the configuration reader, main thread).
    static StatHelper* Instance();
    static StatHelper* CreateInstance();

    // The main loop's switches are core's (core/main_loop_switches.h), where the loop reads them.

    // The debug-log switch is the log facade's (QLog::m_open_log_debug, read on any thread).
    void SetOpenLogDebug(bool enable);
    bool GetOpenLogDebug() const;

    // Makes AlertWindow the log facade's error sink.
    static void InstallLogSink();

    // The engine-configuration keys of the component, each group where the configuration order
    // puts it. The first creates the component (on the main thread, before any worker exists).
    static void ReadErrorPrintConfig();   // "PrintModule.error_printer"
    static void ReadUploadConfig();       // "upload_lua_error"
    static void ReadDisplayConfig();      // "DisplayModule.display_stats", "display_stats_detail"
    static void ReadStatsDisplayConfig(); // the other display switches and "print_stats_spf"

    // Display switches set by the configuration reader.
    bool m_enable_gui = false;
    bool m_enable_gui_detail = false;
    bool m_display_stats_performance = false;
    bool m_display_stats_fps_only = true;
    bool m_display_stats_mem_only = true;
    bool m_print_stats_spf = true;

    // Class-wide switches: alert texts are kept only with mErrorPrint on; errors are queued for
    // upload only with m_upload_lua_error on.
    static inline std::atomic<bool> mErrorPrint{false};
    static inline std::atomic<bool> m_upload_lua_error{false};

    // Any thread. Keeps the text for the alert window while 5 or fewer wait; with isUpload and the
    // upload switch on, queues the error for the main thread, which sends it.
    void AlertWindow(const std::string& type, const std::string& content, bool isUpload);

    // Copy of the waiting alert texts, oldest first.
    std::vector<std::string> GetErrorList() const;
    // The alert's "close": drops the oldest text.
    void CloseOldestError();

    // Named timers (main thread). BeginTimer stores the real time under the name (again: restarts
    // it); EndTimer logs "[key_stat] name:12.34ms" and answers the seconds since that start, 0
    // for a name never started. The start stays stored.
    static void BeginTimer(const std::string& name);
    static double EndTimer(const std::string& name);

    // Main thread: takes every queued upload, oldest first.
    std::vector<PendingUpload> TakePendingUploads();

    // Main thread. Posts the file of that name in the writable folder to the platform address
    // ("plat_url") + "/api/upload_clientlog.php" as the form file "files[]", with "sdk_version"
    // and "role_name" (the seconds since start). Logs leave the device over https only, redirects
    // included: any other platform address uploads nothing. A missing file sends nothing; the
    // outcome is not reported.
    void UploadFile(const std::string& name);

private:
    static inline std::map<std::string, double> sTimerStarts;
    mutable std::mutex m_error_mutex;
    std::vector<std::string> mErrorList;
    std::mutex m_upload_mutex;
    std::vector<PendingUpload> m_pending_uploads;
};
