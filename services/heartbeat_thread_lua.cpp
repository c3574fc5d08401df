/*
 * Registers HeartbeatThread as a Lua class, so scripts can start and stop the heartbeat and read
 * or set its lifetime in seconds.
 */
#include <cstdint>
#include <optional>

#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "services/heartbeat_thread.h"
#include "services/services_lua.h"

template <>
struct LuaSingletonHandle<HeartbeatThread> : std::true_type {};

void BindHeartbeatThreadLua(lua_State* L) {
    engine::lua::ClassBuilder<HeartbeatThread>(L, "HeartbeatThread")
        .StaticFunction("GetInstance", [] { return HeartbeatThread::GetInstance(); })
        .Method("Run",
                [](HeartbeatThread& h, uint32_t msgType, uint32_t netID, std::optional<int32_t> threadLifeTime) {
                    // Without a third argument the run uses the current heartbeat_lifetime. Run
                    // puts 1800 in place of a stored value of 0 or less, so the property setter
                    // can take any number.
                    if (threadLifeTime)
                        h.Run(msgType, netID, *threadLifeTime);
                    else
                        h.Run(msgType, netID);
                })
        .Method("Stop", &HeartbeatThread::Stop)
        .Method("GetHBThreadState", &HeartbeatThread::GetHBThreadState)
        .StaticProperty(
            "heartbeat_lifetime", [] { return HeartbeatThread::heartbeat_lifetime.load(); },
            [](int32_t seconds) { HeartbeatThread::heartbeat_lifetime.store(seconds); });
}
