#include <string>
#include <string_view>

#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "services/services_lua.h"
#include "services/sound_recorder.h"

template <>
struct LuaSingletonHandle<SoundRecorder> : std::true_type {};

void BindSoundRecorderLua(lua_State* L) {
    using R = SoundRecorder;
    using engine::lua::LuaFunction;
    engine::lua::ClassBuilder<R>(L, "SoundRecorder")
        .StaticFunction("GetInstance", [] { return R::GetInstance(); })
        .Method("StartRecord", &R::StartRecord)
        .Method("StopRecord", &R::StopRecord)
        .Method("PlayRecord", &R::PlayRecord)
        .Method("EndRecord", &R::EndRecord)
        .Method("RemoveRecord", &R::RemoveRecord)
        .Method("MoveRecord", &R::MoveRecord)
        .Method("SetPlaybackVolume", &R::SetPlaybackVolume)
        .Method("SetSignalAmplification", &R::SetSignalAmplification)
        .Method("nativeOnRecordFinish", &R::nativeOnRecordFinish)
        .Method("nativeOnVolumeChanged", &R::nativeOnVolumeChanged)
        .StaticFunction("GetRecordFinishHandler", &R::GetRecordFinishHandler)
        .StaticFunction("GetVolumeChangeHandler", &R::GetVolumeChangeHandler)
        .StaticProperty(
            "m_record_finish_handler", [] { return R::m_record_finish_handler; },
            [](LuaFunction f) { R::m_record_finish_handler = std::move(f); })
        .StaticProperty(
            "m_volume_change_handler", [] { return R::m_volume_change_handler; },
            [](LuaFunction f) { R::m_volume_change_handler = std::move(f); });
}
