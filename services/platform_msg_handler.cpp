#include "services/platform_msg_handler.h"

#include <tuple>

#include "core/client_info.h"
#include "platform/host/host_activity.h"
#include "services/sound_recorder.h"

void PlatformMsgHandler::Init() {
    const std::string name(platform::kGameMainObject);
    engine::SceneObject* gameMain = engine::SceneObject::Find(name);
    if (gameMain == nullptr) {
        gameMain = engine::SceneObject::Create(name);
        engine::DontDestroyOnLoad(gameMain);
    }
    if (gameMain->GetComponent<PlatformMsgHandler>() == nullptr) gameMain->AddComponent<PlatformMsgHandler>();
}

void PlatformMsgHandler::ReadConfig() {
    for (auto [key, target, preset] : {std::tuple{"open_buggly", &is_open_buggly, false},
                                       std::tuple{"open_testin", &is_open_TestinCrash, false},
                                       std::tuple{"open_vtcrash", &is_open_vtcrash, false},
                                       std::tuple{"pop_window", &is_pop_window, true}}) {
        *target = preset;
        ClientInfo::ReadConfigBool(key, *target);
    }
}

void PlatformMsgHandler::OnMemoryWarning() {
    if (onMemoryWarning) onMemoryWarning();
}

bool PlatformMsgHandler::OnMessage(std::string_view method, std::string_view arg) {
    if (method == "OnMemoryWarning") {
        OnMemoryWarning();
        return true;
    }
    if (method == "SoundRecorderHelper_OnRecordFinish") {
        SoundRecorder::GetInstance()->nativeOnRecordFinish(arg);
        return true;
    }
    if (method == "SoundRecorderHelper_VolumeChanged") {
        SoundRecorder::GetInstance()->nativeOnVolumeChanged(arg);
        return true;
    }
    return false;
}
