/*
 * Builds the start-up update's state machine and moves it from one state to the next. The To
 * functions put whatever the next state needs into its object and then force the switch by name.
 * Update ticks the running state until the finish state sets isUpdateFinish, and ToShowPanel or
 * ToUpdateError starts the ticking again. Init has to run first, since the switches and the
 * ticking do nothing before it.
 */
#include "update/update_controller_ex.h"

#include <utility>

#include "diagnostics/stat_helper.h"
#include "foundation/qlog.h"
#include "services/platform_sdk.h"
#include "update/config_request_state.h"
#include "update/export_file_state.h"
#include "update/file_download_state.h"
#include "update/start_states.h"
#include "update/update_error_state.h"
#include "update/update_finish_state.h"

const std::vector<std::string>& UpdateControllerEx::ErrorLogFiles() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<std::string> files = {
        "client.log",
        "last_client.log",
        "client_download_normal_0.log",
        "client_download_normal_1.log",
        "client_download_normal_2.log",
        "last_client_download_normal_0.log",
        "last_client_download_normal_1.log",
        "last_client_download_normal_2.log",
    };
    return files;
}

UpdateControllerEx::UpdateControllerEx() = default;
UpdateControllerEx::~UpdateControllerEx() = default;

void UpdateControllerEx::Init() {
    if (m_is_inited) return;
    QLog::Log("Init Update StateMachine");
    m_state_machine = std::make_unique<StateMachine::GameStateMachine>();
    // The sink comes before the states, because each of them is created into it by name.
    m_state_machine->CreateSink(m_main_sink_name);
    m_show_loading_panel = std::make_shared<ShowLoadingPanelState>();
    m_first_time_game = std::make_shared<FirstTimeGameState>();
    m_export_file = std::make_shared<ExportFileState>();
    m_config_request = std::make_shared<ConfigRequestState>();
    m_file_download = std::make_shared<FileDownloadState>();
    m_file_extract = std::make_shared<FileExtractState>();
    m_update_finish = std::make_shared<UpdateFinishState>();
    m_update_error = std::make_shared<UpdateErrorState>();
    const std::shared_ptr<UpdateState> states[] = {m_show_loading_panel, m_first_time_game, m_export_file,
                                                   m_config_request,     m_file_download,   m_file_extract,
                                                   m_update_finish,      m_update_error};
    // Each state is registered under its own StateName, and Switch looks it up by a literal. The
    // two must agree exactly: renaming a state also means changing its To function and, for the
    // error state, IsUpdateError.
    for (const std::shared_ptr<UpdateState>& listener : states) {
        std::shared_ptr<StateMachine::StateMachineState> state =
            m_state_machine->CreateNormalState(listener->StateName(), m_main_sink_name);
        // A state that cannot be created is logged and skipped, and the others are still
        // registered.
        if (!state) {
            QLog::LogError("Init Update StateMachine: cannot create the state {0}", listener->StateName());
            continue;
        }
        state->SetCallbackAsCListner(listener);
        // Only the error state may be entered while it runs, so a second error replaces the code
        // on the panel.
        state->SetStateCanReEnter(listener == m_update_error);
    }
    m_is_inited = true;
}

void UpdateControllerEx::Switch(const char* stateName) {
    if (!m_is_inited) return;
    m_state_machine->ChangeStateForce(stateName);
}

void UpdateControllerEx::ToShowPanel() {
    // Cleared before the switch, or a run started after a finished one would enter its first state
    // and never be ticked.
    isUpdateFinish = false;
    Switch("ShowLoadingPanel");
}

void UpdateControllerEx::ToFirstTimeGame() { Switch("FirstTimeGame"); }
void UpdateControllerEx::ToExportFile() { Switch("ExportFileState"); }
void UpdateControllerEx::ToConfigRequest() { Switch("ConfigRequest"); }
void UpdateControllerEx::ToFileExtract() { Switch("FileExtract"); }
void UpdateControllerEx::ToUpdateFinish() { Switch("UpdateFinish"); }

void UpdateControllerEx::ToFileDownload(DiffFileList downloadList, FileType fileType) {
    if (!m_is_inited) return;
    // Filled before the switch, because entering the state may already use the list.
    m_file_download->DownloadList = std::move(downloadList);
    m_file_download->fileType = fileType;
    Switch("FileDownload");
}

void UpdateControllerEx::SetZipFileList(std::vector<std::string> zip_file_list) {
    // Tests the state object itself, which is null until Init has created it.
    if (!m_file_extract) return;
    m_file_extract->extractList = std::move(zip_file_list);
    m_file_extract->StartRound();
}

bool UpdateControllerEx::NeedExtractState() const { return m_file_extract && !m_file_extract->extractList.empty(); }

void UpdateControllerEx::ToUpdateError(LoadingError error) {
    if (!m_is_inited) return;
    QLog::LogWarning("UpdateControllerEx ToUpdateError {0}", error);
    // The logs go first, so they hold everything up to the error.
    for (const std::string& file : ErrorLogFiles()) StatHelper::UploadFile(file);
    // The error state's Enter reads this code, so it has to be set before the switch.
    m_update_error->UpdateError(error);
    isUpdateFinish = false;
    Switch("UpdateError");
    PlatformSDK::GetInstance()->CallPlatformFunc("update_error", "", "");
}

// Before Init the running name is empty, so this is false without a check of its own.
bool UpdateControllerEx::IsUpdateError() const { return RunningStateName() == "UpdateError"; }

std::string UpdateControllerEx::RunningStateName() const {
    if (!m_is_inited) return {};
    return m_state_machine->GetSinkRunState(m_main_sink_name).value_or(std::string());
}

void UpdateControllerEx::Update(float deltaTime) {
    if (isUpdateFinish || !m_is_inited) return;
    m_state_machine->Update(deltaTime);
}
