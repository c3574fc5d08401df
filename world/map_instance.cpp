/*
 * Answers walkability, line and path questions over the grid held by m_find_way, and lays dynamic
 * blocks over it. CreateZoneInfo feeds the finder, whose hooks call back here to allocate the area
 * buffer and to ask for a path dump. Float points are truncated to cells before a lookup, and the
 * block shapes are broken down until SetGearBlock handles single cells. Searches by coordinates
 * leave their result in resultPathList, which getPath and the dump read; line walks leave theirs
 * in the static mFindStraightEndPoint.
 */
#include "world/map_instance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/common_const.h"
#include "core/util.h"
#include "engine/atomic_file.h"
#include "engine/physics.h"
#include "foundation/format.h"
#include "foundation/qlog.h"
#include "world/terrain_helper.h"

using engine::Vector2;

namespace {

using walk_grid::TruncToCell;

// Gives whole cell coordinates, still as floats: (3.7, -0.5) becomes (3, 0).
Vector2 TruncPoint(Vector2 p) {
    return {static_cast<float>(TruncToCell(p.x)), static_cast<float>(TruncToCell(p.y))};
}

Vector2 Mid(Vector2 a, Vector2 b) { return (a + b) * 0.5f; }

// The dynamic-block fills refuse, before they start, points that name no cell.
bool Usable(Vector2 p) {
    // The bound is 2^31, which a float holds exactly, unlike the largest int. NaN and infinity are
    // refused because their midpoints would never converge.
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 2147483648.0f && std::fabs(p.y) < 2147483648.0f;
}

// Halving and quartering shrink a shape below half a cell within a few dozen levels; deeper only
// happens when float rounding stops a shape from shrinking.
constexpr int kMaxFillDepth = 64;

}  // namespace

const char* FWMoveTypeName(FWMoveType type) {
    switch (type) {
        case FWMoveType::MOVE: return "MOVE";
        case FWMoveType::JUMP: return "JUMP";
        case FWMoveType::CONTINUESJUMP: return "CONTINUESJUMP";
        case FWMoveType::SPECIALJUMP: return "SPECIALJUMP";
    }
    return "";
}

// A type outside the enumerators has no name, so its number is printed in that place.
std::string FWMovement::ToString() const {
    const char* name = FWMoveTypeName(type);
    return Format("[{0},{1} ... {2},{3} ... {4}]",
                  {ToText(start_point.x), ToText(start_point.y), ToText(end_point.x), ToText(end_point.y),
                   *name != '\0' ? std::string(name) : ToText(static_cast<std::int32_t>(type))});
}

// Both hooks capture this, so they are valid only while this instance stays where it is; the
// finder is a member and shares its lifetime.
MapInstance::MapInstance() {
    m_find_way.onAllocNewArray = [this](int width, int height) { AllocNewArray(width, height); };
    m_find_way.onLargeSearch = [this](AStarPoint start, AStarPoint end, int index) {
        const TerrainHelper* terrain = TerrainHelper::GetInstance();
        // This only names the dump and arms it; the file is written by the next getPath. Without a
        // terrain helper the first scene's id stands in.
        setOutPutPathName(start, end, index, terrain != nullptr ? terrain->mNowSceneID : TerrainHelper::kFirstSceneId);
        mPrintMapOnce = true;
    };
}

// ---- set-up ----

