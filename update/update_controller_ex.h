#pragma once
// The start-up update as the main loop drives it. Until the resource update itself is built, the
// controller only knows the platform configuration's skip-update switch: with it on, the update
// finishes in its first step and hands over to the Lua start; with it off, it waits.
#include "foundation/singleton.h"

class UpdateControllerEx : public Singleton<UpdateControllerEx> {
public:
    void Init() {}
    // Back to the first state: the update runs again from the next step.
    void ToShowPanel() { isUpdateFinish = false; }
    void Update(float deltaTime);

    bool isUpdateFinish = false;
    bool bHasUpdate = false;

    // Starts the main loop's reload task (the hand-over to Lua); false when there is no main loop
    // to run it on. Installed by the composition root.
    static inline bool (*mStartLuaReload)(bool hasUpdate) = nullptr;

private:
    bool mWaitLogged = false;
};
