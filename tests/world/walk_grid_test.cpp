// The walk grid's queries: zone tests, straight lines, area numbers, dynamic blocks and the
// terrain line cast.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/common_const.h"
#include "engine/physics.h"
#include "engine/player.h"
#include "tests/world/walk_test_support.h"

namespace {

using engine::Vector2;
using Cells = std::set<std::pair<int, int>>;

// Checks what the walk grid answers about single cells, lines and areas, and how blocks set at run
// time lie over the loaded zones. A test loads a grid from rows of letters, where the row is y and
// the place in the row is x, or opens an empty one, and then questions the shared MapInstance.
// Loading again clears the overlay and the obstruction switch, and tests use that to start over.
// References to the map stay in use across loads because it is one instance.
class WalkGrid : public WalkTest {
protected:
    // The cells the overlay blocks, read through the facade.
    static Cells OverlayCells(const MapInstance& map) {
        // A cell counts when the combined test blocks it and the test of the loaded grid alone,
        // asked for by the third argument, does not. A cell that the map itself blocks is
        // therefore left out even if the overlay blocks it too.
        Cells cells;
        for (int x = 0; x < map.finder().width(); ++x)
            for (int y = 0; y < map.finder().height(); ++y)
                if (map.IsBlock(x, y) && !map.IsBlock(x, y, true)) cells.insert({x, y});
        return cells;
    }
    static Cells Rect(int x0, int y0, int x1, int y1) {
        // Both corners belong to the rectangle: Rect(2, 3, 7, 3) is the six cells from x 2 to x 7
        // in row 3.
        Cells cells;
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) cells.insert({x, y});
        return cells;
    }
};

TEST_F(WalkGrid, OutsideTheGridAndBeforeAnyMapEveryCellIsBlockedAndOfNoArea) {
    MapInstance& none = *MapInstance::Instance();
    EXPECT_TRUE(none.IsBlock(0, 0));
    EXPECT_EQ(none.GetZoneInfo(0, 0), SceneConfig::ZONE_TYPE_BLOCK);
    EXPECT_FALSE(none.SetBlock(Vector2{0, 0}, true));

    // Each cell is a safe area, so a false answer from IsSafeArea below can come from the range
    // test alone and not from the cell's zone.
    MapInstance& map = Map({"SS", "SS"});
    // One cell beyond each of the four sides.
    for (const auto& cell : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{2, 0}, std::pair{0, 2}}) {
        EXPECT_TRUE(map.IsBlock(cell.first, cell.second));
        EXPECT_FALSE(map.IsSafeArea(cell.first, cell.second));
        EXPECT_EQ(map.GetZoneInfo(cell.first, cell.second, true), SceneConfig::ZONE_TYPE_BLOCK);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // None of these converts to an int: 3e9 is above the largest one, 2147483647, and C++ leaves
    // such a conversion undefined. The range has to be tested on the float, before the cast.
    for (const Vector2 p : {Vector2{nan, 0}, Vector2{0, std::numeric_limits<float>::infinity()}, Vector2{3e9f, 0}}) {
        EXPECT_TRUE(map.IsBlock(p));
        EXPECT_FALSE(map.IsSafeArea(p));
        EXPECT_FALSE(map.SetBlock(p, true));
    }
    // Truncation goes toward zero, so a point less than one unit outside the low edges still names
    // the first column or row: -0.5 gives x 0 and 1.9 gives y 1.
    EXPECT_FALSE(map.IsBlock(Vector2{-0.5f, 1.9f}));  // cell (0, 1)
    EXPECT_TRUE(map.IsSafeArea(Vector2{1.5f, -0.9f}));
}

