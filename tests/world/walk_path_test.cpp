// Grid A*: the paths and turn points of its loop order and heap rule, the searches it refuses
// before expanding anything, and the very large searches.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/world/walk_test_support.h"
#include "world/terrain_helper.h"

namespace {

// Runs searches over small drawn grids and compares the turn points they leave, which are listed
// from the end back to the start. FindWay does the search and fills resultPathList, or the
// caller's own list; getPath hands the list out and is also the step that writes a map dump when
// one is due. The exact texts hold for one order of expanding nodes, so a change to that order can
// alter them even where the new path is as short.
class WalkPath : public WalkTest {};

// w by h open cells, with the cells of `marked` set to `c`.
std::vector<std::string> Rows(int w, int h, char c = '.', const std::vector<AStarPoint>& marked = {}) {
    std::vector<std::string> rows(h, std::string(w, '.'));
    // A marked cell has to lie inside the grid, as the rows are indexed without a check.
    for (const AStarPoint& p : marked) rows[p.y][p.x] = c;
    return rows;
}

std::vector<AStarPoint> Column(int x, int y0, int y1) {
    std::vector<AStarPoint> cells;
    for (int y = y0; y <= y1; ++y) cells.emplace_back(x, y);
    return cells;
}

// The wall at x 10 covers rows 0 to 8 and leaves rows 9 to 11 open, so a way across it turns at
// (10, 9).
std::vector<std::string> WallGrid() { return Rows(20, 12, '#', Column(10, 0, 8)); }

TEST_F(WalkPath, TurnPointsRunFromTheEndToTheStart) {
    // Two columns of water, x 8 and 9. The path through them is straight, yet it keeps the cells
    // on both sides of each edge of the water as points, 7 and 8, then 9 and 10.
    std::vector<AStarPoint> swim = Column(8, 0, 11);
    for (const AStarPoint& p : Column(9, 0, 11)) swim.push_back(p);
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        AStarPoint start, end;
        float range;
        const char* path;
    };
    // From (2, 5) to (6, 8) is 4 across and 3 down, a distance of exactly 5, so a range of 5
    // already holds the end and the start is listed twice. In the last case the mover stops at 15
    // - 3 = 12.
    const Case cases[] = {
        {"round a wall", WallGrid(), {2, 2}, {17, 2}, 0, "(17,2) (10,9) (3,2) (2,2)"},
        {"straight", Rows(20, 12), {2, 5}, {15, 5}, 0, "(15,5) (2,5)"},
        {"a neighbour", Rows(20, 12), {3, 3}, {4, 4}, 0, "(4,4) (3,3)"},
        {"through water", Rows(20, 12, 'W', swim), {2, 5}, {15, 5}, 0, "(15,5) (10,5) (9,5) (8,5) (7,5) (2,5)"},
        {"start within range", Rows(20, 12), {2, 5}, {6, 8}, 5, "(2,5) (2,5)"},
        // The path is cut where the mover comes within range of the end.
        {"cut at the range", Rows(20, 12), {2, 5}, {15, 5}, 3, "(12,5) (2,5)"},
    };
    for (const Case& c : cases) {
        MapInstance& map = Map(c.rows);
        EXPECT_TRUE(map.FindWay(static_cast<float>(c.start.x), static_cast<float>(c.start.y), static_cast<float>(c.end.x),
                                static_cast<float>(c.end.y), c.range, false))
            << c.name;
        EXPECT_EQ(Text(map.getPath()), c.path) << c.name;
        EXPECT_EQ(map.getPathLength(), static_cast<int>(map.resultPathList.size())) << c.name;
    }
}

TEST_F(WalkPath, FloatCoordinatesTruncateTowardZero) {
    MapInstance& map = Map(WallGrid());
    // 2.9 becomes 2 and 17.99 becomes 17, so the path is the one round the wall from (2, 2) to
    // (17, 2).
    EXPECT_TRUE(map.FindWay(2.9f, 2.2f, 17.99f, 2.5f, 0, false));
    EXPECT_EQ(Text(map.resultPathList), "(17,2) (10,9) (3,2) (2,2)");
    // -0.5 is cell 0; NaN and huge values name no cell.
    EXPECT_TRUE(map.FindWay(-0.5f, 0.0f, 3.0f, 0.0f, 0, false));
    EXPECT_EQ(map.resultPathList.back(), AStarPoint(0, 0));
    for (float bad : {std::nanf(""), 1e30f, -3e9f}) {
        EXPECT_FALSE(map.FindWay(bad, 2, 17, 2, 0, false));
        // A refused search also empties the list, so the path found just before cannot be taken
        // for its result.
        EXPECT_TRUE(map.resultPathList.empty());
    }
}

