// The state-machine animator and the clip animation, stepped by the player's frames: normalized
// times, speed, cross-fades, parameters, wrap modes, and what stops them moving.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/animator.h"
#include "engine/player.h"
#include "engine/time.h"
#include "tests/engine/engine_test_util.h"

using namespace engine;

namespace {

std::shared_ptr<AnimatorController> Controller(std::vector<std::pair<std::string, float>> clips) {
    std::vector<std::shared_ptr<AnimationClip>> made;
    for (auto& [name, length] : clips) made.push_back(std::make_shared<AnimationClip>(name, length));
    return std::make_shared<AnimatorController>("ctl", std::move(made));
}

class Animators : public ::testing::Test {
protected:
    // Frames here are long on purpose: the whole tick counts.
    void SetUp() override { Time::SetMaximumDeltaTime(10.0); }
    void TearDown() override { player.Shutdown(); }

    Animator* Make(std::shared_ptr<AnimatorController> controller) {
        Animator* a = SceneObject::Create("model")->AddComponent<Animator>();
        a->SetRuntimeAnimatorController(std::move(controller));
        return a;
    }

    engine_test::LogCapture log;
    Player player;
};

TEST_F(Animators, NormalizedTimeGrowsByFrameTimeTimesSpeedOverTheLengthAndRunsPastOne) {
    Animator* a = Make(Controller({{"idle", 1.0f}, {"run", 2.0f}}));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("idle"));  // the first clip is the entry state
    a->SetSpeed(1.5f);
    a->Play("run", 0, 0.0f);
    player.Tick(0.25);
    player.Tick(0.25);
    AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("run"));
    EXPECT_TRUE(info.IsName("Base Layer.run"));
    EXPECT_EQ(info.shortNameHash, Animator::StringToHash("run"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.375f);
    EXPECT_FLOAT_EQ(info.length, 2.0f);
    player.Tick(2.0);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.875f);

    // Play of the current state without a time keeps its time; with one, jumps there.
    a->Play("run");
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.875f);
    a->Play("run", -1, 0.5f);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    a->Play(Animator::StringToHash("idle"));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("idle"));
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
}

TEST_F(Animators, ACrossFadeLastsItsShareOfTheTargetsLength) {
    Animator* a = Make(Controller({{"idle", 1.0f}, {"attack", 2.0f}}));
    a->CrossFade("attack", 0.25f, 0, 0.1f);
    EXPECT_TRUE(a->IsInTransition(0));
    EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("attack"));
    EXPECT_FLOAT_EQ(a->GetNextAnimatorStateInfo(0).normalizedTime, 0.1f);
    player.Tick(0.25);
    // Both states move on meanwhile; the current one is still the source.
    EXPECT_TRUE(a->IsInTransition(0));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("idle"));
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    EXPECT_FLOAT_EQ(a->GetNextAnimatorStateInfo(0).normalizedTime, 0.225f);
    player.Tick(0.125);
    EXPECT_TRUE(a->IsInTransition(0));
    player.Tick(0.125);  // 0.5 s: 0.25 of 2 s
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("attack"));
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.35f, 1e-5f);
    EXPECT_EQ(a->GetNextAnimatorStateInfo(0).shortNameHash, 0);

    // Half speed: the fade takes twice as long in frame time; no duration jumps at once.
    a->SetSpeed(0.5f);
    a->CrossFade("idle", 0.5f);
    player.Tick(0.75);
    EXPECT_TRUE(a->IsInTransition(0));
    player.Tick(0.25);
    EXPECT_FALSE(a->IsInTransition(0));
    a->CrossFade("attack", 0.0f);
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("attack"));
    // Play during a fade ends it.
    a->CrossFade("idle", 1.0f);
    a->Play("attack", 0, 0.0f);
    EXPECT_FALSE(a->IsInTransition(0));
}

TEST_F(Animators, BooleanParametersByNameOrHashReadFalseUntilSet) {
    Animator* a = Make(Controller({{"idle", 1.0f}}));
    EXPECT_FALSE(a->GetBool("loopPlay"));
    a->SetBool("loopPlay", true);
    EXPECT_TRUE(a->GetBool(Animator::StringToHash("loopPlay")));
    a->SetBool(Animator::StringToHash("loopPlay"), false);
    EXPECT_FALSE(a->GetBool("loopPlay"));
    EXPECT_NE(Animator::StringToHash("loopPlay"), Animator::StringToHash("loopplay"));
}

TEST_F(Animators, OnlyAnEnabledAnimatorOnAnActiveObjectMovesWithTheFrames) {
    Animator* a = Make(Controller({{"idle", 2.0f}}));
    a->SetEnabled(false);
    player.Tick(1.0);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    a->Update(1.0f);  // stepped by hand, enabled or not
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    a->SetEnabled(true);
    a->sceneObject()->SetActive(false);
    player.Tick(1.0);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    a->sceneObject()->SetActive(true);
    player.Tick(1.0);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f);
    // The frame's time is scaled; a culling mode stops nothing here.
    a->SetCullingMode(AnimatorCullingMode::CullCompletely);
    Time::SetTimeScale(0.5);
    player.Tick(1.0);
    Time::SetTimeScale(1.0);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.25f);
}

