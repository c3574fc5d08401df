#pragma once
#include "foundation/singleton.h"

// The timed caches of loaded bundles and UI assets, as the main loop drives them.
class BundleCacheManager : public Singleton<BundleCacheManager> {
public:
    void Init() { mInit = true; }
    void OnUpdate() {}
    bool mInit = false;
};
