/*
 * Runs a scene effect from request to release on top of a ParticleInstance held in FX. Create asks
 * FxManager for the instance; Update waits until it is complete, reports success once, starts it
 * and ends the play-once kinds when their time is up. Destroy and DestroyPlayOnceFx hand the
 * instance back, run the destroy callback and return the record to the pool in CSceneFxManager.
 * The control methods mostly forward to FX and do nothing without it, so a setting made too early
 * is not remembered here.
 */
#include "fx/scene_fx.h"

#include <exception>

#include "engine/time.h"
#include "foundation/qlog.h"
#include "fx/fx_manager.h"
#include "fx/particle_instance.h"

namespace {

float Now() { return static_cast<float>(engine::Time::time()); }

bool IsPlayOnce(SceneFx::SceneFxType t) {
    return t == SceneFx::SceneFxType::PlayOnceDestroy || t == SceneFx::SceneFxType::PlayOnceHide;
}

}  // namespace

// Puts a reused request back to neutral and lets go of its callbacks, so the next request does not
// inherit them.
void SceneFx::BuildInfo::Reset() {
    fxName.clear();
    spawnPos = {};
    fxType = SceneFxType::None;
    fxWeight = FxWeight::DestroyOnLoad;
    sucCallBack = {};
    destroyCallBack = {};
    forceCreate = false;
    repeatTimes = 0;
    hideFxStrategy = FxHideStrategy::HideMiddleLevel;
    isFitScale = false;
    pri = AssetPRI::DownloadPRI_Common;
    mSuccessCallBack = nullptr;
}

std::shared_ptr<SceneFx::BuildInfo>& SceneFx::mSceneBuildInfo() {
    static std::shared_ptr<BuildInfo> info = std::make_shared<BuildInfo>();
    return info;
}

SceneFx::~SceneFx() = default;

void SceneFx::Create(const BuildInfo& info) {
    // A destroy callback left from an earlier use is dropped without being run.
    DisposeDestroyCallBack(false);
    mDestroyLuaCB = info.destroyCallBack;
    SpawnTime = Now();
    SpawnPos = info.spawnPos;
    FxType = info.fxType;
    mSuccCallBack = info.mSuccessCallBack;
    FX = FxManager::Instance()->CreateParticleInstance(info.fxName, SpawnPos, info.fxWeight, info.sucCallBack,
                                                       info.forceCreate, FxHideStrategy::HideHighLevel, false, info.pri);
    // Without an instance the record is not listed with FxManager, and IsTimeOut reports true for
    // it.
    if (FX == nullptr) return;
    if (FxType == SceneFxType::PlayLoop) FX->SetForceLoop(true);
    FxManager::Instance()->AddSceneFx(this);
}

void SceneFx::Update() {
    if (FX == nullptr || !FX->IsCreateComplete() || FX->InstanceObject() == nullptr) return;
    if (!mHasCalledLuaCB) {
        // Set before the call, so an Update reached from inside the callback does not report
        // success again.
        mHasCalledLuaCB = true;
        FX->CallLuaSucCallBack();
        // The callback may have destroyed this effect.
        if (IsIdle() || FX == nullptr || FX->InstanceObject() == nullptr) return;
        if (mSuccCallBack) {
            // The callback receives this record and may end it, so nothing is touched afterwards;
            // playing starts with the next Update.
            mSuccCallBack(this);
            return;
        }
    }
    // A hidden effect is neither started nor ended, but its deadline is not moved: if that passes
    // meanwhile, the effect ends on the first Update after it is shown.
    if (FX->IsHide()) return;
    if (!mIsPlaying) Play();
    if (!IsTimeOut()) return;
    if (FxType == SceneFxType::PlayOnceHide) {
        FX->MyFxSetActive(false, true);
        mIsPlaying = false;
    } else if (FxType == SceneFxType::PlayOnceDestroy) {
        // The record goes back to its pool in here, so no member may be used after it.
        DestroyPlayOnceFx();
    }
}

void SceneFx::Play() {
    if (FX == nullptr || !FX->IsCreateComplete()) return;
    mIsPlaying = true;
    // Restart is asked for only with PlayOnceHide, the kind whose instance is kept after its run.
    FX->Play(0.0f, FxType == SceneFxType::PlayOnceHide);
    CalcTimeOut();
}

