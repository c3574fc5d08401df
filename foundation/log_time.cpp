/*
 * Turns a system clock time into local date and time text with milliseconds. Split does the
 * conversion and remembers the last second for each thread, and the public functions join the
 * parts they need.
 */
#include "foundation/log_time.h"

#include <cstdio>
#include <ctime>

namespace logtime {
namespace {

struct Parts {
    char date[16];  // yyyy-MM-dd
    char time[16];  // HH:mm:ss
    int ms;
};

// Converting to local time once per second is enough; lines come much faster than that.
Parts Split(Clock::time_point t) {
    thread_local std::time_t cached_sec = static_cast<std::time_t>(-1);
    thread_local Parts cached{};
    auto since = t.time_since_epoch();
    auto ms_total = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    auto sec = static_cast<std::time_t>(ms_total / 1000);
    int ms = static_cast<int>(ms_total % 1000);
    // Division rounds toward zero, so times before the epoch need a correction: -1500 ms gives -1
    // and -500, which becomes second -2 and 500 ms.
    if (ms < 0) {
        ms += 1000;
        --sec;
    }
    if (sec != cached_sec) {
        std::tm tm{};
        localtime_r(&sec, &tm);
        std::snprintf(cached.date, sizeof(cached.date), "%04d-%02d-%02d", (tm.tm_year + 1900) % 10000,
                      (tm.tm_mon + 1) % 100, tm.tm_mday % 100);
        std::snprintf(cached.time, sizeof(cached.time), "%02d:%02d:%02d", tm.tm_hour % 100,
                      tm.tm_min % 100, tm.tm_sec % 100);
        cached_sec = sec;
    }
    // The milliseconds go into a copy, since the cache serves only what stays the same for a whole
    // second.
    Parts p = cached;
    p.ms = ms;
    return p;
}

// Expects 0 to 999, which Split ensures; 42 gives ".042".
void AppendMs(std::string& out, int ms) {
    out.push_back('.');
    out.push_back(static_cast<char>('0' + ms / 100));
    out.push_back(static_cast<char>('0' + ms / 10 % 10));
    out.push_back(static_cast<char>('0' + ms % 10));
}

}  // namespace

void AppendDateTimeMs(std::string& out, Clock::time_point t) {
    Parts p = Split(t);
    out += p.date;
    out.push_back(' ');
    out += p.time;
    AppendMs(out, p.ms);
}

void AppendTimeMs(std::string& out, Clock::time_point t) {
    Parts p = Split(t);
    out += p.time;
    AppendMs(out, p.ms);
}

std::string Date(Clock::time_point t) { return Split(t).date; }

}  // namespace logtime
