#pragma once
#include "foundation/singleton.h"

// Scene input relayed to Lua; no handler is registered before Lua starts.
class InputEventManager : public Singleton<InputEventManager> {
public:
    void OnUpdate(float /*deltaTime*/) {}
};
