/*
 * Builds walk map files in the layout TerrainLoader reads and turns text drawings into the grids
 * for them. WalkMapBodyWriter appends fields to a byte buffer and returns itself, so calls chain
 * in file order. WalkMapFileForGrid assembles a body from minimal records and one or two grids,
 * and WalkMapFile compresses it behind a 12-byte header. The text parsers report bad input by an
 * empty optional and a reason, whereas a failed compression yields an empty file. An area grid is
 * parsed against a given width and height, so the zone grid comes first.
 */
#include "world/walk_map_writer.h"

#include <charconv>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "foundation/data_deflate.h"
#include "world/byte_grid.h"

// Shifting puts the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02
// 01.
WalkMapBodyWriter& WalkMapBodyWriter::U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) body_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

// The cast keeps the two's complement bits, so -1 is written as four FF bytes.
WalkMapBodyWriter& WalkMapBodyWriter::I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }

WalkMapBodyWriter& WalkMapBodyWriter::U16(std::uint16_t v) {
    body_.push_back(static_cast<std::uint8_t>(v));
    body_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}

// The bits are copied, not converted: 1.0f is written as 00 00 80 3F.
WalkMapBodyWriter& WalkMapBodyWriter::F32(float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return U32(bits);
}

// A 4-byte length precedes the characters and no terminator follows: "ab" takes 6 bytes, an empty
// string 4.
WalkMapBodyWriter& WalkMapBodyWriter::String(std::string_view v) {
    I32(static_cast<std::int32_t>(v.size()));
    body_.insert(body_.end(), v.begin(), v.end());
    return *this;
}

// No length is written, so the reader must know the size from elsewhere, as it does for grids from
// the map size.
WalkMapBodyWriter& WalkMapBodyWriter::Bytes(std::span<const std::uint8_t> v) {
    body_.insert(body_.end(), v.begin(), v.end());
    return *this;
}

// Must mirror the readFromStream overloads field for field. All record counts are 0, so the zone
// grid can follow at once, after 52 + 12 + 12 + 32 = 108 bytes.
WalkMapBodyWriter& WalkMapBodyWriter::PlainRecords(std::int32_t mapWidth, std::int32_t mapHeight) {
    // Scene: tile size, tile path, height, width, tile level, three sizes and counts, water and
    // grid counts, texture list.
    I32(0).String("").I32(mapHeight).I32(mapWidth).I32(0).U32(0).U32(0).I32(0).I32(0).U32(0).I32(0).I32(0).String("");
    // Minimap and air map: height, width, path.
    I32(0).I32(0).String("");
    I32(0).I32(0).String("");
    // Background: map name, camera x and y, ratio, two pairs of sizes.
    String("").I32(0).I32(0).F32(0).I32(0).I32(0).I32(0).I32(0);
    return *this;
}

