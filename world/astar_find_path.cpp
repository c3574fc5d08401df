/*
 * Finds a path over the loaded zone bytes and an overlay of block marks, then reduces it to turn
 * points. init loads a grid and must come first; FindWay checks the two cells, calls Reset, picks
 * a block test and runs Search, which leaves a chain of parent indices from the end record back to
 * the start. GenerateInflexPoint walks that chain, so it has to be called before the next Reset.
 * Searches share one record store, open list and stamp table, reused from call to call.
 */
#include "world/astar_find_path.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/qlog.h"
#include "world/byte_grid.h"
#include "world/scene_config.h"

AStarFindPath::AStarFindPath() : m_pointInfo_cache(static_cast<std::size_t>(m_max_pointInfo_cache)) {
    m_open_list.SetCapacity(1024);
}

bool AStarFindPath::init(std::vector<std::uint8_t> grid, int width, int height) {
    m_is_init = true;
    ObstructionAreaOpenBlock = false;
    m_open_list.Clear();
    m_v = std::move(grid);
    m_mask_width = width;
    m_mask_height = height;
    if (width > m_mask_map_width || height > m_mask_map_height) {
        AllocNewArray(std::max(width, m_mask_map_width), std::max(height, m_mask_map_height));
    } else if (hasOverlay()) {
        // Marks are addressed with the grid's width, so after a change of width old ones would
        // fall on other cells.
        std::fill(m_map_mark_block.begin(), m_map_mark_block.end(), 0);
    } else {
        AllocNewArray(m_mask_map_width, m_mask_map_height);
    }
    const std::size_t cells = m_v.size();
    m_cell_node.assign(cells, -1);
    m_cell_stamp.assign(cells, 0);
    // Stamp 0 only marks the tables as fresh. Searching with it would take each cell for known
    // with record -1, so Reset must first raise it to 2.
    m_stamp = 0;
    m_records = 0;
    m_end_node = -1;
    m_cur_cache_index = -1;
    return true;
}

void AStarFindPath::SetMaxMapSize(int width, int height) {
    if (width < 1 || height < 1 || width > walk_grid::kMaxSide || height > walk_grid::kMaxSide) {
        QLog::LogError("SetMaxMapSize refused: maxWidth = {0}, maxHeight = {1}", width, height);
        return;
    }
    // Growing replaces the overlay with a clear one, so earlier marks are not carried over. A
    // request that both sides already cover leaves it untouched.
    if (hasOverlay()) {
        const int w = std::max(width, m_mask_map_width);
        const int h = std::max(height, m_mask_map_height);
        if (w != m_mask_map_width || h != m_mask_map_height) AllocNewArray(w, h);
    } else {
        m_mask_map_width = width;
        m_mask_map_height = height;
    }
    QLog::Log("SetMaxMapSize: maxWidth = {0}, maxHeight = {1}", m_mask_map_width, m_mask_map_height);
}

void AStarFindPath::AllocNewArray(int width, int height) {
    QLog::LogWarning(
        "KeyPath: AStar AllocNewArray. For better performance, this should be executed only one time !!! width={0}, "
        "height={1}",
        width, height);
    m_mask_map_width = width;
    m_mask_map_height = height;
    m_map_mark_block.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    if (onAllocNewArray) onAllocNewArray(width, height);
}

std::uint8_t AStarFindPath::GetZoneInfo(int x, int y, bool loadedGrid) const {
    if (!m_is_init || x < 0 || y < 0 || x >= m_mask_width || y >= m_mask_height) return SceneConfig::ZONE_TYPE_BLOCK;
    return GetZoneInfoWithoutCheck(x, y, loadedGrid);
}

std::uint8_t AStarFindPath::GetZoneInfoWithoutCheck(int x, int y, bool loadedGrid) const {
    return loadedGrid ? m_v[CellIndex(x, y)] : ZoneAt(x, y);
}

bool AStarFindPath::SetBlock(int x, int y, bool value) {
    if (!m_is_init || x < 0 || y < 0 || x >= m_mask_width || y >= m_mask_height) return false;
    // Clearing lifts only the mark. A block bit in the loaded grid stays, since the two bytes are
    // ORed when read.
    m_map_mark_block[CellIndex(x, y)] = value ? SceneConfig::ZONE_TYPE_BLOCK : SceneConfig::ZONE_TYPE_NONE;
    return true;
}

