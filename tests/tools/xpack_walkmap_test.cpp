// xpack walkmap: text grids to the walk-map file the client's loader reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/xpack/walk_map.h"
#include "world/terrain_loader.h"

namespace {

// Runs the tool's entry point in process and hands back its exit code. Standard output is dropped,
// and err is overwritten rather than appended to, so a string reused across runs holds only the
// last run's messages.
int RunWalkMap(const std::vector<std::string>& args, std::string* err = nullptr) {
    std::ostringstream out, e;
    const int rc = xpack::RunWalkMap(args, out, e);
    if (err) *err = e.str();
    return rc;
}

TEST(XpackWalkMap, TextGridsBecomeTheZoneAndAreaGridsTheLoaderReads) {
    testing_support::TempDir dir;
    // One line ends in CRLF and the other in LF. The width of 4 expected below means the carriage
    // return must not count as a cell.
    testing_support::WriteFile(dir / "grid.txt", ".#SD\r\nJWF.\n");
    // The leading and doubled spaces check that numbers may be spaced freely, while 0 and 255 are
    // the two ends of the accepted range.
    testing_support::WriteFile(dir / "areas.txt", "1 2 3 4\n 250  0 7 255\n");
    const std::string out = (dir / "map_data").string();
    ASSERT_EQ(RunWalkMap({"walkmap", "--grid", (dir / "grid.txt").string(), "--areas", (dir / "areas.txt").string(),
                          "--out", out}),
              0);
    const std::string bytes = testing_support::ReadFile(out);
    TerrainLoader loader;
    loader.loadMapFile(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(loader.mask_width, 4);
    EXPECT_EQ(loader.mask_height, 2);
    // Cells are stored row by row from the first text line, so 'J' at row 1, column 0 lands at
    // index 1 * 4 + 0 = 4 with the value 16.
    EXPECT_EQ(loader.m_v, (std::vector<std::uint8_t>{0, 1, 4, 8, 16, 32, 64, 0}));
    ASSERT_TRUE(loader.m_area_no.has_value());
    EXPECT_EQ(*loader.m_area_no, (std::vector<std::uint8_t>{1, 2, 3, 4, 250, 0, 7, 255}));

    // Without areas there is none.
    ASSERT_EQ(RunWalkMap({"walkmap", "--grid", (dir / "grid.txt").string(), "--out", out}), 0);
    // The second run wrote to the same path, so area numbers left over from the first file would
    // show up here.
    const std::string plain = testing_support::ReadFile(out);
    TerrainLoader again;
    again.loadMapFile(std::vector<std::uint8_t>(plain.begin(), plain.end()));
    EXPECT_EQ(again.m_v, loader.m_v);
    EXPECT_FALSE(again.m_area_no.has_value());
}

TEST(XpackWalkMap, BadGridsAndOptionsAreRefusedWithTheirReason) {
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "grid.txt", "..\n..\n");
    struct Case {
        std::string grid, areas;
        std::vector<std::string> extra;
        int rc;
        const char* reason;
    };
    // Text the tool cannot accept gives exit code 2. The area rows are tried both too short and
    // too long, and 256 is the first number past the range.
    const Case cases[] = {
        {"..\n.x\n", "", {}, 2, "unknown cell 'x'"},
        {"...\n..\n", "", {}, 2, "line 2 of the zone grid is not 3 cells long"},
        {"", "", {}, 2, "the zone grid is empty"},
        {"..\n..\n", "1 2\n3\n", {}, 2, "line 2 of the area grid does not hold 2 numbers"},
        {"..\n..\n", "1 2 3\n3 4\n", {}, 2, "line 1 of the area grid does not hold 2 numbers"},
        {"..\n..\n", "1 256\n3 4\n", {}, 2, "\"256\", not a number from 0 to 255"},
        {"..\n..\n", "1 2\n", {}, 2, "the area grid has 1 lines, the zone grid 2"},
        {"..\n..\n", "", {"--size", "3"}, 2, "unknown option \"--size\""},
    };
    for (const Case& c : cases) {
        testing_support::WriteFile(dir / "g.txt", c.grid);
        std::vector<std::string> args = {"walkmap", "--grid", (dir / "g.txt").string(), "--out", (dir / "out").string()};
        // An empty areas string means the option is left out, not that an empty area file is
        // passed.
        if (!c.areas.empty()) {
            testing_support::WriteFile(dir / "a.txt", c.areas);
            args.insert(args.end(), {"--areas", (dir / "a.txt").string()});
        }
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::string err;
        EXPECT_EQ(RunWalkMap(args, &err), c.rc) << c.reason;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        // All cases share this output path, so a refused run must stop before it creates the file.
        EXPECT_FALSE(std::filesystem::exists(dir / "out")) << c.reason;
    }
    std::string err;
    EXPECT_EQ(RunWalkMap({"walkmap", "--out", (dir / "out").string()}, &err), 2);
    EXPECT_NE(err.find("--grid is required"), std::string::npos);
    // A file that cannot be opened gives 1, unlike the 2 for bad usage or content. The next call
    // uses the valid grid.txt, so only its output path can fail.
    EXPECT_EQ(RunWalkMap({"walkmap", "--grid", (dir / "none.txt").string(), "--out", (dir / "out").string()}, &err), 1);
    EXPECT_EQ(RunWalkMap({"walkmap", "--grid", (dir / "grid.txt").string(), "--out", (dir / "no/such/out").string()}, &err),
              1);
}

}  // namespace
