/*
 * Bakes a small fixture level once and queries it for paths, nearest points and raycasts, then
 * changes it with area costs, carving obstacles and links and queries again. Most checks turn on
 * one choice: a wall lies along z = 20, and the helper Side tells which end of it a path went
 * round, while Length tells a crossing from a detour. The mesh, its links and its area costs are
 * static state of NavMesh, so the fixture loads the data before each test and clears it
 * afterwards. The last two tests work without the fixture: one feeds in damaged data, the other
 * bakes a scene through the bundle builder.
 */
#include "engine/nav_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/bundle_writer.h"
#include "engine/nav_mesh_build.h"
#include "engine/player.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/nav_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::NavMesh;
using engine::NavMeshHit;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;
using engine::Vector3;

// Baked on the first call and then shared by the tests of this run. It is handed out as const, so
// a test that wants damaged data has to copy it first.
const std::vector<std::uint8_t>& Baked() {
    static const std::vector<std::uint8_t> data = nav_fixture::Bake();
    return data;
}

// Sums the straight pieces between corners. With no corner or a single one the loop does not run
// and the length is 0.
float Length(const NavMeshPath& p) {
    float d = 0;
    for (std::size_t i = 1; i < p.corners().size(); ++i) d += (p.corners()[i] - p.corners()[i - 1]).magnitude();
    return d;
}

// Which end of the wall a path went round: -1 the left gap, 1 the right one.
int Side(const NavMeshPath& p) {
    const auto c = p.corners();
    // Finds the first piece that crosses or touches z = 20. A product of zero or less means its
    // ends are not on the same side; a piece lying along the line is passed over, because its two
    // z values are equal and the division below would be by zero.
    for (std::size_t i = 1; i < c.size(); ++i)
        if ((c[i - 1].z - 20.0f) * (c[i].z - 20.0f) <= 0 && c[i - 1].z != c[i].z) {
            // The fraction of the piece at which z reaches 20, used to find x there. From (10, 10)
            // to (4, 30) in x and z, t is 0.5 and x is 7, which is below 20 and so the left gap.
            const float t = (20.0f - c[i - 1].z) / (c[i].z - c[i - 1].z);
            return c[i - 1].x + (c[i].x - c[i - 1].x) * t < 20.0f ? -1 : 1;
        }
    // The path did not reach the wall's line, so a partial path cannot pass for either side.
    return 0;
}

class NavMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Baked().empty());
        ASSERT_TRUE(NavMesh::LoadData(Baked()));
    }
    void TearDown() override {
        // Area costs are set apart from the mesh data, so a cost raised by a test that failed
        // early is put back here.
        NavMesh::SetAreaCost(nav_fixture::kGapArea, 1.0f);
        NavMesh::RemoveAllNavMeshData();
    }
    engine::Player player;
    NavMeshPath path;
};

