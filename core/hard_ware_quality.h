#pragma once
// Device facts and the player's quality level. The Lua logic fills the three level records and
// picks the level; effects, pools and the main loop read the record of the level in force.
// Main thread only.
#include <cstdint>
#include <string>

#include "engine/math.h"

class HardWareQuality {
public:
    enum class QualityLevelType : std::int32_t { Low = 0, Medium = 1, High = 2 };

    using Vector2 = engine::Vector2;

    // Settings of one quality level. Distances in world units, times in seconds.
    struct QualityInfo {
        float mCameraClipFar = 120.0f;
        float mTerrainLayerCullDistance = 45.0f;
        float mObjectLayerClipDistance = 35.0f;
        float mMonsterLayerCullDistance = 35.0f;
        float mNPCLayerCullDistance = 35.0f;
        float mStaticEffectLayerCullDistance = 30.0f;
        float mSceneObjSmallLayerCullDistance = 55.0f;
        float mSceneObjLargeLayerCullDistance = 85.0f;
        float mSceneObjHugeLayerCullDistance = 150.0f;
        float mSceneFightingHideEffectCullDistance = 20.0f;
        float mSceneAttachEffectDistance = 20.0f;
        std::int32_t mTargetFrameRate = 30;
        std::int16_t mParticleBalanceCount = 60;
        float mFxUpdateFrequency = 30.0f;
        float mFxTemplateLiveTime = 300.0f;
        float mUpdateFrequency = 20.0f;
        float mWarmTime = 180.0f;
        Vector2 mSceneEffectAoiRadis{70.0f, 80.0f};
        float mMemoryBaselineRatio = -1.0f;  // -1: unset
        std::int32_t mGCWeightThreshold = 400;
    };

    static inline QualityLevelType mPlayerQualityLevel = QualityLevelType::Low;
    static inline QualityLevelType mFirstQualityLevel = QualityLevelType::Low;
    static QualityInfo mHighQuality;
    static QualityInfo mMediumQuality;
    static QualityInfo mLowQuality;

    static inline std::string deviceModel;
    static inline std::string processorType;
    static inline std::int32_t processorCount = 0;
    static inline std::int32_t cpuCores = 0;
    static inline double processorFreq = 0.0;  // kHz / 1024, shown as MHz
    static inline std::int32_t systemMemorySize = 0;  // MB
    static inline std::string graphicsDeviceVersion;
    static inline std::string graphicsDeviceName;
    static inline std::int32_t graphicsMemorySize = 0;  // MB
    static inline std::int32_t graphicsPixelFillrate = 0;  // never reported, stays 0
    static inline bool supportImageEffects = true;
    static inline bool supportRenderTexture = true;
    static inline std::int32_t supportStencilBuffer = 1;

    // Minimum seconds between two steps of the Lua host; 0 steps it every frame.
    static inline float scriptUpdateDelta = 0.0f;

    // Device facts from the engine and the host.
    static void Init();
    // The device report, one log line per fact group.
    static void PrintDeviceInfo();
    // The first four lines of the device report.
    static std::string GetDeviceHareWareInfo();

    // Levels outside Low..High are clamped.
    static void SetPlayerQualityLevel(int level);
    static void SetFirstQualityLevel(int level);
    static QualityLevelType GetPlayerQualityLevel() { return mPlayerQualityLevel; }
    static QualityLevelType GetFirstQualityLevel() { return mFirstQualityLevel; }

    static QualityInfo& GetQualityInfo();
    static void SetHighQualityInfo(const QualityInfo& info) { mHighQuality = info; }
    static void SetMediumQualityInfo(const QualityInfo& info) { mMediumQuality = info; }
    static void SetLowQualityInfo(const QualityInfo& info) { mLowQuality = info; }

    static std::int32_t GetGCWeightThreshold() { return GetQualityInfo().mGCWeightThreshold; }
    static std::int16_t GetParticleBalanceCount() { return GetQualityInfo().mParticleBalanceCount; }
    static std::int32_t GetTargetFrameRate() { return GetQualityInfo().mTargetFrameRate; }
    // Scene materials prepared per frame.
    static std::int32_t GetParseSceneMatCntPerFrame();

    // Lua steps at most targeFrame times a second; a frame rate of 0 or less is refused.
    static void SetScriptFrame(int targeFrame);
    static void SetAnisotropicFiltering(int mode);
    static void SetPixelLightCount(int count);
    // Applies the record of the level in force to the main camera.
    static void SetCameraQuality();

    static bool SupportImageEffects() { return supportImageEffects && supportRenderTexture; }
    static bool SupportStencilBuffer() { return supportStencilBuffer > 0; }

    // "Low", "Medium" or "High".
    static const char* LevelName(QualityLevelType level);
};
