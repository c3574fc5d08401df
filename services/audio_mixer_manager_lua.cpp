/*
 * Registers AudioMixerManager as a Lua class, with volume, snapshot and ducking calls that go
 * straight to the native singleton.
 */
#include <string>
#include <string_view>

#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "services/audio_mixer_manager.h"
#include "services/services_lua.h"

// A specialisation has to be declared before the first use that would instantiate the general
// template, so it stays above the binding function.
template <>
struct LuaSingletonHandle<AudioMixerManager> : std::true_type {};

// The mixer itself, its groups and the engine's sources are not Lua classes, so what takes or
// gives them stays on the native side.
void BindAudioMixerManagerLua(lua_State* L) {
    using M = AudioMixerManager;
    // The two properties are given a getter and no setter. Scripts change ducking through
    // SetMuteEnabled, which also stops a running ramp and puts the levels back, work that a plain
    // write to the flag would skip.
    engine::lua::ClassBuilder<M>(L, "AudioMixerManager")
        .StaticFunction("GetInstance", [] { return M::GetInstance(); })
        .Method("SetFloat", [](M& m, std::string_view name, float value) { return m.SetFloat(name, value); })
        .Method("GetFloat", [](M& m, std::string_view name) { return m.GetFloat(name); })
        .Method("SetVolume", [](M& m, std::string_view name, float volume) { return m.SetVolume(name, volume); })
        .Method("SetMasterVolume", &M::SetMasterVolume)
        .Method("SetBGMVolume", &M::SetBGMVolume)
        .Method("SetSFXVolume", &M::SetSFXVolume)
        .Method("SetVoiceVolume", &M::SetVoiceVolume)
        .Method("TransitionToSnapshot", &M::TransitionToSnapshot)
        .Method("SetMuteEnabled", &M::SetMuteEnabled)
        .Method("OnVoicePlaybackStarted", &M::OnVoicePlaybackStarted)
        .Method("OnVoicePlaybackStopped", &M::OnVoicePlaybackStopped)
        .Property("isMuteEnabled", [](M& m) { return m.isMuteEnabled; })
        .Property("isVoicePlaying", [](M& m) { return m.isVoicePlaying; });
}
