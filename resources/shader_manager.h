#pragma once
#include "foundation/singleton.h"

// The shader registry as the main loop drives it.
class ShaderManager : public Singleton<ShaderManager> {
public:
    void Init() { mInit = true; }
    void OnUpdate() {}
    void ReadAllShader() {}
    void OnDestroy() {}
    bool mInit = false;
};