TEST_F(WalkPath, SearchesThatCannotSucceedAnswerBeforeExpandingANode) {
    struct Case {
        const char* name;
        AStarPoint start, end;
        bool overlayOnEnd;
    };
    const Case cases[] = {
        {"start equal to end", {3, 3}, {3, 3}, false},
        {"blocked start", {10, 2}, {3, 3}, false},
        {"blocked end", {3, 3}, {10, 5}, false},
        {"end blocked by the overlay", {3, 3}, {15, 3}, true},
        {"end outside", {3, 3}, {20, 3}, false},
        {"start outside", {-1, 3}, {3, 3}, false},
    };
    for (const Case& c : cases) {
        MapInstance& map = Map(WallGrid());
        if (c.overlayOnEnd) {
            ASSERT_TRUE(map.SetBlock(engine::Vector2{15.5f, 3.5f}, true));
        }
        // A leftover point in the caller's list shows that a failed search clears it.
        std::vector<AStarPoint> list = {AStarPoint(9, 9)};
        EXPECT_FALSE(map.FindWay(c.start, c.end, list, 0, false)) << c.name;
        EXPECT_TRUE(list.empty()) << c.name;
        // -1 means that no node record was taken, so the answer came before the search proper.
        EXPECT_EQ(map.finder().m_cur_cache_index, -1) << c.name;
    }
    // The loaded grid alone does not see the overlay's block.
    MapInstance& map = Map(Rows(20, 12));
    map.SetBlock(engine::Vector2{15.5f, 3.5f}, true);
    std::vector<AStarPoint> list;
    // With true as the last argument the search reads the loaded grid alone and ends on a cell
    // that the overlay blocks.
    EXPECT_TRUE(map.FindWay(AStarPoint(3, 3), AStarPoint(15, 3), list, 0, true));
    EXPECT_EQ(Text(list), "(15,3) (3,3)");
}

TEST_F(WalkPath, ADiagonalStepNeedsOneOpenSide) {
    // The way out of (0, 0) is the diagonal to (1, 1), with (1, 0) and (0, 1) beside it. Here both
    // are blocked; in the second grid (0, 1) is open and the corner can be left.
    MapInstance& closed = Map({".#..", "#...", "...."});
    EXPECT_FALSE(closed.FindWay(0, 0, 3, 2, 0, false));
    MapInstance& open = Map({".#..", "....", "...."});
    EXPECT_TRUE(open.FindWay(0, 0, 3, 2, 0, false));
    EXPECT_EQ(open.resultPathList.back(), AStarPoint(0, 0));
    EXPECT_EQ(open.resultPathList.front(), AStarPoint(3, 2));
}

TEST_F(WalkPath, WithoutZoneInformationAPathIsTheStraightLine) {
    MapInstance& map = Map(WallGrid());
    // The wall is still loaded but no longer consulted, so the line runs straight through it.
    map.m_use_zone_info = false;
    EXPECT_TRUE(map.FindWay(2, 2, 17, 2, 0, false));
    EXPECT_EQ(Text(map.getPath()), "(17,2) (2,2)");
}

TEST_F(WalkPath, BeforeAnyMapEverySearchFails) {
    MapInstance& map = *MapInstance::Instance();
    EXPECT_FALSE(map.FindWay(1, 1, 2, 2, 0, false));
    map.CreateZoneInfo({}, 0, 0);  // a failed load
    EXPECT_FALSE(map.FindWay(0, 0, 0, 1, 0, false));
}

// 400 x 400 cells with a wall at x 200 open only at the far end: a search from one side of the
// wall to the other takes well over 50,000 node records.
std::vector<std::string> LongWall(int side) {
    // The wall stops at row side - 2, which leaves the single cell in the last row as the gap:
    // (200, 399) for a side of 400.
    return Rows(side, side, '#', Column(side / 2, 0, side - 2));
}

