#pragma once
// The chain's passes that keep state of their own: a depth of field that follows a model, a
// radial motion blur that holds and then fades, a water wave that runs for three seconds and a
// fade out. One object of each exists per process, owned by the chain class; the three timed
// ones are stepped by the chain once a frame and report their end after calling their Lua end
// callback once.
#include <memory>

#include "engine/camera.h"
#include "engine/lua/reference.h"
#include "engine/object.h"
#include "engine/render_texture.h"
#include "engine/rendering.h"

class PostRenderEffect;

namespace postfx {
using RT = std::shared_ptr<engine::RenderTexture>;
}

class PostDepthOfField {
public:
    engine::Ref<engine::Camera> mainCamera;
    engine::Ref<engine::SceneObject> FocusOn;
    float FocusDistance = 0.5f;
    float FocusRange = 0.5f;
    float BlurSpread = 0.6f;
    int BlurIterations = 3;
    int BlurDownSample = 2;
    float BlurDistance = 0.02f;
    PostRenderEffect* postRenderEffect = nullptr;
    bool debug = false;

    void Init(engine::Camera* camera, engine::SceneObject* transform, float dist, float range, float blurSpread,
              int blurIteration, int blurSample);
    void SetArgs(PostRenderEffect* pre, float dist, float range, float blurSpread, int blurIteration, int blurSample);
    void SetDepthTex(const postfx::RT& depthTex);
    void OpenDebug(bool on) { debug = on; }
    // Tracks the focus point; never ends the effect.
    bool DoUpdate();
    void DoPostRender(const postfx::RT& source, const postfx::RT& destination);
    const std::shared_ptr<engine::Material>& material() const { return mMaterial; }

private:
    void SetFocusRange();
    std::shared_ptr<engine::Material> mMaterial;
};

class PostMotionBlurEffect {
public:
    float mSampleDist = 0.26f;
    float mSampleStrength = 2.94f;
    float mDelayTime = 0;
    int mDownSampleCount = 4;
    float mLastTime = 0.2f;
    float mPassTime = 0;
    engine::lua::LuaFunction mEndCallBack;
    float mBeginSampleDist = -1;
    bool mBeginDistude = false;
    static inline int mWidth = 0;
    static inline int mHeight = 0;

    // A down-sample count of 0 or less leaves no size to blur at: the pass then copies.
    void Init(int count, float dist, float strength, float lastTime, float delayTime,
              engine::lua::LuaFunction callBack);
    void SetArg(float sampleDist, float sampleStrength);
    void InitShader();
    // True once the fade has run out (the callback has then been called).
    bool DoUpdate();
    void DoPostRender(const postfx::RT& source, const postfx::RT& destination);
    const std::shared_ptr<engine::Material>& material() const { return mMaterial; }

private:
    std::shared_ptr<engine::Shader> mShader;
    std::shared_ptr<engine::Material> mMaterial;
};

class PostWaterWaveEffect {
public:
    static constexpr double kDuration = 3.0;
    float distanceFactor = 60;
    float timeFactor = -30;
    float totalFactor = 1;
    float waveWidth = 0.3f;
    float waveSpeed = 0.6f;
    double waveStartTime = 0;
    engine::lua::LuaFunction mEndCallBack;

    void Init(float distanceFactor, float timeFactor, float totalFactor, float waveWidth, float waveSpeed,
              engine::lua::LuaFunction endCallBack);
    bool DoUpdate();
    void DoPostRender(const postfx::RT& source, const postfx::RT& destination);
    const std::shared_ptr<engine::Material>& material() const { return mMaterial; }

private:
    std::shared_ptr<engine::Material> mMaterial;
};

class PostFadeOutEffect {
public:
    float fadeout_color = 0;
    float fadeout_speed = 0.5f;
    float fadeout_time = 2;
    double start_time = 0;
    engine::lua::LuaFunction mEndCallBack;

    void Init(float fadeOutSpeed, float fadeOutTime, engine::lua::LuaFunction endCallBack);
    bool DoUpdate();
    void DoPostRender(const postfx::RT& source, const postfx::RT& destination);
    const std::shared_ptr<engine::Material>& material() const { return mMaterial; }

private:
    std::shared_ptr<engine::Material> mMaterial;
};
