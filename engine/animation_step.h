#pragma once
// The one frame step of both animation components (engine/animator.h, engine/animation.h): each
// component enrolls when made and leaves when gone; the step is registered on the first one.
namespace engine {

class Animator;
class Animation;

struct AnimationStep {
    static void Enroll(Animator* a);
    static void Leave(Animator* a);
    static void Enroll(Animation* a);
    static void Leave(Animation* a);
    // Advances the components by the frame's time; what the player's BeforeLateUpdate phase runs.
    static void Run();
};

}  // namespace engine
