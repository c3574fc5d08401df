/*
 * Drives a model's animator and fires Lua callbacks at set points of the playing state. OnInit
 * binds the animator and gathers clip lengths, against which later requests are checked. A request
 * passes through ChangeAnimation to PlayAnimationImpl, which plays or fades, selects the callback
 * list for the new name and rewrites the current record. Update walks that selected list, which is
 * shared with the dictionary, so registrations and removals under the same name reach it directly.
 * Reset unbinds everything, and OnInit has to run again before further requests are accepted.
 */
#include "model/anim_manager.h"

#include <algorithm>

#include "engine/time.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"
#include "model/model_object.h"

// ---- callback entries ----

Systool::ObjectPool<AnimCBObject>& AnimCBObject::Pool() {
    static Systool::ObjectPool<AnimCBObject> pool;
    // A static initializer, so the pool is set up once, on the first call.
    static const bool inited = pool.Initialize(typeid(AnimCBObject), {}, 5, 30);
    (void)inited;
    return pool;
}

std::shared_ptr<AnimCBObject> AnimCBObject::Create() { return Pool().RentObject(); }

void AnimCBObject::Release() {
    Systool::ObjectPool<AnimCBObject>& pool = Pool();
    pool.GiveBackObject(pool.GetObjKey(this));
}

void AnimCBObject::InPool(const std::shared_ptr<AnimCBObject>& entry) {
    if (entry) entry->Release();
}

void AnimCBObject::Reset() {
    anim_name.clear();
    key.clear();
    anim_time = 0.0f;
    anim_mode = AnimCBMode::AnimCBNone;
    have_already_called = false;
    if (lua_callback.IsAlive()) lua_callback.Dispose();
    lua_callback = {};
}

// ---- binding ----

void AnimManager::OnInit(ModelObject* entity) {
    if (entity == nullptr) return;
    mEntity = entity;
    mAnim = entity->GetInstance().ObjAnimation();
    engine::Animator* anim = mAnim.Get();
    // Without a controller no clip list is built, and CheckAnimation then accepts only the name
    // "null".
    if (anim == nullptr || !anim->runtimeAnimatorController()) return;
    anim->SetCullingMode(engine::AnimatorCullingMode::CullUpdateTransforms);
    mClipList = std::make_unique<std::unordered_map<std::string, float>>();
    for (const auto& clip : anim->runtimeAnimatorController()->animationClips())
        if (clip) mClipList->emplace(clip->name(), clip->length());
}

bool AnimManager::CheckAnimation(const std::string& animName) const {
    if (animName.empty() || mAnim.Get() == nullptr) return false;
    // "null" passes with no clip behind it, so callers that need a real clip also look in
    // mClipList.
    if (animName == "null") return true;
    return mClipList && mClipList->count(animName) != 0;
}

// ---- requests ----

bool AnimManager::PlayAnimation(const std::string& animName, float speedMultifer, float startTime, int animWrapMode,
                                EAnimCrossFadeType fadeType, float fadeTime, int layer) {
    if (animName.empty()) return false;
    // One static record serves all managers; each field that the play path reads is written below,
    // so nothing carries over from an earlier request.
    AnimationData& r = msTmpAnimationData;
    r.AnimationName = animName;
    r.AnimationSpeed = speedMultifer;
    r.StartTime = startTime;
    r.FadeTime = fadeTime;
    r.layer = layer;
    r.AnimWrapMode = animWrapMode == 0 ? kWrapClampForever : animWrapMode;
    r.IsCrossFade = fadeType == EAnimCrossFadeType::True || fadeType == EAnimCrossFadeType::Default;
    return ChangeAnimation(r);
}

// True means the request was accepted, even for a name without a clip: the record changes and the
// model is told. The old name is copied first because PlayAnimationImpl overwrites it.
bool AnimManager::ChangeAnimation(const AnimationData& nextAnim) {
    if (mEntity == nullptr || !CheckCanPlayNext(mCurAnimData, nextAnim)) return false;
    const std::string from = mCurAnimData.AnimationName;
    PlayAnimationImpl(nextAnim);
    mEntity->OnAnimationChanged(from, nextAnim.AnimationName);
    return true;
}

// Refuses only a loop asked to play over itself while the loop switch is still on. "run" looping
// over looping "run" is turned down, but goes through once the switch is off, or if either wrap
// mode is not 2.
bool AnimManager::CheckCanPlayNext(const AnimationData& curAnim, const AnimationData& nextAnim) const {
    if (curAnim.AnimWrapMode != kWrapLoop || nextAnim.AnimWrapMode != kWrapLoop ||
        curAnim.AnimationName != nextAnim.AnimationName)
        return true;
    return mAnim.Get() != nullptr && !LoopPlay();
}

