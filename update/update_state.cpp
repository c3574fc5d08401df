#include "update/update_state.h"

#include "core/client_info.h"
#include "foundation/qlog.h"
#include "update/ui_load_panel.h"
#include "update/update_controller_ex.h"

void UpdateState::OnStateEnter(StateMachine::StateMachineState&) {
    QLog::Log("Enter State: {0}", mStateName);
    Enter();
}

void UpdateState::OnStateQuit(StateMachine::StateMachineState&) {
    QLog::Log("Quit State: {0}", mStateName);
    Quit();
}

void UpdateState::OnStateUpdate(StateMachine::StateMachineState&, float elapseTime) { Tick(elapseTime); }

UpdateControllerEx& UpdateState::Controller() { return *UpdateControllerEx::Instance(); }

UILoadPanel& UpdateState::Panel() { return *UILoadPanel::Instance(); }

std::string UpdateState::LoadingText(const char* key, std::string fallback) {
    ClientInfo::ReadLoadingModuleString(key, fallback);
    return fallback;
}
