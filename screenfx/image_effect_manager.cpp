/*
 * Switches full-screen effects on and off by adding, configuring, enabling or disabling
 * components, mostly on the main camera's object. Opening adds a missing component, while closing
 * usually just disables one that exists. Effects with a start delay are kept in member references:
 * a delay already due shows the effect at once, a longer one is counted down by Update, which
 * therefore has to run once a frame. Without a main camera the calls that need one do nothing.
 */
#include "screenfx/image_effect_manager.h"

#include "engine/grid_mesh.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "screenfx/image_effects.h"
#include "screenfx/mask_screen_distortion_effect.h"
#include "screenfx/motion_blur.h"
#include "screenfx/screen_distortion.h"

namespace {

// Asks for the main camera afresh on each call, so the switches follow a change of main camera.
// GetMainCamera, in contrast, holds on to the one it found.
engine::SceneObject* MainCameraObject() {
    engine::Camera* camera = engine::Camera::main();
    return camera != nullptr ? camera->sceneObject() : nullptr;
}

// Opening adds the component when it is missing; closing only disables one that is there.
template <class T>
void Switch(bool open) {
    engine::SceneObject* o = MainCameraObject();
    if (o == nullptr) return;
    if (open) {
        if (T* c = o->GetOrAddExactComponent<T>()) c->SetEnabled(true);
    } else if (T* c = o->GetExactComponent<T>()) {
        c->SetEnabled(false);
    }
}

// A delayed effect's countdown: only a delay above the threshold is counted, and the effect
// shows in the frame its delay reaches the threshold.
template <class T>
void CountDown(const engine::Ref<T>& kept, float T::*delay, float threshold, float dt) {
    // Get() is tested because the component may be gone, or may never have been opened.
    T* c = kept.Get();
    // Once the delay has reached the threshold this returns early, so the countdown enables an
    // effect a single time and does not touch it afterwards.
    if (c == nullptr || !(c->*delay > threshold)) return;
    c->*delay -= dt;
    // With a threshold of 0, a delay of 0.05 and frames of 0.02, the delay runs 0.03, 0.01, -0.01
    // and the effect shows in the third frame.
    if (c->*delay <= threshold) c->SetEnabled(true);
}

// What the countdown would never do for a delay already at or below its threshold.
template <class T>
void ShowWhenDue(T& c, float delay, float threshold) {
    // The two tests split the range: a delay equal to the threshold is shown here, and one just
    // above it is left to CountDown.
    if (delay <= threshold) c.SetEnabled(true);
}

}  // namespace

bool ImageEffectManager::IsCameraMainValid() { return MainCameraObject() != nullptr; }

engine::Camera* ImageEffectManager::GetMainCamera() {
    // The lookup is repeated only when the kept reference tests false, so a new main camera goes
    // unnoticed while the old reference still holds.
    if (!m_mainCamera) m_mainCamera = engine::Camera::CachedMain();
    return m_mainCamera.Get();
}

engine::SceneObject* ImageEffectManager::GetMainCameraObject() {
    engine::Camera* camera = GetMainCamera();
    return camera != nullptr ? camera->sceneObject() : nullptr;
}

// The leading :: is needed: inside the class the bare name means this method, not the component
// type of the same name. The same holds for the other methods that share a name with their effect.
void ImageEffectManager::RedScreenEffect(bool open) { Switch<::RedScreenEffect>(open); }
void ImageEffectManager::GrayScreenEffect(bool open) { Switch<::GrayScreenEffect>(open); }
void ImageEffectManager::BlurScreenEffect(bool open) { Switch<::BlurScreenEffect>(open); }

void ImageEffectManager::FadeInGrayScreenEffect(float deltaTime, float intensity) {
    engine::SceneObject* o = MainCameraObject();
    if (o == nullptr) return;
    // Adds the component if needed but leaves its enabled flag alone here; the fade is handed over
    // to the component as a whole.
    if (auto* c = o->GetOrAddExactComponent<::GrayScreenEffect>()) c->FadeGrayScreen(deltaTime, intensity);
}

