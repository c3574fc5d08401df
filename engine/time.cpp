/*
 * Answers questions about time from the current Player's time_ record, looked up afresh on each
 * call, so nothing is cached here. Getters fall back to a fixed value when there is no player.
 * Setters check their argument first, then store it in the player; without a player a valid value
 * is dropped silently.
 */
#include "engine/time.h"

#include <cmath>
#include <string>

#include "engine/debug.h"
#include "engine/player.h"

namespace engine {

// During a fixed step this gives the fixed step's length, so the same per-step code works in both
// kinds of step; time() switches in the same way.
double Time::deltaTime() {
    Player* p = Player::Current();
    if (!p) return 0.0;
    return p->time_.inFixedStep ? p->time_.fixedDeltaTime : p->time_.deltaTime;
}

double Time::unscaledDeltaTime() {
    Player* p = Player::Current();
    return p ? p->time_.unscaledDeltaTime : 0.0;
}

double Time::time() {
    Player* p = Player::Current();
    if (!p) return 0.0;
    return p->time_.inFixedStep ? p->time_.fixedTime : p->time_.time;
}

double Time::unscaledTime() {
    Player* p = Player::Current();
    return p ? p->time_.unscaledTime : 0.0;
}

double Time::realtimeSinceStartup() {
    Player* p = Player::Current();
    return p ? p->ClockNow() : 0.0;
}

// The fallback is 1, not 0, so code that multiplies by the scale is unaffected when no player
// exists.
double Time::timeScale() {
    Player* p = Player::Current();
    return p ? p->time_.timeScale : 1.0;
}

// The negated comparison also catches NaN, for which every ordering test is false; isfinite then
// refuses infinity. Zero is accepted.
void Time::SetTimeScale(double scale) {
    if (!(scale >= 0.0) || !std::isfinite(scale)) {
        Debug::LogError("Time::SetTimeScale: " + std::to_string(scale) + " is not a time scale (>= 0)");
        return;
    }
    if (Player* p = Player::Current()) p->time_.timeScale = scale;
}

int Time::frameCount() {
    Player* p = Player::Current();
    return p ? p->time_.frameCount : 0;
}

double Time::fixedDeltaTime() {
    Player* p = Player::Current();
    return p ? p->time_.fixedDeltaTime : 0.02;
}

void Time::SetFixedDeltaTime(double step) {
    // Below 0.1 ms a capped frame would run thousands of fixed steps.
    if (!(step >= 0.0001) || !std::isfinite(step)) {
        Debug::LogError("Time::SetFixedDeltaTime: " + std::to_string(step) + " is not a fixed step (>= 0.0001)");
        return;
    }
    if (Player* p = Player::Current()) p->time_.fixedDeltaTime = step;
}

double Time::fixedTime() {
    Player* p = Player::Current();
    return p ? p->time_.fixedTime : 0.0;
}

double Time::maximumDeltaTime() {
    Player* p = Player::Current();
    return p ? p->time_.maximumDeltaTime : 1.0 / 3.0;
}

void Time::SetMaximumDeltaTime(double max) {
    if (!(max > 0.0) || !std::isfinite(max)) {
        Debug::LogError("Time::SetMaximumDeltaTime: " + std::to_string(max) + " is not a duration (> 0)");
        return;
    }
    if (Player* p = Player::Current()) p->time_.maximumDeltaTime = max;
}

}  // namespace engine
