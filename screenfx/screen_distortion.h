#pragma once
// The effects that bend or blur the whole picture of the main camera: four ring distortions that
// grow a ring from a centre until it reaches its maximum and then end by themselves, the timed
// water ripple, the steady screen wave, the twirl and a fast blur. The switchboard
// (ImageEffectManager) adds them, writes their settings and switches them; it also counts down
// the start delays of the rings.
//
// A ring grows by frames, not by seconds. When it ends it switches itself off, sets its radius
// and step back and calls its end callback once, without arguments; a close never calls it.
//
// Distortions 2 and 4 and the screen wave point the camera at a target of their own before it
// renders and afterwards draw that target to the screen through the shared grid mesh, which
// spares a second full-screen copy. The others draw the finished image into the destination.
#include <memory>
#include <string>

#include "engine/camera.h"
#include "engine/lua/reference.h"
#include "engine/math.h"
#include "engine/mesh.h"
#include "engine/object.h"
#include "screenfx/image_effects.h"

namespace screenfx {

// Calls an effect's end callback once, without arguments, and lets it go. A script error is
// logged, never thrown into the frame.
void CallEndCallBack(engine::lua::LuaFunction& callback, const char* effect);

}  // namespace screenfx

// Ring distortion drawn from the finished image.
class ScreenDistortionEffect : public ImageEffectBase {
public:
    static constexpr float kDelayThreshold = 0.01f;

    float mCurRadius = 0;
    float mDeltaRadius = 0.01f;
    float m_BeginDelataRadius = 0.01f;
    float mMaxRadius = 1.34f;
    engine::Vector2 mCenter{0, 0};
    float m_WaveSize = 0;
    float m_DelayTime = 0;
    engine::lua::LuaFunction m_EndCallBack;
    bool InitAll = false;

    // Radius 0 and the step kept as the first step for the next run.
    void Init(engine::Vector2 center, float deltaValue, float maxValue, float waveSize, float delayTime,
              engine::lua::LuaFunction endCallBack);

    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) override;

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;

private:
    int RadiusId = 0, CenterXId = 0, CenterYId = 0, WaveSizeId = 0;
};

// What distortions 2 to 4 share: the ring, its shader's material and, for the two that redirect
// the camera, the target the camera draws into this frame.
class RingDistortion : public engine::Component, public engine::CameraHooks {
public:
    static constexpr float kDelayThreshold = 0.0001f;

    float mCurRadius = 0;
    float mOrgRadius = 0;
    float mDeltaRadius = 0.01f;
    float mBeginDelataRadius = 0.01f;
    float mMaxRadius = 1.34f;
    engine::Vector2 mCenter{0, 0};
    float mWaveSize = 0;
    float mDelayTime = 0;
    engine::lua::LuaFunction mEndCallBack;
    bool mInitAll = false;
    std::shared_ptr<engine::Material> mDistortionMaterial;
    std::shared_ptr<engine::Mesh> mScreenMesh;
    screenfx::RT mMainRT;

protected:
    explicit RingDistortion(const char* shaderName) : shaderName_(shaderName) {}

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // The values written once on the first frame after an enable.
    virtual void WriteConstants(engine::Material& m);
    // One frame's growth; answers the radius shown this frame (before or after growing).
    virtual float Advance();
    // Back to the start when the ring has ended.
    virtual void Rewind();

    // What every open writes: the radius and the one to restart from, the step and the one to
    // restart with, and the rest as given.
    void Configure(engine::Vector2 center, float curValue, float deltaValue, float maxValue, float waveSize,
                   float delayTime, engine::lua::LuaFunction endCallBack);
    // Points the camera at a new temporary of that size; none (and a warning) for no size.
    void Redirect(const char* className, int width, int height, int depth, bool point);
    // The camera back at the screen; the target drawn there through the grid mesh with `pass`
    // and given back.
    void DrawRedirected(int pass);

private:
    const char* shaderName_;
};

class ScreenDistortionEffect2 : public RingDistortion {
public:
    static inline int mPassNum = 0;
    float mDownSampleCount = 2;

    ScreenDistortionEffect2() : RingDistortion("Z9/FX/ScreenDistortionEffect2") {}
    // Wave size is kept as 2π / waveSize.
    void Init(engine::Vector2 center, float curValue, float deltaValue, float maxValue, float waveSize, float delayTime,
              float sampleCnt, engine::lua::LuaFunction endCallBack);

    void OnPreRender() override;
    void OnPostRender() override;

protected:
    float Advance() override;
};

