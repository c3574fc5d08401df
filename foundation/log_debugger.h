#pragma once
// The bridge the Lua host logs through. Main thread only (Lua errors append the Lua traceback).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Debugger {
public:
    using QLog = std::function<void(std::string_view, const std::vector<std::string>&)>;
    using LuaLogDG = std::function<void(int, std::string_view)>;

    // Bound by QLog::OpenLog.
    static inline QLog log;
    static inline QLog logWarning;
    static inline QLog logError;
    static inline LuaLogDG luaLog;

    // Set by the Lua host: the text of the Lua function "traceback" called with "". Unset gives "".
    static inline std::function<std::string()> traceback_provider;

    static void Log(std::string_view content, const std::vector<std::string>& args);
    static void LogWarning(std::string_view content, const std::vector<std::string>& args);
    static void LogError(std::string_view content, const std::vector<std::string>& args);
    static void LuaLog(int level, std::string_view content);
};
