#include "update/update_controller_ex.h"

#include "core/client_info.h"
#include "foundation/qlog.h"

void UpdateControllerEx::Update(float /*deltaTime*/) {
    if (isUpdateFinish) return;
    if (!ClientInfo::bSkipUpdate) {
        if (!mWaitLogged) {
            mWaitLogged = true;
            QLog::LogWarning("[keypath] UpdateControllerEx: no resource update in this build; skip_update is off, waiting");
        }
        return;
    }
    QLog::Log("[keypath] UpdateControllerEx skip update, finish");
    // The finish starts the Lua start before it marks the update done.
    if (mStartLuaReload == nullptr || !mStartLuaReload(bHasUpdate)) {
        if (!mWaitLogged) {
            mWaitLogged = true;
            QLog::LogError("UpdateControllerEx: no main loop to run the Lua start on");
        }
        return;
    }
    isUpdateFinish = true;
}
