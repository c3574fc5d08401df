/*
 * Puts a particle effect on or near a model and runs it until its time is up. Create asks
 * FxManager for an instance and places or parents it by the stick mode. Update, called each frame
 * with that same model, then runs the one-time callbacks, counts down the delay through
 * TryStartPlay and holds the position or rotation the mode asks for. Play turns the life time into
 * an end time on the engine clock, which IsTimeOut compares. Clear gives the instance back and
 * Reset wipes the record; before a record is reused Clear has to run, because Reset leaves FX as
 * it is.
 */
#include "fx/attached_fx.h"

#include "core/common_const.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "fx/fx_manager.h"
#include "fx/particle_instance.h"
#include "model/model_object.h"

using Mode = FxStickMode::TStickMode;

namespace {

float Now() { return static_cast<float>(engine::Time::time()); }
float FrameTime() { return static_cast<float>(engine::Time::deltaTime()); }

// The modes that leave the effect in the world without a parent. PartFollow joins them once it
// breaks off, because Update rewrites its mode to Spawn.
bool IsSpawnMode(Mode m) { return m == Mode::Spawn || m == Mode::SpawnNoPerspective || m == Mode::SpawnNoRotation; }

}  // namespace

// Returned by reference to the shared pointer itself, so a caller can swap the whole record and
// not only edit its fields.
std::shared_ptr<AttachFxBuildInfo>& AttachedFX::mStaticBuildInfo() {
    static std::shared_ptr<AttachFxBuildInfo> info = std::make_shared<AttachFxBuildInfo>();
    return info;
}

AttachedFX::AttachedFX() {
    Reset();
    Clear();
}

AttachedFX::~AttachedFX() = default;

// ---- creation ----

bool AttachedFX::Create(ModelObject* model, const AttachFxBuildInfo& info) {
    mModelParent = Systool::PooledRef<ModelObject>::Of(model);
    mPlayDelay = info.PlayDelay;
    mPlayForwardTime = info.PlayForwardTime;
    mBreakTime = info.BreakTime;
    // This record needs its own copy: the mode is rewritten below and in Update, while the request
    // may be shared by many effects. The request's StickMode must not be null.
    StickMode.Clone(*info.StickMode);
    Offset = StickMode.Offset;
    mFxType = info.FxType;

    // Null when there is no model or it has no object. Modes that can do without a parent then
    // spawn in the world; the follow modes give up.
    engine::SceneObject* root = model != nullptr ? model->GetInstance().InstanceObject() : nullptr;
    const engine::Vector3 modelPos = model != nullptr ? model->GetPosition() : engine::Vector3{};
    // Creates at SpawnPos as it stands, so a mode that needs a world position must set it first.
    auto make = [&] {
        FX = FxManager::Instance()->CreateParticleInstance(info.PSName, SpawnPos, info.FxWeight, info.SucCallBack,
                                                           info.ForceCreate, FxHideStrategy::HideHighLevel, false,
                                                           info.pri);
        return FX != nullptr;
    };
    // With the model at (10, 0, 5) and an offset of (0, 2, 0) the effect appears at (10, 2, 5).
    // The offset is not turned with the model.
    auto spawn = [&] {
        SpawnPos = modelPos + Offset;
        return make();
    };

    switch (StickMode.Mode) {
        case Mode::Spawn:
        case Mode::FollowNoRotation:
        case Mode::SpawnNoPerspective:
        case Mode::FollowNoRotationNoPerspective:
        case Mode::SpawnNoRotation:
            spawn();
            break;
        case Mode::UserBone:
        case Mode::UserBoneNoRotation:
        case Mode::UserBoneFixedZeroRotation:
        case Mode::UserBoneNoFixedLocalScale: {
            if (root == nullptr) {
                spawn();
                break;
            }
            engine::SceneObject* bone = model->GetInstance().GetBoneByName(StickMode.BoneName, false);
            // Rewriting the mode also matters later: ApplyStartRotation and Update leave a Follow
            // effect's rotation alone, where some bone modes would overwrite it.
            if (bone == nullptr) {
                // A missing bone is no error: the effect follows the model instead.
                StickMode.Mode = Mode::Follow;
                if (make()) FX->Parent(root, Offset);
                break;
            }
            SpawnPos = bone->position() + Offset;
            if (!make()) break;
            // Among the bone modes only this one takes plain parenting; the other three go through
            // ParentFixedScale. For the follow modes below it is the other way round.
            if (StickMode.Mode == Mode::UserBoneNoFixedLocalScale)
                FX->Parent(bone, Offset);
            else
                FX->ParentFixedScale(bone, Offset);
            break;
        }
        case Mode::Follow:
        case Mode::PartFollow:
        case Mode::FollowFixedLocalScale:
            // Refused before anything is created, so there is no instance to give back.
            if (root == nullptr) return false;
            if (!make()) break;
            if (StickMode.Mode == Mode::FollowFixedLocalScale)
                FX->ParentFixedScale(root, Offset);
            else
                FX->Parent(root, Offset);
            break;
        case Mode::BoxColiderTop:
            if (root == nullptr) {
                spawn();
                break;
            }
            // Only this record's Offset is raised, not StickMode.Offset. An offset of 0.5 on a box
            // 2 high becomes 2.5; without a collider it stays 0.5.
            if (engine::BoxCollider* box = model->GetInstance().Boxcollider()) Offset.y += box->size.y;
            if (spawn()) FX->Parent(root, Offset);
            break;
        default:
            return false;
    }
    // Every failed make above ends here, whichever branch it left.
    if (FX == nullptr) return false;
    if (mFxType == TAttachedFxType::StaticFx) FX->SetForceLoop(true);
    // Only the one hide layer is taken from the request; any other value becomes the attach layer.
    FX->SetLayer(info.LayerType == CommonConst::FightingHideEffectLayer ? CommonConst::FightingHideEffectLayer
                                                                         : CommonConst::AttachEffectLayer);
    return true;
}

