#pragma once
// The configuration request of the update. The platform configuration's skip-update switch is
// the one rule here: with it on, the update finishes; with it off, the state waits (logged once
// per entry).
#include "update/update_state.h"

class ConfigRequestState : public UpdateState {
public:
    ConfigRequestState() : UpdateState("ConfigRequest") {}

protected:
    void Enter() override { mWaitLogged = false; }
    void Tick(float elapseTime) override;

private:
    bool mWaitLogged = false;
};
