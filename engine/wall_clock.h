#pragma once
// The device's wall clock, for names and stamps that people read (not for timing: that is Time).
#include <cstdint>

namespace engine {

// Seconds since 1970-01-01 00:00 UTC and the local zone's offset from UTC at that moment
// (daylight saving included), east positive.
struct WallClock {
    std::int64_t unixSeconds = 0;
    std::int32_t utcOffsetSeconds = 0;
    // Seconds since 1970-01-01 00:00 on the local calendar.
    std::int64_t localSeconds() const { return unixSeconds + utcOffsetSeconds; }
};

WallClock LocalWallClock();

}  // namespace engine