// ---- playing ----

void AttachedFX::ApplyStartRotation(ModelObject& model) {
    engine::SceneObject* object = FX->InstanceObject();
    if (object == nullptr) return;
    switch (StickMode.Mode) {
        case Mode::Spawn:
        case Mode::FollowNoRotation:
            object->SetEulerAngles(model.GetWantedEulerAngle());
            break;
        case Mode::SpawnNoPerspective:
        case Mode::FollowNoRotationNoPerspective:
            object->SetEulerAngles(model.GetWantedEulerAngleWithoutAdjustAngle());
            break;
        case Mode::UserBoneFixedZeroRotation:
            object->SetLocalEulerAngles({});
            break;
        default:
            break;
    }
}

// Counts down by frame time until the start. A delay of 0.05 at 0.02 a frame goes 0.03, 0.01,
// -0.01 and starts on the third call; the -0.01 is left in mPlayDelay for CalcTimeOut.
void AttachedFX::TryStartPlay() {
    if (mIsPlaying) return;
    mPlayDelay -= FrameTime();
    if (mPlayDelay <= 0.0f) {
        if (FX == nullptr) return;
        if (ModelObject* model = mModelParent.Peek()) ApplyStartRotation(*model);
        Play();
        return;
    }
    // Hidden while it waits.
    if (FX != nullptr && FX->InstanceObject() != nullptr && FX->InstanceObject()->activeSelf()) FX->Stop();
}

// Needs a non-null FX, which TryStartPlay checks. Both time calculations read mPlayDelay, so they
// must come before it is set to -1, or the times would fall a second early.
void AttachedFX::Play() {
    FX->Play(0.0f, false);
    CalcTimeOut();
    CalcBeforeAttachTemplateTime();
    if (ModelObject* model = mModelParent.Peek()) {
        // False means the parts could not be fitted yet. Clearing mIsChangeTrans then marks one
        // more fit as pending, which Update does when BeforeAttachTemplateTime has passed.
        const bool fitted = FX->ChangeTrans(model->GetPosition(), model->GetWantOrg());
        // Parts spawned later are fitted when they are there.
        if (!fitted && BeforeAttachTemplateTime > 0.0f) mIsChangeTrans = false;
    }
    mIsPlaying = true;
    mPlayDelay = -1.0f;
}

// Started at 10.0 with a leftover of -0.01 and a life time of 2, the effect ends at 11.99. With a
// fake object the end is zero, so a playing effect counts as finished as soon as the clock is
// above zero.
void AttachedFX::CalcTimeOut() {
    if (FX != nullptr && !FX->IsUsingFakeObject()) {
        SpawnTime = Now();
        // The remaining delay is zero or the small overshoot of the frame that ended it.
        TimeOutDate = SpawnTime + mPlayDelay + FX->LifeTime();
    } else {
        TimeOutDate = 0.0f;
    }
}

// Holds a moment on the engine clock, not a duration. Zero means that no later fit is due, and
// Play tests for that.
void AttachedFX::CalcBeforeAttachTemplateTime() {
    if (FX != nullptr && !FX->IsUsingFakeObject() && FX->AttachTemplateTime() > 0.0f) {
        SpawnTime = Now();
        BeforeAttachTemplateTime = SpawnTime + mPlayDelay + FX->AttachTemplateTime();
    } else {
        BeforeAttachTemplateTime = 0.0f;
    }
}