bool AStarFindPath::CheckZoneInfoIsBlock(int x, int y, std::uint8_t& zone, bool loadedGrid) const {
    zone = GetZoneInfo(x, y, loadedGrid);
    return (zone & SceneConfig::ZONE_TYPE_BLOCK) != 0 ||
           (ObstructionAreaOpenBlock && (zone & SceneConfig::ZONE_TYPE_OBSTRUCTION) != 0);
}

bool AStarFindPath::FastCheckZoneInfoIsBlock(int x, int y, std::uint8_t& zone, bool) const {
    zone = GetZoneInfo(x, y, true);
    return (zone & SceneConfig::ZONE_TYPE_BLOCK) != 0;
}

// Neighbours handed to the block test always lie inside the grid, so it reads the bytes directly;
// the choice of test is made once per search (the template argument), not per cell.
template <AStarFindPath::Test T>
bool AStarFindPath::Blocked(std::size_t cell) const {
    if constexpr (T == Test::Fast) {
        return (m_v[cell] & SceneConfig::ZONE_TYPE_BLOCK) != 0;
    } else {
        const std::uint8_t zone = T == Test::FullLoaded ? m_v[cell] : ZoneAt(cell);
        return (zone & SceneConfig::ZONE_TYPE_BLOCK) != 0 ||
               (ObstructionAreaOpenBlock && (zone & SceneConfig::ZONE_TYPE_OBSTRUCTION) != 0);
    }
}

void AStarFindPath::Reset() {
    if (m_cur_cache_index >= m_max_pointInfo_cache)
        QLog::LogWarning(
            "KeyPath:Max pointInfo cache info too small, some path finding used all cache. this may lead to many "
            "small memroy allocate. think about make bigger cahce count!!! MaxCacheCount={0}, UsedTotalCount ={1}",
            m_max_pointInfo_cache, m_cur_cache_index + 1);
    m_cur_cache_index = -1;
    m_records = 0;
    m_end_node = -1;
    // Two steps per search, because each uses its stamp for known cells and the stamp plus one for
    // closed ones; older entries then match neither.
    m_stamp += 2;
    if (m_stamp < 2) {
        // After 2^31 searches the stamps wrap: start them over rather than mistake an old one.
        std::fill(m_cell_stamp.begin(), m_cell_stamp.end(), 0);
        m_stamp = 2;
    }
    m_open_list.Clear();
}

std::int32_t AStarFindPath::SetOnePointInfo(int x, int y) {
    // Counts nodes taken, blocked cells included, while m_records counts only real records; the
    // warning in Reset and the dump threshold go by this one.
    ++m_cur_cache_index;
    // Past the store: a new record that the store keeps for later searches.
    if (static_cast<std::size_t>(m_records) >= m_pointInfo_cache.size()) m_pointInfo_cache.emplace_back();
    const std::int32_t index = m_records++;
    PointInfo& p = Node(index);
    p.reset();
    p.x = x;
    p.y = y;
    const std::size_t cell = CellIndex(x, y);
    m_cell_node[cell] = index;
    m_cell_stamp[cell] = m_stamp;
    return index;
}

// Cost of the way over an empty grid without turns. For dx 3 and dy 5: 10000 * 8 - 5858 * 3 =
// 62426, the same as three diagonal and two straight steps, so it never exceeds the true remaining
// cost.
std::int64_t AStarFindPath::CalH(int x, int y) const {
    const std::int64_t dx = std::abs(x - m_end_point.x);
    const std::int64_t dy = std::abs(y - m_end_point.y);
    return Straight_Weight * (dx + dy) + Diagonal_Factor * std::min(dx, dy);
}

template <AStarFindPath::Test T>
void AStarFindPath::CalcWeight(std::int32_t current, std::int32_t next, bool diagonal, std::uint8_t dir) {
    const PointInfo& c = Node(current);
    PointInfo& n = Node(next);
    std::int64_t g = c.g + (diagonal ? Diagonal_Weight : Straight_Weight);
    // The start has no direction, so the first step is free of the penalty; a straight step that
    // turns costs 15001.
    if (c.dir != kNoDir && c.dir != dir) g += Turn_Penalty;
    // A corner may be cut past one blocked side, not between two.
    if (diagonal && Blocked<T>(CellIndex(n.x, c.y)) && Blocked<T>(CellIndex(c.x, n.y))) return;
    // A step costs at least 10000, so g 0 can only mean not reached yet. On an equal cost the
    // first parent stays, which ties the result to the expansion order.
    if (n.g != 0 && g >= n.g) return;
    n.g = g;
    n.m_parent = current;
    n.dir = dir;
    if (n.h == 0) n.h = CalH(n.x, n.y);
    // A cheaper way adds a second entry rather than changing the old one; Search drops the stale
    // entry when it comes up.
    m_open_list.Add(OpenItem{n.g + n.h, next});
}

