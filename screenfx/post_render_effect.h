#pragma once
// The post-processing chain of the main camera. While it is on the camera, the camera draws into
// two targets of the chain's own (colour and depth) instead of the screen; after each render the
// chain runs this frame's switched-on full-screen passes one after another, the last one drawing
// to the screen. With none switched on it copies the colour target to the screen.
//
// Passes live in task slots, run in slot order: 2 is the combined bloom, fog, channel mixer and
// anti-aliasing pass; 3 colour grading, 5 the colour look-up strip, 9 the rapid blur and 10 the
// screen wave; 4, 6, 7 and 8 the depth of field, motion blur, water wave and fade out, whose
// state lives in process-wide objects (post_sub_effects.h). A pass whose material cannot be made
// copies its input, so the frame survives. Between two passes the image goes through
// a pooled temporary of screen size, given back in the same run. With keeping on, the input of
// the last pass stays out until just before the next render, for the photo service to read.
//
// The colour target, every pass output and other effects' full-screen targets use
// defaultRenderTextureFormat(): the packed 11-11-10 float format where the device renders to it,
// so the colour target stays at 32 bits a pixel.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/bloom_params.h"
#include "engine/camera.h"
#include "engine/matrix4x4.h"
#include "engine/object.h"
#include "engine/lua/reference.h"
#include "engine/render_texture.h"
#include "engine/rendering.h"
#include "screenfx/post_sub_effects.h"
#include "resources/ui_resource_user.h"

class ModelObject;

class PostRenderEffect : public engine::Component, public engine::CameraHooks, public UI::IUIResourceUser {
public:
    using RT = std::shared_ptr<engine::RenderTexture>;

    // Its value is the task slot; slots 0 and 1 hold no task.
    enum class PostRenderType {
        Fog = 0,
        Bloom = 1,
        BloomFog = 2,
        ColourScreen = 3,
        DepthOfField = 4,
        Lut = 5,
        MotionBlur = 6,
        WaterWave = 7,
        FadeOut = 8,
        RapidBlur = 9,
        ScreenWave = 10,
        Count = 11,
    };
    using PostRenderCallback = void (PostRenderEffect::*)(const RT& source, const RT& destination);
    struct PostRenderTask {
        std::string name;
        engine::RenderTextureFormat format = engine::RenderTextureFormat::ARGB32;
        PostRenderCallback callback = nullptr;
    };

    static engine::RenderTextureFormat defaultRenderTextureFormat() { return engine::bloom::DefaultEffectFormat(); }
    static engine::RenderTextureFormat defaultHDRRenderTextureFormat() {
        return engine::RenderTexture::DefaultHDRFormat();
    }

    // Disables the chain (the camera then draws to the screen) on a device without image effects
    // or depth textures; otherwise logs the two formats.
    void CheckSupport();

    // Keeping off gives a kept frame back at once, so none stays out after the photo is taken.
    void KeepPostRenderTexture(bool keep);
    // The frame kept after the last run, or null.
    const RT& GetPostRenderTexture() const { return mLastPostRT; }
    // Screen size, no depth; the name has no effect.
    RT GetTemporary(const std::string& name, engine::RenderTextureFormat format);
    // Never gives back the colour target, which is the chain's own.
    void ReleaseTemporary(const RT& texture);
    static void DiscardContents(const RT& texture) {
        if (texture) texture->DiscardContents();
    }
    // A naming hook effects call on their targets; names are not kept here.
    static void SetRenderTextureName(const std::string&, const RT&) {}
    std::string ResourceUserIdentifier() const override { return "PostRenderEffect"; }

    void OpenFastScene(bool, int) {}
    void ChangeFastSceneInfo() {}
    void TestFog(int) {}

    // ---- bloom, fog, channel mixer, anti-aliasing (task slot 2) ----
    void OpenBloom(bool isOpen) { mBloomIsOpen = isOpen; }
    void ChangeBloomInfo(float intensity, float threshold, float softThreshold, float anamorphicRatio, float diffusion,
                         engine::Color bloomAddColor, bool isFastMode);
    void _ChangeBloomInfo();
    void TestBloom(int type) { mBloomTestType = type; }
    void OpenFog(bool isOpen) { mFogIsOpen = isOpen; }
    void ChangeFogInfo(float globalDensity, float startHeight, float heightFallOff, float startDistance,
                       float distanceFallOff, engine::Color fogColor, bool is_linear_h, bool is_linear_d);
    void _ChangeFogInfo();
    void OpenChannelMixer(bool is_open);
    void ChangeChannelMixerColor(const std::vector<float>& mixerColor);
    void OpenFXAA(bool isOpen);
    void SetBloomScale(bool bloomScale) { mBloomScale = bloomScale; }
    void DoBloomRenderFog(const RT& source, const RT& destination);
    void DoFogRender(const RT& source, const RT& destination);