void ImageEffectManager::ScreenCameraFadeOut(bool open, float FadeOutSpeed) {
    engine::SceneObject* o = MainCameraObject();
    if (o == nullptr) return;
    if (open) {
        m_ScreenFadeOut = o->GetOrAddExactComponent<ScreenFadeOut>();
        if (ScreenFadeOut* c = m_ScreenFadeOut.Get()) {
            // The speed is set before enabling, so the component does not start with an older
            // value.
            c->fadeout_speed = FadeOutSpeed;
            c->SetEnabled(true);
        }
    } else {
        // Closing looks the component up again instead of using the kept reference, which may
        // belong to an earlier main camera. The reference becomes null when this camera has none,
        // and FadeOutSpeed is ignored.
        m_ScreenFadeOut = o->GetExactComponent<ScreenFadeOut>();
        if (ScreenFadeOut* c = m_ScreenFadeOut.Get()) c->SetEnabled(false);
    }
}

// The form for an object the caller chooses. Unlike the main camera form it adds the component and
// sets the speed even when open is false, and it leaves m_ScreenFadeOut as it is.
void ImageEffectManager::ScreenCameraFadeOut(engine::SceneObject& obj, bool open, float FadeOutSpeed) {
    ScreenFadeOut* c = obj.GetOrAddExactComponent<ScreenFadeOut>();
    if (c == nullptr) return;
    c->fadeout_speed = FadeOutSpeed;
    c->SetEnabled(open);
}

void ImageEffectManager::clearEffect() {
    // Destroys instead of disabling, so a later open has to add and configure a removed effect
    // anew. The kept references are not reset here, which is why their users test Get() for null.
    if (engine::SceneObject* o = MainCameraObject()) o->DestroyComponentsOf<ImageEffectBase>();
}

const std::shared_ptr<engine::Mesh>& ImageEffectManager::PolygonMesh() { return engine::PolygonMesh(); }
const std::shared_ptr<engine::Mesh>& ImageEffectManager::SquareMesh() { return engine::SquareMesh(); }

// Accepts only null, which asks for the shared mesh to be destroyed. A real mesh is refused with
// an error in the log and changes nothing.
void ImageEffectManager::SetPolygonMesh(const std::shared_ptr<engine::Mesh>& mesh) {
    if (mesh) {
        QLog::LogError("Do not set ImageEffectManager m_PolygonMesh any other null value");
        return;
    }
    engine::DestroyAsset(engine::PolygonMesh().get());
}

// Follows the same null-only rule as SetPolygonMesh, for the shared square mesh.
void ImageEffectManager::SetSquareMesh(const std::shared_ptr<engine::Mesh>& mesh) {
    if (mesh) {
        QLog::LogError("Do not set ImageEffectManager m_SquareMesh any other null value");
        return;
    }
    engine::DestroyAsset(engine::SquareMesh().get());
}

std::shared_ptr<engine::Mesh> ImageEffectManager::CreateMesh(int width, int height) {
    return engine::BuildGridMesh(width, height, "");
}

// ---- distortions, waves, blurs ----

void ImageEffectManager::RapidBlurEffect(bool open, float spread_size, int sample_num, int iterations) {
    engine::SceneObject* o = MainCameraObject();
    if (o == nullptr) return;
    if (!open) {
        if (auto* c = o->GetExactComponent<::RapidBlurEffect>()) c->SetEnabled(false);
        return;
    }
    if (auto* c = o->GetOrAddExactComponent<::RapidBlurEffect>()) {
        // The arguments go in before enabling, so the blur does not begin with those of an earlier
        // call. There is no delay, hence no kept reference for Update.
        c->setArgs(spread_size, sample_num, iterations);
        c->SetEnabled(true);
    }
}

::MotionBlurScreenEffect* ImageEffectManager::MotionBlurScreenEffect(bool open, int downSampleCount, float SampleDist,
                                                                     float SampleStrength, float lastTime,
                                                                     float delayTime, Callback callBack) {
    using C = ::MotionBlurScreenEffect;
    engine::SceneObject* o = MainCameraObject();
    if (o == nullptr) return nullptr;
    // Replacing the kept reference also decides which component Update counts down: the one on the
    // present main camera.
    m_MotionBlurScreenEffect = open ? o->GetOrAddExactComponent<C>() : o->GetExactComponent<C>();
    C* c = m_MotionBlurScreenEffect.Get();
    if (c == nullptr) return nullptr;
    // An effect that is still showing from an earlier call is hidden first, so that the new delay
    // is spent with the effect off and init works on a disabled component.
    c->SetEnabled(false);
    if (open) {
        c->init(downSampleCount, SampleDist, SampleStrength, lastTime, delayTime, std::move(callBack));
        // Must follow init, so that an effect due at once is enabled with its new settings. A
        // longer delay leaves it disabled until Update reaches the threshold.
        ShowWhenDue(*c, delayTime, C::kDelayThreshold);
    }
    // On close this is the component just disabled, so a non-null answer does not mean that the
    // effect is open.
    return c;
}