bool MapInstance::GridFits(std::size_t bytes, int width, int height, std::string_view who) {
    // The sides are checked before the product is formed, so it cannot overflow. The match must be
    // exact: 3 x 2 cells need 6 bytes, neither more nor fewer.
    if (width > 0 && height > 0 && width <= walk_grid::kMaxSide && height <= walk_grid::kMaxSide &&
        bytes == static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return true;
    QLog::LogError("MapInstance {0} refused a grid of {1} bytes for {2} x {3} cells", who, bytes, width, height);
    return false;
}

void MapInstance::CreateZoneInfo(std::vector<std::uint8_t> zones, int width, int height) {
    // No bytes and no size: the loader failed, and the empty grid blocks everything.
    const bool failedLoad = zones.empty() && width == 0 && height == 0;
    // A refused grid is turned into the same empty state as a failed load, so the previous scene's
    // cells do not stay in force.
    if (!failedLoad && !GridFits(zones.size(), width, height, "CreateZoneInfo")) {
        zones.clear();
        width = 0;
        height = 0;
    }
    // This has to read zones before the next line moves the bytes into the finder.
    m_v_original = std::make_shared<const ByteGrid>(width, height, zones);
    m_find_way.init(std::move(zones), width, height);
}

void MapInstance::CreateAreaNoInfo(const std::vector<std::uint8_t>* areas, int width, int height) {
    // Null drops the buffer, after which GetAreaNoOfPosition answers 0. The refusals below differ:
    // they do not write any area numbers.
    if (areas == nullptr) {
        m_area_no_info.reset();
        QLog::LogError("mem_mask == null, set m_area_no_info = null");
        return;
    }
    if (!GridFits(areas->size(), width, height, "CreateAreaNoInfo")) return;
    // A scene without area numbers dropped the buffer; the next one that has them needs it back.
    if (!m_area_no_info)
        m_area_no_info = std::make_shared<ByteGrid>(m_find_way.m_mask_map_width, m_find_way.m_mask_map_height);
    ByteGrid& buffer = *m_area_no_info;
    if (width > buffer.width || height > buffer.height) {
        QLog::LogError("MapInstance CreateAreaNoInfo refused {0} x {1} area numbers for a buffer of {2} x {3}", width,
                       height, buffer.width, buffer.height);
        return;
    }
    // Rows are copied one at a time because the source may be narrower than the buffer: at width 3
    // and buffer width 5, row 2 is read from byte 6 and written at byte 10. Cells beyond the
    // copied part keep their values.
    for (int y = 0; y < height; ++y)
        std::copy_n(areas->begin() + static_cast<std::ptrdiff_t>(y) * width, width,
                    buffer.bytes.begin() + static_cast<std::ptrdiff_t>(y) * buffer.width);
}

// Unlike GridFits, this accepts a side of 0. A refusal keeps the present buffer, and a new one
// replaces the pointer, so another holder of the old buffer is unaffected.
void MapInstance::AllocNewArray(int width, int height) {
    if (width < 0 || height < 0 || width > walk_grid::kMaxSide || height > walk_grid::kMaxSide) {
        QLog::LogError("MapInstance AllocNewArray refused {0} x {1}", width, height);
        return;
    }
    m_area_no_info = std::make_shared<ByteGrid>(width, height);
}

// ---- paths ----

bool MapInstance::FindWay(float startX, float startY, float endX, float endY, float range, bool loadedGrid) {
    resultPathList.clear();
    const bool found = FindWay(AStarPoint(TruncToCell(startX), TruncToCell(startY)),
                               AStarPoint(TruncToCell(endX), TruncToCell(endY)), resultPathList, range, loadedGrid);
    // A single point is reported as false although it remains in resultPathList.
    return found && resultPathList.size() != 1;
}

bool MapInstance::FindWay(AStarPoint start, AStarPoint end, std::vector<AStarPoint>& list, float range,
                          bool loadedGrid) {
    list.clear();
    // With zone info off nothing is searched: the path is just the two ends, end first like the
    // dump expects, whatever lies between them.
    if (!m_use_zone_info) {
        list.push_back(end);
        list.push_back(start);
        return true;
    }
    // The list was cleared above, so a failed search leaves it empty and not with an older path.
    if (!m_find_way.FindWay(start, end, loadedGrid)) return false;
    m_find_way.GenerateInflexPoint(list, range);
    return true;
}

std::vector<AStarPoint> MapInstance::getPath() {
    if (mPrintMap || mPrintMapOnce) {
        // The one-time request is dropped before printing, so a dump that fails is not tried again
        // on the next call; mPrintMap, in contrast, dumps on each call.
        mPrintMapOnce = false;
        printPath();
    }
    return resultPathList;
}

void MapInstance::setDisableFindPathOverOptimize(bool disable) {
    mDisableFindPathOverOptimize = disable;
    QLog::Log("MapInstance::setDisableFindPathOverOptimize {0}", disable);
}

void MapInstance::setOutPutPathName(AStarPoint start, AStarPoint end, int count, std::string_view mapId) {
    // The id comes from the scene change, ultimately from a server: it names part of a file only.
    std::string id;
    // Slashes and dots are among the dropped characters, so the id cannot add a folder: "map/01.x"
    // becomes "map01x".
    for (char c : mapId)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') id += c;
    mOutPutPathName = Format("findWayPath/outPath_vyr_original_{0}_{1}_({2},{3})_({4},{5}).txt",
                             {id, ToText(count), ToText(start.x), ToText(start.y), ToText(end.x), ToText(end.y)});
}

void MapInstance::printPath() {
    const std::optional<std::string> path = Util::CheckedWritablePath(mOutPutPathName);
    if (!path) return;
    const int w = m_find_way.width();
    const int h = m_find_way.height();
    std::string cells(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), ' ');
    auto at = [&](int x, int y) -> char* {
        if (x < 0 || y < 0 || x >= w || y >= h) return nullptr;
        return &cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            char& c = *at(x, y);
            // Later tests overwrite earlier ones: a blocked cell in a safe area shows S, and an
            // obstruction cell shows B whatever else it is.
            if (IsBlock(x, y, false)) c = 'X';
            if (IsSafeArea(x, y)) c = 'S';
            if (IsObstructionArea(x, y)) c = 'B';
        }
    }
    // Path points can lie outside the grid, for example when zone info is off and the ends are
    // taken as given; those are left out.
    auto mark = [&](int x, int y, char c) {
        if (char* p = at(x, y)) *p = c;
    };
    for (std::size_t i = 0; i < resultPathList.size(); ++i) {
        const AStarPoint p = resultPathList[i];
        // The list runs from end to start, so the first entry is E and the last is S. A path of
        // one point shows E only.
        if (i == 0) {
            mark(p.x, p.y, 'E');
            continue;
        }
        mark(p.x, p.y, i + 1 == resultPathList.size() ? 'S' : 'R');
        const AStarPoint before = resultPathList[i - 1];
        const int dx = before.x - p.x;
        const int dy = before.y - p.y;
        const int sx = (dx > 0) - (dx < 0);
        const int sy = (dy > 0) - (dy < 0);
        // Fills the cells strictly between two neighbouring path points. From (2,2) toward (5,5)
        // both differences are 3, so two steps mark (3,3) and (4,4). The stepping follows
        // horizontal, vertical and exactly diagonal stretches.
        const int steps = std::max(std::abs(dx), std::abs(dy)) - 1;
        for (int k = 1; k <= steps; ++k) mark(p.x + k * sx, p.y + k * sy, 'R');
    }
    std::string text;
    text.reserve(cells.size() + static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        text.append(cells, static_cast<std::size_t>(y) * static_cast<std::size_t>(w), static_cast<std::size_t>(w));
        text += '\n';
    }
    std::error_code ec;
    // The error code is not examined here: if the folder could not be made, the write below fails
    // and is logged.
    std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), ec);
    const engine::AtomicWriteResult written = engine::WriteFileAtomic(*path, text);
    if (!written) QLog::LogError("MapInstance printPath {0} failed: {1}", mOutPutPathName, written.Describe());
}

