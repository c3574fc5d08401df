/*
 * Holds the lists of living Animator and Animation components and advances them once per frame.
 * Constructors enroll and destructors leave, so the raw pointers stay valid without owning
 * anything. The first use of the lists also registers Run with the player.
 */
#include "engine/animation_step.h"

#include <algorithm>
#include <vector>

#include "engine/animation.h"
#include "engine/animator.h"
#include "engine/player.h"
#include "engine/time.h"

namespace engine {

namespace {

struct Lists {
    std::vector<Animator*> animators;    // in creation order
    std::vector<Animation*> animations;  // in creation order
};

Lists& TheLists() {
    // The initializer of a local static runs once, so the step is registered once however many
    // components enroll. Registration must not call Run on the spot, as that would re-enter this
    // initializer.
    static Lists lists = [] {
        detail::RegisterSystemStep(FramePhase::BeforeLateUpdate, system_order::kAnimation, &AnimationStep::Run);
        return Lists{};
    }();
    return lists;
}

}  // namespace

void AnimationStep::Enroll(Animator* a) { TheLists().animators.push_back(a); }
// Erasing keeps the order of the rest, so components go on being advanced in creation order.
void AnimationStep::Leave(Animator* a) { std::erase(TheLists().animators, a); }
void AnimationStep::Enroll(Animation* a) { TheLists().animations.push_back(a); }
void AnimationStep::Leave(Animation* a) { std::erase(TheLists().animations, a); }

void AnimationStep::Run() {
    const float dt = static_cast<float>(Time::deltaTime());
    // Advancing runs no callbacks, so no component can come or go during the walk.
    Lists& lists = TheLists();
    // Animators move before animations, all by the same dt. Disabled components stay enrolled and
    // are passed over, so they pick up where they stood.
    for (Animator* a : lists.animators)
        if (a->isActiveAndEnabled()) a->Advance(dt);
    for (Animation* a : lists.animations)
        if (a->isActiveAndEnabled()) a->Advance(dt);
}

}  // namespace engine
