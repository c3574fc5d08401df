/*
 * Turns the bytes of a walk map file into a zone grid and, when present, an area grid. loadMapFile
 * clears the old result and runs the parse under a guard; AnalyseFileToMgr checks the header and
 * inflates the body, and AnalyseMapInfo walks through it. The body has no index, so the
 * readFromStream overloads must consume the fields in exactly the file's order: one field too many
 * or too few shifts everything behind it, the grids included. The grid members are filled only
 * after their data has been read.
 */
#include "world/terrain_loader.h"

#include <bit>
#include <stdexcept>

#include "foundation/data_deflate.h"
#include "foundation/format.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"
#include "foundation/struct_operate_helper.h"
#include "world/byte_grid.h"
#include "world/scene_config.h"

// The header is read as a byte image of its three words, which are little-endian in the file.
static_assert(std::endian::native == std::endian::little);

// Height comes before width. The four record counts read here tell AnalyseMapInfo how much to
// skip, and the returned stream lets the calls be nested.
XReadStream& readFromStream(XReadStream& s, SceneInfo& r) {
    s.ReadInt32(r.tile_size);
    s.ReadString(r.tile_path);
    s.ReadInt32(r.map_height);
    s.ReadInt32(r.map_width);
    s.ReadInt32(r.tile_level);
    s.ReadUInt32(r.tile_data_size);
    s.ReadUInt32(r.tile_sprite_data_size);
    s.ReadInt32(r.tile_sprite_count);
    s.ReadInt32(r.particle_count);
    s.ReadUInt32(r.mask_data_size);
    s.ReadInt32(r.water_count);
    s.ReadInt32(r.grid_count);
    s.ReadString(r.terrain_texture_list);
    return s;
}

XReadStream& readFromStream(XReadStream& s, MiniMapInfo& r) {
    s.ReadInt32(r.minimap_height);
    s.ReadInt32(r.minimap_width);
    s.ReadString(r.minimap_path);
    return s;
}

XReadStream& readFromStream(XReadStream& s, AirMapInfo& r) {
    s.ReadInt32(r.airmap_height);
    s.ReadInt32(r.airmap_width);
    s.ReadString(r.airmap_path);
    return s;
}

// Unlike the scene, minimap and air map records, this one stores width before height.
XReadStream& readFromStream(XReadStream& s, BackGroundInfo& r) {
    s.ReadString(r.base_map);
    s.ReadInt32(r.base_cam_x);
    s.ReadInt32(r.base_cam_y);
    s.ReadFloat(r.base_cam_ratio);
    s.ReadInt32(r.base_map_width);
    s.ReadInt32(r.base_map_height);
    s.ReadInt32(r.ori_map_width);
    s.ReadInt32(r.ori_map_height);
    return s;
}

// Without strings the size is fixed: 2 + 2 + 4 * 2 + 4 = 16 bytes, so 100 records advance the
// stream by 1600.
XReadStream& readFromStream(XReadStream& s, SGridInfo& r) {
    s.ReadUInt16(r.xoffset);
    s.ReadUInt16(r.yoffset);
    s.ReadUInt16Array4(r.textures);
    s.ReadUInt32(r.flags);
    return s;
}

// The name makes the record's length vary, so it has to be read field by field to find where the
// next one starts.
XReadStream& readFromStream(XReadStream& s, TileSpriteInfo& r) {
    s.ReadInt32(r.type);
    s.ReadString(r.name);
    s.ReadUInt32(r.level);
    s.ReadInt32(r.pos_x);
    s.ReadInt32(r.pos_y);
    s.ReadInt32(r.start_x);
    s.ReadInt32(r.start_y);
    s.ReadInt32(r.end_x);
    s.ReadInt32(r.end_y);
    s.ReadInt32(r.degree);
    s.ReadFloat(r.scale_x);
    s.ReadFloat(r.scale_y);
    s.ReadInt32(r.shield_level);
    return s;
}

XReadStream& readFromStream(XReadStream& s, WaterObjectInfo& r) {
    s.ReadString(r.texture_name);
    s.ReadFloat(r.alpha);
    s.ReadString(r.water_grid_list);
    s.ReadFloat(r.water_speed);
    return s;
}