// Takes the cells row by row and stores them column by column, the order of the file. A size
// mismatch throws, since it would shift whatever is written next.
WalkMapBodyWriter& WalkMapBodyWriter::Grid(std::span<const std::uint8_t> rows, int width, int height) {
    if (rows.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw std::invalid_argument("grid bytes do not match its size");
    return Bytes(walk_grid::RowsToColumns(rows, width, height));
}

std::vector<std::uint8_t> WalkMapFile(std::span<const std::uint8_t> body, const WalkMapHeaderFields& header) {
    // zlib's worst case for incompressible data, with room for its header and trailer.
    std::vector<std::uint8_t> compressed(body.size() + body.size() / 1000 + 64);
    const int n = DataDeflate::Deflate(compressed, body);
    // Callers recognise failure by the empty result; a successful file has at least its header.
    if (n < 0) return {};
    // Cuts the unused part of the worst-case buffer, which would otherwise end up in the file as
    // padding.
    compressed.resize(static_cast<std::size_t>(n));
    WalkMapBodyWriter file;
    // A length given in the header fields is written as it is, even if it differs from the body;
    // without one the body's real size is used.
    file.U32(header.fourcc).U32(header.version).U32(header.orientLength.value_or(static_cast<std::uint32_t>(body.size())));
    file.Bytes(compressed);
    return file.body();
}

std::vector<std::uint8_t> WalkMapFileForGrid(std::span<const std::uint8_t> zones, int width, int height,
                                             const std::vector<std::uint8_t>* areas) {
    WalkMapBodyWriter body;
    // 32 is the loader's gird_size, so its rounding gives back the same cell count: 5 cells are
    // 160 units, and 191 / 32 = 5.
    body.PlainRecords(width * 32, height * 32).Grid(zones, width, height);
    // Without areas the file ends after the zone grid, and the loader leaves m_area_no empty.
    if (areas != nullptr) body.Grid(*areas, width, height);
    return WalkMapFile(body.body(), {});
}

namespace {

// The lines of a text, without line ends; a last empty line (after a final newline) is dropped.
std::vector<std::string_view> Lines(std::string_view text) {
    // The views point into the caller's text, which must outlive them. "ab\r\n\ncd\n" gives "ab",
    // an empty line and "cd".
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // Needed to end the loop: npos + 1 wraps to 0, so remove_prefix would drop nothing and the
        // last line would repeat forever.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Lets a parser store the reason and return in one statement; callers that don't want the reason
// pass null.
std::nullopt_t Refuse(std::string* error, std::string why) {
    if (error != nullptr) *error = std::move(why);
    return std::nullopt;
}

}  // namespace

std::optional<ByteGrid> ZoneGridFromText(std::string_view text, std::string* error) {
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.empty() || lines.front().empty()) return Refuse(error, "the zone grid is empty");
    const std::size_t width = lines.front().size();
    // Checked before the sizes are narrowed to int and the grid is allocated.
    if (width > static_cast<std::size_t>(walk_grid::kMaxSide) || lines.size() > static_cast<std::size_t>(walk_grid::kMaxSide))
        return Refuse(error, "the zone grid is larger than 8192 cells on a side");
    ByteGrid grid(static_cast<int>(width), static_cast<int>(lines.size()));
    for (std::size_t y = 0; y < lines.size(); ++y) {
        // The first line sets the width for all; a trailing space counts as a cell and is refused
        // here or as unknown below.
        if (lines[y].size() != width)
            return Refuse(error, "line " + std::to_string(y + 1) + " of the zone grid is not " + std::to_string(width) +
                                     " cells long");
        for (std::size_t x = 0; x < width; ++x) {
            std::uint8_t zone = 0;
            switch (lines[y][x]) {
                case '.': zone = SceneConfig::ZONE_TYPE_NONE; break;
                case '#': zone = SceneConfig::ZONE_TYPE_BLOCK; break;
                case 'S': zone = SceneConfig::ZONE_TYPE_SAFE; break;
                case 'D': zone = SceneConfig::ZONE_TYPE_SHADOW; break;
                case 'J': zone = SceneConfig::ZONE_TYPE_JUMP; break;
                case 'W': zone = SceneConfig::ZONE_TYPE_SWIM; break;
                case 'F': zone = SceneConfig::ZONE_TYPE_FLY; break;
                default:
                    return Refuse(error, "line " + std::to_string(y + 1) + " of the zone grid has the unknown cell '" +
                                             std::string(1, lines[y][x]) + "'");
            }
            // Row by row: with width 10, cell x = 3 of line y = 2 goes to index 23.
            grid.bytes[y * width + x] = zone;
        }
    }
    return grid;
}

std::optional<ByteGrid> AreaGridFromText(std::string_view text, int width, int height, std::string* error) {
    const std::vector<std::string_view> lines = Lines(text);
    // With the line count settled here, the loop below can index lines by y up to height.
    if (lines.size() != static_cast<std::size_t>(height))
        return Refuse(error, "the area grid has " + std::to_string(lines.size()) + " lines, the zone grid " +
                                 std::to_string(height));
    ByteGrid grid(width, height);
    for (int y = 0; y < height; ++y) {
        std::istringstream in{std::string(lines[static_cast<std::size_t>(y)])};
        int x = 0;
        for (std::string word; in >> word; ++x) {
            int value = -1;
            const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
            // The whole word must be the number: "12a" stops early, "256" and "-1" are out of
            // range, and "+5" fails because from_chars takes no plus sign.
            if (ec != std::errc() || end != word.data() + word.size() || value < 0 || value > 255)
                return Refuse(error, "line " + std::to_string(y + 1) + " of the area grid has \"" + word +
                                         "\", not a number from 0 to 255");
            if (x >= width) {
                // Marks the line as too long. With width 3, a fourth number arrives at x = 3;
                // breaking with that value would pass the check below as a full line, so x becomes
                // 4.
                x = width + 1;
                break;
            }
            grid.bytes[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(value);
        }
        if (x != width)
            return Refuse(error, "line " + std::to_string(y + 1) + " of the area grid does not hold " +
                                     std::to_string(width) + " numbers");
    }
    return grid;
}
