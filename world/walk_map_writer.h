#pragma once
// The writing side of the walk-map file, for the package tool and for tests that need files of
// their own shape (corrupt ones included). The client only reads these files (TerrainLoader).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "world/byte_grid.h"
#include "world/scene_config.h"

// Little-endian body fields, appended in order.
class WalkMapBodyWriter {
public:
    WalkMapBodyWriter& I32(std::int32_t v);
    WalkMapBodyWriter& U32(std::uint32_t v);
    WalkMapBodyWriter& U16(std::uint16_t v);
    WalkMapBodyWriter& F32(float v);
    // Byte count, then the text; "" is written as the count 0.
    WalkMapBodyWriter& String(std::string_view v);
    WalkMapBodyWriter& Bytes(std::span<const std::uint8_t> v);

    // The scene, minimap, air map and background records of a map of mapWidth by mapHeight map
    // units with no names and every record count 0.
    WalkMapBodyWriter& PlainRecords(std::int32_t mapWidth, std::int32_t mapHeight);
    // A row-by-row grid of width * height bytes, in the file's column order.
    WalkMapBodyWriter& Grid(std::span<const std::uint8_t> rows, int width, int height);

    const std::vector<std::uint8_t>& body() const { return body_; }

private:
    std::vector<std::uint8_t> body_;
};

struct WalkMapHeaderFields {
    std::uint32_t fourcc = SceneConfig::WINCLIENT_SCENE_FILE;
    std::uint32_t version = SceneConfig::SCENE_FILE_VERSION;
    // The body's own length unless set.
    std::optional<std::uint32_t> orientLength;
};

// Header, then the body deflated as one zlib stream. Empty when compression fails.
std::vector<std::uint8_t> WalkMapFile(std::span<const std::uint8_t> body, const WalkMapHeaderFields& header = {});

// A whole file for a zone grid of width by height cells (row by row) and optional area numbers of
// the same shape: map size 32 units a cell, no scene records.
std::vector<std::uint8_t> WalkMapFileForGrid(std::span<const std::uint8_t> zones, int width, int height,
                                             const std::vector<std::uint8_t>* areas = nullptr);

// Grids written as text, a line per y and, on each line, the cells of x from 0:
// - zones, a character per cell: '.' nothing, '#' block, 'S' safe, 'D' shadow, 'J' jump, 'W' swim,
//   'F' fly;
// - area numbers, whitespace-separated decimals 0..255, as many per line as the zone grid is wide.
// Nothing, with the reason in *error, for a grid that is empty, ragged or holds anything else.
std::optional<ByteGrid> ZoneGridFromText(std::string_view text, std::string* error);
std::optional<ByteGrid> AreaGridFromText(std::string_view text, int width, int height, std::string* error);
