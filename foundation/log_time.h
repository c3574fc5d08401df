#pragma once
// Local wall-clock stamps of log lines, always in the invariant form.

#include <chrono>
#include <string>

namespace logtime {

using Clock = std::chrono::system_clock;

// "yyyy-MM-dd HH:mm:ss.fff"
void AppendDateTimeMs(std::string& out, Clock::time_point t);
// "HH:mm:ss.fff"
void AppendTimeMs(std::string& out, Clock::time_point t);
// "yyyy-MM-dd"
std::string Date(Clock::time_point t);

}  // namespace logtime
