/*
 * Keeps the layer names in one process-wide table and turns names into layer numbers and bit
 * masks. Each access to the table holds its mutex, which isn't recursive, so no method may call
 * another one while holding it.
 */
#include "engine/layer_mask.h"

#include <array>
#include <mutex>

namespace engine {

namespace {

std::array<std::string, LayerMask::kLayerCount> BuiltIn() {
    std::array<std::string, LayerMask::kLayerCount> names{};
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    return names;
}

struct Table {
    std::mutex mutex;
    std::array<std::string, LayerMask::kLayerCount> names = BuiltIn();
};

// Built on first use, so other static initialisers can name layers.
Table& table() {
    static Table t;
    return t;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // If two layers share a name, the lower number wins.
    for (int i = 0; i < kLayerCount; ++i)
        if (t.names[i] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.names[layer];
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount) return;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.names[layer] = std::move(name);
}

void LayerMask::ResetToBuiltIn() {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.names = BuiltIn();
}

std::uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    std::uint32_t mask = 0;
    for (auto n : names) {
        // Locks once per name, not once for the whole mask. "Default" and "UI" are bits 0 and 5,
        // giving 33.
        int l = NameToLayer(n);
        if (l >= 0) mask |= (1u << l);
    }
    return mask;
}

}  // namespace engine
