#pragma once
#include "foundation/singleton.h"

// The effect manager; no effect plays before the effect subsystem.
class FxManager : public Singleton<FxManager> {
public:
    void OnUpdate(float /*deltaTime*/) {}
};
