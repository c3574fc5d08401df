#pragma once
// The client's logging facade. Every line goes, depending on the switches, to the category router
// (client.log, game_debug.log, game_performance.log) and/or the stream-mode writer (client.log).
// Callable from any thread; nothing here throws.
//
//   QLog::Log("loaded {0} in {1} ms", name, ms);
//   QLog::LogError("bad answer {0}", body);      // level 1: also raises the alert window
//   QLog::Log(fmt, std::vector<std::string>{...}); // binding layer form

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/format.h"

class LogAgent;

class QLog {
public:
    using Args = std::vector<std::string>;

    // Switches, written at start-up by the configuration reader and from Lua.
    static inline std::atomic<bool> m_out_to_console{false};  // kept for scripts; no output
    static inline std::atomic<bool> m_out_to_file{true};      // master switch of the facade's files
    static inline std::atomic<bool> m_out_to_log_server{false};
    static inline std::atomic<bool> m_log_by_stream_write{false};
    static inline std::atomic<bool> m_log_by_agent{true};
    static inline std::atomic<int> m_record_level{5};  // lines above this level are not written
    // The debug-log switch: LogDebug writes only while it is on. The statistics component's
    // SetOpenLogDebug turns it.
    static inline std::atomic<bool> m_open_log_debug{false};

    // The alert window of the statistics component, seen from here: every error line (and a few
    // other errors) is handed to it, from any thread and outside the log lock. The statistics
    // component installs it at start-up; until then error lines reach only the files.
    using ErrorSink = void (*)(const std::string& type, const std::string& content, bool isUpload);
    static void SetErrorSink(ErrorSink sink) { m_error_sink.store(sink); }
    static void AlertWindow(const std::string& type, const std::string& content, bool isUpload) {
        if (ErrorSink sink = m_error_sink.load()) sink(type, content, isUpload);
    }

    // Where every error line (level 1) and every line for the person running the client
    // (LogAttention, level 3) also goes, whatever the file switches say (may be null): the player
    // prints them on its terminal. `lua` tells a Lua error from the client's own. Called outside
    // the log lock, from the thread that logged.
    using ConsoleSink = void (*)(int level, bool lua, const std::string& text);
    static void SetConsoleErrorSink(ConsoleSink sink) { m_console_sink.store(sink); }
    // While one lives on this thread, error lines skip the console sink: the engine's log has
    // already printed the line it forwards here.
    struct ConsoleEchoed {
        explicit ConsoleEchoed(bool echoed);
        ~ConsoleEchoed();
        ConsoleEchoed(const ConsoleEchoed&) = delete;
        ConsoleEchoed& operator=(const ConsoleEchoed&) = delete;

    private:
        bool previous_;
    };

    // Opens the log files in the writable folder. The argument is not used.
    static void OpenLog(int record_level = 0);
    // Closes the log files and forgets the categories.
    static void QuitGame();

    static void Log(std::string_view content, const Args& args);
    static void LogWarning(std::string_view content, const Args& args);
    static void LogError(std::string_view content, const Args& args);
    // A warning whoever runs the client must see: also handed to the console sink.
    static void LogAttention(std::string_view content, const Args& args);
    static void EngineLog(int level, std::string_view content, const Args& args);
    static void LuaLog(int level, std::string_view content);
    static void LogDebug(std::string_view content, const Args& args);
    static void DebugLog(int level, std::string_view content, const Args& args);
    static void PerformanceLog(std::string_view loginfo);
    static void PerformanceLog(std::string_view loginfo, const Args& args);
    static void PerformanceLog(int level, std::string_view content, const Args& args);

    // Writes one finished text through the agent (may be null) and/or the stream writer.
    static void WriteLog(LogAgent* agent, int level, std::string_view text);

    // Every call makes exactly one line, whatever its texts hold (host arguments, server answers,
    // Lua texts): line feeds and carriage returns become "\n" and "\r", other control characters
    // "\xNN" (C1 controls and the Unicode line and paragraph separators "\uNNNN"); tabs stay.
    // The files and the remote stream take lines in this form, so that no text can forge a line
    // of its own in a log that is uploaded and read by people and tools.
    static std::string EscapeControls(std::string_view text);

    // Convenience forms: arguments are turned into text with ToText.
    template <class... A>
    static void Log(std::string_view content, const A&... args) {
        Call([&] { Log(content, Args{ToText(args)...}); });
    }
    template <class... A>
    static void LogWarning(std::string_view content, const A&... args) {
        Call([&] { LogWarning(content, Args{ToText(args)...}); });
    }
    template <class... A>
    static void LogError(std::string_view content, const A&... args) {
        Call([&] { LogError(content, Args{ToText(args)...}); });
    }
    template <class... A>
    static void LogAttention(std::string_view content, const A&... args) {
        Call([&] { LogAttention(content, Args{ToText(args)...}); });
    }
    template <class... A>
    static void EngineLog(int level, std::string_view content, const A&... args) {
        Call([&] { EngineLog(level, content, Args{ToText(args)...}); });
    }
    template <class... A>
    static void LogDebug(std::string_view content, const A&... args) {
        Call([&] { LogDebug(content, Args{ToText(args)...}); });
    }
    template <class... A>
    static void DebugLog(int level, std::string_view content, const A&... args) {
        Call([&] { DebugLog(level, content, Args{ToText(args)...}); });
    }
    template <class... A>
        requires(sizeof...(A) > 0)
    static void PerformanceLog(std::string_view loginfo, const A&... args) {
        Call([&] { PerformanceLog(loginfo, Args{ToText(args)...}); });
    }
    template <class... A>
    static void PerformanceLog(int level, std::string_view content, const A&... args) {
        Call([&] { PerformanceLog(level, content, Args{ToText(args)...}); });
    }

    // The writable log folder ("" before OpenLog).
    static std::string GetLogPath();
    // Level name of stream lines ("Warn" for 3, "Info" for a level not in the table).
    static std::string GetStreamLevelName(int level);

private:
    template <class F>
    static void Call(F&& f) noexcept {
        try {
            f();
        } catch (...) {
        }
    }
    static void ForwardToLogServer(int type, std::string_view text);
    static void ToConsole(int level, bool lua, const std::string& text);
    static inline std::atomic<ErrorSink> m_error_sink{nullptr};
    static inline std::atomic<ConsoleSink> m_console_sink{nullptr};
};
