#pragma once
// What the application carries among the engine's built-in resources, outside any bundle.
#include <memory>

namespace engine {
class AudioMixer;
class Font;
}

namespace client {

// "AudioMixer": the top group "Master" with "SFX" (interface sounds), "BGM" (music) and "Voice"
// (voice messages) below it; their volumes exposed as "MASTER_VOLUME", "SFX_VOLUME",
// "BGM_VOLUME" and "VOICE_VOLUME"; one snapshot, "Snapshot", with every group at 0 dB.
std::shared_ptr<engine::AudioMixer> MakeAudioMixer();

// The file the built-in font "LegacyRuntime" is made from (a sans-serif face of the system's
// fonts).
inline constexpr const char* kLegacyRuntimeFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// "LegacyRuntime": the font texts use when a template names no font of its own. A missing or
// unreadable file is logged; the font then measures zero.
std::shared_ptr<engine::Font> MakeLegacyRuntimeFont();

// Puts every built-in resource in place.
void InstallBuiltinResources();

}  // namespace client
