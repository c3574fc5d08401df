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

// The package's bundle of built-in resources (asset path "/builtin/resources"); its asset names
// are the resource paths ("Effect/fx_hit").
inline constexpr const char* kBuiltinBundle = "builtin/resources";
// Adds every asset of that bundle to the built-in resources; the number added. A package
// without it has none (an info line); an unreadable one is logged as an error.
int LoadBuiltinBundle();

}  // namespace client
