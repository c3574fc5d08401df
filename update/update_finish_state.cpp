#include "update/update_finish_state.h"

#include "core/client_info.h"
#include "core/util.h"
#include "foundation/qlog.h"
#include "update/ui_load_panel.h"
#include "update/update_controller_ex.h"

void UpdateFinishState::Enter() {
    mStarted = false;
    mFailureLogged = false;
    UILoadPanel& panel = Panel();
    panel.ShowLoadCircle(false);
    panel.ShowTips(LoadingText("enter_game", "进入游戏中.."));
    panel.SetProcess(1.0f);
    Reload();
}

void UpdateFinishState::Tick(float) {
    if (!mStarted) StartHandOver();
}

void UpdateFinishState::Reload() {
    QLog::Log("UpdateFinishState Reload, bSkipUpdate: {0}", ClientInfo::bSkipUpdate);
    QLog::Log("UpdateFinishState Reload, ClearUrlCache");
    Util::ClearUrlCache();
    StartHandOver();
}

bool UpdateFinishState::StartHandOver() {
    UpdateControllerEx& update = Controller();
    if (UpdateControllerEx::mStartLuaReload == nullptr || !UpdateControllerEx::mStartLuaReload(update.bHasUpdate)) {
        if (!mFailureLogged) {
            mFailureLogged = true;
            QLog::LogError("UpdateControllerEx: no main loop to run the Lua start on");
        }
        return false;
    }
    mStarted = true;
    update.isUpdateFinish = true;
    update.bHasUpdate = false;
    return true;
}
