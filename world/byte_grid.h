#pragma once
// One byte per walk-grid cell. In memory a grid is always row by row (cell (x, y) at
// y * width + x); the walk-map file and the grids scripts hand in are column by column (width runs
// of height bytes, cell (x, y) at x * height + y), and are turned around once, where they enter.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

struct ByteGrid {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;  // width * height, row by row

    ByteGrid() = default;
    ByteGrid(int w, int h) : width(w), height(h), bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}
    ByteGrid(int w, int h, std::vector<std::uint8_t> rows) : width(w), height(h), bytes(std::move(rows)) {}

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::uint8_t At(int x, int y) const {
        return bytes[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

namespace walk_grid {

// Larger sides than this are refused wherever a size comes from outside (a file, a script): the
// biggest maps are a few thousand cells on a side.
constexpr int kMaxSide = 8192;

// The cell of a coordinate: truncated toward zero (-0.5 is cell 0). A value that names no cell
// (not finite, or beyond what an int holds) gives -1, which lies outside every grid.
inline int TruncToCell(float v) {
    if (!std::isfinite(v) || std::fabs(v) >= 2147483648.0f) return -1;
    return static_cast<int>(v);
}

// columns holds width * height bytes in file order.
inline std::vector<std::uint8_t> ColumnsToRows(std::span<const std::uint8_t> columns, int width, int height) {
    std::vector<std::uint8_t> rows(columns.size());
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    for (std::size_t x = 0; x < w; ++x)
        for (std::size_t y = 0; y < h; ++y) rows[y * w + x] = columns[x * h + y];
    return rows;
}

inline std::vector<std::uint8_t> RowsToColumns(std::span<const std::uint8_t> rows, int width, int height) {
    std::vector<std::uint8_t> columns(rows.size());
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    for (std::size_t x = 0; x < w; ++x)
        for (std::size_t y = 0; y < h; ++y) columns[x * h + y] = rows[y * w + x];
    return columns;
}

}  // namespace walk_grid
