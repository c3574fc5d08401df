#pragma once
#include "foundation/singleton.h"

// The resource service as the main loop drives it.
class ResService : public Singleton<ResService> {
public:
    // Opens the local version database.
    void Reset() {}
    void Update() {}
    void OnDestroy() {}
};
