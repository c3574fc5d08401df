#pragma once
#include "foundation/singleton.h"

class GrassManager : public Singleton<GrassManager> {
public:
    void Update() {}
    void OnDestroy() {}
};
