#pragma once
// The handle of one live effect: the instance view of its object plus what an effect needs, its
// particle systems, lines, trails, animations and the authoring package's components, the quality
// trimming of its parts, play, stop, pause and speed, its life time, lightning and masked
// distortion, and the swap of a loading placeholder for the real object once the template is in.
// Pooled by the effect manager, which hands instances to attached and world effects; scripts
// never hold one.
//
// Look-ups limited to active parts use the instance view's rule: each part's own flag below the
// bound object, the object's own flag not counted, so an effect bound while still switched off
// (templates and their copies are kept off until played) finds what will show when it plays.
// Main thread only.
#include <string>
#include <vector>

#include "engine/lua/reference.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/particle_system.h"
#include "engine/physics.h"
#include "fx/fx_types.h"
#include "model/instance.h"

namespace engine {
class Animation;
class Animator;
class Camera;
class CurveAnimator;
class DelayedAttacher;
class LineRenderer;
class Renderer;
class TrailRenderer;
}  // namespace engine

class ChainLightingFx;
class ParticleTimeout;

class ParticleInstance : public Instance {
public:
    ParticleInstance();

    // ---- binding (Instance overrides) ----
    void Cast(engine::SceneObject* object, bool destroyOldObject) override;
    engine::SceneObject* UnCast() override;
    void SetLayer(int layer) override;
    void Reset() override;
    void Dispose() override;

    // ---- release ----
    // Switches the effect off (position back to the origin) and hands it to the effect manager.
    void DestroyOrCacheObject();
    // The same, only while an object is bound.
    void SafeDestroyOrCacheObject();

    // ---- playing ----
    void Play(float startTime = 0.0f, bool restart = false);
    void Stop();
    void Pause();
    void Resume();
    void MyFxSetActive(bool active, bool resetPos);
    void SetPlaySpeed(float speed);
    void TryUpdatePlaySpeed();
    void SetScale(float factor);
    void EnableEmission(bool enabled);
    void SetHideObject(bool hide);
    bool IsHide() const { return mIsHide; }
    void SetForceLoop(bool loop) { mFroceLoop = loop; }

    // ---- quality trimming ----
    void OpenUiSpecialEffect(bool open);
    void HandleHideEffectStrategy();
    static void HideHighLevelEffect(engine::SceneObject* object);
    static void DisableAllAnimation(engine::SceneObject* object);
    void ShowAllLevelEffect();
    void CanclePlayOnAwake();

    // ---- placement ----
    // Lifts each terrain-following part to the ground around the anchor; true when the effect
    // has any such part.
    bool ChangeTrans(engine::Vector3 parentPosition, float parentAngle);
    void LookAtTarget(engine::Vector3 position, bool onlyRoot);

    // ---- hooks ----
    void SetLightningEffect(engine::SceneObject* target, int segmentFactor, engine::Vector3 targetPosition,
                            engine::Vector3 offset, engine::Color color, float startWidth, float endWidth, float noise);
    void SetMaskDistortionEffect(const std::string& childName, float timeFactor, float strength, float delay,
                                 float duration, bool alphaMask, const std::string& noiseTexture, int maskDownSample,
                                 int mainDownSample);
    void RegisterLuaSucCB(engine::lua::LuaFunction callback);
    void CallLuaSucCallBack();
    // A waiter's completion for an instance on a loading placeholder: its real object replaces
    // the placeholder.
    static void LoadResourceComplete(ParticleInstance* instance);

    bool IsInstanceObjValid() const { return !Empty(); }
    void SetObjectCanBeCache(bool can) { mObjectCanCache = can; }
    bool ObjectCanBeCache() const { return mObjectCanCache; }
    void SetHideAdvanceEffect(FxHideStrategy strategy) { mHideEffectStrategy = strategy; }
    FxHideStrategy GetHideAdvanceEffect() const { return mHideEffectStrategy; }

