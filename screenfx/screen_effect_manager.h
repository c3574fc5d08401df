#pragma once
// What Lua switches the post-render chain with. Every operation finds the main camera, puts the
// chain (PostRenderEffect) on its object when it is not there yet, and forwards to it; without a
// main camera it does nothing. The camera and the chain are cached and looked up again once
// destroyed, so a scene change that replaces the main camera gets a fresh chain.
#include <string>
#include <vector>

#include "engine/lua/reference.h"
#include "engine/math.h"
#include "engine/matrix4x4.h"
#include "engine/object.h"

class ModelObject;
class PostRenderEffect;
class PostDepthOfField;
class PostMotionBlurEffect;
class PostWaterWaveEffect;
class PostFadeOutEffect;

class ScreenEffectManager {
public:
    // Caches the main camera's object and the chain on it (adding one); false without a camera.
    static bool Init();
    // Removes the chain from the camera (its tear-down runs) and forgets both.
    static void ClearPostEffect();
    static void OpenBloom(bool isOpenBloom, float intensity, float threshold, float softThreshold,
                          float anamorphicRatio, float diffusion, engine::Color bloomAddColor, bool isFastMode);
    static void TestBloom(int bloomtesttype);
    static void TestFog(int fogtesttype);
    static void OpenFog(bool isOpenFog, float globalDensity, float startHeight, float heightFallOff,
                        float startDistance, float distanceFallOff, engine::Color fogColor, bool is_linear_h,
                        bool is_linear_d);
    static void OpenFastScene(bool isOpenFastScene);
    static void CheckFastScene();
    // Opening needs at least nine mixer values; with fewer nothing changes.
    static void OpenChannelMixer(bool is_open, const std::vector<float>& mixerColor);
    static void OpenAntiAliasing(bool isOpen);
    static void OpenLut(bool isOpenLut, const std::string& dir, const std::string& texture, float blend);
    static void SetColourScreenEffect(bool isOpen, float saturation, float brightness, float contrast);
    static void OpenScreenWaveEffect(bool isOpen, engine::Vector2 center, float distanceFactor, float timeFactor,
                                     float totalFactor, float waveWidth);
    static void OpenRapidBlurEffect(bool isOpen, float spread_size, int sample_num, int iterations);
    // Switches the lens-flare layer on the main camera (adding it once); the chain is not touched.
    static void OpenLensFlare(bool isOpenLensFlare);
    // The timed effects answer their object (null without a main camera or when none was made).
    static PostMotionBlurEffect* OpenMotionBlurEffect(bool open, int downSampleCount, float sampleDist,
                                                      float sampleStrength, float lastTime, float delayTime,
                                                      engine::lua::LuaFunction callBack);
    static PostWaterWaveEffect* OpenWaterWaveEffect(bool open, float distanceFactor, float timeFactor,
                                                    float totalFactor, float waveWidth, float waveSpeed,
                                                    engine::lua::LuaFunction endCallBack);
    static PostFadeOutEffect* OpenFadeOutEffect(bool open, float fadeoutspeed, float fadeouttime,
                                                engine::lua::LuaFunction callBack);
    static void OpenPostDofEffect(bool open, ModelObject* model, float dist, float range, float blurSpread,
                                  int blurIteration, int blurSample);
    // The chain's real-time shadow map of the model; a map size of 0 switches on the model's
    // circle shadow instead.
    static void OpenShadow(ModelObject* target, engine::Vector3 lightOffset, engine::Color shadowColor,
                           int shadowMapSize, float orthoSize);
    // Closes the circle shadow when that was the last one opened, else the chain's shadow; never
    // puts a chain on the camera.
    static void CloseShadow(ModelObject* target);
    // Rows 0-2 of the scene's shadow matrix from twelve or more values (fewer: nothing), set as
    // the global "_gWorldToShadow".
    static void ChangeSceneInfo(const std::vector<float>& shadowMatriList);

    // The chain on the main camera, when one was put there (null otherwise).
    static PostRenderEffect* chain() { return m_PostRenderEffect.Get(); }
    static bool isCircleShadow() { return m_isCircleShadow; }

private:
    static inline engine::Ref<engine::SceneObject> m_mainCamera;
    static inline engine::Ref<PostRenderEffect> m_PostRenderEffect;
    static bool CacheMainCamera();

    static inline bool m_isCircleShadow = false;
    static inline engine::Matrix4x4 shadowMatri = engine::Matrix4x4::identity();
};
