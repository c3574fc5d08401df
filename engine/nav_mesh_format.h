#pragma once
// The container of a baked navigation mesh (docs/navmesh-format.md): the build parameters and
// the compressed tile-cache layers, each read length checked against what is there.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine::navdata {

inline constexpr char kMagic[4] = {'X', 'N', 'A', 'V'};
inline constexpr std::uint32_t kVersion = 1;
// More layers than any grid of tiles the format allows could hold is a corrupt count.
inline constexpr std::uint32_t kMaxLayers = 1u << 16;
inline constexpr std::uint32_t kMaxLayerBytes = 1u << 24;

struct Params {
    float orig[3] = {0, 0, 0};
    float cellSize = 0.3f;
    float cellHeight = 0.2f;
    std::int32_t tileCells = 48;  // a tile's width and depth in cells
    float walkableHeight = 2.0f;
    float walkableRadius = 0.5f;
    float walkableClimb = 0.4f;
    float maxSimplificationError = 1.3f;
    std::int32_t tilesX = 0;
    std::int32_t tilesZ = 0;
    std::int32_t maxLayersPerTile = 4;
    std::int32_t maxObstacles = 2048;
    std::int32_t maxPolysPerTile = 4096;
};

struct File {
    Params params;
    std::vector<std::vector<std::uint8_t>> layers;  // each a tile-cache layer header + zlib data
};

std::vector<std::uint8_t> Write(const File& file);
// False with the reason in `error` for anything out of shape.
bool Read(std::span<const std::uint8_t> data, File& out, std::string& error);

}  // namespace engine::navdata
