#pragma once
// A* over the eight neighbours of each cell of the zone grid, and the turn points of a found path.
//
// The expansion order is part of the answer: equal-cost paths are told apart only by the order in
// which neighbours are pushed (x outer, y inner) and by the heap's tie rule, so both stay exactly
// as they are, and so does the count of node records a search takes (it decides the warnings and
// the map dump). Which record belongs to a cell, and whether the cell is closed or blocked, is
// kept in a per-cell table stamped afresh by each search; records come from a store built once
// (50,000 of them) that grows past that only for very large searches and keeps what it grew. A
// search within the store allocates nothing.
//
// The grid of the current scene, the block overlay that scripts write, and the area buffer of the
// walk grid facade live here or are sized from here. Main thread only; not reentrant.
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/binary_heap.h"

// A grid cell; paths are lists of them, end first.
struct AStarPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    AStarPoint() = default;
    AStarPoint(std::int32_t px, std::int32_t py) : x(px), y(py) {}
    friend bool operator==(const AStarPoint&, const AStarPoint&) = default;
};

// An entry of the open list, ordered by f alone; it names the node record it was pushed for.
struct AStarOpenItem {
    std::int64_t f = 0;
    std::int32_t node = -1;
    int CompareTo(const AStarOpenItem& o) const { return f < o.f ? -1 : (f > o.f ? 1 : 0); }
};

class AStarFindPath {
public:
    static constexpr std::int32_t Straight_Weight = 10000;
    static constexpr std::int32_t Diagonal_Weight = 14142;
    static constexpr std::int32_t Diagonal_Factor = -5858;
    static constexpr std::int32_t Turn_Penalty = 5001;
    static constexpr int m_max_pointInfo_cache = 50000;
    // A successful search that took more nodes than this asks for a map dump.
    static constexpr int kDumpNodeIndex = 199999;

    enum ASTART_DIR : std::uint8_t {
        DIR_S = 0, Dir_LU = 1, Dir_U = 2, Dir_RU = 3, Dir_L = 4, Dir_RESERVED = 5,
        Dir_R = 6, Dir_LD = 7, Dir_D = 8, Dir_RD = 9, Dir_Count = 10,
    };
    static constexpr std::uint8_t kNoDir = 255;  // the start node's
    // POINT_DIR[dx + 1][dy + 1]: the direction code of a step by (dx, dy).
    static constexpr std::uint8_t POINT_DIR[3][3] = {{1, 2, 3}, {4, 0, 6}, {7, 8, 9}};

    struct PointInfo {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int64_t g = 0;  // 0: not reached yet
        std::int64_t h = 0;
        bool block = false;  // closed (expanded)
        std::uint8_t dir = kNoDir;
        std::int32_t m_parent = -1;  // index of the parent record, -1 for none
        void reset() {
            m_parent = -1;
            g = 0;
            h = 0;
            block = false;
            dir = kNoDir;
        }
    };

    using OpenItem = AStarOpenItem;

    AStarFindPath();

    // Takes the grid (row by row, W * H bytes) and prepares the block overlay: grown to fit, else
    // cleared, else made at the recorded size. Obstruction blocking goes off.
    bool init(std::vector<std::uint8_t> grid, int width, int height);
    // Grows an existing overlay (and the area buffer) to at least this size; without one, records
    // the size for the first. Sides outside 1..8192 are refused.
    void SetMaxMapSize(int width, int height);
    // A fresh, clear overlay of this size (and area buffer, through the hook).
    void AllocNewArray(int width, int height);

    // The zone value: ZONE_TYPE_BLOCK outside the grid or before init; the loaded byte, ORed with
    // the overlay unless loadedGrid.
    std::uint8_t GetZoneInfo(int x, int y, bool loadedGrid) const;
    std::uint8_t GetZoneInfoWithoutCheck(int x, int y, bool loadedGrid) const;
    bool SetBlock(int x, int y, bool value);
    bool CheckZoneInfoIsBlock(int x, int y, std::uint8_t& zone, bool loadedGrid) const;
    bool FastCheckZoneInfoIsBlock(int x, int y, std::uint8_t& zone, bool loadedGrid) const;

    // True when the end was reached; the nodes stay valid until the next search.
    bool FindWay(AStarPoint start, AStarPoint end, bool loadedGrid);
    // The turn points of the last successful search, end first.
    void GenerateInflexPoint(std::vector<AStarPoint>& list, float range) const;
    void Reset();

    int width() const { return m_mask_width; }
    int height() const { return m_mask_height; }
    bool hasOverlay() const { return !m_map_mark_block.empty(); }

    int m_mask_width = 0;
    int m_mask_height = 0;
    int m_mask_map_width = 300;
    int m_mask_map_height = 260;
    AStarPoint m_start_point;
    AStarPoint m_end_point;
    bool m_is_init = false;
    bool m_is_last_straight = false;
    bool ObstructionAreaOpenBlock = false;
    // Index of the last node record taken in this search; -1 when none.
    int m_cur_cache_index = -1;

    // The walk grid facade's side of things: an overlay was (re)allocated at this size; a search
    // took more than kDumpNodeIndex + 1 nodes.
    std::function<void(int width, int height)> onAllocNewArray;
    std::function<void(AStarPoint start, AStarPoint end, int index)> onLargeSearch;

private:
    // How a search tells a blocked cell: the loaded byte alone, with the overlay, or the loaded
    // byte with obstruction blocking on.
    enum class Test { Fast, Full, FullLoaded };

    std::size_t CellIndex(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_mask_width) + static_cast<std::size_t>(x);
    }
    // The overlay is laid out like the grid: it is cleared whenever the grid changes.
    std::uint8_t ZoneAt(std::size_t cell) const { return m_v[cell] | m_map_mark_block[cell]; }
    std::uint8_t ZoneAt(int x, int y) const { return ZoneAt(CellIndex(x, y)); }
    std::int32_t SetOnePointInfo(int x, int y);
    std::int64_t CalH(int x, int y) const;
    template <Test T>
    bool Blocked(std::size_t cell) const;
    template <Test T>
    void CalcWeight(std::int32_t current, std::int32_t next, bool diagonal, std::uint8_t dir);
    template <Test T>
    bool Search();

    PointInfo& Node(std::int32_t i) { return m_pointInfo_cache[static_cast<std::size_t>(i)]; }
    const PointInfo& Node(std::int32_t i) const { return m_pointInfo_cache[static_cast<std::size_t>(i)]; }

    std::vector<std::uint8_t> m_v;               // W * H, row by row
    std::vector<std::uint8_t> m_map_mark_block;  // overlay, m_mask_map_width * m_mask_map_height bytes
    Systool::BinaryHeap<OpenItem> m_open_list;
    std::vector<PointInfo> m_pointInfo_cache;
    std::int32_t m_records = 0;  // records of the store in use by this search
    // The node map. A cell whose stamp is this search's holds its record (or kBlockedCell: its
    // node was taken and the block test refused it); one more than this search's stamp: closed.
    static constexpr std::int32_t kBlockedCell = -2;
    std::vector<std::int32_t> m_cell_node;
    std::vector<std::uint32_t> m_cell_stamp;
    std::uint32_t m_stamp = 0;
    std::int32_t m_end_node = -1;  // record of the end after a successful search
};