    // ---- colour grading, look-up strip, rapid blur, screen wave (slots 3, 5, 9, 10) ----
    void ChangeColourScreenInfo(bool isOpen, float saturation, float brightness, float contrast);
    void DoColourScreenRender(const RT& source, const RT& destination);
    // Closing also drops the strip: a later opening copies until the next ChangeLutInfo.
    void OpenLut(bool isOpen);
    // Asks the UI asset service for the strip (held under this chain until it is destroyed);
    // until it arrives, or when it cannot be found, the pass copies.
    void ChangeLutInfo(const std::string& dir, const std::string& texture, float blend);
    void DoLutRender(const RT& source, const RT& destination);
    void OpenRapidBlur(bool isOpen) { mRapidBlurIsOpen = isOpen; }
    // sample_num is a shift: the blur works at the source size divided by 2^sample_num.
    void ChangeRapidBlurInfo(float spread_size, int sample_num, int iterations);
    void DoRapidBlurRender(const RT& source, const RT& destination);
    void OpenScreenWaveEffect(bool isOpen) { mScreenWaveOpen = isOpen; }
    void ChangeScreenWaveEffectInfo(engine::Vector2 center, float distanceFactor, float timeFactor, float totalFactor,
                                    float waveWidth);
    void DoScreenWaveRender(const RT& source, const RT& destination);
    const std::shared_ptr<engine::Texture2D>& lutLookupTexture() const { return mLutLookupTexture; }

    // ---- depth of field, motion blur, water wave, fade out (slots 4, 6, 7, 8) ----
    // Opening without a model logs and answers null; closing answers the object there is.
    PostDepthOfField* OpenPostDofEffect(bool open, ModelObject* model, float dist, float range, float blurSpread,
                                        int blurIteration, int blurSample);
    // Each answers its object, null when none was ever made.
    PostMotionBlurEffect* OpenMotionBlurEffect(bool open, int downSampleCount, float sampleDist, float sampleStrength,
                                               float lastTime, float delayTime, engine::lua::LuaFunction callBack);
    PostWaterWaveEffect* OpenWaterWaveEffect(bool open, float distanceFactor, float timeFactor, float totalFactor,
                                             float waveWidth, float waveSpeed, engine::lua::LuaFunction endCallBack);
    PostFadeOutEffect* OpenFadeOutEffect(bool open, float fadeoutspeed, float fadeouttime,
                                         engine::lua::LuaFunction callBack);
    void DoDepthOfFieldRender(const RT& source, const RT& destination);
    void DoMotionBlurRender(const RT& source, const RT& destination);
    void DoWaterWaveRender(const RT& source, const RT& destination);
    void DoFadeOutRender(const RT& source, const RT& destination);
    // Shared so that a script holding one keeps it alive past the chain's tear-down.
    static const std::shared_ptr<PostDepthOfField>& depthOfField() { return mPostDepthOfField; }
    static const std::shared_ptr<PostMotionBlurEffect>& motionBlur() { return mPostMotionBlurEffect; }
    static const std::shared_ptr<PostWaterWaveEffect>& waterWave() { return mPostWaterWaveEffect; }
    static const std::shared_ptr<PostFadeOutEffect>& fadeOut() { return mPostFadeOutEffect; }

    // ---- the model's shadow map ----
    // Follows the model's single renderer from a light at `lightOffset`; a model without one is
    // refused (logged) and nothing changes. orthoSize 0: fit the model's bounds.
    void OpenShadow(ModelObject* target, engine::Vector3 lightOffset, engine::Color shadowColor, int shadowMapSize,
                    float orthoSize);
    // The map stays for the next opening.
    void CloseShadow();
    // A change of either rebuilds the map on the next open frame.
    void SetShadowMapFormat(bool halfRes, bool useMipMap);
    // 0: the shadow camera renders with the main view every frame; otherwise on demand at this rate.
    void SetShadowMapTargetFPS(int fps);
    engine::Camera* shadowCamera() const { return mShadowCamera.Get(); }
    const RT& shadowMap() const { return mShadowMap; }

    // The chain's own targets (null until the first render).
    const RT& colorTarget() const { return mColorRT1; }
    const RT& depthTarget() const { return mDepthRT1; }
    const std::shared_ptr<engine::Material>& bloomFogMaterial() const { return mBloomFogMaterial; }
    const PostRenderTask& task(PostRenderType slot) const { return mPostRenderTaskInfos[static_cast<int>(slot)]; }

    // ---- chain ----
    engine::Ref<engine::Camera> myCamera;
    int mLastScreenWidth = 0;
    int mLastScreenHeight = 0;
    bool mKeepLastPostRT = false;
    bool mDebug = false;

    // ---- bloom, fog, mixer, FXAA ----
    bool mBloomIsOpen = false;
    bool mBloomDebug = false;
    float mBloomIntensity = 1.2f;
    int mBloomIterations = 16;
    float mBloomThreshold = 1.0f;
    float mBloomSoftThreshold = 0.0f;
    float mBloomClamp = 65472.0f;
    float mBloomAnamorphicRatio = 0.0f;
    float mBloomDiffusion = 5.0f;
    bool mBloomScale = true;
    engine::Color mBloomAddColor{0, 0, 0, 0};
    bool mBloomFastMode = false;
    int mTW = 512;
    int mTH = 512;
    int mRealIterations = 1;
    int mBloomTestType = 0;
    bool mFogIsOpen = false;
    engine::Color mFogColor{1, 1, 1, 1};
    float mFogGlobalDensity = 8.0f;
    float mFogStartHeight = 220.0f;
    float mFogHeightFallOff = 12.0f;
    float mFogStartDistance = 40.0f;
    float mFogDistanceFallOff = 1.2f;
    bool mLinearDLastState = false;
    bool mLinearHLastState = false;
    bool mIsChannelMixer = false;
    bool mFXAAOpen = false;

