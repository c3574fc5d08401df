#pragma once
// Reader of a scene's walk map ("map_data"): a 12-byte header, then one zlib stream holding the
// scene description records, the zone grid and, optionally, the area-number grid. Of the records
// only the map size is kept; they are read to advance through the body.
//
// A file that fails anywhere before the zone grid is whole leaves the loader without a grid
// (width and height 0), which the walk grid treats as blocked everywhere: a corrupt or short map
// never makes ground walkable.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "world/x_read_stream.h"

struct TerFileHeader {
    std::uint32_t fourcc = 0;
    std::uint32_t version = 0;
    std::uint32_t orient_length = 0;  // length of the inflated body
};
static_assert(sizeof(TerFileHeader) == 12);

struct SceneInfo {
    std::int32_t tile_size = 0;
    std::string tile_path;
    std::int32_t map_height = 0;
    std::int32_t map_width = 0;
    std::int32_t tile_level = 0;
    std::uint32_t tile_data_size = 0;
    std::uint32_t tile_sprite_data_size = 0;
    std::int32_t tile_sprite_count = 0;
    std::int32_t particle_count = 0;
    std::uint32_t mask_data_size = 0;
    std::int32_t water_count = 0;
    std::int32_t grid_count = 0;
    std::string terrain_texture_list;
};

struct MiniMapInfo {
    std::int32_t minimap_height = 0;
    std::int32_t minimap_width = 0;
    std::string minimap_path;
};

struct AirMapInfo {
    std::int32_t airmap_height = 0;
    std::int32_t airmap_width = 0;
    std::string airmap_path;
};

struct BackGroundInfo {
    std::string base_map;
    std::int32_t base_cam_x = 0;
    std::int32_t base_cam_y = 0;
    float base_cam_ratio = 0;
    std::int32_t base_map_width = 0;
    std::int32_t base_map_height = 0;
    std::int32_t ori_map_width = 0;
    std::int32_t ori_map_height = 0;
};

// 16 bytes in the file.
struct SGridInfo {
    std::uint16_t xoffset = 0;
    std::uint16_t yoffset = 0;
    std::array<std::uint16_t, 4> textures{};
    std::uint32_t flags = 0;
};

// Tile sprites and particles share this layout.
struct TileSpriteInfo {
    std::int32_t type = 0;
    std::string name;
    std::uint32_t level = 0;
    std::int32_t pos_x = 0, pos_y = 0;
    std::int32_t start_x = 0, start_y = 0;
    std::int32_t end_x = 0, end_y = 0;
    std::int32_t degree = 0;
    float scale_x = 0, scale_y = 0;
    std::int32_t shield_level = 0;
};

struct WaterObjectInfo {
    std::string texture_name;
    float alpha = 0;
    std::string water_grid_list;
    float water_speed = 0;
};

XReadStream& readFromStream(XReadStream& s, SceneInfo& r);
XReadStream& readFromStream(XReadStream& s, MiniMapInfo& r);
XReadStream& readFromStream(XReadStream& s, AirMapInfo& r);
XReadStream& readFromStream(XReadStream& s, BackGroundInfo& r);
XReadStream& readFromStream(XReadStream& s, SGridInfo& r);
XReadStream& readFromStream(XReadStream& s, TileSpriteInfo& r);
XReadStream& readFromStream(XReadStream& s, WaterObjectInfo& r);

class TerrainLoader {
public:
    // Map units per grid cell.
    int gird_size = 32;
    int mask_width = 0;   // W
    int mask_height = 0;  // H
    std::vector<std::uint8_t> m_v;                   // the zone grid, W * H, row by row
    std::optional<std::vector<std::uint8_t>> m_area_no;  // the area numbers, same shape, when the file has them

    // Bodies are bounded before anything is allocated for them: at most this many bytes, and at
    // most this many times the compressed length (zlib's own limit is about 1032 : 1).
    static constexpr std::uint32_t kMaxBodyLength = 64u << 20;
    static constexpr std::uint64_t kMaxInflateRatio = 1032;

    // Parses a whole file; every failure is logged and leaves no grid.
    void loadMapFile(std::span<const std::uint8_t> bytes);

private:
    void AnalyseFileToMgr(std::span<const std::uint8_t> bytes);
    void AnalyseMapInfo(XReadStream& stream);
};
