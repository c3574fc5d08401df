#pragma once
// The engine's own log: info, warning and error lines, echoed to stderr when console output is
// on, and raised as Application::logMessageReceived.
#include <exception>
#include <string_view>

namespace engine {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

// "Error", "Assert", "Warning", "Log", "Exception".
const char* LogTypeName(LogType type);

class Debug {
public:
    static void Log(std::string_view text);
    static void LogWarning(std::string_view text);
    static void LogError(std::string_view text);
    // Logged with LogType::Exception and the exception's text.
    static void LogException(const std::exception& e);
    static void Write(LogType type, std::string_view text);

    // Off: nothing is logged at all, no line and no event (the engine log switch).
    static bool logEnabled();
    static void SetLogEnabled(bool enabled);

    // Echo of each line to stderr; on by default.
    static bool consoleOutput();
    static void SetConsoleOutput(bool enabled);
};

}  // namespace engine
