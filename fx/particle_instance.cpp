/*
 * Wraps one effect object and drives its parts as a unit: playing, hiding, speed, life time,
 * placement and release. Cast binds an object and fills lists of its components, and the other
 * methods work on those lists rather than searching again. While the real effect is loading, a
 * placeholder object is held, and playing and the hooks do nothing; LoadResourceComplete swaps the
 * real object in. Release goes through Stop and then the manager, and Reset brings the fields back
 * to their unused state for the next use.
 */
#include "fx/particle_instance.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "core/common_const.h"
#include "core/object_common.h"
#include "engine/animation.h"
#include "engine/animator.h"
#include "engine/camera.h"
#include "engine/effect_package.h"
#include "engine/rendering.h"
#include "foundation/qlog.h"
#include "fx/chain_lighting_fx.h"
#include "fx/effect_components.h"
#include "fx/fx_manager.h"
#include "fx/mask_distortion_slot.h"
#include "model/terrain_probe.h"

using engine::Ref;
using engine::SceneObject;
using engine::WalkStep;

namespace {

// The cast also accepts derived types, and one component may land in several lists.
template <class T>
void Keep(engine::Component* c, std::vector<Ref<T>>& out) {
    if (T* t = dynamic_cast<T*>(c)) out.emplace_back(t);
}

// The first match in walk order wins. A reference left from an earlier object would block the new
// one, so it must be reset before a walk.
template <class T>
void KeepFirst(engine::Component* c, Ref<T>& out) {
    if (!out)
        if (T* t = dynamic_cast<T*>(c)) out = t;
}

void SetAnimatorSpeeds(const std::vector<Ref<engine::Animator>>& animators, float speed) {
    for (const auto& a : animators)
        if (a) a->SetSpeed(speed);
}

// The speed of the state of the animation's own clip.
void SetClipSpeed(engine::Animation& a, float speed) {
    // An animation without a clip, or without a state named after it, is left alone.
    if (const auto& clip = a.clip())
        if (engine::AnimationState* s = a.GetState(clip->name())) s->speed = speed;
}

// Authored numbers: a negative or non-finite one adds nothing.
float Amount(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

}  // namespace

ParticleInstance::ParticleInstance() : mLayer(CommonConst::EffectLayer) {}

int ParticleInstance::PsKey() {
    // -1 means no key yet. The key is drawn on the first request and Reset does not touch it, so
    // it stays with this instance through reuse.
    if (mPsKey == -1) mPsKey = ++hashIndex;
    return mPsKey;
}

// ---- binding ----

// Two walks, one with the inactive parts and one without, filling the kept lists in place: an
// effect rebound from the pool finds its parts without allocating.
void ParticleInstance::LookUpComponents(SceneObject& object) {
    // Keep appends and KeepFirst respects what is set, so without this the parts of the previous
    // object would stay in the lists.
    ForgetComponents();
    engine::WalkHierarchy(object, true, [this](SceneObject& o) {
        for (int i = 0; i < o.componentCount(); ++i) {
            engine::Component* c = o.GetComponentAt(i);
            Keep(c, mAnimator);
            Keep(c, mAnimation);
            Keep(c, mAnimationCurve);
            Keep(c, mAnimationAttach);
            Keep(c, mRender);
        }
    });
    // Renderers are switched one by one just for effects with an animator; see the early return in
    // MyFxSetActive.
    if (mAnimator.empty()) mRender.clear();
    // Parts that are inactive by now, such as trimmed ones, stay out of these lists, so they are
    // neither played nor counted in the life time.
    engine::WalkHierarchy(object, false, [this](SceneObject& o) {
        for (int i = 0; i < o.componentCount(); ++i) {
            engine::Component* c = o.GetComponentAt(i);
            Keep(c, mParticleSystem);
            Keep(c, mLineRender);
            Keep(c, mTrailRender);
            KeepFirst(c, mCamera);
            KeepFirst(c, mChainLightingFx);
        }
    });
    mParticleTimeout = object.GetComponent<ParticleTimeout>();
}

void ParticleInstance::ForgetComponents() {
    mAnimator.clear();
    mAnimation.clear();
    mAnimationCurve.clear();
    mAnimationAttach.clear();
    mRender.clear();
    mParticleSystem.clear();
    mLineRender.clear();
    mTrailRender.clear();
    mCamera.Reset();
    mChainLightingFx.Reset();
}

void ParticleInstance::Cast(SceneObject* object, bool destroyOldObject) {
    Instance::Cast(object, destroyOldObject);
    if (SceneObject* o = InstanceObject()) {
        // The order matters: trimming comes before the lookup, whose second walk skips inactive
        // parts, and hiding a UI effect comes after it because it works on the filled lists.
        if (!mIsUIEffect) {
            // A pooled object was trimmed when it was first bound; a placeholder has nothing to trim.
            if (!mReuseFromPool && !mIsUsingFakeObject) HandleHideEffectStrategy();
            OpenUiSpecialEffect(false);
        }
        mOriginAngle = o->localEulerAngles();
        LookUpComponents(*o);
        // A UI effect shows once its owner has run its success callback and plays it.
        if (mIsUIEffect && !mIsUsingFakeObject) MyFxSetActive(false, false);
    } else {
        ForgetComponents();
    }
    mDelayRemoveTime = 0.0f;
    // The longest trail decides: trails of 0.3 and 0.8 seconds give 0.8, and no trails give 0.
    for (const auto& t : mTrailRender)
        if (t) mDelayRemoveTime = std::max(mDelayRemoveTime, t->time);
}

SceneObject* ParticleInstance::UnCast() {
    SceneObject* o = Instance::UnCast();
    mChainLightingFx.Reset();
    mParticleSystem.clear();
    mLineRender.clear();
    // Points left in a trail would show up again when the object is next used, so they are wiped
    // while the references are still held.
    for (auto it = mTrailRender.rbegin(); it != mTrailRender.rend(); ++it)
        if (*it) (*it)->Clear();
    mTrailRender.clear();
    // During a swap the flag must survive this call; LoadResourceComplete lowers it itself once
    // the new object is in.
    if (!mSwapping) mIsUsingFakeObject = false;
    mAnimator.clear();
    mAnimation.clear();
    mAnimationCurve.clear();
    mAnimationAttach.clear();
    mRender.clear();
    return o;
}

void ParticleInstance::SetLayer(int layer) {
    // The layer is remembered even with no object, and LoadResourceComplete gives it to the real
    // one later.
    mLayer = layer;
    SceneObject* o = InstanceObject();
    if (o != nullptr && o->layer() != layer) ObjectCommon::SetObjectAndChildrenLayer(o, layer, CommonConst::UINormalLayer);
}

// ---- trimming ----

void ParticleInstance::HandleHideEffectStrategy() {
    if (mHideEffectStrategy == FxHideStrategy::HideHighLevel) HideHighLevelEffect(InstanceObject());
}

void ParticleInstance::HideHighLevelEffect(SceneObject* object) {
    if (object == nullptr) return;
    engine::WalkHierarchy(*object, false, [](SceneObject& o) {
        for (int i = 0; i < o.componentCount(); ++i) {
            // A part that attaches something after a delay cannot be trimmed by this walk, so the
            // mode is handed to it instead.
            auto* a = dynamic_cast<engine::DelayedAttacher*>(o.GetComponentAt(i));
            if (a != nullptr && a->enabled() && a->delay > 0.0f) a->hideMode = FxHideStrategy::HideHighLevel;
        }
        // The whole name must match here, while ShowAllLevelEffect goes by the ending. Switching
        // the part off hides everything below it, so its children need no visit.
        if (o.name() == FxManager::HighLevelEffectPostFixName) {
            o.SetActive(false);
            return WalkStep::SkipChildren;
        }
        return WalkStep::Continue;
    });
}

void ParticleInstance::OpenUiSpecialEffect(bool open) {
    SceneObject* object = InstanceObject();
    if (object == nullptr || mIsUsingFakeObject) return;
    std::vector<SceneObject*> change;
    // Opening has to visit inactive objects, since those are the ones to switch on; closing can do
    // without them. The test picks just the objects whose flag differs from the wanted one.
    engine::WalkHierarchy(*object, open, [&](SceneObject& o) {
        if (open == !o.activeSelf() && StringUtil::CustomEndsWith(o.name(), FxManager::UISpecialEffectPostFixName))
            change.push_back(&o);
    });
    // Switched after the walk, which reads the flags it goes by.
    for (SceneObject* o : change) o->SetActive(open);
}

void ParticleInstance::ShowAllLevelEffect() {
    SceneObject* object = InstanceObject();
    if (object == nullptr) return;
    // Looks at direct children and no deeper.
    for (int i = 0; i < object->childCount(); ++i) {
        SceneObject* c = object->GetChild(i);
        if (!c->activeSelf() && (StringUtil::CustomEndsWith(c->name(), FxManager::HighLevelEffectPostFixName) ||
                                 StringUtil::CustomEndsWith(c->name(), FxManager::MiddleLevelEffectPostFixName)))
            c->SetActive(true);
    }
}

void ParticleInstance::CanclePlayOnAwake() {
    for (const auto& ps : mParticleSystem)
        if (ps) ps->playOnAwake = false;
}

void ParticleInstance::DisableAllAnimation(SceneObject* object) {
    if (object == nullptr) return;
    // Searches the given object itself instead of using the kept list, so the object need not be
    // bound to this instance.
    for (engine::Animation* a : engine::ComponentsInHierarchy<engine::Animation>(*object, true)) {
        a->Stop();
        a->SetEnabled(false);
    }
}

// ---- showing, hiding, releasing ----

void ParticleInstance::MyFxSetActive(bool active, bool resetPos) {
    SceneObject* object = InstanceObject();
    if (object == nullptr) return;
    mIsHide = !active;
    object->SetActive(active);
    // Without an animator, the object's active flag does the work and the animations are the sole
    // parts switched by hand. The call ends here, before the position reset.
    if (mAnimator.empty()) {
        for (const auto& a : mAnimation) {
            if (!a) continue;
            if (!active) a->Stop();
            a->SetEnabled(active);
        }
        return;
    }
    if (mCamera) mCamera->SetEnabled(active);
    for (auto it = mParticleSystem.rbegin(); it != mParticleSystem.rend(); ++it) {
        engine::ParticleSystem* ps = it->Get();
        if (ps == nullptr) continue;
        // Emptied as well as stopped, so that no old particles appear when the effect is shown
        // again. The false leaves child systems out, as the active ones are in the list
        // themselves.
        if (!active) {
            ps->Stop(false);
            ps->Clear(false);
        }
        ps->SetEmissionEnabled(active);
    }
    if (mChainLightingFx) mChainLightingFx->SetEnabled(active);
    for (const auto& l : mLineRender)
        if (l) l->SetEnabled(active);
    for (const auto& t : mTrailRender)
        if (t) t->SetEnabled(active);
    for (const auto& a : mAnimator)
        if (a) a->SetEnabled(active);
    for (const auto& a : mAnimation) {
        if (!a) continue;
        if (!active) a->Stop();
        a->SetEnabled(active);
    }
    for (const auto& r : mRender)
        if (r) r->SetEnabled(active);
    if (!active && resetPos) SetPos(engine::Vector3{});
}

void ParticleInstance::Stop() {
    MyFxSetActive(false, true);
    // From here on a speed change is just stored; the next Play applies it.
    mPlaying = false;
}

void ParticleInstance::DestroyOrCacheObject() {
    // The parts are stopped and hidden first, while the instance still holds them; the manager
    // then takes the object.
    Stop();
    FxManager::Instance()->DestroyParticleInstance(this);
}

void ParticleInstance::SafeDestroyOrCacheObject() {
    // An instance that holds nothing is left alone, which lets Reset and Dispose call this at any
    // time.
    if (!Empty()) DestroyOrCacheObject();
}

void ParticleInstance::SetHideObject(bool hide) {
    // Switches the object as a whole and, unlike MyFxSetActive, does not stop its animations or
    // clear its particles itself.
    mIsHide = hide;
    SetActive(!hide);
}

// ---- playing ----

void ParticleInstance::Play(float /*startTime*/, bool restart) {
    SceneObject* object = InstanceObject();
    // A placeholder has nothing to play, and mPlaying stays as it was.
    if (object == nullptr || mIsUsingFakeObject) return;
    MyFxSetActive(true, true);
    if (!object->activeSelf()) object->SetActive(true);
    SetAnimatorSpeeds(mAnimator, mPlaySpeed);
    for (const auto& ref : mAnimation) {
        engine::Animation* a = ref.Get();
        if (a == nullptr) continue;
        SetClipSpeed(*a, mPlaySpeed);
        const std::string& name = a->sceneObject()->name();
        // An animation whose object is named by a curve component is not started here, and neither
        // is one that a delayed attacher plays.
        const bool curved = std::any_of(mAnimationCurve.begin(), mAnimationCurve.end(),
                                        [&](const auto& c) { return c && c->HasCurveFor(name); });
        if (curved) continue;
        // Everything from a "clone" part on is played by that part's own copy.
        if (name == "clone") break;
        const bool attached = std::any_of(mAnimationAttach.begin(), mAnimationAttach.end(),
                                          [&](const auto& d) { return d && d->PlaysAnimation(name); });
        if (attached) continue;
        a->Play();
    }
    for (auto it = mParticleSystem.rbegin(); it != mParticleSystem.rend(); ++it) {
        engine::ParticleSystem* ps = it->Get();
        if (ps == nullptr) continue;
        // Without restart, the particles already in the air live on.
        if (restart) ps->Clear(false);
        ps->simulationSpeed = mPlaySpeed;
        ps->Play(false);
        if (mFroceLoop) ps->loop = true;
    }
    mPlaying = true;
}

void ParticleInstance::SetPlaySpeed(float speed) {
    // The margin is the smallest positive float, so this is in effect a test for equality.
    if (std::fabs(speed - mPlaySpeed) <= std::numeric_limits<float>::denorm_min()) return;
    mPlaySpeed = speed;
    TryUpdatePlaySpeed();
}

void ParticleInstance::TryUpdatePlaySpeed() {
    // When the effect is not playing, the stored speed is enough, because Play sets it on every
    // part.
    if (!mPlaying || Empty() || mIsUsingFakeObject) return;
    SetAnimatorSpeeds(mAnimator, mPlaySpeed);
    for (const auto& a : mAnimation)
        if (a) SetClipSpeed(*a, mPlaySpeed);
    for (const auto& ps : mParticleSystem)
        if (ps) ps->simulationSpeed = mPlaySpeed;
}

void ParticleInstance::SetScale(float factor) {
    for (const auto& ps : mParticleSystem)
        if (ps) ps->startSize *= factor;
    mObjectCanCache = false;
}

void ParticleInstance::EnableEmission(bool enabled) {
    for (const auto& ps : mParticleSystem)
        if (ps) ps->SetEmissionEnabled(enabled);
}

void ParticleInstance::Pause() {
    for (const auto& ps : mParticleSystem)
        if (ps) ps->Pause(true);
}

void ParticleInstance::Resume() {
    for (const auto& ps : mParticleSystem)
        if (ps) ps->Play(true);
}

// ---- times and counts ----

float ParticleInstance::LifeTime() {
    // A negative value means not worked out yet; 0 is a valid answer. The result is kept until
    // Reset, so the real object and the play speed should be set before the first call.
    if (mMaxLifeTime >= 0.0f) return mMaxLifeTime;
    float life = 0.0f;
    SceneObject* object = InstanceObject();
    ParticleTimeout* timeout = object != nullptr ? object->GetComponent<ParticleTimeout>() : nullptr;
    if (timeout != nullptr) {
        // The effect says how long it plays, at whatever speed.
        mMaxLifeTime = timeout->Timeout;
        return mMaxLifeTime;
    }
    if (!mParticleSystem.empty()) {
        for (auto it = mParticleSystem.rbegin(); it != mParticleSystem.rend(); ++it) {
            const engine::ParticleSystem* ps = it->Get();
            if (ps == nullptr) continue;
            const float lifetime = Amount(ps->startLifetime);
            // A generous sum rather than an exact end. With delay 0.5, lifetime 2 and bursts at 0
            // and 1, it goes from 2.5 to 4.5 to 7.5, and less one lifetime to 5.5. A steady
            // emission of duration 3 without looping makes it 8.5, which play speed 2 halves to
            // 4.25.
            float a = Amount(ps->startDelay) + lifetime;
            const int bursts = ps->burstCount();
            if (bursts > 0) {
                // The buffer grows and is never shrunk here, so it may be longer than this
                // system's bursts; the loop goes by the count that GetBursts returns.
                if (static_cast<int>(mBurstArray.size()) < bursts) mBurstArray.resize(static_cast<std::size_t>(bursts));
                const int n = ps->GetBursts(mBurstArray);
                for (int i = 0; i < n; ++i) a += Amount(mBurstArray[static_cast<std::size_t>(i)].time) + lifetime;
                a -= lifetime;
            }
            if (!ps->loop && Amount(ps->rateOverTime) >= 0.01f) a += Amount(ps->duration);
            life = std::max(life, a);
        }
        for (const auto& a : mAnimation)
            if (a && a->clip()) life = std::max(life, a->clip()->length());
    } else if (!mAnimation.empty()) {
        for (const auto& a : mAnimation)
            if (a && a->clip()) life = std::max(life, a->clip()->length());
    } else if (!mAnimator.empty()) {
        // The last resort, when there are neither particle systems nor animations: the first
        // animator's current state on layer 0. With no state to read, the life time stays 0.
        const engine::Animator* first = mAnimator.front().Get();
        const engine::AnimatorStateInfo info =
            first != nullptr ? first->GetCurrentAnimatorStateInfo(0) : engine::AnimatorStateInfo{};
        if (first == nullptr || info.shortNameHash == 0)
            QLog::LogError("Get Animator length failed !!! fx = {0}", mPSName);
        else
            life = info.length;
    }
    // Double speed halves the time. A speed of 0 would divide by zero, so the time is then left as
    // authored.
    if (mPlaySpeed != 0.0f) life /= mPlaySpeed;
    mMaxLifeTime = life;
    return mMaxLifeTime;
}

float ParticleInstance::AttachTemplateTime() {
    if (mMinAttachTemplateTime >= 0.0f) return mMinAttachTemplateTime;
    float t = 0.0f;
    // The longest delay plus a margin of 0.1 counts: delays of 0.2 and 0.5 give 0.6. Attachers
    // without a delay add nothing, and the result is cached like the life time.
    for (const auto& a : mAnimationAttach)
        if (a && a->delay > 0.0f) t = std::max(t, a->delay + 0.1f);
    mMinAttachTemplateTime = t;
    return t;
}

int ParticleInstance::ActiveParticleSystemCnt() const {
    int n = 0;
    for (const auto& ps : mParticleSystem)
        if (ps && ps->isPlaying()) ++n;
    return n;
}

int ParticleInstance::ActiveParticleNumCnt() const {
    int n = 0;
    for (const auto& ps : mParticleSystem)
        if (ps && ps->isPlaying()) n += ps->particleCount();
    return n;
}

// ---- placement ----

bool ParticleInstance::ChangeTrans(engine::Vector3 parentPosition, float parentAngle) {
    SceneObject* object = InstanceObject();
    if (object == nullptr) return false;
    auto parts = engine::ComponentsInHierarchy<EffectChangeTrans>(*object, true);
    if (parts.empty()) return false;
    const float h0 = TerrainProbe::GetNowPosHeight(parentPosition.x, parentPosition.z);
    for (EffectChangeTrans* part : parts) {
        // Written as a negated comparison so that a distance that is not a number is skipped too.
        if (part->effectchange != EffectChange::Height || !(part->distance > 0.0f)) continue;
        // Turns a heading measured from the z axis towards x into an angle measured from the x
        // axis. With both angles 0, theta is 90 degrees and the point lies ahead along z; with a
        // parent angle of 90, theta is 0 and it lies along x.
        const double theta = (90.0 - parentAngle - part->angle) * std::acos(-1.0) / 180.0;
        const float x = parentPosition.x + static_cast<float>(part->distance * std::cos(theta));
        const float z = parentPosition.z + static_cast<float>(part->distance * std::sin(theta));
        // The part gets the difference in ground height: ground at 5 under the point and 3 under
        // the parent gives 2.
        part->ChangeHeight(TerrainProbe::GetNowPosHeight(x, z) - h0);
    }
    // True says that such parts exist, even when none of them was moved.
    return true;
}

void ParticleInstance::LookAtTarget(engine::Vector3 position, bool onlyRoot) {
    SceneObject* object = InstanceObject();
    if (object == nullptr) return;
    // The root turns first because turning it moves and turns its children; each system is then
    // aimed from where it ends up.
    object->LookAt(position);
    if (onlyRoot) return;
    for (const auto& ps : mParticleSystem)
        if (ps) ps->sceneObject()->LookAt(position);
}

// ---- hooks ----

void ParticleInstance::SetLightningEffect(SceneObject* target, int segmentFactor, engine::Vector3 targetPosition,
                                          engine::Vector3 offset, engine::Color color, float startWidth,
                                          float endWidth, float noise) {
    SceneObject* object = InstanceObject();
    if (!mCreateComplete || object == nullptr || mIsUsingFakeObject) return;
    // A line the effect brought along is reused. One is added just when there is none, and it is
    // in place before the chain component is added.
    if (mLineRender.empty()) {
        if (auto* line = object->AddComponent<engine::LineRenderer>()) mLineRender = {line};
    }
    if (!mChainLightingFx) mChainLightingFx = object->AddComponent<ChainLightingFx>();
    ChainLightingFx* fx = mChainLightingFx.Get();
    if (fx == nullptr) return;
    fx->targetPos = targetPosition;
    fx->targetTrans = target;
    fx->offsetPos = offset;
    // A factor of 0 or less updates the target and leaves the chain's look as it was set before.
    if (segmentFactor > 0) fx->SetChainArg(color, startWidth, endWidth, segmentFactor, noise);
}

void ParticleInstance::SetMaskDistortionEffect(const std::string& childName, float timeFactor, float strength,
                                               float delay, float duration, bool alphaMask,
                                               const std::string& noiseTexture, int maskDownSample,
                                               int mainDownSample) {
    SceneObject* object = InstanceObject();
    if (!mCreateComplete || object == nullptr || mIsUsingFakeObject) return;
    bool matched = false;
    for (int i = 0; i < object->childCount(); ++i) {
        SceneObject* c = object->GetChild(i);
        // All direct children of that name change layer, and the screen effect is opened once for
        // them together, not once for each.
        if (c->name() != childName) continue;
        c->SetLayer(CommonConst::UI3DLayer);
        matched = true;
    }
    if (matched && MaskDistortionSlot::open)
        MaskDistortionSlot::open(true, {timeFactor, strength, delay, duration, alphaMask, noiseTexture, maskDownSample,
                                        mainDownSample});
}

void ParticleInstance::RegisterLuaSucCB(engine::lua::LuaFunction callback) {
    // One callback is held at a time; the replaced one is disposed so that its Lua reference is
    // released.
    if (mSucCallBack) mSucCallBack.Dispose();
    mSucCallBack = std::move(callback);
}

void ParticleInstance::CallLuaSucCallBack() {
    // Cast hid the UI effect and set this flag. Clearing it does not show the object; that is left
    // to Play.
    if (mIsUIEffect) mIsHide = false;
    if (!mSucCallBack) return;
    // Taken out of the member before the call, so it runs once, and a callback that registers a
    // successor does not dispose itself while running.
    engine::lua::LuaFunction cb = std::move(mSucCallBack);
    mSucCallBack = {};
    try {
        cb.Call({});
    } catch (const std::exception& e) {
        QLog::LogError("ParticleInstance success callback of {0} failed: {1}", mPSName, e.what());
    }
    cb.Dispose();
}

void ParticleInstance::LoadResourceComplete(ParticleInstance* instance) {
    // Acts just while a placeholder is held, so a repeated call, or one for an instance released
    // in the meantime, does nothing.
    if (instance == nullptr || !instance->mIsUsingFakeObject || instance->Empty()) return;
    FxManager* fx = FxManager::Instance();
    // An idle object from the pool is preferred to cloning the template. If both fail, the
    // placeholder stays in place.
    SceneObject* loaded = fx->GetObjectFromPool(instance->mPSPoolName);
    if (loaded == nullptr) loaded = fx->CloneFromTemplate(instance->mPSName);
    if (loaded == nullptr) {
        QLog::LogError("Error:Load effect failed! name: {0}", instance->mPSName);
        return;
    }
    SceneObject* placeholder = instance->InstanceObject();
    int layer = instance->mLayer;
    // A layer given to the placeholder during loading carries over to the real effect, unless it
    // is the default one.
    if (placeholder->layer() != CommonConst::DefaultLayer) {
        layer = placeholder->layer();
        instance->mLayer = layer;
    }
    ObjectCommon::SetObjectAndChildrenLayer(loaded, layer, CommonConst::UINormalLayer);
    // Covers the replacement alone, so that UnCast does not lower the placeholder flag halfway
    // through.
    instance->mSwapping = true;
    SceneObject* old = instance->ReplaceInstanceObject(loaded);
    instance->mSwapping = false;
    fx->AddFakeObjectToPool(old);
    instance->mIsUsingFakeObject = false;
    fx->AddActiveParticleCount(instance->mPSName, instance);
    // Opens the lightning and distortion hooks, which refuse to work before this. Nothing here
    // starts the effect; Play has to follow.
    instance->mCreateComplete = true;
    if (QLog::m_open_log_debug) QLog::LogDebug("ParticleInstance LoadResourceComplete name {0}  instance partical over ", instance->mPSName);
}

// ---- pool ----

void ParticleInstance::Reset() {
    // Must come first: stopping and releasing need the object, the part lists and the name, which
    // are cleared below.
    SafeDestroyOrCacheObject();
    Instance::Reset();
    // Negative marks the time as unknown again; 0 would be taken as the answer for the next
    // effect.
    mMaxLifeTime = -1.0f;
    mObjectCanCache = true;
    mPSName.clear();
    mIsUsingFakeObject = false;
    mPlaying = false;
    mIsHide = false;
    mCreateComplete = false;
    ForgetComponents();
    if (mSucCallBack) mSucCallBack.Dispose();
    mSucCallBack = {};
    mFroceLoop = false;
    mDelayRemoveTime = 0.0f;
    mIsUIEffect = false;
    mOriginAngle = engine::Vector3{};
    mHideEffectStrategy = FxHideStrategy::NotHide;
    mReuseFromPool = false;
    mPlaySpeed = 1.0f;
    mMinAttachTemplateTime = -1.0f;
}

// Gives the object back but leaves the other fields as they are; Reset is what clears them.
void ParticleInstance::Dispose() { SafeDestroyOrCacheObject(); }