void SceneFx::CalcTimeOut() {
    if (!IsPlayOnce(FxType) || FX == nullptr) return;
    // Counted from the start of play, not from Create, so loading does not shorten the run.
    // Starting at 10 with a life time of 2.5 gives a deadline of 12.5.
    SpawnTime = Now();
    TimeOutDate = SpawnTime + FX->LifeTime();
}

bool SceneFx::IsTimeOut() const {
    if (FX != nullptr && FX->IsCreateComplete() && mIsPlaying) {
        // Only the play-once kinds end by time.
        return IsPlayOnce(FxType) && Now() > TimeOutDate;
    }
    // Not playing yet: an instance still loading has not timed out, a missing one has.
    return FX == nullptr;
}

// Asks whether `extra` seconds have passed since the deadline of an effect that is no longer
// playing. With a deadline of 12.5 and an extra of 1 it turns true after 13.5.
bool SceneFx::IsOnceTimeOut(float extra) const {
    if (FX == nullptr) return true;
    if (!FX->IsCreateComplete() || mIsPlaying) return false;
    return Now() > TimeOutDate + extra;
}

// ---- ending ----

void SceneFx::DisposeDestroyCallBack(bool call) {
    if (!mDestroyLuaCB) return;
    // Moved out of the member before the call: a callback that ends the same effect again finds
    // none left, so it runs at most once.
    engine::lua::LuaFunction cb = std::move(mDestroyLuaCB);
    mDestroyLuaCB = {};
    if (call) {
        // A failing script is logged here so that the handle is still disposed and the teardown
        // goes on.
        try {
            cb.Call({});
        } catch (const std::exception& e) {
            QLog::LogError("SceneFx destroy callback failed: {0}", e.what());
        }
    }
    cb.Dispose();
}

void SceneFx::Clear() {
    if (FX != nullptr && FX->InstanceObject() != nullptr) {
        ParticleInstance* fx = FX;
        // Cleared before the hand-over, so code reached from it no longer sees an instance that is
        // on its way out.
        FX = nullptr;
        fx->DestroyOrCacheObject();
    }
    DisposeDestroyCallBack(true);
}

// Clear comes first because it needs the instance and the callback; giving the record to the pool
// comes last because it may then be rented again.
void SceneFx::DestroyPlayOnceFx() {
    Clear();
    FxManager::Instance()->RemoveSceneFx(this);
    CSceneFxManager::Instance()->DestroySceneFx(this);
}

void SceneFx::Destroy() {
    Clear();
    FxManager::Instance()->RemoveSceneFx(this);
    // Listed or not: the record is its pool's again, and the handles that named it read as gone.
    CSceneFxManager::Instance()->DestroySceneFx(this);
}

// Only forgets: the instance is not handed back and a pending destroy callback is disposed without
// running. Clear has to come first for a proper ending.
void SceneFx::Reset() {
    mHasCalledLuaCB = false;
    SpawnPos = {};
    SpawnTime = 0.0f;
    TimeOutDate = 0.0f;
    DisposeDestroyCallBack(false);
    mSuccCallBack = nullptr;
    mIsPlaying = false;
    // An instance whose object went away is not the next user's.
    FX = nullptr;
}

// ---- controls ----

void SceneFx::SetPosition(float x, float y, float z) {
    // z changes sign here but not in SetLocalPosition: (1, 2, 3) is stored as (1, 2, -3).
    // GetPosition returns the instance's value without turning it back.
    if (FX != nullptr) FX->SetPos({x, y, -z});
}

void SceneFx::SetLocalPosition(float x, float y, float z) {
    if (FX != nullptr) FX->SetLocalPos({x, y, z});
}

engine::Vector3 SceneFx::GetPosition() const { return FX != nullptr ? FX->Pos() : engine::Vector3{}; }

void SceneFx::SetRotate(engine::Vector3 axis, float angle, engine::Space space) {
    if (engine::SceneObject* o = GetFxObject()) o->Rotate(axis, angle, space);
}

