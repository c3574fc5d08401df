#pragma once
// What every state of the update flow shares: its name, the "Enter State: {0}" and
// "Quit State: {0}" lines around its own enter and quit work, and the services it reports to.
#include <string>

#include "foundation/state_machine.h"

class UILoadPanel;
class UpdateControllerEx;

class UpdateState : public GameStatePredependency::IGameStateListner {
public:
    const std::string& StateName() const { return mStateName; }

    void OnStateEnter(StateMachine::StateMachineState& state) final;
    void OnStateQuit(StateMachine::StateMachineState& state) final;
    void OnStateUpdate(StateMachine::StateMachineState& state, float elapseTime) final;

protected:
    explicit UpdateState(std::string stateName) : mStateName(std::move(stateName)) {}

    virtual void Enter() {}
    virtual void Quit() {}
    virtual void Tick(float /*elapseTime*/) {}

    static UpdateControllerEx& Controller();
    static UILoadPanel& Panel();
    // The text of the key in the Lua table LoadingModule, else the fallback.
    static std::string LoadingText(const char* key, std::string fallback);

private:
    std::string mStateName;
};
