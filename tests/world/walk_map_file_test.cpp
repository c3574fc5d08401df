// The walk-map file: header, body records, grid layout and every way a file can be corrupt.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/world/walk_test_support.h"
#include "world/terrain_helper.h"
#include "world/terrain_loader.h"
#include "world/walk_map_writer.h"
#include "world/x_read_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A body of the plain records for a map of mapWidth by mapHeight units, then raw grid bytes.
Bytes Body(std::int32_t mapWidth, std::int32_t mapHeight, const Bytes& gridBytes) {
    // The grid bytes go in as given, without a size check, so a caller can write too few for a
    // truncated file or more to add area numbers.
    WalkMapBodyWriter w;
    w.PlainRecords(mapWidth, mapHeight).Bytes(gridBytes);
    return w.body();
}

// Builds map files in memory and follows them two ways: Load stops at the loader, to show its
// sizes and byte arrays, and Parse carries the file on into the walk grid, to show which cells end
// up blocked. Failures are read from the log and from the empty state left behind, since a corrupt
// file does not throw out of either call.
class MapFile : public WalkTest {
protected:
    TerrainLoader Load(const Bytes& file) {
        TerrainLoader loader;
        loader.loadMapFile(file);
        return loader;
    }
    // The file through the scene change's parse into the walk grid.
    MapInstance& Parse(const Bytes& file) {
        // The helper ends with this call while the parsed grid stays in the shared MapInstance, so
        // the returned reference remains good.
        TerrainHelper terrain;
        terrain.ParseObstacleInfo(file);
        return *MapInstance::Instance();
    }
};

TEST_F(MapFile, TheFileHoldsColumnsAndTheGridRows) {
    // Runs x 0: (1, 0) and x 1: (4, 32); a row-major read would swap (0, 1) and (1, 0).
    const Bytes file = WalkMapFile(Body(64, 64, {1, 0, 4, 32}));
    // Stops the test before the header bytes are indexed if the file is shorter than its 12-byte
    // header.
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ((Bytes{file[0], file[1], file[2], file[3]}), (Bytes{0x50, 0x41, 0x4D, 0x53}));

    const TerrainLoader loader = Load(file);
    EXPECT_EQ(loader.mask_width, 2);
    EXPECT_EQ(loader.mask_height, 2);
    // In the file, cell (x, y) is at x * height + y; in m_v it is at y * width + x. The 4 of cell
    // (1, 0) moves from index 2 to index 1.
    EXPECT_EQ(loader.m_v, (Bytes{1, 4, 0, 32}));

    MapInstance& map = Parse(file);
    EXPECT_TRUE(map.IsBlock(0, 0));
    EXPECT_TRUE(map.IsSafeArea(1, 0));
    EXPECT_TRUE(map.IsSwimArea(1, 1));
    EXPECT_EQ(map.GetZoneInfo(0, 1), 0);
    EXPECT_FALSE(map.IsBlock(0, 1));
}

TEST_F(MapFile, MapUnitsRoundUpToWholeCells) {
    struct Case {
        std::int32_t mapWidth, mapHeight;
        int w, h;
    };
    // 32 units make one cell and a remainder makes one more: 33 units give 2 cells, 32 give 1.
    // Exactly w * h zone bytes follow, so a wrong size would leave the grid short or bytes over.
    for (const Case c : {Case{1, 32, 1, 1}, Case{32, 32, 1, 1}, Case{33, 32, 2, 1}, Case{64, 33, 2, 2}}) {
        const TerrainLoader loader = Load(WalkMapFile(Body(c.mapWidth, c.mapHeight, Bytes(c.w * c.h, 0))));
        EXPECT_EQ(loader.mask_width, c.w) << c.mapWidth;
        EXPECT_EQ(loader.mask_height, c.h) << c.mapHeight;
        EXPECT_EQ(loader.m_v.size(), static_cast<std::size_t>(c.w * c.h));
    }
}

TEST_F(MapFile, EveryRecordKindIsSkippedWithItsOwnLength) {
    // The records have no marker between them. If one were skipped with a wrong length, everything
    // after it would be read from the wrong place, so the small grid at the end coming out right
    // checks all the lengths before it.
    WalkMapBodyWriter w;
    // Scene: two grid records, one tile sprite, one particle, one water record, named things.
    w.I32(64).String("tiles/path").I32(32).I32(64).I32(3).U32(7).U32(8).I32(1).I32(1).U32(9).I32(1).I32(2).String("a;b");
    w.I32(10).I32(20).String("mini.png");
    w.I32(30).I32(40).String("air.png");
    w.String("base").I32(1).I32(2).F32(0.5f).I32(3).I32(4).I32(5).I32(6);
    for (int i = 0; i < 2; ++i) w.U16(1).U16(2).U16(3).U16(4).U16(5).U16(6).U32(0xFFFFFFFF);  // 16 bytes each
    for (int i = 0; i < 2; ++i)  // the tile sprite, then the particle
        w.I32(1).String("sprite").U32(2).I32(3).I32(4).I32(5).I32(6).I32(7).I32(8).I32(90).F32(1).F32(2).I32(0);
    w.String("water.png").F32(0.8f).String("1,2,3").F32(0.1f);
    w.Grid(Bytes{0, 1}, 2, 1);
    const TerrainLoader loader = Load(WalkMapFile(w.body()));
    EXPECT_EQ(loader.mask_width, 2);
    EXPECT_EQ(loader.mask_height, 1);
    EXPECT_EQ(loader.m_v, (Bytes{0, 1}));
    EXPECT_FALSE(loader.m_area_no.has_value());
    // The missing area grid is the one error expected; a second would mean that a record was
    // misread.
    EXPECT_TRUE(Errors().size() == 1 && HasError("m_area_no = null")) << Errors().size();
}

