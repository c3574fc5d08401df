#pragma once
// Time of the current Player, in seconds. All zero when no player exists.
namespace engine {

class Time {
public:
    // Scaled and capped (maximumDeltaTime) frame time; the fixed step inside FixedUpdate.
    static double deltaTime();
    // The frame's real duration, not scaled and not capped.
    static double unscaledDeltaTime();
    // Scaled game time at the start of the frame; fixed time inside FixedUpdate.
    static double time();
    static double unscaledTime();
    // Live reading of the clock since the player started.
    static double realtimeSinceStartup();
    static double timeScale();
    static void SetTimeScale(double scale);
    // Frames begun so far; 1 during the first frame.
    static int frameCount();
    static double fixedDeltaTime();
    // Must be > 0; other values are refused with a logged error.
    static void SetFixedDeltaTime(double step);
    static double fixedTime();
    static double maximumDeltaTime();
    static void SetMaximumDeltaTime(double max);
};

}  // namespace engine