// ---- straight lines ----

bool MapInstance::IsStraightLine(Vector2 start, Vector2 end, bool jumpFilter) {
    const Vector2 d = end - start;
    return HandleStraightLine(start, d, d.magnitude(), jumpFilter);
}

Vector2 MapInstance::FindStraightEnd(Vector2 position, Vector2 direction, float maxDistance, bool jumpFilter) {
    // A zero direction returns the position as given, not truncated, and leaves
    // mFindStraightEndPoint alone. Otherwise only the direction matters, not its length, and the
    // result is a whole cell.
    if (direction.x == 0 && direction.y == 0) return position;
    HandleStraightLine(position, direction, maxDistance, jumpFilter);
    return mFindStraightEndPoint;
}

// Samples the line every half unit and tests the cell under each sample. False means something
// stopped the walk; in either case mFindStraightEndPoint is set before returning.
bool MapInstance::HandleStraightLine(Vector2 start, Vector2 direction, float maxDistance, bool jumpFilter) {
    const float length = direction.magnitude();
    const Vector2 dir = length > 1e-5f ? direction / length : Vector2{};
    // Written as a negation so that a NaN distance leaves here too, instead of entering the loop.
    // The start cell is not tested on this way out.
    if (!(maxDistance > 0)) {
        mFindStraightEndPoint = TruncPoint(start);
        return true;
    }
    // Samples that never move all give the first one's answer.
    if (dir.x == 0 && dir.y == 0) maxDistance = std::min(maxDistance, 0.5f);
    // jumpFilter set means that jump areas are passed over; without it they stop the line like a
    // block.
    auto stopped = [&](int x, int y) { return IsBlock(x, y, false) || (!jumpFilter && IsJumpArea(x, y)); };
    Vector2 previous = start;
    float distance = 0;
    for (;;) {
        const Vector2 sample = start + dir * distance;
        const int cx = TruncToCell(sample.x);
        const int cy = TruncToCell(sample.y);
        const int px = TruncToCell(previous.x);
        const int py = TruncToCell(previous.y);
        // On the first round previous is the start itself, so a blocked start reports its own
        // cell.
        if (stopped(cx, cy)) {
            mFindStraightEndPoint = TruncPoint(previous);
            return false;
        }
        // Two steps mean the sample crossed a corner diagonally. From (2,2) to (3,3) the cells
        // beside the corner are (2,3) and (3,2); if both are blocked, or both are jump areas that
        // count, the line may not squeeze through. One open neighbour is enough to pass. The sum
        // is 64-bit because the difference of two ints can overflow one.
        const std::int64_t steps = std::llabs(static_cast<std::int64_t>(cx) - px) + std::llabs(static_cast<std::int64_t>(cy) - py);
        if (steps == 2 && ((IsBlock(px, cy, false) && IsBlock(cx, py, false)) ||
                           (!jumpFilter && IsJumpArea(px, cy) && IsJumpArea(cx, py)))) {
            mFindStraightEndPoint = {static_cast<float>(px), static_cast<float>(py)};
            return false;
        }
        if (distance >= maxDistance) break;
        previous = sample;
        // Capping the step makes the last sample land exactly on maxDistance, which is what ends
        // the loop.
        distance = std::min(distance + 0.5f, maxDistance);
    }
    // previous is the sample before the final one: 2 units along x from (0,0) ends with samples at
    // 1.5 and 2, which gives (1,0).
    mFindStraightEndPoint = TruncPoint(previous);
    return true;
}

