#pragma once
#include "foundation/singleton.h"

// The start-up update as the main loop drives it.
class UpdateControllerEx : public Singleton<UpdateControllerEx> {
public:
    void Init() {}
    void ToShowPanel() { isUpdateFinish = false; }
    void Update(float /*deltaTime*/) {}

    bool isUpdateFinish = false;
    bool bHasUpdate = false;
};