void SceneFx::SetRotateZ(float angle) {
    // Turns about the engine's up axis and adds to the present rotation: 30 twice makes 60.
    if (engine::SceneObject* o = GetFxObject()) o->Rotate(engine::Vector3::up(), angle, engine::Space::Self);
}

void SceneFx::SetAbsoluteZ(float angle) {
    // Replaces the whole rotation, so any tilt about the other two axes is lost.
    if (engine::SceneObject* o = GetFxObject()) o->SetEulerAngles({0.0f, angle, 0.0f});
}

void SceneFx::LookAtTarget(engine::Vector3 position, bool onlyRoot) {
    if (GetFxObject() != nullptr) FX->LookAtTarget(position, onlyRoot);
}

void SceneFx::SetHideObject(bool hide) {
    if (FX != nullptr) FX->SetHideObject(hide);
}

engine::SceneObject* SceneFx::GetFxObject() const { return FX != nullptr ? FX->InstanceObject() : nullptr; }

void SceneFx::SetScale(float factor) {
    if (FX == nullptr) return;
    // Multiplies the present scale, so calling with 2 twice gives 4. Before the object is there,
    // only the instance gets the factor.
    if (engine::SceneObject* o = FX->InstanceObject()) o->SetLocalScale(o->localScale() * factor);
    FX->SetScale(factor);
}

void SceneFx::SetLightningEffect(engine::SceneObject* target, int segmentFactor, engine::Vector3 targetPosition,
                                 engine::Vector3 offset, engine::Color color, float startWidth, float endWidth,
                                 float noise) {
    if (GetFxObject() != nullptr)
        FX->SetLightningEffect(target, segmentFactor, targetPosition, offset, color, startWidth, endWidth, noise);
}

void SceneFx::SetMaskDistortionEffect(const std::string& childName, float timeFactor, float strength, float delay,
                                      float duration, bool alphaMask, const std::string& noiseTexture,
                                      int maskDownSample, int mainDownSample) {
    if (GetFxObject() != nullptr)
        FX->SetMaskDistortionEffect(childName, timeFactor, strength, delay, duration, alphaMask, noiseTexture,
                                    maskDownSample, mainDownSample);
}

void SceneFx::SetLayer(int layer) {
    if (FX != nullptr) FX->SetLayer(layer);
}
void SceneFx::EnableEmission(bool enabled) {
    if (FX != nullptr) FX->EnableEmission(enabled);
}
void SceneFx::Pause() {
    if (FX != nullptr) FX->Pause();
}
void SceneFx::Resume() {
    if (FX != nullptr) FX->Resume();
}
void SceneFx::SetPlaySpeed(float speed) {
    if (FX != nullptr) FX->SetPlaySpeed(speed);
}
void SceneFx::OpenUiSpecialEffect(bool open) {
    if (FX != nullptr) FX->OpenUiSpecialEffect(open);
}

bool SceneFx::IsFxHideByPerformance() const {
    if (FX == nullptr) {
        QLog::LogWarning("IsFxHideByPerformance: fx instance is null");
        return true;
    }
    // An instance still on its placeholder object counts as hidden.
    return FX->IsUsingFakeObject();
}

FxHideStrategy SceneFx::GetHideAdvanceEffect() const {
    if (FX == nullptr) {
        QLog::LogWarning("GetHideAdvanceEffect: fx instance is null");
        return FxHideStrategy::NotHide;
    }
    return FX->GetHideAdvanceEffect();
}

// ---- the pool ----

CSceneFxManager::CSceneFxManager() { mSceneFxPool.Initialize(typeid(SceneFx), {}, kPoolMin, kPoolShrinkPoint); }

// The pool keeps ownership; the plain pointer is good until DestroySceneFx gives the record back.
SceneFx* CSceneFxManager::CreateSceneFx() { return mSceneFxPool.RentObject().get(); }

void CSceneFxManager::DestroySceneFx(SceneFx* fx) {
    // Idle records are skipped, so an ending that was already completed from a callback does not
    // return the same record twice.
    if (fx == nullptr || fx->IsIdle()) return;
    if (int key = mSceneFxPool.GetObjKey(fx); key != 0) mSceneFxPool.GiveBackObject(key);
}