TEST_F(MapFile, AnAreaGridIsThereExactlyWhenTheBytesLeftMakeOne) {
    struct Case {
        int extra;  // bytes after the zone grid, less W * H
        bool present;
    };
    for (const Case c : {Case{0, true}, Case{1, false}, Case{-1, false}}) {
        // Without this the message of an earlier case would still be found in the next.
        Errors().clear();
        Bytes grid = {0, 1, 0, 0, 4, 0};  // 3 x 2
        // Six zone cells need six area bytes. The cases write 6, 7 and 5 of them, and a surplus is
        // refused just like a shortage.
        for (int i = 0; i < 6 + c.extra; ++i) grid.push_back(static_cast<std::uint8_t>(10 + i));
        const TerrainLoader loader = Load(WalkMapFile(Body(96, 64, grid)));
        EXPECT_EQ(loader.mask_width, 3);
        EXPECT_EQ(loader.m_area_no.has_value(), c.present) << c.extra;
        EXPECT_EQ(HasError("m_area_no = null"), !c.present) << c.extra;
        if (c.present) {
            // The bytes 10 to 15 are stored by column as (10, 11), (12, 13), (14, 15); read by row
            // they become 10, 12, 14 and then 11, 13, 15.
            EXPECT_EQ(*loader.m_area_no, (Bytes{10, 12, 14, 11, 13, 15}));
        }
    }
}

TEST_F(MapFile, AnotherFormatOrVersionIsRefusedByName) {
    struct Case {
        std::uint32_t fourcc, version;
        const char* warning;
    };
    // Versions just below and just above 11 are both refused, so the test is for equality. The
    // third case has the right version, and its warning is about the format instead.
    for (const Case c : {Case{SceneConfig::WINCLIENT_SCENE_FILE, 10, "TerrianFile Need Update!"},
                         Case{SceneConfig::WINCLIENT_SCENE_FILE, 12, "TerrianFile Need Update!"},
                         Case{0x464D4150, 11, "TerrianFile Format Error!"}}) {
        WalkMapHeaderFields header;
        header.fourcc = c.fourcc;
        header.version = c.version;
        // Two cases share a warning and the log keeps growing, so the check is on the increase and
        // not on the total.
        const int before = LogCount(c.warning);
        const TerrainLoader loader = Load(WalkMapFile(Body(32, 32, {0}), header));
        EXPECT_EQ(LogCount(c.warning), before + 1) << c.version;
        EXPECT_TRUE(loader.m_v.empty());
    }
    // One byte short of the 12-byte header; an empty file gets a message of its own.
    Load(Bytes(11, 0x50));
    EXPECT_TRUE(HasError("TerrainLoader AnalyseFileToMgr Error ! Please check the map file! ")) << ClientLog();
    Load({});
    EXPECT_TRUE(HasError("No map file set!"));
}

TEST_F(MapFile, FieldsAreLittleEndianAndLengthsAreCheckedBeforeTheyMoveTheReader) {
    WalkMapBodyWriter w;
    // The leading zero is the length of an empty string, and the final -1 is a length that no
    // string can have.
    w.I32(0).U16(0x1234).String("ab").I32(-1);
    XReadStream s(w.body());
    std::string text = "old";
    // The result is the count of bytes used, here the four of the length alone. The old text must
    // be replaced even though no characters follow.
    EXPECT_EQ(s.ReadString(text), 4);
    EXPECT_EQ(text, "");
    std::uint16_t u = 0;
    EXPECT_EQ(s.ReadUInt16(u), 2);
    EXPECT_EQ(u, 0x1234);
    // Four bytes of length and two characters.
    EXPECT_EQ(s.ReadString(text), 6);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(s.GetSpace(), 4u);
    // A negative length and a string past the end fail; so does a short integer.
    EXPECT_THROW(s.ReadString(text), std::runtime_error);
    WalkMapBodyWriter lying;
    // The first number claims 1000 characters where five bytes follow.
    lying.I32(1000).String("x");
    XReadStream longer(lying.body());
    EXPECT_THROW(longer.ReadString(text), std::runtime_error);
    XReadStream shortInt(Bytes{1, 2, 3});
    std::int32_t i = 0;
    EXPECT_THROW(shortInt.ReadInt32(i), std::runtime_error);
    // The failed read leaves the position where it was, with the three bytes still unread.
    EXPECT_EQ(shortInt.GetSpace(), 3u);
}