    // ---- properties ----
    // Given out on first read from a counter shared by every instance; kept for the instance's life.
    int PsKey();
    const std::string& PSName() const { return mPSName; }
    void SetPSName(std::string name) { mPSName = std::move(name); }
    const std::string& PSPoolName() const { return mPSPoolName; }
    void SetPSPoolName(std::string name) { mPSPoolName = std::move(name); }
    bool IsUsingFakeObject() const { return mIsUsingFakeObject; }
    void SetIsUsingFakeObject(bool fake) { mIsUsingFakeObject = fake; }
    bool IsCreateComplete() const { return mCreateComplete; }
    void SetIsCreateComplete(bool complete) { mCreateComplete = complete; }
    bool IsIgnoreCount() const { return mIsIgnoreCount; }
    void SetIsIgnoreCount(bool ignore) { mIsIgnoreCount = ignore; }
    bool IsUIEffect() const { return mIsUIEffect; }
    void SetIsUIEffect(bool ui) { mIsUIEffect = ui; }
    bool ReUseFromPool() const { return mReuseFromPool; }
    void SetReUseFromPool(bool reused) { mReuseFromPool = reused; }
    bool IsPlaying() const { return mPlaying; }
    float PlaySpeed() const { return mPlaySpeed; }
    int Layer() const { return mLayer; }
    engine::Vector3 OriginAngle() const { return mOriginAngle; }
    float DelayRemoveTime() const { return mDelayRemoveTime; }
    void SetDelayRemoveTime(float t) { mDelayRemoveTime = t; }
    // Seconds the effect plays; worked out on first read and kept until the reset.
    float LifeTime();
    // Seconds until the last delayed part is attached; kept until the reset.
    float AttachTemplateTime();
    int ActiveParticleSystemCnt() const;
    int ActiveParticleNumCnt() const;

    const std::vector<engine::Ref<engine::ParticleSystem>>& ParticleSystems() const { return mParticleSystem; }
    const std::vector<engine::Ref<engine::LineRenderer>>& LineRenders() const { return mLineRender; }
    const std::vector<engine::Ref<engine::TrailRenderer>>& TrailRenders() const { return mTrailRender; }
    ChainLightingFx* ChainLighting() const { return mChainLightingFx.Get(); }

private:
    void LookUpComponents(engine::SceneObject& object);
    void ForgetComponents();

    std::vector<engine::Ref<engine::Animator>> mAnimator;
    std::vector<engine::Ref<engine::Animation>> mAnimation;
    std::vector<engine::Ref<engine::CurveAnimator>> mAnimationCurve;
    std::vector<engine::Ref<engine::DelayedAttacher>> mAnimationAttach;
    std::vector<engine::Ref<engine::Renderer>> mRender;
    std::vector<engine::Ref<engine::ParticleSystem>> mParticleSystem;
    std::vector<engine::Ref<engine::LineRenderer>> mLineRender;
    std::vector<engine::Ref<engine::TrailRenderer>> mTrailRender;
    engine::Ref<engine::Camera> mCamera;
    engine::Ref<ChainLightingFx> mChainLightingFx;
    engine::Ref<ParticleTimeout> mParticleTimeout;
    int mPsKey = -1;
    std::string mPSName;
    std::string mPSPoolName;
    bool mIsUsingFakeObject = false;
    bool mPlaying = false;
    bool mIsHide = false;
    bool mCreateComplete = false;
    bool mObjectCanCache = true;
    bool mFroceLoop = false;
    bool mIsIgnoreCount = false;
    bool mIsUIEffect = false;
    bool mReuseFromPool = false;
    FxHideStrategy mHideEffectStrategy = FxHideStrategy::NotHide;
    int mLayer;
    float mMaxLifeTime = -1.0f;
    float mDelayRemoveTime = 0.0f;
    engine::Vector3 mOriginAngle;
    engine::lua::LuaFunction mSucCallBack;
    float mPlaySpeed = 1.0f;
    float mMinAttachTemplateTime = -1.0f;
    // Set while the loaded object replaces the placeholder, so the rebind still counts as one on
    // a placeholder (no trimming, no hiding).
    bool mSwapping = false;

    static inline int hashIndex = 0;
    static inline std::vector<engine::ParticleBurst> mBurstArray = std::vector<engine::ParticleBurst>(4);
};