TEST_F(WalkGrid, EachZoneTestReadsItsOwnBit) {
    // One cell per zone letter, with an open cell at the end; the table below expects exactly one
    // test to answer true for x 0 to 5 and none for x 6.
    MapInstance& map = Map({"#SDJWF."});
    struct Case {
        int x;
        bool block, safe, shadow, jump, swim, fly;
    };
    for (const Case c : {Case{0, true, false, false, false, false, false}, Case{1, false, true, false, false, false, false},
                         Case{2, false, false, true, false, false, false}, Case{3, false, false, false, true, false, false},
                         Case{4, false, false, false, false, true, false}, Case{5, false, false, false, false, false, true},
                         Case{6, false, false, false, false, false, false}}) {
        EXPECT_EQ(map.IsBlock(c.x, 0), c.block) << c.x;
        EXPECT_EQ(map.IsSafeArea(c.x, 0), c.safe) << c.x;
        EXPECT_EQ(map.IsShadowArea(c.x, 0), c.shadow) << c.x;
        EXPECT_EQ(map.IsJumpArea(c.x, 0), c.jump) << c.x;
        EXPECT_EQ(map.IsSwimArea(c.x, 0), c.swim) << c.x;
        EXPECT_EQ(map.IsFlyArea(c.x, 0), c.fly) << c.x;
        // Obstruction and fly share one bit.
        EXPECT_EQ(map.IsObstructionArea(Vector2{c.x + 0.5f, 0.5f}), c.fly) << c.x;
    }
    // A mask matches when one of its bits is set in the cell. Cell 2 is shadow without swim, so
    // the pair matches and swim alone does not.
    EXPECT_TRUE(map.IsSpecialArea(Vector2{2.2f, 0.1f}, SceneConfig::ZONE_TYPE_SHADOW | SceneConfig::ZONE_TYPE_SWIM));
    EXPECT_FALSE(map.IsSpecialArea(Vector2{2.2f, 0.1f}, SceneConfig::ZONE_TYPE_SWIM));
}

TEST_F(WalkGrid, ObstructionBlocksOnlyWhileSwitchedOnAndUntilTheNextMap) {
    MapInstance& map = Map({"..F.."});
    // The grid is a single row, so the way must cross the obstruction cell at x 2 and no detour
    // can hide a block there.
    EXPECT_TRUE(map.FindWay(0, 0, 4, 0, 0, false));
    map.SetObstructionAreaBlock(true);
    EXPECT_TRUE(map.IsBlock(2, 0));
    EXPECT_FALSE(map.FindWay(0, 0, 4, 0, 0, false));
    // A path that ends on the obstruction cell fails as well as one that crosses it.
    EXPECT_FALSE(map.FindWay(0, 0, 2, 0, 0, false));
    // Loading the same rows again switches the obstruction block off.
    Map({"..F.."});
    EXPECT_FALSE(map.IsBlock(2, 0));
    EXPECT_TRUE(map.FindWay(0, 0, 4, 0, 0, false));
}

TEST_F(WalkGrid, ADynamicBlockSitsOverTheLoadedGridUntilTheNextMap) {
    MapInstance& map = Map({"....", "..#."});
    EXPECT_TRUE(map.SetBlock(Vector2{1.5f, 0.5f}, true));
    EXPECT_TRUE(map.IsBlock(1, 0));
    EXPECT_FALSE(map.IsBlock(1, 0, true));
    // The overlay shows in the zone value too: the combined read gives the block type, while the
    // read of the loaded grid still gives 0.
    EXPECT_EQ(map.GetZoneInfo(1, 0), SceneConfig::ZONE_TYPE_BLOCK);
    EXPECT_EQ(map.GetZoneInfo(1, 0, true), 0);
    EXPECT_TRUE(map.SetBlock(Vector2{1.5f, 0.5f}, false));
    EXPECT_FALSE(map.IsBlock(1, 0));
    // Clearing a cell the map itself blocks leaves it blocked.
    EXPECT_TRUE(map.SetGearBlock(Vector2{2.5f, 1.5f}, false));
    EXPECT_TRUE(map.IsBlock(2, 1));
    // x 4 is the first column past a grid four wide, and -1.0 truncates to -1, unlike -0.9, which
    // would still be row 0. Both are refused with false.
    EXPECT_FALSE(map.SetBlock(Vector2{4.0f, 0.0f}, true));
    EXPECT_FALSE(map.SetBlock(Vector2{0.0f, -1.0f}, true));

    map.SetBlock(Vector2{0, 0}, true);
    // Eight zero bytes are a fully open grid of 4 x 2, so a blocked cell found afterwards could
    // come from the overlay alone.
    map.CreateZoneInfo(std::vector<std::uint8_t>(8, 0), 4, 2);
    EXPECT_TRUE(OverlayCells(map).empty());
    // The loaded copy keeps the grid without blocks.
    map.SetBlock(Vector2{3, 1}, true);
    ASSERT_NE(map.m_v_original, nullptr);
    EXPECT_EQ(map.m_v_original->bytes, std::vector<std::uint8_t>(8, 0));
}

