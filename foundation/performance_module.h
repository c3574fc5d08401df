#pragma once
// Class-wide switches of the performance statistics, set by the configuration reader. The log
// facade reads them here; StatManager::PerformanceModule (diagnostics/) carries them as its own.

#include <atomic>
#include <cstdint>

namespace StatManager {

struct PerformanceSwitches {
    // Timed printing, and the lines of slow marks.
    static inline std::atomic<bool> print_performance_log{false};
    // The time marks and the frame monitor.
    static inline std::atomic<bool> fame_static_flag{false};
    // The memory statistics and marks; also decides whether QLog::OpenLog opens
    // "game_performance.log".
    static inline std::atomic<bool> mem_static_flag{false};
    static inline std::atomic<std::int32_t> time_interval{25};  // seconds between timed prints

    // Opens "game_performance.log" (the log facade's, foundation/qlog.cpp) when logging is open,
    // mem_static_flag is on and the file is not open yet: the configuration turns the switch on
    // after logging has opened.
    static void OpenPerformanceLog();
};

}  // namespace StatManager
