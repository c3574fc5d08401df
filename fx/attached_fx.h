#pragma once
// An effect that belongs to a model: on a bone, parented to the model, following its position
// without its rotation, left behind in the world, or on top of its box collider, as the request's
// stick mode says. It waits out its play delay hidden, knows when it has finished from the moment
// it really started, refits its parts to the terrain once they exist, and takes the controls
// scripts give it. The model's lists drive it; CAttachedFxManager pools the records.
//
// Scripts hold a record with its rent serial: once the model gave it back, the handle reads as
// destroyed even when the record serves another model. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "core/lua_pooled_ref.h"
#include "engine/math.h"
#include "engine/object.h"
#include "foundation/object_pool.h"
#include "foundation/singleton.h"
#include "model/attached_fx_face.h"
#include "model/fx_stick_mode.h"

class AttachedFX;
class ModelObject;
class ParticleInstance;

template <>
struct LuaPooledHandle<AttachedFX> : std::true_type {};

class AttachedFX : public IAttachedFx, public Systool::IPooledObjSupporter, public Systool::PooledRecord<AttachedFX> {
public:
    using TAttachedFxType = ::TAttachedFxType;
    using mSuccessCallBack = std::function<void(AttachedFX*)>;

    // The request record scripts share.
    static std::shared_ptr<AttachFxBuildInfo>& mStaticBuildInfo();

    AttachedFX();
    ~AttachedFX() override;
    AttachedFX(const AttachedFX&) = delete;
    AttachedFX& operator=(const AttachedFX&) = delete;

    bool Create(ModelObject* model, const AttachFxBuildInfo& info) override;
    void Update(ModelObject* model) override;
    bool IsTimeOut() override;
    void SetHideObject(bool hide) override;
    void Clear() override;
    void Dispose() { Clear(); }
    void Reset() override;

    void TryStartPlay();
    void CalcTimeOut();
    void CalcBeforeAttachTemplateTime();
    bool BeforeAttachTemplate() const;

    // ---- controls ----
    void SetRotate(engine::Vector3 axis, float angle, engine::Space space);
    void SetRotateZ(float angle);
    void SetAbsoluteZ(float angle);
    void LookAtTarget(engine::Vector3 position, bool onlyRoot);
    // A single width is the start and the end width; what an overload leaves out is zero.
    void SetLightningEffect(engine::Vector3 targetPosition);
    void SetLightningEffect(int segmentFactor, engine::Vector3 targetPosition, engine::Color color, float width, float noise);
    void SetLightningEffect(engine::SceneObject* target, engine::Vector3 offset);
    void SetLightningEffect(engine::SceneObject* target, int segmentFactor, engine::Vector3 offset, engine::Color color,
                            float width, float noise);
    void SetMaskDistortionEffect(const std::string& childName, float timeFactor, float strength, float delay,
                                 float duration, bool alphaMask, const std::string& noiseTexture, int maskDownSample,
                                 int mainDownSample);
    engine::SceneObject* GetFxObject() const;
    void SetLayer(int layer);
    void SetScale(float factor);
    void EnableEmission(bool enabled);
    void Pause();
    void Resume();
    void SetPlaySpeed(float speed);
    void OpenUiSpecialEffect(bool open);

    // ---- state ----
    ParticleInstance* FX = nullptr;
    FxStickMode StickMode;
    engine::Vector3 SpawnPos{};
    TAttachedFxType mFxType = TAttachedFxType::None;
    float SpawnTime = 0.0f;
    float TimeOutDate = 0.0f;
    engine::Vector3 Offset{};
    float mPlayDelay = 0.0f;
    float mPlayForwardTime = 0.0f;
    float mBreakTime = 0.0f;
    bool mIsPlaying = false;
    bool mHasCalledLuaCB = false;
    bool mForceCreate = false;
    bool mIgnoreCount = false;
    engine::Vector3 mFixedEulerAngle{};
    bool mIsHided = false;
    float BeforeAttachTemplateTime = 0.0f;
    bool mIsChangeTrans = true;
    mSuccessCallBack mSuccCallBack;

    const FxStickMode& GetStickMode() const { return StickMode; }
    ModelObject* ModelParent() const { return mModelParent.Peek(); }

private:
    void Play();
    void ApplyStartRotation(ModelObject& model);
    void KeepFixedAngles();
    void Lightning(engine::SceneObject* target, int segmentFactor, engine::Vector3 targetPosition,
                   engine::Vector3 offset, engine::Color color, float startWidth, float endWidth, float noise);

    Systool::PooledRef<ModelObject> mModelParent;
};

class CAttachedFxManager : public Singleton<CAttachedFxManager> {
public:
    static constexpr int kPoolMin = 50;
    static constexpr int kPoolShrinkPoint = 100;

    CAttachedFxManager();
    // Null when the pool can make none.
    AttachedFX* CreateAttachedFx();
    // Callers run Clear first.
    void DestroyAttachedFx(AttachedFX* fx);
    Systool::ObjectPool<AttachedFX>& Pool() { return mAttachedFxPool; }

private:
    Systool::ObjectPool<AttachedFX> mAttachedFxPool;
};
