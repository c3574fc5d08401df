#pragma once
// A log file of its own for one worker thread ("client_download_normal_0.log" and so on).
//
//   QLogThread log;                         // owned by the worker, used only there
//   log.OpenLog(5, "client_download_normal_0.log");
//   log.Log("fetched {0}", url);
//   log.CloseLog();
//
// It never takes the facade's log lock and ignores the facade's switches. Level-1 lines still
// raise the alert window (which queues uploads for the main thread); a failed delete of an old
// file is reported through the facade. Nothing here throws.
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/format.h"

class QLogThread {
public:
    using Args = std::vector<std::string>;

    QLogThread();
    ~QLogThread();
    QLogThread(const QLogThread&) = delete;
    QLogThread& operator=(const QLogThread&) = delete;

    int m_record_level = 5;  // lines above this level are dropped

    // Picks the file `log_name` in the writable folder; a file of that name left from an earlier
    // run is kept as "last_" + name. The level argument is not used. A name that is not a plain
    // file name is refused with a logged error, and the object then writes nothing.
    void OpenLog(int record_level, std::string_view log_name);

    void Log(std::string_view content, const Args& args);
    void LogWarning(std::string_view content, const Args& args);
    void LogError(std::string_view content, const Args& args);
    void EngineLog(int level, std::string_view content, const Args& args);

    template <class... A>
    void Log(std::string_view content, const A&... args) {
        Call([&] { Log(content, Args{ToText(args)...}); });
    }
    template <class... A>
    void LogWarning(std::string_view content, const A&... args) {
        Call([&] { LogWarning(content, Args{ToText(args)...}); });
    }
    template <class... A>
    void LogError(std::string_view content, const A&... args) {
        Call([&] { LogError(content, Args{ToText(args)...}); });
    }

    // Closes the file; later lines of this object are dropped and raise nothing.
    void CloseLog();

    // The file's full path once the first line was written, else "".
    const std::string& path() const { return m_game_log_path; }

private:
    template <class F>
    static void Call(F&& f) noexcept {
        try {
            f();
        } catch (...) {
        }
    }
    void Write(int level, const std::string& line);

    std::string m_log_name;
    std::string m_log_path;
    std::string m_game_log_path;
    std::FILE* m_file = nullptr;
    std::map<int, std::string> mErrorMap;
    std::string ymd;
    std::string mLogStringBuffer;
    bool m_closed = false;
};
