#pragma once
// The project's 32 render/physics layer names. The engine defines the built-in ones; a game
// project names the rest at start-up (its project settings).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class LayerMask {
public:
    static constexpr int kLayerCount = 32;

    // -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    // "" for an unnamed or out-of-range layer.
    static std::string LayerToName(int layer);
    // Out-of-range layers are ignored; an empty name clears the layer.
    static void SetLayerName(int layer, std::string name);
    // Back to the engine's built-in names only.
    static void ResetToBuiltIn();
    // Bits of the named layers; unknown names add nothing.
    static std::uint32_t GetMask(std::initializer_list<std::string_view> names);
};

}  // namespace engine