    // ---- colour, LUT, rapid blur, screen wave ----
    bool mColourScreenOpen = false;
    bool mLutIsOpen = false;
    float mLutBlend = 1.0f;
    bool mRapidBlurIsOpen = false;
    int mRapidBlurDownSampleNum = 1;
    float mRapidBlurSpreadSize = 1.0f;
    int mRapidBlurIterations = 2;
    bool mScreenWaveOpen = false;

    // ---- shadow map ----
    bool mFastShadowIsOpen = false;
    int mShadowMapSize = 512;
    int mShadowMapRatio = 1;
    engine::Vector3 mLightOffset{0, 0, 0};
    float mLookPointOffset = 0.0f;
    float mShadowCamOrthoSize = 0.0f;
    engine::Color mShadowColor{1, 1, 1, 1};
    bool mShadowMapReset = false;
    bool mShadowMapHalfRes = false;
    bool mShadowMapUseMipMap = false;
    int mShadowMapRenderTargetFPS = 30;
    int mShadowMapRenderFPS = 30;
    double mShadowMapRenderTime = 0.0;
    double mShadowMapRenderSecond = 0.0;
    int mShadowMapRenderCount = 0;
    float ShadowBias = 0.003f;

    // ---- sub-effects ----
    bool mPostDofOpen = false;
    bool mPostDofDebug = false;
    engine::Ref<engine::SceneObject> mDofFocusOn;
    float mDofDist = 0.0f;
    float mDofRange = 0.5f;
    float mDofBlurSpread = 0.6f;
    int mDofBlurIteration = 3;
    int mDofBlurSample = 2;
    float mDofBlurDist = 0.02f;
    // Shared by every chain: their effects outlive one chain.
    static inline bool mMotionBlurOpen = false;
    static inline bool mWaterWaveOpen = false;
    static inline bool mFadeOutOpen = false;

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;
    void OnPreRender() override;
    void OnPostRender() override;

private:
    bool MakeBloomFogMaterial();
    void RefreshBloomSize();
    void RefreshFogRays();
    void DestroyTargets();
    void CopyPass(const RT& source, const RT& destination);
    // The LUT's UI assets given back, the shadow closed and its map destroyed (its camera's
    // object stays, disabled, for the next chain).
    void DestroyGrade();
    void ShadowStep();
    void MakeShadowCamera();
    void DestroyShadowMap();
    void OnLutArrived(int request, bool ok, std::shared_ptr<engine::Texture2D> texture, const std::string& dir,
                      const std::string& name);

    static inline std::shared_ptr<PostDepthOfField> mPostDepthOfField;
    static inline std::shared_ptr<PostMotionBlurEffect> mPostMotionBlurEffect;
    static inline std::shared_ptr<PostWaterWaveEffect> mPostWaterWaveEffect;
    static inline std::shared_ptr<PostFadeOutEffect> mPostFadeOutEffect;

    RT mColorRT1;
    RT mDepthRT1;
    RT mLastPostRT;
    std::array<PostRenderTask, static_cast<int>(PostRenderType::Count)> mPostRenderTaskInfos;
    std::vector<int> mPostRenderTasks;  // this frame's slots, in order
    std::array<RT, 16> mBloomTextures;
    std::shared_ptr<engine::Shader> mBloomFogShader;
    std::shared_ptr<engine::Material> mBloomFogMaterial;

    std::shared_ptr<engine::Shader> mColourScreenShader;
    std::shared_ptr<engine::Material> mColourScreenMaterial;
    std::shared_ptr<engine::Shader> mLutShader;
    std::shared_ptr<engine::Material> mLutMaterial;
    std::shared_ptr<engine::Texture2D> mLutLookupTexture;
    // Only the newest strip request's answer counts; closing the LUT outdates every one.
    int mLutRequest = 0;
    bool mLutRequested = false;
    std::shared_ptr<engine::Shader> mRapidBlurShader;
    std::shared_ptr<engine::Material> mRapidBlurMaterial;
    std::shared_ptr<engine::Shader> mScreenWaveShader;
    std::shared_ptr<engine::Material> mScreenWaveMaterial;

    engine::Ref<engine::SceneObject> mShadowObject;
    engine::Ref<engine::Camera> mShadowCamera;
    std::shared_ptr<engine::Shader> mFastShadowShader;
    RT mShadowMap;
    engine::Ref<engine::SceneObject> mTargetTransform;
    engine::Ref<engine::Renderer> mTargetInstanceRender;
};