// Takes the same path as MotionBlurScreenEffect, with two change times more and no component
// returned.
void ImageEffectManager::MotionBlurScreenEffectSec(bool open, int downSampleCount, float SampleDist,
                                                   float SampleStrength, float sChangeTime, float eChangeTime,
                                                   float lastTime, float delayTime, Callback callBack) {
    using C = ::MotionBlurScreenEffectSec;
    engine::SceneObject* o = MainCameraObject();
    if (o == nullptr) return;
    m_MotionBlurScreenEffectSec = open ? o->GetOrAddExactComponent<C>() : o->GetExactComponent<C>();
    C* c = m_MotionBlurScreenEffectSec.Get();
    if (c == nullptr) return;
    c->SetEnabled(false);
    // When closing, the remaining arguments are ignored and the callback passed with them is
    // dropped without being called.
    if (!open) return;
    c->init(downSampleCount, SampleDist, SampleStrength, sChangeTime, eChangeTime, lastTime, delayTime,
            std::move(callBack));
    ShowWhenDue(*c, delayTime, C::kDelayThreshold);
}

// Hides, configures and then shows or delays, in that order, like the motion blurs. The later
// distortions go through OpenRing instead, which does not hide a running effect when it is opened
// again.
void ImageEffectManager::ScreenDistortionEffect(bool open, engine::Vector2 center, float deltaValue, float maxValue,
                                                float waveSize, float delayTime, Callback endCallBack) {
    using C = ::ScreenDistortionEffect;
    engine::SceneObject* o = MainCameraObject();
    if (o == nullptr) return;
    m_ScreenDistortionEffect = open ? o->GetOrAddExactComponent<C>() : o->GetExactComponent<C>();
    C* c = m_ScreenDistortionEffect.Get();
    if (c == nullptr) return;
    c->SetEnabled(false);
    if (!open) return;
    c->Init(center, deltaValue, maxValue, waveSize, delayTime, std::move(endCallBack));
    ShowWhenDue(*c, delayTime, C::kDelayThreshold);
}

namespace {

// Distortions 2 to 4: found or added and configured on open (their enabled state kept), disabled
// on close. Answers the component to configure, null on close or without a main camera.
template <class C>
C* OpenRing(engine::Ref<C>& kept, bool open) {
    engine::SceneObject* o = MainCameraObject();
    if (o == nullptr) return nullptr;
    // Opening may add a component, closing only looks for one. Either way the reference now
    // belongs to the present main camera and may be null.
    kept = open ? o->GetOrAddExactComponent<C>() : o->GetExactComponent<C>();
    C* c = kept.Get();
    if (c != nullptr && !open) c->SetEnabled(false);
    // Null on close lets the callers cover closing, a missing camera and a missing component with
    // one test, and skip Init in all three cases.
    return open ? c : nullptr;
}

}  // namespace

void ImageEffectManager::ScreenDistortionEffect2(bool open, engine::Vector2 center, float curValue, float deltaValue,
                                                 float maxValue, float waveSize, float delayTime, float sampleCnt,
                                                 Callback endCallBack) {
    if (auto* c = OpenRing(m_ScreenDistortionEffect2, open)) {
        c->Init(center, curValue, deltaValue, maxValue, waveSize, delayTime, sampleCnt, std::move(endCallBack));
        // For a component that is already enabled this only matters as a repeat: a ring reopened
        // with a long delay stays visible while the delay runs.
        ShowWhenDue(*c, delayTime, RingDistortion::kDelayThreshold);
    }
}

void ImageEffectManager::ScreenDistortionEffect2(bool open, engine::Vector2 center, float deltaValue, float maxValue,
                                                 float waveSize, float delayTime, Callback endCallBack) {
    // The short form fills in a curValue of 0.1 and a sampleCnt of 2. The full form does the work,
    // so changes to the opening belong there.
    ScreenDistortionEffect2(open, center, 0.1f, deltaValue, maxValue, waveSize, delayTime, 2, std::move(endCallBack));
}