TEST_F(Animators, UnknownStatesLayersAndEmptyControllersChangeNothing) {
    Animator* empty = Make(Controller({}));
    empty->Play("idle");
    empty->CrossFade("idle", 0.5f);
    player.Tick(1.0);
    EXPECT_FLOAT_EQ(empty->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    EXPECT_FLOAT_EQ(empty->GetCurrentAnimatorStateInfo(0).length, 0.0f);
    EXPECT_FALSE(empty->IsInTransition(0));
    Animator* none = Make(nullptr);
    none->Play("idle");
    EXPECT_EQ(none->GetCurrentAnimatorStateInfo(0).shortNameHash, 0);

    Animator* a = Make(Controller({{"idle", 1.0f}, {"zero", 0.0f}}));
    a->Play("missing");
    a->Play("zero", 1);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("idle"));
    EXPECT_TRUE(log.Has(LogType::Warning, "state could not be found"));
    EXPECT_TRUE(log.Has(LogType::Warning, "invalid layer index 1"));
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(1).shortNameHash, 0);
    EXPECT_FALSE(a->IsInTransition(1));
    EXPECT_TRUE(a->HasState(0, Animator::StringToHash("zero")));
    EXPECT_FALSE(a->HasState(1, Animator::StringToHash("zero")));
    // A state without length neither moves nor divides by zero; fading into it ends at once.
    a->CrossFade("zero", 0.5f);
    EXPECT_FALSE(a->IsInTransition(0));
    player.Tick(1.0);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    // A new controller starts again at its entry state.
    a->SetRuntimeAnimatorController(Controller({{"walk", 4.0f}}));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("walk"));
}

class ClipAnimations : public Animators {
protected:
    Animation* MakeClips(WrapMode mode) {
        SceneObject* o = SceneObject::Create("fx");
        o->SetActive(false);
        Animation* a = o->AddComponent<Animation>();
        a->AddClip(std::make_shared<AnimationClip>("spin", 1.0f), "spin");
        a->AddClip(std::make_shared<AnimationClip>("fade", 2.0f), "fade");
        a->wrapMode = mode;
        return a;
    }
};

TEST_F(ClipAnimations, PlayingOnceStopsAtTheEndAndLoopingRunsOn) {
    struct Case {
        WrapMode component;
        WrapMode state;
        bool playingAfter;
        float timeAfter;
    };
    // 1.5 s of a 1 s clip at speed 1.
    const Case cases[] = {
        {WrapMode::Default, WrapMode::Default, false, 0.0f},
        {WrapMode::Once, WrapMode::Default, false, 0.0f},
        {WrapMode::Loop, WrapMode::Default, true, 1.5f},
        {WrapMode::Once, WrapMode::ClampForever, true, 1.5f},
        {WrapMode::Loop, WrapMode::Once, false, 0.0f},
        {WrapMode::PingPong, WrapMode::Default, true, 1.5f},
    };
    for (const Case& c : cases) {
        Animation* a = MakeClips(c.component);
        a->sceneObject()->SetActive(true);
        a->GetState("spin")->wrapMode = c.state;
        ASSERT_TRUE(a->Play("spin"));
        player.Tick(0.5);
        EXPECT_TRUE(a->IsPlaying("spin"));
        player.Tick(1.0);
        EXPECT_EQ(a->IsPlaying("spin"), c.playingAfter) << static_cast<int>(c.component) << "/" << static_cast<int>(c.state);
        EXPECT_FLOAT_EQ(a->GetState("spin")->time, c.timeAfter);
        Destroy(a->sceneObject());
    }
}

TEST_F(ClipAnimations, PlayStopsTheOthersAndEachStateHasItsOwnSpeedAndTime) {
    Animation* a = MakeClips(WrapMode::Loop);
    a->SetClip(std::make_shared<AnimationClip>("idle", 4.0f));
    EXPECT_EQ(a->GetClipCount(), 3);
    a->sceneObject()->SetActive(true);  // playAutomatically: the default clip starts
    EXPECT_TRUE(a->IsPlaying("idle"));
    a->GetState("fade")->speed = 2.0f;
    ASSERT_TRUE(a->Play("fade"));
    EXPECT_FALSE(a->IsPlaying("idle"));
    player.Tick(0.5);
    EXPECT_FLOAT_EQ(a->GetState("fade")->time, 1.0f);
    EXPECT_FLOAT_EQ(a->GetState("fade")->normalizedTime(), 0.5f);
    ASSERT_TRUE(a->Play("fade"));  // already playing: not rewound
    EXPECT_FLOAT_EQ(a->GetState("fade")->time, 1.0f);
    a->Stop("fade");
    EXPECT_FALSE(a->isPlaying());
    EXPECT_FLOAT_EQ(a->GetState("fade")->time, 0.0f);
    EXPECT_FALSE(a->Play("missing"));
    EXPECT_TRUE(log.Has(LogType::Warning, "couldn't be found"));
    a->SetEnabled(false);
    ASSERT_TRUE(a->Play());
    player.Tick(1.0);
    EXPECT_FLOAT_EQ(a->GetState("idle")->time, 0.0f);  // a disabled component does not move
}

}  // namespace
