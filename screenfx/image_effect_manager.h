#pragma once
// The switchboard of the camera image effects. Each switch finds its effect's component (exact
// class) on the main camera's object, adds it when opening and it is not there, writes its
// settings and enables it; closing only disables. Without a main camera nothing happens. It also
// keeps the main camera others draw with and the shared full-screen grid meshes.
#include <memory>
#include <string>

#include "engine/camera.h"
#include "engine/lua/reference.h"
#include "engine/math.h"
#include "engine/mesh.h"
#include "engine/object.h"

class ScreenFadeOut;
class MotionBlurScreenEffect;
class MotionBlurScreenEffectSec;
class ScreenDistortionEffect;
class ScreenDistortionEffect2;
class ScreenDistortionEffect3;
class ScreenDistortionEffect4;
class ScreenWaterWaveEffect;
class ScreenWaveEffect;
class MaskScreenDistortionEffect;

class ImageEffectManager {
public:
    // A main camera with an object, looked up now (not cached).
    static bool IsCameraMainValid();
    // The main camera as cached; looked up again once the cached one is destroyed.
    static engine::Camera* GetMainCamera();
    static engine::SceneObject* GetMainCameraObject();

    static void RedScreenEffect(bool open);
    static void GrayScreenEffect(bool open);
    static void BlurScreenEffect(bool open);
    // Always opens: grey fades in and out again over `deltaTime` seconds at `intensity`.
    static void FadeInGrayScreenEffect(float deltaTime, float intensity);
    static void ScreenCameraFadeOut(bool open, float FadeOutSpeed);
    // On any object, camera or not; the component is added even to close it.
    static void ScreenCameraFadeOut(engine::SceneObject& obj, bool open, float FadeOutSpeed);
    // Destroys every ImageEffectBase effect on the main camera; the others stay.
    static void clearEffect();

    using Callback = engine::lua::LuaFunction;
    // The delayed effects below start once Update has counted their delay down. A delay already
    // at or below the threshold shows the effect from the open call on: the countdown only
    // counts delays above it.
    static void RapidBlurEffect(bool open, float spread_size, int sample_num, int iterations);
    // Answers the component it configured (on close the one it found); null without a main camera.
    static ::MotionBlurScreenEffect* MotionBlurScreenEffect(bool open, int downSampleCount, float SampleDist,
                                                            float SampleStrength, float lastTime, float delayTime,
                                                            Callback callBack);
    static void MotionBlurScreenEffectSec(bool open, int downSampleCount, float SampleDist, float SampleStrength,
                                          float sChangeTime, float eChangeTime, float lastTime, float delayTime,
                                          Callback callBack);
    static void ScreenDistortionEffect(bool open, engine::Vector2 center, float deltaValue, float maxValue,
                                       float waveSize, float delayTime, Callback endCallBack);
    // Distortions 2 to 4 keep their enabled state on open: a new one runs from the next frame
    // whatever its delay, one that has ended waits for its countdown.
    static void ScreenDistortionEffect2(bool open, engine::Vector2 center, float curValue, float deltaValue,
                                        float maxValue, float waveSize, float delayTime, float sampleCnt,
                                        Callback endCallBack);
    // Starts at radius 0.1, at half size.
    static void ScreenDistortionEffect2(bool open, engine::Vector2 center, float deltaValue, float maxValue,
                                        float waveSize, float delayTime, Callback endCallBack);
    static void ScreenDistortionEffect3(bool open, engine::Vector2 center, float curValue, float deltaValue,
                                        float maxValue, float waveSize, float delayTime, float radiusSize,
                                        float beginDist, float sampleCnt, Callback endCallBack);
    static void ScreenDistortionEffect3(bool open, engine::Vector2 center, float deltaValue, float maxValue,
                                        float waveSize, float delayTime, float radiusSize, float beginDist,
                                        Callback endCallBack);
    static void ScreenDistortionEffect4(bool open, engine::Vector2 center, float curValue, float deltaValue,
                                        float maxValue, float waveSize, float delayTime, float radiusSize,
                                        float beginDist, float amplitude, Callback endCallBack);
    // Always opens.
    static void ScreenWaterWaveEffect(float distanceFactor, float timeFactor, float totalFactor, float waveWidth,
                                      float waveSpeed, Callback endCallBack);
    // Without its callback.
    static void CloseScreenWaterWaveEffect();
    // Stays off when its shader is missing.
    static void ScreenWaveEffect(bool open, float sampleCnt, engine::Vector2 center, float distanceFactor,
                                 float timeFactor, float totalFactor, float waveWidth);
    // A motion blur on any camera's object, at once, for `lastTime` seconds, without a callback.
    static void OtherCameraMotionBlur(engine::SceneObject& obj, int downSampleCount, float SampleDist,
                                      float SampleStrength, float lastTime);
    // Three twirls on the main camera, however often called.
    static void waterWaveEffect();
    // The rain's lightning flash; its caller has made sure there is a main camera.
    static void RainLightEffect(float m_LightEffectTime, float m_LightScreenIntensity, int lightSpriteFrame);

    // The shared 30 × 25 and 2 × 2 grids over -1..1. Only null may be written: it destroys the
    // grid, made again on the next read; anything else is refused with an error.
    static const std::shared_ptr<engine::Mesh>& PolygonMesh();
    static void SetPolygonMesh(const std::shared_ptr<engine::Mesh>& mesh);
    static const std::shared_ptr<engine::Mesh>& SquareMesh();
    static void SetSquareMesh(const std::shared_ptr<engine::Mesh>& mesh);
    static std::shared_ptr<engine::Mesh> CreateMesh(int width, int height);

    // The masked distortion on the main camera: added when missing (a new one starts enabled) and
    // given the settings; an existing one keeps its enabled state. Closing disables it.
    static void MaskScreenDistortionEffect(bool open, float distortTimeFactor, float distortStrength, float delayTime,
                                           float duration, bool useAlphaMask, const std::string& noiseTexture,
                                           float maskDownSample, float mainDownSample);

    // Once a frame, from the main loop: counts the start delays down.
    static void Update();

private:
    static inline engine::Ref<engine::Camera> m_mainCamera;
    static inline engine::Ref<ScreenFadeOut> m_ScreenFadeOut;
    static inline engine::Ref<::ScreenDistortionEffect> m_ScreenDistortionEffect;
    static inline engine::Ref<::ScreenDistortionEffect2> m_ScreenDistortionEffect2;
    static inline engine::Ref<::ScreenDistortionEffect3> m_ScreenDistortionEffect3;
    static inline engine::Ref<::ScreenDistortionEffect4> m_ScreenDistortionEffect4;
    static inline engine::Ref<::MotionBlurScreenEffect> m_MotionBlurScreenEffect;
    static inline engine::Ref<::MotionBlurScreenEffectSec> m_MotionBlurScreenEffectSec;
    static inline engine::Ref<::ScreenWaterWaveEffect> m_ScreenWaterWaveEffect;
    static inline engine::Ref<::ScreenWaveEffect> m_ScreenWaveEffect;
    static inline engine::Ref<::MaskScreenDistortionEffect> m_MaskScreenDistortionEffect;
};