template <AStarFindPath::Test T>
bool AStarFindPath::Search() {
    const std::uint32_t known = m_stamp;
    const std::uint32_t closed = m_stamp + 1;
    std::int32_t current = SetOnePointInfo(m_start_point.x, m_start_point.y);
    for (;;) {
        // This reference dies if SetOnePointInfo grows the store, so cx and cy are copied out now
        // and the loops below fetch records by index.
        PointInfo& c = Node(current);
        c.block = true;
        const int cx = c.x;
        const int cy = c.y;
        // The cell must be closed before the loops, which visit it too: with dx and dy 0 it would
        // otherwise become its own neighbour.
        m_cell_stamp[CellIndex(cx, cy)] = closed;
        const int x1 = std::min(m_mask_width, cx + 2);
        const int y0 = std::max(0, cy - 1);
        const int y1 = std::min(m_mask_height, cy + 2);
        for (int nx = std::max(0, cx - 1); nx < x1; ++nx) {
            for (int ny = y0; ny < y1; ++ny) {
                // The cell's node: found in the map, or taken now; closed and blocked ones are skipped.
                const std::size_t cell = CellIndex(nx, ny);
                const std::uint32_t stamp = m_cell_stamp[cell];
                if (stamp == closed) continue;
                std::int32_t next;
                if (stamp == known) {
                    next = m_cell_node[cell];
                    if (next == kBlockedCell) continue;
                } else if (Blocked<T>(cell)) {
                    // A refused cell is stamped as well, so it is tested and counted once per
                    // search however many neighbours see it.
                    ++m_cur_cache_index;
                    m_cell_node[cell] = kBlockedCell;
                    m_cell_stamp[cell] = known;
                    continue;
                } else {
                    next = SetOnePointInfo(nx, ny);
                }
                // The search stops when the end is first seen as a neighbour, not when it is
                // popped. The end inherits its parent's direction, so the last step by itself
                // shows no turn.
                if (nx == m_end_point.x && ny == m_end_point.y) {
                    PointInfo& e = Node(next);
                    e.m_parent = current;
                    e.dir = Node(current).dir;
                    m_end_node = next;
                    return true;
                }
                const int dx = nx - cx;
                const int dy = ny - cy;
                CalcWeight<T>(current, next, dx * dy != 0, POINT_DIR[dx + 1][dy + 1]);
            }
        }
        for (;;) {
            if (m_open_list.Count() == 0) {
                // Nothing is left to expand: m_end_point becomes the last cell expanded, and
                // m_end_node is still -1 from Reset.
                m_end_point = AStarPoint(cx, cy);
                return false;
            }
            const std::int32_t popped = m_open_list.Remove().node;
            if (!Node(popped).block) {
                current = popped;
                break;
            }
        }
    }
}