// An effect still loading or waiting out its delay is never timed out; a record without an
// instance always is.
bool AttachedFX::IsTimeOut() {
    if (FX != nullptr && FX->IsCreateComplete() && mIsPlaying) return Now() > TimeOutDate;
    return FX == nullptr;
}

// True at most once per pending fit, because Update sets mIsChangeTrans before it fits again.
bool AttachedFX::BeforeAttachTemplate() const {
    if (mIsChangeTrans) return false;
    return FX != nullptr && FX->IsCreateComplete() && mIsPlaying && Now() > BeforeAttachTemplateTime;
}

// ---- per frame ----

void AttachedFX::Update(ModelObject* model) {
    // Names also rejects a model other than the one Create was given, so a stale list entry cannot
    // move this effect.
    if (model == nullptr || !mModelParent.Names(*model)) return;
    // Until the instance is complete nothing below runs, so the play delay starts counting only
    // after loading.
    if (FX == nullptr || !FX->IsCreateComplete() || FX->InstanceObject() == nullptr) return;
    // The flag is set before the call, so an Update made from inside the callback does not call it
    // a second time.
    if (!mHasCalledLuaCB) {
        mHasCalledLuaCB = true;
        FX->CallLuaSucCallBack();
        // The callback may have given this effect back or released its model.
        if (IsIdle() || FX == nullptr || !mModelParent.Names(*model)) return;
    }
    if (mSuccCallBack) {
        // Moved to a local first: the callback may release this record or set a new callback, and
        // the function being run must outlive that.
        mSuccessCallBack cb = std::move(mSuccCallBack);
        mSuccCallBack = nullptr;
        cb(this);
        if (IsIdle() || FX == nullptr || !mModelParent.Names(*model)) return;
    }
    // Hiding also stops the countdown: an effect hidden with 0.3 left still has 0.3 left when it
    // is shown.
    if (!mIsHided) TryStartPlay();
    if (BeforeAttachTemplate()) {
        mIsChangeTrans = true;
        FX->ChangeTrans(model->GetPosition(), model->GetWantOrg());
    }
    engine::SceneObject* object = FX->InstanceObject();
    if (object == nullptr) return;
    switch (StickMode.Mode) {
        // Written every frame, since the effect hangs on a bone and would turn with it.
        case Mode::UserBoneNoRotation:
            object->SetEulerAngles(mFixedEulerAngle);
            break;
        // These modes have no parent, so the position is copied from the model each frame and the
        // rotation is left alone.
        case Mode::FollowNoRotation:
        case Mode::FollowNoRotationNoPerspective:
            object->SetPosition(model->GetPosition() + Offset);
            break;
        case Mode::PartFollow:
            // Runs down from the first update after loading, even during the play delay or while
            // hidden. A break time of zero lets go on that first update. The switch to Spawn keeps
            // this branch from running again.
            mBreakTime -= FrameTime();
            if (mBreakTime <= 0.0f) {
                FX->UnParent();
                StickMode.Mode = Mode::Spawn;
            }
            break;
        default:
            break;
    }
}

// ---- controls ----

void AttachedFX::KeepFixedAngles() {
    // Without this, the next Update would put the old angles back and undo the turn. Callers check
    // GetFxObject first, as the object is used unchecked here.
    if (StickMode.Mode == Mode::UserBoneNoRotation) mFixedEulerAngle = FX->InstanceObject()->eulerAngles();
}

void AttachedFX::SetRotate(engine::Vector3 axis, float angle, engine::Space space) {
    if (GetFxObject() == nullptr) return;
    FX->InstanceObject()->Rotate(axis, angle, space);
    KeepFixedAngles();
}

void AttachedFX::SetRotateZ(float angle) {
    if (GetFxObject() == nullptr) return;
    // Despite the name, the turn is about the object's own up axis, added to the rotation it has.
    FX->InstanceObject()->Rotate(engine::Vector3::up(), angle, engine::Space::Self);
    KeepFixedAngles();
}

void AttachedFX::SetAbsoluteZ(float angle) {
    if (GetFxObject() == nullptr) return;
    // Replaces the whole world rotation: 90 gives (0, 90, 0), and any tilt is lost.
    FX->InstanceObject()->SetEulerAngles({0.0f, angle, 0.0f});
    KeepFixedAngles();
}

void AttachedFX::LookAtTarget(engine::Vector3 position, bool onlyRoot) {
    if (GetFxObject() != nullptr) FX->LookAtTarget(position, onlyRoot);
}

// All the overloads end here, so the check for a missing object is made in one place.
void AttachedFX::Lightning(engine::SceneObject* target, int segmentFactor, engine::Vector3 targetPosition,
                           engine::Vector3 offset, engine::Color color, float startWidth, float endWidth, float noise) {
    if (GetFxObject() != nullptr)
        FX->SetLightningEffect(target, segmentFactor, targetPosition, offset, color, startWidth, endWidth, noise);
}

