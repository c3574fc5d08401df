/*
 * Adapts quality to the measured frame rate and saves power while nobody touches the screen.
 * SmoothModule counts frames into one-second samples, averages them and passes a changed level to
 * HardWareQuality. CSSleepManager counts idle checks and switches between two frame rates, telling
 * the host to dim or restore the light. Both depend on being ticked once per frame, and the sleep
 * check does nothing until StartSleepManager has run.
 */
#include "client/smooth_module.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/hard_ware_quality.h"
#include "engine/application.h"
#include "engine/input.h"
#include "engine/lua/lua.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "services/platform_sdk.h"
#include "world/terrain_helper.h"


namespace {
constexpr float kSecondUs = 1000000.0f;
}

// ---- SmoothModule ----

std::uint64_t SmoothModule::getMicroseconds() {
    double s = engine::Time::realtimeSinceStartup();
    // A negative double has no defined conversion to an unsigned integer, hence the test.
    return s > 0.0 ? static_cast<std::uint64_t>(s * 1000000.0) : 0;
}

void SmoothModule::SetSmoothFpsConfig(int h_m_divide, int m_l_divide) {
    s_fps_high_medium_divide = static_cast<float>(h_m_divide);
    s_fps_medium_low_divide = static_cast<float>(m_l_divide);
}

void SmoothModule::CaculateSmoothLevel() {
    s_now_time = static_cast<float>(getMicroseconds());
    ++fps_counter;
    // Until more than a second has passed, the call only counts its frame. The count is then taken
    // as the frame rate without dividing by the exact time.
    if (!(s_now_time - s_last_time > kSecondUs)) return;

    // Frame rates during a scene change say nothing about play: start sampling over afterwards.
    if (TerrainHelper::changingScenetimeDelayFlag) {
        fps_counter = 0;
        s_last_time = s_now_time;
        // Also restarts the wait before the next classification. The old samples stay in the list,
        // but at about one a second new ones replace them during that wait.
        m_last_change_level_time = s_now_time;
        return;
    }

    runtime_fps = fps_counter;
    fps_counter = 0;
    // The ranges overlap, so the copy runs from the back; from the front it would overwrite
    // samples before they were moved. The oldest one drops out.
    std::copy_backward(m_fps_list.begin(), m_fps_list.end() - 1, m_fps_list.end());
    m_fps_list[0] = runtime_fps;

    if (s_now_time - m_last_change_level_time > static_cast<float>(STAT_SECOND) * kSecondUs) {
        // One bad second (a hitch, a load) is left out of the average.
        std::int64_t sum = 0;
        std::int32_t lowest = INT32_MAX;
        for (std::int32_t v : m_fps_list) {
            sum += v;
            lowest = std::min(lowest, v);
        }
        // Fourteen samples of 30 and one of 5 sum to 425; less the 5, divided by 14, that gives
        // 30.
        auto ave = static_cast<std::int32_t>((sum - lowest) / (STAT_SECOND - 1));
        // After an accepted 30, an average of 27 is ignored and 26 is acted on. Only accepted
        // averages move the reference, so a slow drift still adds up to a change.
        if (std::abs(last_ave_fps - ave) >= kLevelHysteresis) {
            SmoothLevel level = SmoothLevel::SLow;
            // The limits themselves belong to the lower level: with 25 and 18, an average of 26 is
            // high, 25 medium and 18 low. While both are still 0, any positive average is high.
            if (static_cast<float>(ave) > s_fps_high_medium_divide)
                level = SmoothLevel::SHigh;
            else if (static_cast<float>(ave) > s_fps_medium_low_divide)
                level = SmoothLevel::SMedium;
            auto levelValue = static_cast<std::int32_t>(level);
            if (levelValue != m_client_smooth_level) {
                QLog::Log("---------SmoothLevel->ave_fps : {0} ----------", ave);
                m_client_smooth_level = levelValue;
                m_last_change_level_time = s_now_time;
                SetPlayerQualityLevel(levelValue);
            }
            last_ave_fps = ave;
        }
    }
    s_last_time = s_now_time;
}

// Pairs not listed leave the quality as it is: SLow changes nothing when the first level is High,
// nor does SHigh when it is Medium.
void SmoothModule::SetPlayerQualityLevel(std::int32_t level) {
    using Q = HardWareQuality::QualityLevelType;
    const Q first = HardWareQuality::mFirstQualityLevel;
    const auto s = static_cast<SmoothLevel>(level);
    if (first == Q::High) {
        if (s == SmoothLevel::SHigh) HardWareQuality::SetPlayerQualityLevel(static_cast<int>(Q::High));
        if (s == SmoothLevel::SMedium) HardWareQuality::SetPlayerQualityLevel(static_cast<int>(Q::Medium));
    } else if (first == Q::Medium) {
        if (s == SmoothLevel::SMedium) HardWareQuality::SetPlayerQualityLevel(static_cast<int>(Q::Medium));
        if (s == SmoothLevel::SLow) HardWareQuality::SetPlayerQualityLevel(static_cast<int>(Q::Low));
    }
}

// ---- CSSleepManager ----

void CSSleepManager::StartSleepManager(int light, int normalRate, int dimmedRate, int maxIdle) {
    QLog::Log("[key-path] StartSleepManager");
    sleepLight = light;
    normalFrameRate = normalRate;
    pecificFrameRate = dimmedRate;
    maxIdelCount = maxIdle;
    canCheck = true;
}

void CSSleepManager::StopSleepManager() {
    canCheck = false;
    IsWakeUp = true;
    idelCount = 0;
}

void CSSleepManager::OnTick() {
    if (!canCheck) return;
    curCheckTime += static_cast<float>(engine::Time::deltaTime());
    if (curCheckTime < checkDeltaTime) return;
    // Restarts at 0 rather than keeping the overshoot: at 60 fps a check every third or fourth
    // frame is all the precision an idle timer needs.
    curCheckTime = 0.0f;
    touch = engine::Input::touchCount() > 0;
    if (touch) {
        idelCount = 0;
        if (!IsWakeUp) {
            ResetLight();
            IsWakeUp = true;
        }
    } else if (IsWakeUp) {
        ++idelCount;
        // With the defaults this takes 6001 idle checks at least 0.05 s apart, so just over five
        // minutes.
        if (idelCount > maxIdelCount) {
            SetLight(sleepLight);
            IsWakeUp = false;
        }
    } else {
        // Holds the count at zero while dimmed, so idling is counted afresh after waking.
        idelCount = 0;
    }
}

// Clears IsWakeUp itself, so after a direct call the next touch that OnTick sees restores the
// light. The logged number is fixed text; the rate set is pecificFrameRate.
void CSSleepManager::SetLight(int /*rate*/) {
    QLog::Log("[key-path] set_targetFrameRate to 20");
    engine::Application::SetTargetFrameRate(pecificFrameRate);
    IsWakeUp = false;
    idelCount = 0;
    PlatformSDK::Instance()->CallPlatformFunc("SetLight", std::to_string(sleepLight), "");
}

// Leaves IsWakeUp alone; OnTick sets it after this call.
void CSSleepManager::ResetLight() {
    QLog::Log("[key-path] set_targetFrameRate to 30");
    engine::Application::SetTargetFrameRate(normalFrameRate);
    idelCount = 0;
    PlatformSDK::Instance()->CallPlatformFunc("ResetLight", "", "");
}
