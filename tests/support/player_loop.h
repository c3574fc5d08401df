#pragma once
// A player on the manual clock for tests that step frames: `Frame` moves the clock by one frame
// (plus any per-frame work the test adds) and `FrameUntil` steps until a condition holds.
#include <functional>

#include "engine/player.h"

namespace testing_support {

class PlayerLoop {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    explicit PlayerLoop(std::function<void()> perFrame = {}) : perFrame_(std::move(perFrame)) {}

    void Frame(double seconds = kFrame) {
        player.Tick(seconds);
        if (perFrame_) perFrame_();
    }
    void Frames(int n, double seconds = kFrame) {
        for (int i = 0; i < n; ++i) Frame(seconds);
    }
    // True once `cond` holds, checked before each of at most `max` frames and after the last.
    bool FrameUntil(const std::function<bool()>& cond, int max = 100, double seconds = kFrame) {
        for (int i = 0; i < max && !cond(); ++i) Frame(seconds);
        return cond();
    }

    engine::Player player{engine::ClockKind::Manual};

private:
    std::function<void()> perFrame_;
};

}  // namespace testing_support
