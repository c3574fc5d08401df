#pragma once
// Class-wide switches of the performance statistics, set by the configuration reader.

#include <atomic>
#include <cstdint>

namespace StatManager {

class PerformanceModule {
public:
    static inline std::atomic<bool> print_performance_log{false};
    static inline std::atomic<bool> fame_static_flag{false};
    // Also decides whether QLog::OpenLog opens "game_performance.log".
    static inline std::atomic<bool> mem_static_flag{false};
    static inline std::atomic<std::int32_t> time_interval{25};  // seconds between timed prints
};

}  // namespace StatManager