// ---- zone tests ----

std::uint8_t MapInstance::GetZoneInfo(Vector2 p, bool loadedGrid) const {
    return GetZoneInfo(TruncToCell(p.x), TruncToCell(p.y), loadedGrid);
}

bool MapInstance::IsBlock(int x, int y, bool loadedGrid) const {
    const std::uint8_t zone = m_find_way.GetZoneInfo(x, y, loadedGrid);
    // The block pattern has to match in full, whereas a single obstruction bit is enough, and that
    // counts only while obstruction blocking is switched on.
    return (zone & SceneConfig::ZONE_TYPE_BLOCK) == SceneConfig::ZONE_TYPE_BLOCK ||
           (m_find_way.ObstructionAreaOpenBlock && (zone & SceneConfig::ZONE_TYPE_OBSTRUCTION) != 0);
}

bool MapInstance::IsBlock(Vector2 p, bool loadedGrid) const {
    return IsBlock(TruncToCell(p.x), TruncToCell(p.y), loadedGrid);
}
bool MapInstance::IsSafeArea(Vector2 p) const { return IsSafeArea(TruncToCell(p.x), TruncToCell(p.y)); }
bool MapInstance::IsJumpArea(Vector2 p) const { return IsJumpArea(TruncToCell(p.x), TruncToCell(p.y)); }
bool MapInstance::IsFlyArea(Vector2 p) const { return IsFlyArea(TruncToCell(p.x), TruncToCell(p.y)); }
bool MapInstance::IsObstructionArea(Vector2 p) const {
    return IsObstructionArea(TruncToCell(p.x), TruncToCell(p.y));
}
bool MapInstance::IsSpecialArea(Vector2 p, int bits) const { return (GetZoneInfo(p, false) & bits) != 0; }

int MapInstance::GetAreaNoOfPosition(int x, int y) const {
    // The grid and the area buffer may differ in size, so the cell must lie inside both.
    if (!m_area_no_info || x < 0 || y < 0 || x >= m_find_way.width() || y >= m_find_way.height() ||
        !m_area_no_info->Contains(x, y))
        return 0;
    return m_area_no_info->At(x, y);
}

bool MapInstance::canHitTerrain(int x, int y) {
    // The axes swap and halve on the way to world space: cell (10, 4) is probed at x = 2, z = 5,
    // from height 500 down to -500.
    mUpPoint = {static_cast<float>(y) * 0.5f, 500.0f, static_cast<float>(x) * 0.5f};
    mDownPoint = {static_cast<float>(y) * 0.5f, -500.0f, static_cast<float>(x) * 0.5f};
    engine::RaycastHit hit;
    return engine::Physics::Linecast(mUpPoint, mDownPoint, hit, engine::Physics::LayerBit(CommonConst::TerrainLayer));
}

// ---- dynamic blocks ----