TEST_F(NavMeshTest, PathsAroundTheWallIntoTheHoleAndFromOffTheMesh) {
    ASSERT_TRUE(NavMesh::CalculatePath({14, 0, 10}, {14, 0, 30}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    // The wall blocks the straight line, so there has to be at least one bend between the two
    // ends.
    ASSERT_GE(path.corners().size(), 3u);
    engine_test::ExpectNear(path.corners().front(), {14, 0, 10}, 0.2f);
    engine_test::ExpectNear(path.corners().back(), {14, 0, 30}, 0.2f);
    EXPECT_EQ(Side(path), -1);

    Vector3 buffer[2];
    // The path has three corners or more, so this fills the buffer and returns the number written,
    // not the number there are.
    EXPECT_EQ(path.GetCornersNonAlloc(buffer), 2);
    engine_test::ExpectNear(buffer[0], path.corners()[0]);

    // The hole's centre: the path ends on its rim, as near as the mesh gets.
    ASSERT_TRUE(
        NavMesh::CalculatePath({25, 0, 30}, {nav_fixture::kHoleX, 0, nav_fixture::kHoleZ}, NavMesh::AllAreas, path));
    // A goal that cannot be reached still makes the call return true; the status is what tells a
    // partial path from a complete one.
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
    const Vector3 rim = path.corners().back();
    // Distance on the ground plane; the height of the rim does not matter.
    const float fromCentre = std::hypot(rim.x - nav_fixture::kHoleX, rim.z - nav_fixture::kHoleZ);
    EXPECT_GT(fromCentre, 1.0f);
    EXPECT_LT(fromCentre, 2.0f);

    // The wall's top is walkable but nothing climbs onto it: partial, not a hang.
    EXPECT_TRUE(NavMesh::CalculatePath({14, 0, 10}, {20, 3, 20}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cases are a start off the mesh, a start with NaN and a goal whose height alone is NaN.
    // path still holds the corners of the query above, so the size of 0 also shows that a refused
    // query clears old results.
    for (auto [from, to] : {std::pair<Vector3, Vector3>{{-10, 0, -10}, {14, 0, 30}},
                            {{nan, 0, 10}, {14, 0, 30}},
                            {{14, 0, 10}, {14, nan, 30}}}) {
        EXPECT_FALSE(NavMesh::CalculatePath(from, to, NavMesh::AllAreas, path));
        EXPECT_EQ(path.status(), NavMeshPathStatus::PathInvalid);
        EXPECT_EQ(path.corners().size(), 0u);
    }
}

TEST_F(NavMeshTest, AreasMasksAndCostsChooseTheRoute) {
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({4, 0.5f, 20}, hit, 1.0f, NavMesh::AllAreas));
    // A hit reports its area as a bit, in the same form as the mask that the queries take.
    EXPECT_EQ(hit.mask, 1 << nav_fixture::kGapArea);
    EXPECT_NEAR(hit.position.x, 4, 0.01f);
    // Without the gap's area the nearest ground is beyond the strip.
    EXPECT_FALSE(NavMesh::SamplePosition({4, 0.5f, 20}, hit, 1.0f, ~(1 << nav_fixture::kGapArea)));
    // The nearest other ground is at least 3.9 away along z, so a radius of 1 finds nothing and 6
    // does. The mask of 1 is the bit of area 0, Walkable.
    ASSERT_TRUE(NavMesh::SamplePosition({4, 0.5f, 20}, hit, 6.0f, ~(1 << nav_fixture::kGapArea)));
    EXPECT_EQ(hit.mask, 1);
    EXPECT_GE(std::fabs(hit.position.z - 20), 3.9f);
    EXPECT_FALSE(NavMesh::SamplePosition({-10, 0, -10}, hit, 2.0f, NavMesh::AllAreas));
    // A tolerance far past the mesh searches the mesh, not the whole plane of tiles around it.
    ASSERT_TRUE(NavMesh::SamplePosition({-1000, 0, -1000}, hit, 1e7f, NavMesh::AllAreas));
    EXPECT_LT(hit.position.x, 1.0f);
    EXPECT_LT(hit.position.z, 1.0f);

    ASSERT_TRUE(NavMesh::CalculatePath({14, 0, 10}, {14, 0, 30}, ~(1 << nav_fixture::kGapArea), path));
    // With the gap's area masked out, the right end is what remains, although the left one is
    // nearer.
    EXPECT_EQ(Side(path), 1);
    NavMesh::SetAreaCost(nav_fixture::kGapArea, 20.0f);
    EXPECT_FLOAT_EQ(NavMesh::GetAreaCost(nav_fixture::kGapArea), 20.0f);
    // The area is allowed again but costs 20 times as much, so the longer way on the right wins.
    // Setting the cost back to 1 below returns the path to the left.
    ASSERT_TRUE(NavMesh::CalculatePath({14, 0, 10}, {14, 0, 30}, NavMesh::AllAreas, path));
    EXPECT_EQ(Side(path), 1);
    NavMesh::SetAreaCost(nav_fixture::kGapArea, 1.0f);
    ASSERT_TRUE(NavMesh::CalculatePath({14, 0, 10}, {14, 0, 30}, NavMesh::AllAreas, path));
    EXPECT_EQ(Side(path), -1);

    EXPECT_EQ(NavMesh::GetAreaFromName("Walkable"), 0);
    EXPECT_EQ(NavMesh::GetAreaFromName("Not Walkable"), 1);
    EXPECT_EQ(NavMesh::GetAreaFromName("Jump"), 2);
    EXPECT_EQ(NavMesh::GetAreaFromName("Water"), -1);
}

TEST_F(NavMeshTest, RaycastStopsAtTheWall) {
    NavMeshHit hit;
    // True means that something stopped the ray, and hit.position is where. The wall's near face
    // is around z = 19, hence the tolerance. The second ray has free ground along its whole length
    // and returns false.
    EXPECT_TRUE(NavMesh::Raycast({20, 0, 10}, {20, 0, 30}, hit, NavMesh::AllAreas));
    EXPECT_NEAR(hit.position.z, 19.0f, 0.4f);
    EXPECT_FALSE(NavMesh::Raycast({2, 0, 2}, {38, 0, 2}, hit, NavMesh::AllAreas));
}

TEST_F(NavMeshTest, CarvedBoxChangesThePathAfterTheFrameStep) {
    ASSERT_TRUE(NavMesh::CalculatePath({4, 0, 10}, {4, 0, 30}, NavMesh::AllAreas, path));
    ASSERT_EQ(Side(path), -1);
    engine::SceneObject* o = engine::SceneObject::Create("block");
    o->SetPosition({4, 0, 20});
    auto* obstacle = o->AddComponent<engine::NavMeshObstacle>();
    // Centred on (4, 0, 20), the box covers x from -1 to 9 and z from 18.5 to 21.5, which closes
    // the left gap.
    obstacle->SetSize({10, 2, 3});
    obstacle->SetCarving(true);
    ASSERT_TRUE(NavMesh::CalculatePath({4, 0, 10}, {4, 0, 30}, NavMesh::AllAreas, path));
    EXPECT_EQ(Side(path), -1) << "carving waits for the frame step";
    player.Tick(0.016);
    EXPECT_TRUE(obstacle->carved());
    ASSERT_TRUE(NavMesh::CalculatePath({4, 0, 10}, {4, 0, 30}, NavMesh::AllAreas, path));
    EXPECT_EQ(Side(path), 1);

    // A newly loaded mesh is carved by the obstacles standing in the scene.
    ASSERT_TRUE(NavMesh::LoadData(Baked()));
    // No Tick lies between the load and this query, so the carving has to be done by LoadData
    // itself.
    ASSERT_TRUE(NavMesh::CalculatePath({4, 0, 10}, {4, 0, 30}, NavMesh::AllAreas, path));
    EXPECT_EQ(Side(path), 1);

    engine::DestroyImmediate(o);
    // Taking the obstacle away reopens the gap, but this too is looked at after a frame step.
    player.Tick(0.016);
    ASSERT_TRUE(NavMesh::CalculatePath({4, 0, 10}, {4, 0, 30}, NavMesh::AllAreas, path));
    EXPECT_EQ(Side(path), -1);
}

TEST_F(NavMeshTest, LinksJoinTheMeshWhereBothEndsLand) {
    ASSERT_TRUE(NavMesh::CalculatePath({20, 0, 10}, {20, 0, 30}, NavMesh::AllAreas, path));
    // The way round without a link, kept as the measure for the queries below.
    const float around = Length(path);

    engine::NavMeshLinkData over;
    over.startPosition = {20, 0, 18};
    over.endPosition = {20, 0, 22};
    over.width = 1;
    engine::NavMeshLinkInstance link = NavMesh::AddLink(over);
    ASSERT_TRUE(link.valid());
    ASSERT_TRUE(NavMesh::CalculatePath({20, 0, 10}, {20, 0, 30}, NavMesh::AllAreas, path));
    // Straight over the wall is 20 long, so less than 21 means the link was used; going round
    // takes more than 25.
    EXPECT_LT(Length(path), 21.0f);
    EXPECT_GT(around, 25.0f);
    // One way only: the way back goes round.
    engine::NavMeshLinkData oneWay = over;
    oneWay.bidirectional = false;
    // The two-way link has to go first, or it would still carry the way back and hide the effect
    // of oneWay.
    link.Remove();
    EXPECT_FALSE(link.valid());
    link = NavMesh::AddLink(oneWay);
    ASSERT_TRUE(link.valid());
    ASSERT_TRUE(NavMesh::CalculatePath({20, 0, 30}, {20, 0, 10}, NavMesh::AllAreas, path));
    EXPECT_NEAR(Length(path), around, 0.5f);
    link.Remove();
    ASSERT_TRUE(NavMesh::CalculatePath({20, 0, 10}, {20, 0, 30}, NavMesh::AllAreas, path));
    // The same query as at the start, so the length must match closely. The reverse direction
    // above is given more room, as its corners may differ a little.
    EXPECT_NEAR(Length(path), around, 0.01f);

    engine::NavMeshLinkData off = over;
    off.endPosition = {-10, 0, -10};
    EXPECT_FALSE(NavMesh::AddLink(off).valid());
    off.endPosition = {20, std::numeric_limits<float>::quiet_NaN(), 22};
    EXPECT_FALSE(NavMesh::AddLink(off).valid());
}

TEST(NavMeshData, CorruptDataIsRefusedAndLeavesNoMesh) {
    engine::Player player;
    engine_test::LogCapture log;
    const std::vector<std::uint8_t>& good = Baked();
    // The first layer's bytes start at 76, after the 72 bytes worked out below and a 4-byte
    // length, so there must be more data than that for the cuts to make sense.
    ASSERT_GT(good.size(), 80u);
    // The first layer's length sits after the 4-byte magic, version, 15 parameters and count.
    constexpr std::size_t kFirstLength = 4 + 4 + 15 * 4 + 4;
    std::uint32_t firstLength = 0;
    std::memcpy(&firstLength, good.data() + kFirstLength, 4);
    // Guards the offset: if the header's layout changed, a wrong field would be read here, and a
    // length beyond the file's size would show it.
    ASSERT_LT(firstLength, good.size()) << good.size();

    std::vector<std::vector<std::uint8_t>> bad;
    bad.push_back(good);
    bad.back()[0] = 'Y';
    // Ends the data half way through the first layer while its length still promises the whole.
    bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(kFirstLength + 4 + firstLength / 2));
    bad.push_back(good);
    // The whole file's size, which is more than can remain after the header, so a reader trusting
    // this length would run past the end.
    const std::uint32_t past = static_cast<std::uint32_t>(good.size());
    std::memcpy(bad.back().data() + kFirstLength, &past, 4);
    // A layer whose stream is cut inside, its length patched to match.
    bad.push_back(good);
    {
        // This reference holds until the next push_back on bad, which may move the vectors; the
        // block ends its use before that.
        auto& b = bad.back();
        // The layer's last 8 bytes are removed and the length lowered to match, so the lengths add
        // up and the following layers still line up. The fault can then be found only inside the
        // layer's own stream.
        const std::uint32_t shorter = firstLength - 8;
        std::memcpy(b.data() + kFirstLength, &shorter, 4);
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(kFirstLength + 4 + shorter),
                b.begin() + static_cast<std::ptrdiff_t>(kFirstLength + 4 + firstLength));
    }
    bad.push_back({});
    for (const auto& data : bad) {
        // A good mesh is loaded before each bad one, to show that a refused load also drops the
        // mesh that was there.
        ASSERT_TRUE(NavMesh::LoadData(good));
        // Emptied so that the error found below belongs to this piece of data and not to the one
        // before.
        log.entries.clear();
        EXPECT_FALSE(NavMesh::LoadData(data));
        EXPECT_FALSE(NavMesh::hasData());
        EXPECT_TRUE(log.Has(engine::LogType::Error, "NavMesh.LoadData"));
        NavMeshPath path;
        EXPECT_FALSE(NavMesh::CalculatePath({14, 0, 10}, {14, 0, 30}, NavMesh::AllAreas, path));
    }
}

// The packer bakes a scene description's ground into its data bundle: a 20 x 20 m terrain with a
// wall box across its middle leaving a gap at x > 15, and an inactive box that stands for nothing.
TEST(NavMeshData, TheDataBundleCarriesTheSceneBakedFromItsColliders) {
    testing_support::TempDir dir;
    std::string heights;
    // 21 x 21 samples, 441 in all, one unit apart make a flat field 20 units wide at height 1.
    for (int i = 0; i < 21 * 21; ++i) heights += i ? ",1" : "1";
    // The wall covers x 0 to 15 and z 9.5 to 10.5 and stands on the field, from y 1 to 3. The
    // boxes off and trigger both cover x 14 to 20 and would close the gap if either counted, so a
    // complete path proves that inactive colliders and triggers are left out of the bake.
    testing_support::WriteFile(dir / "field.json", R"({"name": "field", "children": [
        {"name": "terrain", "components": [{"type": "TerrainCollider", "fields":
            {"resolutionX": 21, "resolutionZ": 21, "cellSize": 1, "heights": [)" +
                                                       heights + R"(]}}]},
        {"name": "wall", "components": [{"type": "BoxCollider", "fields": {"center": [7.5, 2, 10], "size": [15, 2, 1]}}]},
        {"name": "off", "active": false, "components": [{"type": "BoxCollider", "fields": {"center": [17, 2, 10], "size": [6, 2, 1]}}]},
        {"name": "trigger", "components": [{"type": "BoxCollider", "fields": {"center": [17, 2, 10], "size": [6, 2, 1], "isTrigger": true}}]}
    ]})");
    std::string error;
    auto writer = engine::BuildBundleFromFolder(
        dir.path(),
        nlohmann::json::parse(
            R"({"name": "map/data/fielddata", "assets": [{"type": "navmesh", "name": "field_navmesh", "file": "field.json"}]})"),
        &error);
    ASSERT_TRUE(writer) << error;
    auto bundle = engine::AssetBundle::LoadFromMemory(*writer->ToBytes());
    ASSERT_TRUE(bundle);
    // The baked mesh is stored as a text asset, whose bytes go to LoadData unchanged.
    auto text = bundle->LoadAsset<engine::TextAsset>("field_navmesh");
    ASSERT_TRUE(text);
    engine::Player player;
    ASSERT_TRUE(NavMesh::LoadData(text->bytes()));
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({5, 1, 5}, {5, 1, 15}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    // The straight line is 10 long; round the wall's end at x = 15 it is about 11 each way plus
    // the wall's thickness, near 23. Anything over 15 rules out a path through the wall.
    EXPECT_GT(Length(path), 15.0f);
    EXPECT_NEAR(path.corners()[0].y, 1.0f, 0.3f);
    // No fixture cleans up here, so the mesh is removed by hand.
    NavMesh::RemoveAllNavMeshData();

    // A scene without any collider has no ground to bake. The builder must then return nothing and
    // give the reason in error, not write an empty mesh.
    testing_support::WriteFile(dir / "empty.json", R"({"name": "empty", "children": [{"name": "camera"}]})");
    EXPECT_FALSE(engine::BuildBundleFromFolder(
        dir.path(), nlohmann::json::parse(R"({"name": "d", "assets": [{"type": "navmesh", "file": "empty.json"}]})"),
        &error));
    EXPECT_NE(error.find("cannot be baked"), std::string::npos) << error;
}

}  // namespace
