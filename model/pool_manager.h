#pragma once
#include "foundation/singleton.h"

// Pool steps of the template factories and the effect manager.
class PoolManager : public Singleton<PoolManager> {
public:
    void OnUpdate() {}
};