void AttachedFX::SetLightningEffect(engine::Vector3 targetPosition) {
    Lightning(nullptr, 0, targetPosition, {}, {}, 0.0f, 0.0f, 0.0f);
}
void AttachedFX::SetLightningEffect(int segmentFactor, engine::Vector3 targetPosition, engine::Color color, float width,
                                    float noise) {
    Lightning(nullptr, segmentFactor, targetPosition, {}, color, width, width, noise);
}
void AttachedFX::SetLightningEffect(engine::SceneObject* target, engine::Vector3 offset) {
    Lightning(target, 0, {}, offset, {}, 0.0f, 0.0f, 0.0f);
}
void AttachedFX::SetLightningEffect(engine::SceneObject* target, int segmentFactor, engine::Vector3 offset,
                                    engine::Color color, float width, float noise) {
    Lightning(target, segmentFactor, {}, offset, color, width, width, noise);
}

void AttachedFX::SetMaskDistortionEffect(const std::string& childName, float timeFactor, float strength, float delay,
                                         float duration, bool alphaMask, const std::string& noiseTexture,
                                         int maskDownSample, int mainDownSample) {
    if (GetFxObject() != nullptr)
        FX->SetMaskDistortionEffect(childName, timeFactor, strength, delay, duration, alphaMask, noiseTexture,
                                    maskDownSample, mainDownSample);
}

engine::SceneObject* AttachedFX::GetFxObject() const { return FX != nullptr ? FX->InstanceObject() : nullptr; }

void AttachedFX::SetHideObject(bool hide) {
    if (GetFxObject() != nullptr) FX->SetHideObject(hide);
    // Kept even when there is no object yet, so that Update holds back the start.
    mIsHided = hide;
}

void AttachedFX::SetScale(float factor) {
    if (FX == nullptr) return;
    // An effect without a parent gets the factor on its root object as well; a parented one only
    // through the instance's own SetScale.
    if (IsSpawnMode(StickMode.Mode))
        if (engine::SceneObject* object = FX->InstanceObject()) object->SetLocalScale({factor, factor, factor});
    FX->SetScale(factor);
}

void AttachedFX::SetLayer(int layer) {
    if (FX != nullptr) FX->SetLayer(layer);
}
void AttachedFX::EnableEmission(bool enabled) {
    if (FX != nullptr) FX->EnableEmission(enabled);
}
void AttachedFX::Pause() {
    if (FX != nullptr) FX->Pause();
}
void AttachedFX::Resume() {
    if (FX != nullptr) FX->Resume();
}
void AttachedFX::SetPlaySpeed(float speed) {
    if (FX != nullptr) FX->SetPlaySpeed(speed);
}
void AttachedFX::OpenUiSpecialEffect(bool open) {
    if (FX != nullptr) FX->OpenUiSpecialEffect(open);
}

// ---- release ----

void AttachedFX::Clear() {
    // FX is emptied before the instance is released, so a second or nested call finds nothing to
    // give back. The unparenting comes first so that a cached instance does not stay under the
    // model.
    if (FX == nullptr) return;
    ParticleInstance* fx = FX;
    FX = nullptr;
    if (fx->InstanceObject() != nullptr) fx->UnParent();
    fx->DestroyOrCacheObject();
}

void AttachedFX::Reset() {
    mPlayDelay = 0.0f;
    mPlayForwardTime = 0.0f;
    mBreakTime = 0.0f;
    mIsPlaying = false;
    mHasCalledLuaCB = false;
    mForceCreate = false;
    SpawnPos = {};
    mFxType = TAttachedFxType::None;
    SpawnTime = 0.0f;
    TimeOutDate = 0.0f;
    mModelParent = {};
    mIsHided = false;
    BeforeAttachTemplateTime = 0.0f;
    mFixedEulerAngle = {};
    // True means that no fit is pending; only Play clears it.
    mIsChangeTrans = true;
}

// ---- the pool ----

CAttachedFxManager::CAttachedFxManager() {
    mAttachedFxPool.Initialize(typeid(AttachedFX), {}, kPoolMin, kPoolShrinkPoint);
}

// The pointer is on loan from the pool and goes back through DestroyAttachedFx.
AttachedFX* CAttachedFxManager::CreateAttachedFx() { return mAttachedFxPool.RentObject().get(); }

void CAttachedFxManager::DestroyAttachedFx(AttachedFX* fx) {
    if (fx == nullptr) return;
    // Key 0 means the pool does not know this record, and the call then does nothing.
    if (int key = mAttachedFxPool.GetObjKey(fx); key != 0) mAttachedFxPool.GiveBackObject(key);
}