TEST_F(WalkGrid, SegmentAndQuadrilateralFillsSetTheirCells) {
    struct Case {
        const char* name;
        std::vector<Vector2> points;
        Cells cells;
    };
    // The line through the cell centres from (0, 0) to (4, 4) sets these five cells and none
    // beside them.
    Cells diagonal;
    for (int k = 0; k <= 4; ++k) diagonal.insert({k, k});
    // Whole-number far edges are left out: corners from 1 to 5 and 1 to 4 fill x 1 to 4 and y 1 to
    // 3. With corners at 6.5 and 8.5 the cells holding the far corners are filled too, which gives
    // nine. Points off the grid are cut to it, and 2e9 still fits an int, so that segment is
    // accepted.
    const Case cases[] = {
        {"row", {{2.5f, 3.5f}, {7.5f, 3.5f}}, Rect(2, 3, 7, 3)},
        {"diagonal", {{0.5f, 0.5f}, {4.5f, 4.5f}}, diagonal},
        {"one point", {{6.2f, 8.9f}, {6.2f, 8.9f}}, Rect(6, 8, 6, 8)},
        {"off the edge", {{-3.5f, 1.5f}, {1.5f, 1.5f}}, Rect(0, 1, 1, 1)},
        {"far beyond the grid", {{0.5f, 0.5f}, {2e9f, 0.5f}}, Rect(0, 0, 9, 0)},
        {"rectangle", {{1, 1}, {5, 1}, {5, 4}, {1, 4}}, Rect(1, 1, 4, 3)},
        {"square from its far corner", {{8.5f, 8.5f}, {6.5f, 8.5f}, {6.5f, 6.5f}, {8.5f, 6.5f}}, Rect(6, 6, 8, 8)},
    };
    for (const Case& c : cases) {
        // A fresh grid for each case, so that a cell left over from one shape cannot show up in
        // the next.
        MapInstance& map = Open(10, 10);
        if (c.points.size() == 2)
            map.SetBlock(c.points[0], c.points[1], true);
        else
            map.SetBlock(c.points[0], c.points[1], c.points[2], c.points[3], true);
        EXPECT_EQ(OverlayCells(map), c.cells) << c.name;
        // Clearing with the same points must reach the same cells as setting did, or a removed
        // obstacle would leave blocked cells behind.
        if (c.points.size() == 2)
            map.SetBlock(c.points[0], c.points[1], false);
        else
            map.SetBlock(c.points[0], c.points[1], c.points[2], c.points[3], false);
        EXPECT_TRUE(OverlayCells(map).empty()) << c.name;
    }
}

TEST_F(WalkGrid, FillsRefusePointsThatNameNoCellAtOnce) {
    MapInstance& map = Open(10, 10);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One bad coordinate refuses the whole shape, whichever point holds it; the good points set
    // nothing.
    map.SetBlock(Vector2{nan, 1}, Vector2{5, 5}, true);
    map.SetBlock(Vector2{0, 0}, Vector2{1e30f, 1e30f}, true);
    map.SetBlock(Vector2{0, 0}, Vector2{5, 0}, Vector2{5, inf}, Vector2{0, 5}, true);
    map.SetBlock(Vector2{0, 0}, Vector2{5, 0}, Vector2{5, 5}, Vector2{-nan, 5}, true);
    EXPECT_TRUE(OverlayCells(map).empty());
    // One error for each of the four refused calls.
    EXPECT_EQ(Errors().size(), 4u);
    EXPECT_TRUE(HasError("MapInstance SetBlock refused"));
}

