#pragma once
// Frame-rate smoothing and the idle-sleep check, both ticked by the main loop and reachable from
// Lua. Main thread only.
//
// SmoothModule samples the frame rate once a second, keeps the last STAT_SECOND samples and, once
// a full history has passed since the last level change (or scene change), classifies play as
// high, medium or low and hands a changed level on to the device quality.
//
// CSSleepManager checks every checkDeltaTime seconds whether a finger is on the screen; after
// more than maxIdelCount idle checks it lowers the frame rate and asks the host to dim the
// screen, and the next touch restores both.
#include <array>
#include <cstdint>

#include "foundation/singleton.h"

enum class SmoothLevel : std::int32_t { SHigh = 0, SMedium = 1, SLow = 2 };

class SmoothModule : public Singleton<SmoothModule> {
public:
    static constexpr std::int32_t STAT_SECOND = 15;
    // Averages closer than this to the last accepted one are not acted on, so the level does not
    // flap on small changes.
    static constexpr std::int32_t kLevelHysteresis = 4;

    void OnUpdate() { CaculateSmoothLevel(); }
    void SetSmoothFpsConfig(int h_m_divide, int m_l_divide);
    std::int32_t GetSmoothLevel() const { return m_client_smooth_level; }
    // Seconds since start-up times 1,000,000, truncated.
    static std::uint64_t getMicroseconds();
    // Maps a smoothness level onto the device quality level, by the recommended level.
    static void SetPlayerQualityLevel(std::int32_t level);

    std::int32_t fps_counter = 0;
    std::int32_t runtime_fps = 0;
    std::int32_t last_ave_fps = 0;
    float s_now_time = 0.0f;
    float s_last_time = 0.0f;
    std::array<std::int32_t, STAT_SECOND> m_fps_list{};  // newest first
    std::int32_t m_client_smooth_level = static_cast<std::int32_t>(SmoothLevel::SHigh);
    float m_last_change_level_time = 0.0f;
    float s_fps_high_medium_divide = 0.0f;
    float s_fps_medium_low_divide = 0.0f;

private:
    void CaculateSmoothLevel();
};

class CSSleepManager : public Singleton<CSSleepManager> {
public:
    void StartSleepManager(int sleepLight, int normalFrameRate, int pecificFrameRate, int maxIdelCount);
    // Stops checking and counts as awake; light and frame rate stay as they are.
    void StopSleepManager();
    void OnTick();
    // Dims with the stored sleepLight (the argument is not what the host gets).
    void SetLight(int rate);
    void ResetLight();
    void OnWakeUp() { idelCount = 0; }
    // Counts as dimmed without dimming.
    void OnSleep() {
        IsWakeUp = false;
        idelCount = 0;
    }

    bool canCheck = false;
    bool IsWakeUp = true;
    bool touch = false;
    std::int32_t idelCount = 0;
    std::int32_t sleepLight = 0;
    std::int32_t normalFrameRate = 0;
    std::int32_t pecificFrameRate = 0;
    std::int32_t maxIdelCount = 6000;
    float checkDeltaTime = 0.05f;
    float curCheckTime = 0.0f;
};
