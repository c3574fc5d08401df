#pragma once
// Registry of live models as the main loop and the Lua start see it.
#include "foundation/singleton.h"

class ModelObjectManager : public Singleton<ModelObjectManager> {
public:
    void OnUpdate() {}
    void OnLateUpdate() {}
    void ReadModelManifest() {}
    bool CheckDependencyLoadComplete() const { return true; }
    void InitCircleShadowTemplate() {}
};