namespace {

// Reads count records into one reused scratch object and drops them. A zero or negative count
// reads nothing.
template <class Record>
void SkipRecords(XReadStream& stream, std::int32_t count) {
    Record scratch;
    for (std::int32_t i = 0; i < count; ++i) readFromStream(stream, scratch);
}

// Cells of a side of map_units map units (rounded up), within the limits of a grid.
int CellsOf(std::int32_t mapUnits, int cellSize, const char* name) {
    if (mapUnits <= 0) throw std::runtime_error(Format("{0} {1} is not positive", {name, ToText(mapUnits)}));
    // Adding cellSize - 1 rounds up: with 32 units per cell, 96 gives 127 / 32 = 3 and 100 gives
    // 131 / 32 = 4. The sum is 64-bit because a map size near the int32 limit would overflow.
    const std::int64_t cells = (static_cast<std::int64_t>(mapUnits) + cellSize - 1) / cellSize;
    if (cells > walk_grid::kMaxSide)
        throw std::runtime_error(Format("{0} {1} gives {2} cells, more than {3}",
                                        {name, ToText(mapUnits), ToText(cells), ToText(walk_grid::kMaxSide)}));
    return static_cast<int>(cells);
}

}  // namespace

void TerrainLoader::loadMapFile(std::span<const std::uint8_t> bytes) {
    // Cleared before anything can fail, so a reused loader does not keep the grid of the previous
    // file.
    mask_width = 0;
    mask_height = 0;
    m_v.clear();
    m_area_no.reset();
    if (bytes.empty()) {
        QLog::LogError("No map file set!");
        return;
    }
    // Exceptions thrown by the parse steps, such as those of CellsOf, arise inside this guard.
    GuardCall([&] { AnalyseFileToMgr(bytes); }, "TerrainLoader AnalyseFileToMgr Error ! Please check the map file! {0}");
}

void TerrainLoader::AnalyseFileToMgr(std::span<const std::uint8_t> bytes) {
    const std::optional<TerFileHeader> header = StructOperateHelper::ByteToStruct<TerFileHeader>(bytes);
    if (!header)
        throw std::runtime_error(Format("a header needs 12 bytes, the file has {0}", {ToText(bytes.size())}));
    if (header->fourcc != SceneConfig::WINCLIENT_SCENE_FILE) {
        QLog::LogWarning("TerrianFile Format Error!");
        return;
    }
    if (header->version != SceneConfig::SCENE_FILE_VERSION) {
        QLog::LogWarning("TerrianFile Need Update!");
        return;
    }
    const std::span<const std::uint8_t> compressed = bytes.subspan(sizeof(TerFileHeader));
    const std::uint32_t length = header->orient_length;
    // Both limits are tested before the body is allocated, as the length comes straight from the
    // file. 100 compressed bytes allow 103200 inflated ones; from 65028 compressed bytes on, the
    // fixed 64 MiB limit is the tighter one.
    if (length > kMaxBodyLength || length > kMaxInflateRatio * compressed.size()) {
        QLog::LogError("TerrainLoader map body of {0} bytes refused: at most {1}, and {2} times the {3} compressed bytes",
                       length, kMaxBodyLength, kMaxInflateRatio, compressed.size());
        return;
    }
    std::vector<std::uint8_t> body(length);
    const int produced = DataDeflate::Inflate(compressed, body);
    // The length is at most 64 MiB here, so it fits an int. A body shorter than announced is
    // refused whole rather than parsed in part.
    if (produced != static_cast<int>(length)) {
        QLog::LogError("TerrainLoader map body inflated to {0} bytes, the header says {1}", produced, length);
        return;
    }
    XReadStream stream(body);
    AnalyseMapInfo(stream);
}

void TerrainLoader::AnalyseMapInfo(XReadStream& stream) {
    SceneInfo scene;
    MiniMapInfo minimap;
    AirMapInfo airmap;
    BackGroundInfo background;
    // The innermost call runs first, so the order is scene, minimap, air map, background.
    readFromStream(readFromStream(readFromStream(readFromStream(stream, scene), minimap), airmap), background);
    // The records follow as grids, tile sprites, particles, water, which is not the order of their
    // counts in SceneInfo.
    SkipRecords<SGridInfo>(stream, scene.grid_count);
    SkipRecords<TileSpriteInfo>(stream, scene.tile_sprite_count);
    SkipRecords<TileSpriteInfo>(stream, scene.particle_count);
    SkipRecords<WaterObjectInfo>(stream, scene.water_count);

    const int w = CellsOf(scene.map_width, gird_size, "map_width");
    const int h = CellsOf(scene.map_height, gird_size, "map_height");
    // Read into a local first: if the read throws, the members still describe an empty grid.
    std::vector<std::uint8_t> zones;
    stream.ReadGrid(zones, w, h);
    mask_width = w;
    mask_height = h;
    m_v = std::move(zones);

    // The area grid counts as present only if exactly one more grid remains: for 4 x 3 cells that
    // is 12 bytes, not 11 or 13. Otherwise the zone grid is kept without area numbers.
    if (stream.GetSpace() == static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h)) {
        std::vector<std::uint8_t> areas;
        stream.ReadGrid(areas, w, h);
        m_area_no = std::move(areas);
    } else {
        m_area_no.reset();
        QLog::LogError("m_area_no = null");
    }
}
