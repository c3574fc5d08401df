#pragma once
// The walk grid as other subsystems query it: one zone byte per cell (bit 1 blocks). Before any
// walk map is loaded, and outside the loaded grid, every cell counts as blocked, so a query never
// leads onto ground the map does not describe.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/singleton.h"

class MapInstance : public Singleton<MapInstance> {
public:
    static constexpr std::uint8_t ZONE_TYPE_BLOCK = 1;

    void OnDestroy() {}

    // Replaces the grid: width x height zone bytes, row by row (index y * width + x). A size that
    // does not match the bytes leaves no grid.
    void CreateZoneInfo(std::vector<std::uint8_t> zones, int width, int height) {
        bool fits = width > 0 && height > 0 &&
                    zones.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        zones_ = fits ? std::move(zones) : std::vector<std::uint8_t>();
        width_ = fits ? width : 0;
        height_ = fits ? height : 0;
    }

    // loadedGridOnly: ask the grid as loaded, without blocks placed at run time (none are yet).
    bool IsBlock(int x, int y, bool /*loadedGridOnly*/) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return true;
        std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
        return (zones_[i] & ZONE_TYPE_BLOCK) != 0;
    }

private:
    std::vector<std::uint8_t> zones_;
    int width_ = 0;
    int height_ = 0;
};
