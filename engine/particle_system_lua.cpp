#include <optional>

#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/particle_system.h"

// Scripts play, stop, pause and clear systems (with their children unless told otherwise) and
// read their state; the settings come with the effect templates.
void BindParticleSystemLua(lua_State* L) {
    using engine::ParticleSystem;
    engine::lua::ClassBuilder<ParticleSystem, engine::Component>(L, "ParticleSystem")
        .Method("Play", [](ParticleSystem& p, std::optional<bool> withChildren) { p.Play(withChildren.value_or(true)); })
        .Method("Stop", [](ParticleSystem& p, std::optional<bool> withChildren) { p.Stop(withChildren.value_or(true)); })
        .Method("Clear", [](ParticleSystem& p, std::optional<bool> withChildren) { p.Clear(withChildren.value_or(true)); })
        .Method("Pause", [](ParticleSystem& p, std::optional<bool> withChildren) { p.Pause(withChildren.value_or(true)); })
        .Property("isPlaying", &ParticleSystem::isPlaying)
        .Property("isPaused", &ParticleSystem::isPaused)
        .Property("isStopped", &ParticleSystem::isStopped)
        .Property("particleCount", &ParticleSystem::particleCount);
}
