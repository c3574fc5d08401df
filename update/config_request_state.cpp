#include "update/config_request_state.h"

#include "core/client_info.h"
#include "foundation/qlog.h"
#include "update/update_controller_ex.h"

void ConfigRequestState::Tick(float) {
    if (ClientInfo::bSkipUpdate) {
        QLog::Log("[keypath] UpdateControllerEx skip update, finish");
        Controller().ToUpdateFinish();
        return;
    }
    if (mWaitLogged) return;
    mWaitLogged = true;
    QLog::LogWarning("[keypath] UpdateControllerEx: no resource update in this build; skip_update is off, waiting");
}
