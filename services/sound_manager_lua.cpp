/*
 * Exposes the soundManager singleton to Lua under its C++ name. Scripts fetch the instance with
 * the static GetInstance and call the playing and control methods on it; each is bound by member
 * pointer, so its Lua arguments follow the C++ signature. UnLoadSoundCache and OnUpdate are not
 * bound here.
 */
#include <string>

#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "services/services_lua.h"
#include "services/sound_manager.h"

// A specialization must be declared before the first use that would instantiate the primary
// template, so this stands ahead of the binding function.
template <>
struct LuaSingletonHandle<soundManager> : std::true_type {};

void BindSoundManagerLua(lua_State* L) {
    using S = soundManager;
    engine::lua::ClassBuilder<S>(L, "soundManager")
        .StaticFunction("GetInstance", [] { return S::GetInstance(); })
        .Method("PlayUISound", &S::PlayUISound)
        .Method("PlayBGMusic", &S::PlayBGMusic)
        .Method("PlayObjectSound", &S::PlayObjectSound)
        .Method("Play3DSound", &S::Play3DSound)
        .Method("SetBGMusicVolume", &S::SetBGMusicVolume)
        .Method("SetSoundVolume", &S::SetSoundVolume)
        .Method("StopBgSound", &S::StopBgSound)
        .Method("StopBGMusic", &S::StopBGMusic)
        .Method("StopAllSound", &S::StopAllSound)
        .Method("PauseAllSound", &S::PauseAllSound)
        .Method("ResumeAllSound", &S::ResumeAllSound)
        .Method("SwitchSound", &S::SwitchSound)
        .Method("SwitchMusic", &S::SwitchMusic)
        .Method("PauseUISound", &S::PauseUISound)
        .Method("StopUISound", &S::StopUISound)
        .Method("PauseBGMusic", &S::PauseBGMusic)
        .Method("ResumeBGMusic", &S::ResumeBGMusic)
        .Method("StopObjectSound", &S::StopObjectSound)
        .Method("PauseObjectSound", &S::PauseObjectSound)
        .Method("ResumeObjectSound", &S::ResumeObjectSound)
        .Method("CleanAll3DSound", &S::CleanAll3DSound)
        .Method("ClearSoundCache", &S::ClearSoundCache);
}
