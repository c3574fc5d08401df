#pragma once
// Timed full-screen effects that end by themselves: two radial motion blurs that scripts start
// through the switchboard with a start delay and an end callback, and the lightning flash of the
// rain. The blurs draw the picture blurred towards the screen's centre at a down-sampled size.
#include <array>
#include <memory>

#include "engine/lua/reference.h"
#include "engine/mesh.h"
#include "engine/rendering.h"
#include "screenfx/image_effects.h"

// Holds its blur for `mLastTime` seconds, then narrows it by 0.02 a frame and ends.
class MotionBlurScreenEffect : public ImageEffectBase {
public:
    static constexpr float kDelayThreshold = 0.0001f;

    float mSampleDist = 0.26f;
    float mSampleStrength = 2.94f;
    float mDelayTime = 0;
    int mDownSampleCount = 4;
    float mLastTime = 0.2f;
    float mPassTime = 0;
    engine::lua::LuaFunction mEndCallBack;
    float mBeginSampleDist = -1;
    bool mBeginDistude = false;
    bool mDebug = false;
    static inline int mWidth = 0;
    static inline int mHeight = 0;

    // A down-sample of 0 or less leaves no size to blur at: the effect then draws nothing.
    void init(int downSampleCount, float sampleDist, float sampleStrength, float lastTime, float delayTime,
              engine::lua::LuaFunction callBack);
    void SetArg(float sampleDist, float sampleStrength);

    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) override;

protected:
    void Awake() override;
    void Update() override;
};

// Ramps its blur in over `mSChangeTime` seconds and out over the last `mEChangeTime` of
// `mLastTime`, then ends.
class MotionBlurScreenEffectSec : public ImageEffectBase {
public:
    static constexpr float kDelayThreshold = 0.0001f;

    float mSampleDist = 0.26f;
    float mSampleStrength = 2.94f;
    float mDelayTime = 0;
    float mLastTime = 0.2f;
    float mPassTime = 0;
    float mSChangeTime = 0;
    float mEChangeTime = 0;
    engine::lua::LuaFunction mEndCallBack;
    static inline int mWidth = 0;
    static inline int mHeight = 0;

    void init(int downSampleCount, float sampleDist, float sampleStrength, float sChangeTime, float eChangeTime,
              float lastTime, float delayTime, engine::lua::LuaFunction callBack);

    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) override;

protected:
    void Awake() override;
    void Update() override;
};

// A lightning flash: the picture brightened along one of two curves, with the lightning sprite
// (the camera's child "light") shown on the falling edges.
class RainLightScreenEffect : public ImageEffectBase {
public:
    static constexpr std::array<float, 5> flash_twice_intensities{0, 0.8f, 0.3f, 1, 0};
    static constexpr std::array<float, 5> flash_twice_times{0, 0.2f, 0.45f, 0.65f, 1};
    static constexpr std::array<float, 7> flash_thrice_intensities{0, 0.7f, 0.3f, 1, 0.5f, 0.75f, 0};
    static constexpr std::array<float, 7> flash_thrice_times{0, 0.1f, 0.2f, 0.5f, 0.6f, 0.75f, 1};

    screenfx::RT mainRT;
    engine::Ref<engine::Camera> camera;
    float intensity = 1;
    float mPastTime = 0;
    float mTotalTime = 1;
    float max_intensity = 1;
    bool is_show_light = false;
    const float* flash_intensities = flash_twice_intensities.data();
    const float* flash_times = flash_twice_times.data();
    int flash_points = static_cast<int>(flash_twice_times.size());
    int cur_state = 0;
    engine::Ref<engine::MeshRenderer> light_renderer;
    int lightSpriteFrame = 4;

    // Starts a flash of `totalTime` seconds (two thirds of it on the shorter curve), restarting
    // one under way.
    void LightScreen(float totalTime, float intensity, int lightSpriteFrame);
    // The 2 × 2 quad over -1..1.
    static std::shared_ptr<engine::Mesh> createMesh();

    void OnPreRender() override;
    void OnPostRender() override;

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    void ShowSprite(bool show);
};