bool AnimManager::PlayAnimationImpl(const AnimationData& next) {
    bool played = false;
    engine::Animator* anim = mAnim.Get();
    if (CheckAnimation(next.AnimationName)) {
        // The switch is written when the wrap mode changes, or when a loop follows a loop and
        // finds it off. Going from 8 to 2 turns it on, 2 to 8 turns it off, and 8 to 8 leaves it
        // alone.
        if (mCurAnimData.AnimWrapMode != next.AnimWrapMode)
            SetLoopPlay(next.AnimWrapMode == kWrapLoop);
        else if (mCurAnimData.AnimWrapMode == kWrapLoop && !LoopPlay())
            SetLoopPlay(true);
        anim->SetSpeed(next.AnimationSpeed);
        // With no current animation there is nothing to fade from, so even a cross-fade request
        // plays directly.
        if (mCurAnimData.AnimationName.empty() || !next.IsCrossFade)
            anim->Play(next.AnimationName, next.layer, next.StartTime);
        else
            anim->CrossFade(next.AnimationName, next.FadeTime, next.layer, next.StartTime);
        SetCurCallBackList(next.AnimationName);
        played = true;
    } else if (anim != nullptr) {
        SetLoopPlay(false);
    }
    // Copied out first: the request may be the shared record, and the current one is rewritten.
    const std::string name = next.AnimationName;
    // Written after the branches above, which compare the request with the previous wrap mode and
    // name.
    mCurAnimData.AnimWrapMode = next.AnimWrapMode;
    mCurAnimData.AnimationName = name;
    mCurAnimData.AnimationSpeed = next.AnimationSpeed;
    // Keeps IsPlayingState false for the rest of this frame, so no callback of the new state fires
    // before the next one.
    mCurAnimData.CurrentFrame = static_cast<float>(engine::Time::frameCount());
    return played;
}

// Restarts a state on layer 0 from its beginning. Wrap mode, speed and frame stamp stay as they
// were, and the model is not notified.
void AnimManager::PlayAnimation(const std::string& animName) {
    if (animName.empty() || !CheckAnimation(animName)) return;
    mCurAnimData.AnimationName = animName;
    mAnim.Get()->Play(animName, 0, 0.0f);
    SetCurCallBackList(animName);
}

void AnimManager::SetCurCallBackList(const std::string& animName) {
    if (!mAnimCallBackDic) return;
    auto it = mAnimCallBackDic->find(animName);
    mCurAnimCallBackList = it == mAnimCallBackDic->end() ? nullptr : it->second;
    // Rearms the list on each play, which is what lets a looping callback fire again.
    if (mCurAnimCallBackList)
        for (const Entry& e : *mCurAnimCallBackList) e->have_already_called = false;
}

// ---- reading ----

bool AnimManager::IsPlayingState(const std::string& name) const {
    return mAnim.Get() != nullptr && mCurAnimData.AnimationName == name &&
           mCurAnimData.CurrentFrame != static_cast<float>(engine::Time::frameCount());
}

float AnimManager::GetCurrentAnimationNormalizedTime() const {
    engine::Animator* anim = mAnim.Get();
    if (anim == nullptr) {
        QLog::LogError("[AnimManager] GetNormalize Failed!");
        return 0.0f;
    }
    // During a cross-fade the state being entered is the one the current record names, so its time
    // is the one read.
    return anim->IsInTransition(0) ? anim->GetNextAnimatorStateInfo(0).normalizedTime
                                   : anim->GetCurrentAnimatorStateInfo(0).normalizedTime;
}

float AnimManager::GetAnimateLength(const std::string& anim_name) const {
    if (!CheckAnimation(anim_name) || !mClipList) return 0.0f;
    auto it = mClipList->find(anim_name);
    return it == mClipList->end() ? 0.0f : it->second;
}

void AnimManager::SetAnimateCrossFade(const std::string& anim_name, float length) {
    if (CheckAnimation(anim_name)) mAnim.Get()->CrossFade(anim_name, length, 0);
}

// ---- speed ----

void AnimManager::PauseAnimation() {
    // The recorded speed is left alone so that ResumeAnimation can restore it: 1.5, paused to 0,
    // comes back as 1.5.
    if (engine::Animator* a = mAnim.Get()) a->SetSpeed(0.0f);
}

void AnimManager::ResumeAnimation() {
    if (engine::Animator* a = mAnim.Get()) a->SetSpeed(mCurAnimData.AnimationSpeed);
}

void AnimManager::SetAnimationSpeed(float speed) {
    engine::Animator* a = mAnim.Get();
    if (a == nullptr) return;
    a->SetSpeed(speed);
    mCurAnimData.AnimationSpeed = speed;
}

// Chosen by a bool argument: it switches the animator component itself on or off and leaves the
// speed alone.
void AnimManager::SetAnimationSpeed(bool show) {
    if (engine::Animator* a = mAnim.Get()) a->SetEnabled(show);
}