TEST_F(WalkGrid, StraightLinesStopBeforeBlocksAndOptionallyBeforeJumps) {
    MapInstance& map = Map({"..#..", "..J..", ".#...", "#....", "....."});
    struct Case {
        const char* name;
        Vector2 start, end;
        bool jumpFilter;
        bool straight;
        Vector2 last;
    };
    // The last field is the cell where the walk stops, in whole numbers. Going from (0, 2) to (1,
    // 3) passes between the blocked cells (1, 2) and (0, 3), so it ends where it began. The jump
    // cell at (2, 1) stops the line unless the filter is true.
    const Case cases[] = {
        {"into a block two cells on", {0.5f, 0.5f}, {2.5f, 0.5f}, false, false, {1, 0}},
        {"clear", {0.5f, 4.5f}, {4.5f, 4.5f}, false, true, {4, 4}},
        {"into a jump area", {0.5f, 1.5f}, {4.5f, 1.5f}, false, false, {1, 1}},
        {"over a jump area", {0.5f, 1.5f}, {4.5f, 1.5f}, true, true, {4, 1}},
        {"between two blocked corners", {0.5f, 2.5f}, {1.5f, 3.5f}, false, false, {0, 2}},
        {"no distance", {3.7f, 4.2f}, {3.7f, 4.2f}, false, true, {3, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.IsStraightLine(c.start, c.end, c.jumpFilter), c.straight) << c.name;
        // The end point is a static that IsStraightLine leaves behind, so it has to be read before
        // the next line query.
        EXPECT_EQ(MapInstance::mFindStraightEndPoint, c.last) << c.name;
    }
    // A zero direction hands the start back as it came, with its fraction; the calls below return
    // a whole cell instead.
    EXPECT_EQ(map.FindStraightEnd(Vector2{1.7f, 2.3f}, Vector2{0, 0}, 10, false), (Vector2{1.7f, 2.3f}));
    // 0.5 plus 2.2 is 2.7, which lies in cell 2.
    EXPECT_EQ(map.FindStraightEnd(Vector2{0.5f, 4.5f}, Vector2{1, 0}, 2.2f, false), (Vector2{2, 4}));
    // A direction too short to have one, and distances that are not distances, end at once.
    EXPECT_EQ(map.FindStraightEnd(Vector2{0.5f, 4.5f}, Vector2{1e-7f, 0}, std::numeric_limits<float>::infinity(), false),
              (Vector2{0, 4}));
    EXPECT_EQ(map.FindStraightEnd(Vector2{0.5f, 4.5f}, Vector2{1, 0}, std::nanf(""), false), (Vector2{0, 4}));
}

TEST_F(WalkGrid, AreaNumbersAreReadInsideTheGridAndSurviveASceneWithout) {
    MapInstance& map = Map({"...", "..."});
    const std::vector<std::uint8_t> areas = {1, 2, 3, 4, 5, 6};
    map.CreateAreaNoInfo(&areas, 3, 2);
    // The numbers run row by row: cell (2, 1) is at index 1 * 3 + 2 = 5, which holds 6.
    EXPECT_EQ(map.GetAreaNoOfPosition(2, 1), 6);
    // Inside the buffer (it has the overlay's size) but outside the grid, and outside both.
    for (const auto& cell : {std::pair{3, 0}, std::pair{0, 2}, std::pair{-1, 0}, std::pair{100000, 5}})
        EXPECT_EQ(map.GetAreaNoOfPosition(cell.first, cell.second), 0);

    Map({"...", "..."});
    // A scene without area numbers drops those of the scene before, so every cell must then read
    // as area 0 and not crash on the missing buffer.
    map.CreateAreaNoInfo(nullptr, 3, 2);
    EXPECT_TRUE(HasError("mem_mask == null, set m_area_no_info = null"));
    EXPECT_EQ(map.m_area_no_info, nullptr);
    EXPECT_EQ(map.GetAreaNoOfPosition(0, 0), 0);

    Map({"...", "..."});
    map.CreateAreaNoInfo(&areas, 3, 2);
    EXPECT_EQ(map.GetAreaNoOfPosition(0, 0), 1);
    EXPECT_EQ(map.GetAreaNoOfPosition(1, 1), 5);
    // Numbers that do not fit the size are refused.
    const std::vector<std::uint8_t> few = {9};
    // Emptied first, because the null call above has already logged an error.
    Errors().clear();
    map.CreateAreaNoInfo(&few, 3, 2);
    EXPECT_FALSE(Errors().empty());
    // The refused buffer has one byte where 3 x 2 cells need six, and the numbers given before it
    // stay in place.
    EXPECT_EQ(map.GetAreaNoOfPosition(0, 0), 1);
}

TEST_F(WalkGrid, TheOverlayGrowsForLargerMapsAndItsSizeIsBounded) {
    MapInstance& map = Open(10, 10);
    // The overlay keeps a size of at least 300 x 260 for a small map; a map 400 wide raises the
    // width and leaves the height.
    EXPECT_EQ(map.finder().m_mask_map_width, 300);
    EXPECT_EQ(map.finder().m_mask_map_height, 260);
    Open(400, 20);
    EXPECT_EQ(map.finder().m_mask_map_width, 400);
    EXPECT_EQ(map.finder().m_mask_map_height, 260);
    ASSERT_NE(map.m_area_no_info, nullptr);
    // The area buffer takes the width of the overlay, not of a smaller grid.
    EXPECT_EQ(map.m_area_no_info->width, 400);
    // The size grows one side at a time and does not shrink: 100 is below the present 400 and is
    // ignored, while 500 is taken.
    map.SetMaxMapSize(100, 500);
    EXPECT_EQ(map.finder().m_mask_map_width, 400);
    EXPECT_EQ(map.finder().m_mask_map_height, 500);
    // A refused call changes neither side.
    map.SetMaxMapSize(-1, 1 << 20);
    EXPECT_EQ(map.finder().m_mask_map_height, 500);
    EXPECT_TRUE(HasError("SetMaxMapSize refused"));
    // A grid whose bytes do not match its size is refused and leaves none.
    map.CreateZoneInfo(std::vector<std::uint8_t>(5, 0), 2, 2);
    EXPECT_TRUE(map.IsBlock(0, 0));
    EXPECT_TRUE(HasError("MapInstance CreateZoneInfo refused a grid of 5 bytes for 2 x 2 cells"));
}

TEST_F(WalkGrid, TheTerrainCastRunsDownThroughTheCellsWorldPosition) {
    // The layer is a static shared with other tests, so its value is kept here and put back at the
    // end.
    const int savedLayer = CommonConst::TerrainLayer;
    CommonConst::TerrainLayer = 9;
    engine::Player player;
    engine::SceneObject* box = engine::SceneObject::Create("ground");
    box->SetLayer(9);
    box->SetPosition({5, 0, 2});
    // At 0.2 units across, the box is met by a cast straight through x 5, z 2 and not by one that
    // lands a little to the side.
    box->AddComponent<engine::BoxCollider>()->size = {0.2f, 1, 0.2f};
    MapInstance& map = Open(20, 20);
    EXPECT_TRUE(map.canHitTerrain(4, 10));
    EXPECT_EQ(MapInstance::mUpPoint, (engine::Vector3{5, 500, 2}));
    EXPECT_EQ(MapInstance::mDownPoint, (engine::Vector3{5, -500, 2}));
    // The same numbers with x and y exchanged miss the box, which would catch swapped axes.
    EXPECT_FALSE(map.canHitTerrain(10, 4));
    // The box has not moved, but a collider outside the terrain layer does not count as ground.
    box->SetLayer(0);
    EXPECT_FALSE(map.canHitTerrain(4, 10));
    player.Shutdown();
    CommonConst::TerrainLayer = savedLayer;
}

}  // namespace
