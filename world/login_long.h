#pragma once
// Replays the login scene's standing animation: once when the component starts and then every
// 20 seconds of game time, for as long as its object lives. The scene carries it by name
// ("LoginLong") through the component registry.
#include "engine/object.h"
#include "engine/task.h"

class LoginLong : public engine::Component {
public:
    static constexpr double kReplaySeconds = 20.0;

    // Plays the default clip of the object's clip-based animation, stopping the others of its
    // layer; nothing on an object without one.
    void playAni();
    // A hit on the login figure has no reaction.
    void onHit() {}

    // Set in the scene; dropped when the component goes.
    engine::Ref<engine::SceneObject> m_lastFx;
    engine::Ref<engine::SceneObject> m_onHitPoint;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    static engine::Task Replay(LoginLong* self);
};

// Makes LoginLong known to scene templates by name.
void RegisterWorldComponents();
