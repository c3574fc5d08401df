/*
 * Runs a coroutine from Start that plays the object's animation, waits and loops without end;
 * destruction drops the two scene references, and a separate call registers the class under its
 * name.
 */
#include "world/login_long.h"

#include "engine/animation.h"
#include "engine/assets/component_registry.h"

void LoginLong::playAni() {
    if (engine::Animation* animation = GetComponent<engine::Animation>()) animation->Play();
}

// Stopped with its component, so `self` outlives every step.
engine::Task LoginLong::Replay(LoginLong* self) {
    for (;;) {
        self->playAni();
        co_await engine::WaitForSeconds{kReplaySeconds};
    }
}

void LoginLong::Start() { StartCoroutine(Replay(this)); }

void LoginLong::OnDestroy() {
    m_lastFx.Reset();
    m_onHitPoint.Reset();
}

void RegisterWorldComponents() { engine::ComponentRegistry::Register<LoginLong>("LoginLong"); }
