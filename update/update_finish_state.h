#pragma once
// The end of an update that went through: the panel shows the entry into the game and the main
// loop's reload task takes over (script packs, UI preload, manifests, then the Lua start).
#include "update/update_state.h"

class UpdateFinishState : public UpdateState {
public:
    UpdateFinishState() : UpdateState("UpdateFinish") {}

    // Clears the resolved download addresses and starts the hand-over to Lua.
    void Reload();

protected:
    void Enter() override;
    void Tick(float elapseTime) override;

private:
    // The main loop's reload task; false (logged once per entry) while there is no main loop to
    // run it on, and the next update tries again.
    bool StartHandOver();

    bool mStarted = false;
    bool mFailureLogged = false;
};