TEST_F(MapFile, ACorruptFileIsLoggedAndLeavesEveryCellBlocked) {
    const Bytes good = Body(64, 64, {0, 0, 0, 0});
    const Bytes goodFile = WalkMapFile(good);
    // Keeps the good body and gives a false length in the header. The garbage makes the file
    // longer without touching the compressed stream before it.
    auto withLength = [&](std::uint32_t length, std::size_t garbage = 0) {
        WalkMapHeaderFields header;
        header.orientLength = length;
        Bytes f = WalkMapFile(good, header);
        f.insert(f.end(), garbage, 0xA5);
        return f;
    };
    // Always four grid bytes, so the sizes passed in are what decides the outcome.
    auto scene = [](std::int32_t mapWidth, std::int32_t mapHeight) { return WalkMapFile(Body(mapWidth, mapHeight, Bytes(4, 0))); };
    // The part of the file after the 12-byte header, which the ratio limit is measured against.
    const std::size_t compressed = goodFile.size() - 12;
    struct Case {
        const char* name;
        Bytes file;
    };
    // Each file should fail for its own reason. The 70000 garbage bytes allow 70000 * 1032 =
    // 72240000 under the ratio limit, more than 64 MiB, so the fixed limit has to refuse that one.
    // 8193 * 32 units are one cell over the side limit, while 8192 x 8192 cells pass it and fail
    // for want of bytes.
    const Case cases[] = {
        {"truncated zone grid", WalkMapFile(Body(64, 64, {0, 0, 0}))},
        {"inflate ending short", Bytes(goodFile.begin(), goodFile.end() - 6)},
        {"orient_length past the stream", withLength(static_cast<std::uint32_t>(good.size() + 10))},
        {"orient_length short of the stream", withLength(static_cast<std::uint32_t>(good.size() - 1))},
        {"orient_length above 64 MiB", withLength(TerrainLoader::kMaxBodyLength + 1, 70000)},
        {"orient_length above 1032 x the compressed length",
         withLength(static_cast<std::uint32_t>(TerrainLoader::kMaxInflateRatio * compressed + 1))},
        {"map_width 0", scene(0, 64)},
        {"map_width negative", scene(-64, 64)},
        {"map_height 0", scene(64, 0)},
        {"W above 8192", scene(8193 * 32, 32)},
        {"H above 8192", scene(32, 8193 * 32)},
        {"W x H above the bytes left", scene(8192 * 32, 8192 * 32)},
        {"string longer than the bytes left", WalkMapFile(WalkMapBodyWriter().I32(0).I32(500).Bytes(Bytes(40, 'a')).body())},
        {"negative string length", WalkMapFile(WalkMapBodyWriter().I32(0).I32(-1).Bytes(Bytes(200, 0)).body())},
        {"body too short for its records", WalkMapFile(Bytes(10, 0))},
    };
    for (const Case& c : cases) {
        // A good scene first: a failed one must not keep its cells.
        MapInstance& before = Parse(goodFile);
        // Shows that an open cell is in place beforehand; without it, cells blocked from the start
        // would let the check below pass.
        ASSERT_FALSE(before.IsBlock(1, 1)) << c.name;
        Errors().clear();
        TerrainLoader loader = Load(c.file);
        EXPECT_FALSE(Errors().empty()) << c.name;
        EXPECT_TRUE(loader.m_v.empty()) << c.name;
        EXPECT_EQ(loader.mask_width, 0) << c.name;
        MapInstance& map = Parse(c.file);
        // From -1 to 2 covers the 2 x 2 cells of the earlier grid and a ring around them.
        for (int x = -1; x <= 2; ++x)
            for (int y = -1; y <= 2; ++y) EXPECT_TRUE(map.IsBlock(x, y)) << c.name << " " << x << "," << y;
    }
}

TEST_F(MapFile, AreaNumbersTravelWithTheZoneGrid) {
    const Bytes zones = {0, 1, 0, 0, 0, 0};
    const Bytes areas = {7, 0, 9, 1, 2, 255};
    // The arrays here are in row order, so index 1 is cell (1, 0) and index 5 is (2, 1), and they
    // come back in that order after the trip through the file's columns.
    MapInstance& map = Parse(WalkMapFileForGrid(zones, 3, 2, &areas));
    EXPECT_TRUE(map.IsBlock(1, 0));
    EXPECT_EQ(map.GetAreaNoOfPosition(0, 0), 7);
    EXPECT_EQ(map.GetAreaNoOfPosition(2, 0), 9);
    // The largest byte must arrive as 255, which a signed byte would turn into -1.
    EXPECT_EQ(map.GetAreaNoOfPosition(2, 1), 255);
    EXPECT_EQ(map.GetAreaNoOfPosition(3, 0), 0);
    ASSERT_NE(map.m_area_no_info, nullptr);
    EXPECT_EQ(map.m_area_no_info->At(0, 1), 1);
}

}  // namespace
