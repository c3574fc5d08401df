#pragma once
#include "foundation/singleton.h"

// The model resource cache; empty before the model subsystem.
class ModelResourceManager : public Singleton<ModelResourceManager> {
public:
    void OnUpdate() {}
    void ImmediateReleaseAllUnUsedCache() {}
};
