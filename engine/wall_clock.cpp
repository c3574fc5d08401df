/*
 * Reads the system time and the local zone's UTC offset at that moment, daylight saving included.
 */
#include "engine/wall_clock.h"

#include <ctime>

namespace engine {

WallClock LocalWallClock() {
    WallClock clock;
    const std::time_t now = std::time(nullptr);
    clock.unixSeconds = static_cast<std::int64_t>(now);
    std::tm local{};
    // If the conversion fails, the offset stays as WallClock initialises it.
    if (localtime_r(&now, &local) != nullptr) clock.utcOffsetSeconds = static_cast<std::int32_t>(local.tm_gmtoff);
    return clock;
}

}  // namespace engine
