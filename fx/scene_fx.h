#pragma once
// An effect placed in the world by a script: rented from CSceneFxManager, created from the shared
// request record, then ticked by the effect manager's per-frame walk, which calls its success
// callbacks once its object is there, plays it and ends it by its type (destroyed or hidden after
// one play, or playing until destroyed).
//
// Scripts hold a record with its rent serial: once it went back to the pool, the handle, and the
// collector's Destroy on it, are no-ops even when the record serves another effect. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "core/lua_pooled_ref.h"
#include "engine/lua/reference.h"
#include "engine/math.h"
#include "engine/object.h"
#include "foundation/object_pool.h"
#include "foundation/singleton.h"
#include "fx/fx_types.h"
#include "resources/asset_pri.h"

class ParticleInstance;
class SceneFx;

template <>
struct LuaPooledHandle<SceneFx> : std::true_type {};

class SceneFx : public Systool::IPooledObjSupporter, public Systool::PooledRecord<SceneFx> {
public:
    enum class SceneFxType : int { PlayOnceDestroy = 0, PlayOnceHide = 1, PlayLoop = 2, None = 3 };
    using mSuccessCallBack = std::function<void(SceneFx*)>;

    SceneFx() = default;
    ~SceneFx() override;
    SceneFx(const SceneFx&) = delete;
    SceneFx& operator=(const SceneFx&) = delete;

    // The request of a world effect. A record fresh from its constructor has every field zero;
    // Reset gives the defaults scripts start from.
    struct BuildInfo {
        void Reset();
        std::string fxName;
        engine::Vector3 spawnPos{};
        SceneFxType fxType = SceneFxType::PlayOnceDestroy;
        FxWeight fxWeight = FxWeight::DontDestroyOnLoad;
        engine::lua::LuaFunction sucCallBack;
        engine::lua::LuaFunction destroyCallBack;
        bool forceCreate = false;
        // Carried for scripts; nothing reads them.
        int repeatTimes = 0;
        FxHideStrategy hideFxStrategy = FxHideStrategy::HideHighLevel;
        bool isFitScale = false;
        AssetPRI pri = static_cast<AssetPRI>(0);
        SceneFx::mSuccessCallBack mSuccessCallBack;
    };
    // The request record scripts share.
    static std::shared_ptr<BuildInfo>& mSceneBuildInfo();

    void Create(const BuildInfo& info);
    // The effect manager's per-frame step.
    void Update();
    void Play();
    void CalcTimeOut();
    bool IsTimeOut() const;
    bool IsOnceTimeOut(float extra) const;
    void Clear();
    void Destroy();
    void Dispose() { Clear(); }
    void Reset() override;

    // ---- controls ----
    // World position (x, y, -z): the z axis points the other way in the game's coordinates.
    void SetPosition(float x, float y, float z);
    void SetLocalPosition(float x, float y, float z);
    engine::Vector3 GetPosition() const;
    void SetRotate(engine::Vector3 axis, float angle, engine::Space space);
    void SetRotateZ(float angle);
    void SetAbsoluteZ(float angle);
    void LookAtTarget(engine::Vector3 position, bool onlyRoot);
    void SetHideObject(bool hide);
    engine::SceneObject* GetFxObject() const;
    engine::SceneObject* GetEffectObject() const { return GetFxObject(); }
    void SetScale(float factor);
    void SetLightningEffect(engine::SceneObject* target, int segmentFactor, engine::Vector3 targetPosition,
                            engine::Vector3 offset, engine::Color color, float startWidth, float endWidth, float noise);
    void SetMaskDistortionEffect(const std::string& childName, float timeFactor, float strength, float delay,
                                 float duration, bool alphaMask, const std::string& noiseTexture, int maskDownSample,
                                 int mainDownSample);
    void SetLayer(int layer);
    void EnableEmission(bool enabled);
    void Pause();
    void Resume();
    bool IsFxHideByPerformance() const;
    FxHideStrategy GetHideAdvanceEffect() const;
    void SetPlaySpeed(float speed);
    void OpenUiSpecialEffect(bool open);
    const std::string& GetEffectName() const { return m_effectName; }
    void SetEffectName(const std::string& name) { m_effectName = name; }

    ParticleInstance* FX = nullptr;
    engine::Vector3 SpawnPos{};
    float SpawnTime = 0.0f;
    float TimeOutDate = 0.0f;
    SceneFxType FxType = SceneFxType::PlayOnceDestroy;
    bool mHasCalledLuaCB = false;
    engine::lua::LuaFunction mDestroyLuaCB;
    mSuccessCallBack mSuccCallBack;
    bool mIsPlaying = false;
    std::string m_effectName;

private:
    void DestroyPlayOnceFx();
    void DisposeDestroyCallBack(bool call);
};

using SceneFxBuildInfo = SceneFx::BuildInfo;

class CSceneFxManager : public Singleton<CSceneFxManager> {
public:
    static constexpr int kPoolMin = 10;
    static constexpr int kPoolShrinkPoint = 10;

    CSceneFxManager();
    SceneFx* CreateSceneFx();
    // Back to the pool, which resets it; a record the pool does not own is left alone.
    void DestroySceneFx(SceneFx* fx);
    Systool::ObjectPool<SceneFx>& Pool() { return mSceneFxPool; }

private:
    Systool::ObjectPool<SceneFx> mSceneFxPool;
};