bool AStarFindPath::FindWay(AStarPoint start, AStarPoint end, bool loadedGrid) {
    if (!m_is_init) return false;
    m_is_last_straight = false;
    auto inside = [this](AStarPoint p) { return p.x >= 0 && p.y >= 0 && p.x < m_mask_width && p.y < m_mask_height; };
    if (!inside(start) || !inside(end)) return false;
    Reset();
    m_start_point = start;
    m_end_point = end;
    // The start is judged by its loaded byte alone, so a search can still leave a cell that is
    // marked only in the overlay.
    const std::uint8_t startZone = m_v[CellIndex(start.x, start.y)];
    if ((startZone & SceneConfig::ZONE_TYPE_BLOCK) != 0 ||
        (ObstructionAreaOpenBlock && (startZone & SceneConfig::ZONE_TYPE_OBSTRUCTION) != 0)) {
        m_end_point = start;
        return false;
    }
    const std::uint8_t endZone = m_v[CellIndex(end.x, end.y)];
    if ((endZone & SceneConfig::ZONE_TYPE_BLOCK) != 0) return false;
    if (ObstructionAreaOpenBlock && (endZone & SceneConfig::ZONE_TYPE_OBSTRUCTION) != 0) return false;
    if (start == end) return false;
    // Fast leaves out the obstruction bit, which holds only because it is chosen when that
    // blocking is off.
    const Test test = !loadedGrid ? Test::Full : (ObstructionAreaOpenBlock ? Test::FullLoaded : Test::Fast);
    // An end the search's own test blocks (the overlay) could only be found by exhausting every
    // reachable cell first; the answer is known now.
    const std::size_t endCell = CellIndex(end.x, end.y);
    const bool endBlocked = test == Test::Fast   ? Blocked<Test::Fast>(endCell)
                            : test == Test::Full ? Blocked<Test::Full>(endCell)
                                                 : Blocked<Test::FullLoaded>(endCell);
    if (endBlocked) return false;
    const bool found = test == Test::Fast   ? Search<Test::Fast>()
                       : test == Test::Full ? Search<Test::Full>()
                                            : Search<Test::FullLoaded>();
    if (found && m_cur_cache_index > kDumpNodeIndex && onLargeSearch) onLargeSearch(start, end, m_cur_cache_index);
    return found;
}

void AStarFindPath::GenerateInflexPoint(std::vector<AStarPoint>& list, float range) const {
    list.clear();
    if (m_end_node < 0) return;
    auto node = [this](std::int32_t i) -> const PointInfo& { return Node(i); };
    auto zone = [&](std::int32_t i) { return ZoneAt(node(i).x, node(i).y); };
    auto isJump = [&](std::int32_t i) { return (zone(i) & SceneConfig::ZONE_TYPE_JUMP) != 0; };
    auto add = [&](std::int32_t i) { list.emplace_back(node(i).x, node(i).y); };

    std::int32_t n = m_end_node;
    if (range > 0.001f) {
        const double sx = m_start_point.x - m_end_point.x;
        const double sy = m_start_point.y - m_end_point.y;
        if (std::sqrt(sx * sx + sy * sy) <= range) {
            list.push_back(m_start_point);
            list.push_back(m_start_point);
            return;
        }
        // Where the mover comes within range: the node nearest the start of the in-range,
        // jump-free run that ends the path.
        const double r2 = static_cast<double>(range) * static_cast<double>(range);
        std::int32_t last = -1;
        // Goes from the end toward the start. If the end itself is a jump cell the loop stops at
        // once and n stays the end.
        for (std::int32_t p = m_end_node; p >= 0; p = node(p).m_parent) {
            const double dx = node(p).x - m_end_point.x;
            const double dy = node(p).y - m_end_point.y;
            if (dx * dx + dy * dy > r2 || isJump(p)) break;
            last = p;
        }
        if (last >= 0) n = last;
    }

    // Example: cells (0,0), (1,0), (2,0), (2,1), (2,2) in one area. Steps in x carry code 8, those
    // in y code 6, and the end takes 6 from its parent. The end is added first, (2,0) because 8
    // differs from 6, and the start because it has no direction: (2,2), (2,0), (0,0).
    std::int32_t previous = -1;
    int remembered = -1;  // none
    std::int32_t p = n;
    if (isJump(n)) {
        add(n);
        if (node(n).m_parent < 0) return;
        previous = n;
        remembered = node(n).dir;
        p = node(n).m_parent;
    }
    for (; p >= 0; previous = p, p = node(p).m_parent) {
        const PointInfo& pi = node(p);
        if (previous >= 0) {
            const std::uint8_t a = zone(previous);
            const std::uint8_t b = zone(p);
            constexpr std::uint8_t kAreas = SceneConfig::ZONE_TYPE_JUMP | SceneConfig::ZONE_TYPE_SWIM | SceneConfig::ZONE_TYPE_FLY;
            // The path enters or leaves a jump, swim or fly area between these two nodes, so both
            // sides are listed even on a straight line.
            if (((a ^ b) & kAreas) != 0) {
                add(previous);
                add(p);
                remembered = pi.dir;
                continue;
            }
        }
        // A change of direction on a jump cell adds no point, and remembered keeps the older
        // direction.
        if (pi.dir == kNoDir || remembered < 0 || (pi.dir != remembered && !isJump(p))) {
            add(p);
            remembered = pi.dir;
        }
    }
}
