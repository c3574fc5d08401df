#include "core/main_start.h"

#include "core/xclient_proxy.h"
#include "engine/debug.h"
#include "foundation/qlog.h"

void MainStart::Start() {
    engine::Debug::Log("MainStart::Start");
    engine::SceneObject* camera = engine::SceneObject::FindWithTag("MainCamera");
    if (camera == nullptr) {
        // The client log is not open yet at this point, so the engine's own log carries it too.
        QLog::LogError("MainStart Start : find MainCamera failed ");
        engine::Debug::LogError("MainStart Start : find MainCamera failed ");
        return;
    }
    camera->AddComponent<xClientProxy>();
}