// Drawn from the finished image; its down-sample is stored and not used.
class ScreenDistortionEffect3 : public RingDistortion {
public:
    float mDownSampleCount = 2;
    float mRadiusSize = 1;
    float mBeginDist = 1.5f;

    ScreenDistortionEffect3() : RingDistortion("Z9/FX/ScreenDistortionEffect3") {}
    void Init(engine::Vector2 center, float curValue, float deltaValue, float maxValue, float waveSize, float delayTime,
              float radiusSize, float beginDist, float sampleCnt, engine::lua::LuaFunction endCallBack);

    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) override;

protected:
    void WriteConstants(engine::Material& m) override;
};

// Renders at full size; shows the radius before growing it and keeps its step at the end.
class ScreenDistortionEffect4 : public RingDistortion {
public:
    float mRadiusSize = 1;
    float mBeginDist = 1.5f;
    float mAmplitude = 0.01f;

    ScreenDistortionEffect4();
    // Wave size as given; amplitude in hundredths.
    void Init(engine::Vector2 center, float curValue, float deltaValue, float maxValue, float waveSize, float delayTime,
              float radiusSize, float beginDist, float amplitude, engine::lua::LuaFunction endCallBack);

    void OnPreRender() override;
    void OnPostRender() override;

protected:
    void WriteConstants(engine::Material& m) override;
    float Advance() override;
    void Rewind() override;
};

// A ripple that spreads from the screen's middle for five seconds after it is enabled, then ends
// with its callback. Opening it again while it runs neither restarts it nor changes what it shows.
class ScreenWaterWaveEffect : public engine::Component, public engine::CameraHooks {
public:
    static constexpr double kDuration = 5;

    float distanceFactor = 60;
    float timeFactor = -30;
    float totalFactor = 1;
    float waveWidth = 0.3f;
    float waveSpeed = 0.6f;
    double waveStartTime = 0;
    bool mInitAll = false;
    std::shared_ptr<engine::Material> mMaterial;
    engine::lua::LuaFunction mEndCallBack;

    void Init(float distanceFactor, float timeFactor, float totalFactor, float waveWidth, float waveSpeed,
              engine::lua::LuaFunction endCallBack);

    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
};

// A wave the shader keeps moving for as long as the component is enabled. It holds its target
// from enable to disable, and the plane-shadow camera draws into it too.
class ScreenWaveEffect : public engine::Component, public engine::CameraHooks {
public:
    static inline int mPassNum = 0;
    screenfx::RT mMainRT;
    std::shared_ptr<engine::Material> mDistortionMaterial;
    std::shared_ptr<engine::Mesh> mScreenMesh;
    float mDownSampleCount = 1;

    // New material and target; without its shader it logs, switches itself off and answers false.
    bool Init(float sampleCnt, engine::Vector2 center, float distanceFactor, float timeFactor, float totalFactor,
              float waveWidth);
    // Gives the target back; the plane-shadow camera draws by itself again.
    void Clear();

    void OnPreRender() override;
    void OnPostRender() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void TakeTarget();
};

class TwirlEffect : public ImageEffectBase {
public:
    engine::Vector2 radius{0.3f, 0.3f};
    float factor = 1;
    // Degrees.
    float angle = 0;
    engine::Vector2 center{0.5f, 0.5f};

    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) override;

protected:
    // Only the shader: a twirl does not ask the device first.
    void Start() override;
    void Update() override;
};

// Blurs by down-sampling and a few widening passes.
class RapidBlurEffect : public engine::Component, public engine::CameraHooks {
public:
    std::string ShaderName = "Z9/ScreenEffect/Rapid_Blur_Effect";
    std::shared_ptr<engine::Shader> CurShader;
    int DownSampleNum = 1;
    float BlurSpreadSize = 1.0f;
    int BlurIterations = 2;
    // The values every rapid blur runs with, taken back into each one every frame.
    static inline int ChangeValue = 1;
    static inline float ChangeValue2 = 1.0f;
    static inline int ChangeValue3 = 2;

    // Written to the shared values as well, so they are what every rapid blur runs with from the
    // next frame on.
    void setArgs(float spread_size, int sample_num, int iterations);
    // Made on first use; gone at every disable.
    const std::shared_ptr<engine::Material>& material();

    bool wantsRenderImage() const override { return true; }
    void OnRenderImage(const screenfx::RT& source, const screenfx::RT& destination) override;

protected:
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    std::shared_ptr<engine::Material> CurMaterial;
};
