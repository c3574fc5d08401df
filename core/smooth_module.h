#pragma once
#include "foundation/singleton.h"

// Frame-rate smoothing and the idle-sleep check, as the main loop ticks them.
class SmoothModule : public Singleton<SmoothModule> {
public:
    void OnUpdate() {}
};

class CSSleepManager : public Singleton<CSSleepManager> {
public:
    void OnTick() {}
};