void AnimManager::SetLoopPlay(bool on) {
    if (engine::Animator* a = mAnim.Get()) a->SetBool(_loopPlay, on);
}

bool AnimManager::LoopPlay() const {
    engine::Animator* a = mAnim.Get();
    return a != nullptr && a->GetBool(_loopPlay);
}

// ---- callbacks ----

void AnimManager::ReleaseEntry(const Entry& entry) {
    if (entry->lua_callback.IsAlive()) entry->lua_callback.Dispose();
    entry->Release();
}

// On false the entry is neither stored nor released and stays with the caller. removeOld releases
// the earlier entries of this animation name only.
bool AnimManager::RegisterAnimCallback(const Entry& anim_cb, bool removeOld) {
    if (!anim_cb || !CheckAnimation(anim_cb->anim_name) || !mClipList || mClipList->count(anim_cb->anim_name) == 0)
        return false;
    if (!mAnimCallBackDic) mAnimCallBackDic = std::make_unique<std::unordered_map<std::string, std::shared_ptr<EntryList>>>();
    std::shared_ptr<EntryList>& list = (*mAnimCallBackDic)[anim_cb->anim_name];
    if (!list) {
        list = std::make_shared<EntryList>();
    } else if (removeOld) {
        // Emptied before the entries are released, so the shared list never shows one that is
        // already back in the pool.
        EntryList old = std::move(*list);
        list->clear();
        for (const Entry& e : old) ReleaseEntry(e);
    }
    list->push_back(anim_cb);
    return true;
}

void AnimManager::UnRegisterAnimCallback(const std::string& key) {
    if (!mAnimCallBackDic) return;
    for (auto& [name, list] : *mAnimCallBackDic) {
        auto it = std::find_if(list->begin(), list->end(), [&](const Entry& e) { return e->key == key; });
        if (it == list->end()) continue;
        // This copy keeps the entry alive once the list's own pointer is erased.
        Entry e = *it;
        list->erase(it);
        ReleaseEntry(e);
        return;
    }
}

void AnimManager::ClearAllAnimCallBack() {
    if (!mAnimCallBackDic) return;
    // Detached first, so a registration made during the release goes into a new dictionary.
    auto dic = std::move(mAnimCallBackDic);
    for (auto& [name, list] : *dic) {
        EntryList entries = std::move(*list);
        // The current list may be this same object, so clearing it also leaves Update nothing to
        // walk.
        list->clear();
        for (const Entry& e : entries) ReleaseEntry(e);
    }
}

void AnimManager::Update() {
    if (!mCurAnimCallBackList || mCurAnimCallBackList->empty()) return;
    // Held here: a callback may drop the manager's lists (the model released) while the walk runs.
    const std::shared_ptr<EntryList> list = mCurAnimCallBackList;
    // Walked from the back so that erasing an entry does not shift those still to come; the check
    // below covers a callback that shortened the list.
    for (std::size_t i = list->size(); i-- > 0;) {
        if (i >= list->size()) continue;
        const Entry entry = (*list)[i];
        if (entry->have_already_called || !IsPlayingState(entry->anim_name) ||
            GetCurrentAnimationNormalizedTime() < entry->anim_time)
            continue;
        // Set before the call: if the callback replays this state, the rearming done there must
        // not be overwritten afterwards.
        entry->have_already_called = true;
        // Copied because releasing the entry inside the callback can clear its key, and the
        // comparison below needs the old one.
        const std::string key = entry->key;
        if (entry->lua_callback.IsAlive()) {
            // A copy: giving the entry back inside the call would release the entry's own reference.
            const engine::lua::LuaFunction f = entry->lua_callback;
            GuardCall([&] { f(); }, "AnimManager callback {0} failed: {1}", key);
        }
        // The callback may have played another state, unregistered this entry or released the
        // model: only the same entry of the same list, found by identity, is touched.
        if (mCurAnimCallBackList != list) return;
        auto at = std::find(list->begin(), list->end(), entry);
        if (at == list->end() || entry->key != key) continue;
        // A looping entry stays, already marked as called, until the next play; others leave after
        // firing once, as does one whose Lua function is gone.
        if (!entry->lua_callback.IsAlive() || entry->anim_mode != AnimCBMode::AnimCBLoop) {
            list->erase(at);
            ReleaseEntry(entry);
        }
    }
}

void AnimManager::Reset() {
    mCurAnimData.Reset();
    // Dropped before the entries are released, so an Update walk that led here sees a different
    // list and stops.
    mCurAnimCallBackList = nullptr;
    mEntity = nullptr;
    mAnim = nullptr;
    ClearAllAnimCallBack();
    mClipList.reset();
}
