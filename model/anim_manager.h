#pragma once
// The per-model animation driver on the state-machine animator: play requests with wrap modes and
// cross-fades, the "loopPlay" switch the looping states repeat on, clip lengths, and Lua
// callbacks that fire when the current state reaches a normalized time. Lua reaches it through the
// model's animation members. Main thread only.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/animator.h"
#include "engine/lua/reference.h"
#include "engine/object.h"
#include "foundation/object_pool.h"

class ModelObject;

enum class EAnimCrossFadeType { False = 0, True = 1, Default = 2 };

// A play request, and the record of the current animation.
struct AnimationData {
    std::string AnimationName;
    float AnimationSpeed = 1.0f;
    // The engine's wrap codes: 0 default, 1 once, 2 loop, 4 ping-pong, 8 clamp forever.
    int AnimWrapMode = 0;
    bool IsCrossFade = false;
    float StartTime = 0.0f;
    float FadeTime = 0.0f;
    int layer = 0;
    // The frame number at which it became current; -1 none.
    float CurrentFrame = -1.0f;
    void Reset() { *this = AnimationData{}; }
};

enum class AnimCBMode { AnimCBNone = 0, AnimCBOnce = 1, AnimCBLoop = 2 };
enum class AnimCBTime { AnimStart = 0, AnimEnd = 1 };

// One registered callback, pooled.
class AnimCBObject : public Systool::IPooledObjSupporter {
public:
    std::string anim_name;
    float anim_time = 0.0f;
    AnimCBMode anim_mode = AnimCBMode::AnimCBNone;
    engine::lua::LuaFunction lua_callback;
    std::string key;
    bool have_already_called = false;

    static std::shared_ptr<AnimCBObject> Create();
    // Back to the pool; its Lua function is let go.
    void Release();
    static void InPool(const std::shared_ptr<AnimCBObject>& entry);
    void Reset() override;

    static Systool::ObjectPool<AnimCBObject>& Pool();
};

class AnimManager {
public:
    using Entry = std::shared_ptr<AnimCBObject>;
    using EntryList = std::vector<Entry>;

    static constexpr int kWrapLoop = 2;
    static constexpr int kWrapClampForever = 8;

    void OnInit(ModelObject* entity);
    bool PlayAnimation(const std::string& animName, float speedMultifer, float startTime, int animWrapMode,
                       EAnimCrossFadeType fadeType, float fadeTime, int layer);
    void PlayAnimation(const std::string& animName);
    void RestoreCurAnimation() { PlayAnimation(std::string(mCurAnimData.AnimationName)); }
    bool ChangeAnimation(const AnimationData& nextAnim);
    bool CheckCanPlayNext(const AnimationData& curAnim, const AnimationData& nextAnim) const;
    bool PlayAnimationImpl(const AnimationData& nextAnimData);
    bool CheckAnimation(const std::string& animName) const;
    void SetCurCallBackList(const std::string& animName);

    const std::string& GetCurrenAnimationName() const { return mCurAnimData.AnimationName; }
    const std::string& CurrentAnimName() const { return mCurAnimData.AnimationName; }
    bool IsInPlayingState(const std::string& animName) const { return mCurAnimData.AnimationName == animName; }
    bool IsPlayingState(const std::string& name) const;
    float GetCurrentAnimationNormalizedTime() const;
    float GetAnimateLength(const std::string& anim_name) const;
    void SetAnimateCrossFade(const std::string& anim_name, float length);

    void PauseAnimation();
    void ResumeAnimation();
    void SetAnimationSpeed(float speed);
    void SetAnimationSpeed(bool show);

    bool RegisterAnimCallback(const Entry& anim_cb, bool removeOld);
    void UnRegisterAnimCallback(const std::string& key);
    void ClearAllAnimCallBack();
    // The firing walk, once a frame from the model's update.
    void Update();
    void Reset();

    bool IsPalying() const { return true; }
    void WarningLogForNoAnim(const std::string&) const {}

    const AnimationData& CurrentData() const { return mCurAnimData; }
    engine::Animator* Animator() const { return mAnim.Get(); }

private:
    void SetLoopPlay(bool on);
    bool LoopPlay() const;
    void ReleaseEntry(const Entry& entry);

    static inline AnimationData msTmpAnimationData;
    static inline const int _loopPlay = engine::Animator::StringToHash("loopPlay");

    // First: the frame's update of every model reads it.
    std::shared_ptr<EntryList> mCurAnimCallBackList;
    ModelObject* mEntity = nullptr;
    engine::Ref<engine::Animator> mAnim;
    AnimationData mCurAnimData;
    std::unique_ptr<std::unordered_map<std::string, std::shared_ptr<EntryList>>> mAnimCallBackDic;
    std::unique_ptr<std::unordered_map<std::string, float>> mClipList;
};
