#pragma once
// A player on the manual clock for tests that step frames: `Frame` moves the clock by one frame
// (plus any per-frame work the test adds) and `FrameUntil` steps until a condition holds.
#include <chrono>
#include <functional>
#include <thread>

#include "engine/player.h"

namespace testing_support {

// Runs `frame` until `done` holds, for at most `limit` of real time, with a short pause after
// each frame for the threads, sockets and child processes whose work is awaited. Frames at a
// standing clock (`frame` ticking 0 s) wait for such work without letting any time-out or
// resend of the client fire meanwhile.
inline bool FramesUntilInRealTime(const std::function<bool()>& done, const std::function<void()>& frame,
                                  std::chrono::milliseconds limit = std::chrono::minutes(1)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        frame();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return done();
}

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
