#pragma once
// The start-up update: one state machine with the sink "update_main" and eight states, in this
// order (state ids 0 to 7):
//
//   ShowLoadingPanel -> FirstTimeGame -> ExportFileState -> ConfigRequest
//     -> [FileDownload -> [FileExtract]] -> UpdateFinish        (or UpdateError from the middle)
//
// The main loop calls Init and ToShowPanel on its third counted update and Update every frame;
// PlatformSDK.ReStartResourceUpdate runs it again from ToShowPanel, and the loading panel restarts
// a failed update at FirstTimeGame when the application comes back (or, after a script pack
// that cannot be loaded, when its retry question is answered yes). Every switch is a forced
// change: a running state is left alone, except UpdateError, which is quit and entered again.
// A state may switch on from inside its own enter; the last switch wins. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/singleton.h"
#include "foundation/state_machine.h"
#include "resources/diff_file_list.h"

// The codes an update can stop with, shown on the loading panel.
enum class LoadingError : std::int32_t {
    LS_FILE_DOWNLOAD_ERROR = 100,
    LS_CONFIG_DIFF_FILE_ERROR = 101,
    LS_SDK_ERROR = 102,
    LS_CONFIG_FILE_ERROR = 103,
    LS_CONFIG_PARAMTER_ERROR = 104,
    LS_USER_CANCEL_UPDATE = 200,
    LS_SERVER_IS_UPDATING = 201,
    LS_SD_CARD_UNMOUNT = 300,
    LS_NO_INTERNET_ERROR = 301,
    LS_SPACE_NOT_ENOUGH = 302,
    LS_FILE_RELEASE_FAILED = 500,
    LS_PLATFORM_ERROR = 600,
    LS_TIMEOUT = 700,
    LS_MD5_NOT_MATCH = 701,
    // A script pack of the finished update cannot be loaded, so the game cannot start.
    LS_SCRIPT_LOAD_ERROR = 800,
    LS_EXTRACT_ERROR = 900,
};

class ShowLoadingPanelState;
class FirstTimeGameState;
class ExportFileState;
class ConfigRequestState;
class FileDownloadState;
class FileExtractState;
class UpdateFinishState;
class UpdateErrorState;

class UpdateControllerEx : public Singleton<UpdateControllerEx> {
public:
    // The log files an error uploads, in this order.
    static const std::vector<std::string>& ErrorLogFiles();

    UpdateControllerEx();
    ~UpdateControllerEx();
    UpdateControllerEx(const UpdateControllerEx&) = delete;
    UpdateControllerEx& operator=(const UpdateControllerEx&) = delete;

    // Builds the machine once; a second call changes nothing.
    void Init();

    // Before Init the switches do nothing.
    void ToShowPanel();
    void ToFirstTimeGame();
    void ToExportFile();
    void ToConfigRequest();
    // The list and its kind go to the download state first.
    void ToFileDownload(DiffFileList downloadList, FileType fileType);
    void ToFileExtract();
    void ToUpdateFinish();
    // Uploads the logs, then shows the code in the error state and tells the host "update_error".
    // An error after the hand-over (a script pack that cannot be loaded) ticks the machine again,
    // so that the flow can be restarted from the error.
    void ToUpdateError(LoadingError error);

    void SetZipFileList(std::vector<std::string> zip_file_list);
    bool NeedExtractState() const;

    // False before Init; otherwise whether "UpdateError" runs.
    bool IsUpdateError() const;
    // The running state's name; empty before Init or while none runs.
    std::string RunningStateName() const;

    // Ticks the running state, unless the update has handed over to Lua.
    void Update(float deltaTime);

    std::unique_ptr<StateMachine::GameStateMachine> m_state_machine;
    std::string m_main_sink_name = "update_main";
    std::shared_ptr<ShowLoadingPanelState> m_show_loading_panel;
    std::shared_ptr<FirstTimeGameState> m_first_time_game;
    std::shared_ptr<ExportFileState> m_export_file;
    std::shared_ptr<ConfigRequestState> m_config_request;
    std::shared_ptr<FileDownloadState> m_file_download;
    std::shared_ptr<FileExtractState> m_file_extract;
    std::shared_ptr<UpdateFinishState> m_update_finish;
    std::shared_ptr<UpdateErrorState> m_update_error;
    bool m_is_inited = false;
    // Set once the finish has handed over to Lua; stops the ticking until ToShowPanel.
    bool isUpdateFinish = false;
    // The configuration answer asked for an update in this run; the finish reads and clears it.
    bool bHasUpdate = false;

    // Starts the main loop's reload task (the hand-over to Lua); false when there is no main loop
    // to run it on. Installed by the composition root.
    static inline bool (*mStartLuaReload)(bool hasUpdate) = nullptr;

private:
    void Switch(const char* stateName);
};