bool MapInstance::SetGearBlock(Vector2 p, bool flag) {
    if (!m_find_way.m_is_init) return false;
    const int x = TruncToCell(p.x);
    const int y = TruncToCell(p.y);
    if (x < 0 || y < 0 || x >= m_find_way.width() || y >= m_find_way.height()) return false;
    // The loaded grid is read here, not the overlay, so clearing a dynamic block cannot open a
    // cell that the map itself blocks.
    const bool block = flag || m_find_way.GetZoneInfo(x, y, true) == SceneConfig::ZONE_TYPE_BLOCK;
    return m_find_way.SetBlock(x, y, block);
}

// Only the bounding box is compared, so a slanted shape that misses the grid may still pass. That
// costs extra splitting but marks nothing wrong, because SetGearBlock ignores cells outside.
bool MapInstance::TouchesGrid(float minX, float minY, float maxX, float maxY) const {
    // Coordinates above -1 truncate to cell 0 or more.
    return maxX > -1.0f && maxY > -1.0f && minX < static_cast<float>(m_find_way.width()) &&
           minY < static_cast<float>(m_find_way.height());
}

void MapInstance::SetBlock(Vector2 a, Vector2 b, bool flag) {
    if (!m_find_way.m_is_init) return;
    if (!Usable(a) || !Usable(b)) {
        QLog::LogError("MapInstance SetBlock refused the segment ({0},{1}) - ({2},{3})", a.x, a.y, b.x, b.y);
        return;
    }
    SegmentBlock(a, b, flag);
}

// Halves the segment and marks each midpoint until a piece is shorter than half a unit, then marks
// that piece's first point. For (0,0) to (1,0) the pieces end at a quarter unit, and the marks at
// x = 0, 0.25, 0.5 and 0.75 all fall in cell (0,0).
void MapInstance::SegmentBlock(Vector2 a, Vector2 b, bool flag) {
    struct Fill {
        MapInstance& map;
        bool flag;
        void Run(Vector2 a, Vector2 b, int depth) {
            // Dropping pieces that cannot touch the grid keeps a segment reaching far outside it
            // cheap, since only the halves near the grid are split further.
            if (depth > kMaxFillDepth ||
                !map.TouchesGrid(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)))
                return;
            if ((b - a).sqrMagnitude() < 0.25f) {
                map.SetGearBlock(a, flag);
                return;
            }
            const Vector2 m = Mid(a, b);
            map.SetGearBlock(m, flag);
            Run(a, m, depth + 1);
            Run(m, b, depth + 1);
        }
    };
    Fill{*this, flag}.Run(a, b, 0);
}

void MapInstance::SetBlock(Vector2 a, Vector2 b, Vector2 c, Vector2 d, bool flag) {
    if (!m_find_way.m_is_init) return;
    if (!Usable(a) || !Usable(b) || !Usable(c) || !Usable(d)) {
        QLog::LogError("MapInstance SetBlock refused the quadrilateral ({0},{1}) ({2},{3}) ({4},{5}) ({6},{7})", a.x, a.y,
                       b.x, b.y, c.x, c.y, d.x, d.y);
        return;
    }
    QuadBlock(a, b, c, d, flag);
}

// Splits the shape into four around the middle of the diagonal a-c. The unit square has a squared
// diagonal of 2, its quarters 0.5 and their quarters 0.125, so splitting ends at the second level.
void MapInstance::QuadBlock(Vector2 a, Vector2 b, Vector2 c, Vector2 d, bool flag) {
    struct Fill {
        MapInstance& map;
        bool flag;
        void Run(Vector2 a, Vector2 b, Vector2 c, Vector2 d, int depth) {
            if (depth > kMaxFillDepth ||
                !map.TouchesGrid(std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y}),
                                 std::max({a.x, b.x, c.x, d.x}), std::max({a.y, b.y, c.y, d.y})))
                return;
            // Only the diagonal a-c is measured, so the corners must come in order around the
            // shape. The leaf marks the middle of its edge a-b.
            if ((c - a).sqrMagnitude() < 0.25f) {
                map.SetGearBlock(Mid(a, b), flag);
                return;
            }
            const Vector2 m = Mid(a, c);
            map.SetGearBlock(m, flag);
            const Vector2 ab = Mid(a, b), bc = Mid(b, c), cd = Mid(c, d), da = Mid(d, a);
            // Each part is passed with its corners in the same turning order, which keeps its
            // third corner opposite its first for the diagonal test one level down.
            Run(a, ab, m, da, depth + 1);
            Run(ab, b, bc, m, depth + 1);
            Run(m, bc, c, cd, depth + 1);
            Run(da, m, cd, d, depth + 1);
        }
    };
    Fill{*this, flag}.Run(a, b, c, d, 0);
}