TEST_F(WalkPath, ASearchPastTheNodeStoreSucceedsAndTheNextOneWarnsOnce) {
    MapInstance& map = Map(LongWall(400));
    const char* warning = "KeyPath:Max pointInfo cache info too small";
    // The ends are 20 cells apart on row 0, but the way leads down to the gap and back up, so the
    // search has to spread over much of the grid.
    ASSERT_TRUE(map.FindWay(190, 0, 210, 0, 0, false));
    EXPECT_GE(map.finder().m_cur_cache_index, AStarFindPath::m_max_pointInfo_cache);
    EXPECT_EQ(map.resultPathList.front(), AStarPoint(210, 0));
    EXPECT_EQ(map.resultPathList.back(), AStarPoint(190, 0));
    // Round the foot of the wall, over walkable cells.
    bool roundTheFoot = false;
    for (const AStarPoint& p : map.resultPathList) {
        EXPECT_FALSE(map.IsBlock(p.x, p.y)) << Text(map.resultPathList);
        // The gap is at row 399; a turn point in the last ten rows shows that the path went there.
        roundTheFoot = roundTheFoot || p.y >= 390;
    }
    EXPECT_TRUE(roundTheFoot) << Text(map.resultPathList);
    EXPECT_EQ(LogCount(warning), 0);
    EXPECT_TRUE(map.FindWay(1, 1, 3, 1, 0, false));
    // The search that outgrew the store stays silent and the next one, however small, logs the
    // warning. A further small search does not repeat it.
    EXPECT_EQ(LogCount(warning), 1);
    EXPECT_TRUE(map.FindWay(1, 1, 3, 1, 0, false));
    EXPECT_EQ(LogCount(warning), 1);
    // The same large search again: the grown store is reused.
    ASSERT_TRUE(map.FindWay(190, 0, 210, 0, 0, false));
    EXPECT_EQ(Text(map.getPath()).empty(), false);
}

TEST_F(WalkPath, AVeryLargeSearchDumpsTheMapOnceUnderTheWritableFolder) {
    TerrainHelper terrain;
    // The dots, the slash and the space are dropped from the id, so the file name has scene9 and
    // cannot lead out of the dump folder.
    terrain.mNowSceneID = "../scene 9";
    TerrainHelper::sInstance = &terrain;
    MapInstance& map = Map(LongWall(700));
    ASSERT_TRUE(map.FindWay(340, 0, 360, 0, 0, false));
    const int index = map.finder().m_cur_cache_index;
    ASSERT_GT(index, AStarFindPath::kDumpNodeIndex);
    const std::string name = "findWayPath/outPath_vyr_original_scene9_" + std::to_string(index) + "_(340,0)_(360,0).txt";
    EXPECT_EQ(map.mOutPutPathName, name);
    const std::filesystem::path dump = dir / name;
    // The search sets the name of the dump, and the first getPath writes the file.
    EXPECT_FALSE(std::filesystem::exists(dump));
    map.getPath();
    ASSERT_TRUE(std::filesystem::exists(dump));
    const std::string text = testing_support::ReadFile(dump);
    // 700 rows of 700 characters, each ended by a line break, so cell (x, y) is at y * 701 + x.
    EXPECT_EQ(text.size(), 700u * 701u);
    EXPECT_EQ(text[340], 'S');
    EXPECT_EQ(text[350], 'X');
    EXPECT_EQ(text[360], 'E');
    EXPECT_EQ(text[701 * 699 + 350], 'R');  // the gap at the foot of the wall
    std::filesystem::remove(dump);
    // A second read of the same path must not write the file again.
    map.getPath();
    EXPECT_FALSE(std::filesystem::exists(dump));
    // The pointer leads to the local helper above, so it is cleared before that object ends.
    TerrainHelper::sInstance = nullptr;
}

TEST_F(WalkPath, TheDumpAskedForByScriptsMarksThePathOnEveryRead) {
    MapInstance& map = Map({".....", "#S.F#", "#####"});
    ASSERT_TRUE(map.FindWay(0, 0, 4, 0, 0, false));
    map.setPrintMap(true);
    map.getPath();
    const std::filesystem::path dump = dir / "findWayPath/outPath_vyr_original.txt";
    // Blocked cells show as X, open ones as a blank, the obstruction cell as B and the path as R
    // between S and E. The S in the second row is the safe cell, which shares its letter with the
    // start.
    EXPECT_EQ(testing_support::ReadFile(dump), "SRRRE\nXS BX\nXXXXX\n");
    std::filesystem::remove(dump);
    map.getPath();
    // While the switch is on, each read writes the file anew, unlike the dump of a large search.
    EXPECT_TRUE(std::filesystem::exists(dump));
    map.setPrintMap(false);
    std::filesystem::remove(dump);
    map.getPath();
    EXPECT_FALSE(std::filesystem::exists(dump));
}

}  // namespace