// Adds radiusSize and beginDist to what distortion 2 takes; opening, closing and delay work the
// same way.
void ImageEffectManager::ScreenDistortionEffect3(bool open, engine::Vector2 center, float curValue, float deltaValue,
                                                 float maxValue, float waveSize, float delayTime, float radiusSize,
                                                 float beginDist, float sampleCnt, Callback endCallBack) {
    if (auto* c = OpenRing(m_ScreenDistortionEffect3, open)) {
        c->Init(center, curValue, deltaValue, maxValue, waveSize, delayTime, radiusSize, beginDist, sampleCnt,
                std::move(endCallBack));
        ShowWhenDue(*c, delayTime, RingDistortion::kDelayThreshold);
    }
}

void ImageEffectManager::ScreenDistortionEffect3(bool open, engine::Vector2 center, float deltaValue, float maxValue,
                                                 float waveSize, float delayTime, float radiusSize, float beginDist,
                                                 Callback endCallBack) {
    // Uses the same fixed values as the short form of distortion 2: curValue 0.1 and sampleCnt 2.
    ScreenDistortionEffect3(open, center, 0.1f, deltaValue, maxValue, waveSize, delayTime, radiusSize, beginDist, 2,
                            std::move(endCallBack));
}

// The parameter types match those of the full distortion 3, but the last number is an amplitude
// where that one takes a sample count. A call to the wrong one of the two still compiles.
void ImageEffectManager::ScreenDistortionEffect4(bool open, engine::Vector2 center, float curValue, float deltaValue,
                                                 float maxValue, float waveSize, float delayTime, float radiusSize,
                                                 float beginDist, float amplitude, Callback endCallBack) {
    if (auto* c = OpenRing(m_ScreenDistortionEffect4, open)) {
        c->Init(center, curValue, deltaValue, maxValue, waveSize, delayTime, radiusSize, beginDist, amplitude,
                std::move(endCallBack));
        ShowWhenDue(*c, delayTime, RingDistortion::kDelayThreshold);
    }
}

// Has no open flag and no delay: each call configures the same component again and enables it at
// once. CloseScreenWaterWaveEffect is the counterpart that turns it off.
void ImageEffectManager::ScreenWaterWaveEffect(float distanceFactor, float timeFactor, float totalFactor,
                                               float waveWidth, float waveSpeed, Callback endCallBack) {
    engine::SceneObject* o = MainCameraObject();
    if (o == nullptr) return;
    m_ScreenWaterWaveEffect = o->GetOrAddExactComponent<::ScreenWaterWaveEffect>();
    if (auto* c = m_ScreenWaterWaveEffect.Get()) {
        c->Init(distanceFactor, timeFactor, totalFactor, waveWidth, waveSpeed, std::move(endCallBack));
        c->SetEnabled(true);
    }
}

void ImageEffectManager::CloseScreenWaterWaveEffect() {
    engine::SceneObject* o = MainCameraObject();
    if (o == nullptr) return;
    // Looks without adding, so closing a wave that was never opened creates nothing.
    m_ScreenWaterWaveEffect = o->GetExactComponent<::ScreenWaterWaveEffect>();
    if (auto* c = m_ScreenWaterWaveEffect.Get()) c->SetEnabled(false);
}

void ImageEffectManager::ScreenWaveEffect(bool open, float sampleCnt, engine::Vector2 center, float distanceFactor,
                                          float timeFactor, float totalFactor, float waveWidth) {
    engine::SceneObject* o = MainCameraObject();
    if (o == nullptr) return;
    m_ScreenWaveEffect = open ? o->GetOrAddExactComponent<::ScreenWaveEffect>() : o->GetExactComponent<::ScreenWaveEffect>();
    auto* c = m_ScreenWaveEffect.Get();
    if (c == nullptr) return;
    if (!open) {
        c->SetEnabled(false);
        return;
    }
    // Init can refuse by answering false; the component is then not enabled here and keeps the
    // enabled state it had.
    if (c->Init(sampleCnt, center, distanceFactor, timeFactor, totalFactor, waveWidth)) c->SetEnabled(true);
}

// Works on the caller's object and does not store the component in m_MotionBlurScreenEffect, the
// reference Update counts. So it enables directly and passes a delay of 0 and an empty callback.
void ImageEffectManager::OtherCameraMotionBlur(engine::SceneObject& obj, int downSampleCount, float SampleDist,
                                               float SampleStrength, float lastTime) {
    auto* c = obj.GetOrAddExactComponent<::MotionBlurScreenEffect>();
    if (c == nullptr) return;
    c->SetEnabled(true);
    c->init(downSampleCount, SampleDist, SampleStrength, lastTime, 0, {});
}

