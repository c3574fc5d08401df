#include "services/platform_msg_handler.h"

#include "platform/host/host_activity.h"

void PlatformMsgHandler::Init() {
    const std::string name(platform::kGameMainObject);
    engine::SceneObject* gameMain = engine::SceneObject::Find(name);
    if (gameMain == nullptr) {
        gameMain = engine::SceneObject::Create(name);
        engine::DontDestroyOnLoad(gameMain);
    }
    if (gameMain->GetComponent<PlatformMsgHandler>() == nullptr) gameMain->AddComponent<PlatformMsgHandler>();
}
