// The walk grid as scripts drive it, in the Lua host started with the client's own binder: grids
// handed in as strings in the file's order, paths, dynamic blocks, the read-only grid views, and
// arguments of the wrong kind.
#include <gtest/gtest.h>

#include <string>

#include "core/lua_script_mgr.h"
#include "core/util.h"
#include "engine/lua/lua.h"
#include "foundation/qlog.h"
#include "tests/support/app_folders.h"
#include "tests/support/temp_dir.h"
#include "world/map_instance.h"

namespace {

// Starts a fresh Lua host and map for a test, loads a 20 x 12 grid from a script, and compares
// what scripts read back with fixed text. Eval carries answers out of Lua as strings, so paths,
// booleans and numbers are checked in the form a script would print. The map is one instance
// shared by the scripts and the C++ checks, so a block or a new grid laid by one line changes what
// later lines see. Refusals are checked through the client's log file.
class WalkLua : public ::testing::Test {
protected:
    void SetUp() override {
        Util::Initpath();
        QLog::OpenLog(5);
        // The map outlives a single test, so one left by an earlier test goes before the script
        // asks for MapInstance.Instance.
        MapInstance::DestroyInstance();
        mgr = LuaScriptMgr::Instance();
        mgr->Start();
        // The 20 x 12 grid with a wall at x 10 for y 0 to 8, column by column, as the file holds it.
        mgr->DoString(R"lua(
            function WallGrid()
                local cells = {}
                for x = 0, 19 do
                    for y = 0, 11 do
                        cells[#cells + 1] = string.char((x == 10 and y <= 8) and 1 or 0)
                    end
                end
                return table.concat(cells)
            end
            function PathText(points)
                local parts = {}
                for _, p in ipairs(points) do parts[#parts + 1] = "(" .. p.x .. "," .. p.y .. ")" end
                return table.concat(parts, " ")
            end
            map = MapInstance.Instance
            map:CreateZoneInfo(WallGrid(), 20, 12)
        )lua");
    }
    void TearDown() override {
        // The Lua host goes before the map because its global `map` refers to that instance. The
        // check covers a set-up that failed before a host existed.
        if (LuaScriptMgr::Current()) LuaScriptMgr::Current()->Destroy();
        MapInstance::DestroyInstance();
        QLog::QuitGame();
    }
    // Stores the text in the global __r, reads it from the Lua stack and pops it, so the stack
    // ends as it began. tostring uses just its first argument, so an expression such as
    // pcall(...), which yields several values, gives "true" or "false". A chunk that fails before
    // the assignment leaves __r as it was.
    std::string Eval(const std::string& expr) {
        mgr->DoString("__r = tostring(" + expr + ")");
        lua_getglobal(mgr->lua->L(), "__r");
        std::string s = lua_isstring(mgr->lua->L(), -1) ? lua_tostring(mgr->lua->L(), -1) : "";
        lua_pop(mgr->lua->L(), 1);
        return s;
    }
    std::string ClientLog() const { return testing_support::ReadFile(folders.data() / "client.log"); }

    // Built with the fixture before SetUp and destroyed after TearDown, so the folders are there
    // for the whole life of the log.
    testing_support::AppFolders folders;
    LuaScriptMgr* mgr = nullptr;
};

TEST_F(WalkLua, AScriptGridFindsThePathItsCellsGive) {
    EXPECT_EQ(Eval("map:FindWay(2, 2, 17, 2, 0, false)"), "true");
    // The points run from the goal back to the start. The turn at (10,9) is the first open cell
    // under the wall, whose last blocked cell is y 8.
    EXPECT_EQ(Eval("PathText(map:getPath())"), "(17,2) (10,9) (3,2) (2,2)");
    EXPECT_EQ(Eval("PathText(map.resultPathList)"), "(17,2) (10,9) (3,2) (2,2)");
    // The length counts the listed points, not the cells walked.
    EXPECT_EQ(Eval("map:getPathLength()"), "4");
    // The same grid reached from C++, row by row.
    EXPECT_TRUE(MapInstance::Instance()->IsBlock(10, 8));
    EXPECT_FALSE(MapInstance::Instance()->IsBlock(10, 9));
    EXPECT_EQ(Eval("map:IsBlock(10, 3)"), "true");
    // A position falls in the cell of its whole part: (10.5, 3.5) is cell (10, 3), inside the
    // wall.
    EXPECT_EQ(Eval("map:IsBlock({x = 10.5, y = 3.5})"), "true");
    // Outside the grid counts as blocked.
    EXPECT_EQ(Eval("map:IsBlock(-1, 0)"), "true");
    EXPECT_EQ(Eval("map:GetZoneInfo(3, 10)"), "0");
    // A start equal to the goal finds no way, and the path of the earlier search is emptied too.
    EXPECT_EQ(Eval("map:FindWay(4, 4, 4, 4)"), "false");
    EXPECT_EQ(Eval("#map:getPath()"), "0");
}

TEST_F(WalkLua, BlocksLaidByAScriptChangeThePath) {
    // Close the gap under the wall: nothing gets through.
    mgr->DoString("map:SetBlock({x = 10.5, y = 9.5}, {x = 10.5, y = 11.5}, true)");
    EXPECT_EQ(Eval("map:IsBlock(10, 11)"), "true");
    // The third argument asks for the loaded grid alone, where the block just laid does not show.
    EXPECT_EQ(Eval("map:IsBlock(10, 11, true)"), "false");
    EXPECT_EQ(Eval("map:FindWay(2, 2, 17, 2, 0, false)"), "false");
    // The loaded grid alone still has the gap.
    EXPECT_EQ(Eval("map:FindWay(2, 2, 17, 2, 0, true)"), "true");
    // The four-corner form takes an area by its outline, here with false to open it again. The
    // edge at y 12 lies just past the last row, 11.
    mgr->DoString("map:SetBlock({x = 10, y = 9}, {x = 11, y = 9}, {x = 11, y = 12}, {x = 10, y = 12}, false)");
    EXPECT_EQ(Eval("map:FindWay(2, 2, 17, 2, 0, false)"), "true");
    EXPECT_EQ(Eval("map:SetBlock({x = 3.5, y = 2.5}, true)"), "true");
    // x 30 is beyond the 20 columns, so the call reports failure.
    EXPECT_EQ(Eval("map:SetGearBlock({x = 30, y = 2}, true)"), "false");
    // The block at (3.5, 2.5) closes cell (3, 2), a turn of the first path, so the way now bends
    // at (9, 9). The `and` yields the path text only when a way was found.
    EXPECT_EQ(Eval("map:FindWay(2, 2, 17, 2, 0, false) and PathText(map:getPath())"), "(17,2) (10,9) (9,9) (2,2)");
}

TEST_F(WalkLua, TheGridViewsReadColumnsFromZeroAndRefuseWrites) {
    // The first index is x and the second y: [10][8] is the foot of the wall, while [8][10] is
    // open floor.
    EXPECT_EQ(Eval("map.m_v_original[10][8]"), "1");
    EXPECT_EQ(Eval("map.m_v_original[8][10]"), "0");
    // The length operator gives the full counts, though the last valid indexes are 19 and 11.
    EXPECT_EQ(Eval("#map.m_v_original .. 'x' .. #map.m_v_original[0]"), "20x12");
    EXPECT_EQ(Eval("map.m_v_original[20]"), "nil");
    EXPECT_EQ(Eval("map.m_v_original[0][12]"), "nil");
    EXPECT_EQ(Eval("pcall(function() map.m_v_original[0] = 1 end)"), "false");
    EXPECT_EQ(Eval("pcall(function() map.m_v_original[0][0] = 1 end)"), "false");
    // A view read before a new grid keeps the grid it came from.
    mgr->DoString("column = map.m_v_original[10]; map:CreateZoneInfo(string.rep('\\0', 6), 3, 2)");
    EXPECT_EQ(Eval("column[8]"), "1");
    EXPECT_EQ(Eval("#map.m_v_original"), "3");

    EXPECT_EQ(Eval("map.m_area_no_info[0][0]"), "0");
    mgr->DoString("map:CreateAreaNoInfo('\\1\\2\\3\\4\\5\\6', 3, 2)");
    // Bytes run column by column: with a height of 2, cell (1, 0) is at 1 * 2 + 0 = 2, the third
    // byte, which is 3.
    EXPECT_EQ(Eval("map:GetAreaNoOfPosition(1, 0)"), "3");
    EXPECT_EQ(Eval("map.m_area_no_info[1][0]"), "3");
    // Outside the area grid the number is 0, not an error.
    EXPECT_EQ(Eval("map:GetAreaNoOfPosition(5, 0)"), "0");
    mgr->DoString("map:CreateAreaNoInfo(nil, 3, 2)");
    EXPECT_EQ(Eval("map.m_area_no_info"), "nil");
    EXPECT_NE(ClientLog().find("mem_mask == null, set m_area_no_info = null"), std::string::npos);
}

TEST_F(WalkLua, AGridOfTheWrongLengthIsRefusedAndTheOldOneKept) {
    mgr->DoString("map:CreateZoneInfo('\\0\\0\\0', 2, 2)");
    EXPECT_NE(ClientLog().find("MapInstance CreateZoneInfo refused a grid of 3 bytes for 2 x 2 cells"), std::string::npos);
    // The search still runs on the 20 x 12 grid, since three bytes cannot fill 2 x 2 = 4 cells.
    EXPECT_EQ(Eval("map:FindWay(2, 2, 17, 2, 0, false)"), "true");
    mgr->DoString("map:CreateAreaNoInfo('\\1', 3, 2)");
    EXPECT_NE(ClientLog().find("MapInstance CreateAreaNoInfo refused a grid of 1 bytes for 3 x 2 cells"), std::string::npos);
}

TEST_F(WalkLua, ArgumentsOfTheWrongKindAreLuaErrors) {
    // Each call runs inside pcall, so its error comes back as a value and the loop goes on. The
    // last entry passes nil where the method expects the map itself.
    for (const char* call : {"map:FindWay('a', 2, 17, 2, 0, false)", "map:CreateZoneInfo({}, 2, 2)", "map:IsBlock('x')",
                             "map:SetBlock(3, true)", "map:IsSafeArea({x = 1})", "map:canHitTerrain('x', 1)",
                             "AStarPoint.New('x', 1)", "map:setOutPutPathName(1, 2, 3, 'x')",
                             "MapInstance.IsBlock(nil, 1, 1)"}) {
        mgr->DoString(std::string("ok, err = pcall(function() return ") + call + " end)");
        EXPECT_EQ(Eval("ok"), "false") << call;
        EXPECT_NE(Eval("err"), "nil") << call;
    }
}

TEST_F(WalkLua, RecordsForScripts) {
    EXPECT_EQ(Eval("AStarPoint.New(3, -4).y"), "-4");
    mgr->DoString("p = AStarPoint.New(1, 2); p.x = 7");
    EXPECT_EQ(Eval("p.x + p.y"), "9");
    mgr->DoString(R"(
        m = FWMovement.New()
        m.start_point = {x = 1.5, y = 2}
        m.end_point = {x = 3, y = 4}
        m.type = FWMoveType.CONTINUESJUMP
        m.way_config = 5
    )");
    EXPECT_EQ(Eval("m"), "[1.5,2 ... 3,4 ... CONTINUESJUMP]");
    EXPECT_EQ(Eval("m:ToString()"), "[1.5,2 ... 3,4 ... CONTINUESJUMP]");
    // 5 + 3 = 8, so the field reads back as a number and SPECIALJUMP is 3.
    EXPECT_EQ(Eval("m.way_config + FWMoveType.SPECIALJUMP"), "8");
    mgr->DoString("map:setOutPutPathName(AStarPoint.New(1, 2), AStarPoint.New(3, 4), 250000, '7/../01')");
    // The slashes and dots of '7/../01' are dropped, leaving 701, so the given name adds no folder
    // to the path.
    EXPECT_EQ(Eval("map.mOutPutPathName"), "findWayPath/outPath_vyr_original_701_250000_(1,2)_(3,4).txt");
    EXPECT_EQ(Eval("map:IsStraightLine({x = 0.5, y = 0.5}, {x = 12.5, y = 0.5}, false)"), "false");
    // The line along y 0 meets the wall at x 10, so its end is the last open cell, x 9, read from
    // the class and not from the instance.
    EXPECT_EQ(Eval("MapInstance.mFindStraightEndPoint.x"), "9");
    // Three units along x from 0.5 end at 3.5, in column 3.
    EXPECT_EQ(Eval("map:FindStraightEnd({x = 0.5, y = 10.5}, {x = 1, y = 0}, 3, false).x"), "3");
}

}  // namespace