void ImageEffectManager::waterWaveEffect() {
    engine::SceneObject* o = MainCameraObject();
    if (o == nullptr) return;
    // Three, not three more a call: extra twirls would run with the defaults and pile up.
    struct Setting {
        float factor, centerX;
    };
    static constexpr Setting kSettings[] = {{0.5f, 0.25f}, {0.5f, 0.5f}, {0.7f, 0.75f}};
    // The count is taken once and raised with each addition: with one twirl present, have starts
    // at 1 and two are added; with three or more, none.
    for (std::size_t have = o->GetComponents<TwirlEffect>().size(); have < std::size(kSettings); ++have)
        o->AddComponent<TwirlEffect>();
    // Fetched again so that the twirls just added are in the list.
    const std::vector<TwirlEffect*> twirls = o->GetComponents<TwirlEffect>();
    // Bounded by both sizes: twirls beyond the third are left alone, and a list that stayed
    // shorter is not overrun.
    for (std::size_t i = 0; i < std::size(kSettings) && i < twirls.size(); ++i) {
        // Only radius.y, factor and center.x are written, so radius.x and center.y keep the values
        // the component has.
        twirls[i]->radius.y = 0.8f;
        twirls[i]->factor = kSettings[i].factor;
        twirls[i]->center.x = kSettings[i].centerX;
    }
}

void ImageEffectManager::RainLightEffect(float m_LightEffectTime, float m_LightScreenIntensity, int lightSpriteFrame) {
    engine::SceneObject* o = MainCameraObject();
    if (o == nullptr) return;
    // There is no closing form. Each call reuses the component and hands it a new flash, without
    // touching its enabled flag here.
    if (auto* c = o->GetOrAddExactComponent<RainLightScreenEffect>())
        c->LightScreen(m_LightEffectTime, m_LightScreenIntensity, lightSpriteFrame);
}

void ImageEffectManager::Update() {
    // One frame time serves all six countdowns. A second call in the same frame would subtract it
    // again and show the effects too early.
    const auto dt = static_cast<float>(engine::Time::deltaTime());
    CountDown(m_ScreenDistortionEffect, &::ScreenDistortionEffect::m_DelayTime, ::ScreenDistortionEffect::kDelayThreshold,
              dt);
    CountDown(m_MotionBlurScreenEffect, &::MotionBlurScreenEffect::mDelayTime, ::MotionBlurScreenEffect::kDelayThreshold,
              dt);
    CountDown(m_MotionBlurScreenEffectSec, &::MotionBlurScreenEffectSec::mDelayTime,
              ::MotionBlurScreenEffectSec::kDelayThreshold, dt);
    // RingDistortion is named explicitly because the delay field belongs to that type, and the
    // kept reference has to be taken as one to it for the member pointer to fit.
    CountDown<RingDistortion>(m_ScreenDistortionEffect2, &RingDistortion::mDelayTime, RingDistortion::kDelayThreshold, dt);
    CountDown<RingDistortion>(m_ScreenDistortionEffect3, &RingDistortion::mDelayTime, RingDistortion::kDelayThreshold, dt);
    CountDown<RingDistortion>(m_ScreenDistortionEffect4, &RingDistortion::mDelayTime, RingDistortion::kDelayThreshold, dt);
}

void ImageEffectManager::MaskScreenDistortionEffect(bool open, float distortTimeFactor, float distortStrength,
                                                    float delayTime, float duration, bool useAlphaMask,
                                                    const std::string& noiseTexture, float maskDownSample,
                                                    float mainDownSample) {
    using C = ::MaskScreenDistortionEffect;
    engine::SceneObject* o = MainCameraObject();
    if (o == nullptr) return;
    m_MaskScreenDistortionEffect = open ? o->GetOrAddExactComponent<C>() : o->GetExactComponent<C>();
    C* c = m_MaskScreenDistortionEffect.Get();
    if (c == nullptr) return;
    if (!open) {
        c->SetEnabled(false);
        return;
    }
    // The delay and the duration both go to the component. This method does not enable it and
    // Update does not count it, unlike the delayed effects above.
    c->SetArg(distortTimeFactor, distortStrength, delayTime, duration, useAlphaMask, noiseTexture, maskDownSample,
              mainDownSample);
}
