#include "services/platform_msg_handler.h"

#include "core/xclient_proxy.h"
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

void PlatformMsgHandler::OnMemoryWarning() { xClientProxy::OnMemoryWarning(); }

bool PlatformMsgHandler::OnMessage(std::string_view method, std::string_view /*arg*/) {
    if (method == "OnMemoryWarning") {
        OnMemoryWarning();
        return true;
    }
    return false;
}
