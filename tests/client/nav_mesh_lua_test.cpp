// The navigation mesh as a script drives it, through the client's own Lua binder, start-up step
// and quit hook, on ground baked with the real bake and handed over by the scene change's own
// step: paths into the callback's bounded corner view, obstacles under their root, links by id,
// sampling, straight lines on the terrain, area costs, corrupt data and wrong arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "client/client_install.h"
#include "client/client_lua.h"
#include "core/xclient_proxy.h"
#include "engine/assets/asset_types.h"
#include "engine/layer_mask.h"
#include "engine/nav_mesh.h"
#include "engine/physics.h"
#include "engine/player.h"
#include "resources/shader_manager.h"
#include "tests/core/lua_host_test_support.h"
#include "tests/support/nav_fixture.h"
#include "world/nav_mesh_instance.h"
#include "world/terrain_helper.h"

namespace {

// Every test starts with a new NavMeshInstance, flat terrain, a baked mesh and the Lua globals
// nav, Ask and P. Obstacles are carved by the player loop, so tests that depend on carving tick
// player themselves.
class NavMeshLua : public LuaHostTest {
protected:
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        // The client's registrations and layer names come before the base SetUp and the terrain,
        // which looks up its layer by name.
        client::Install();
        client::ApplyProjectLayers();
        LuaHostTest::SetUp();
        // Drops an instance left by an earlier test, so link ids and recorded obstacles start
        // empty before the start-up step runs.
        NavMeshInstance::DestroyInstance();
        player = std::make_unique<engine::Player>();
        Run("NavMeshInstance.Init", xClientProxy::Steps().awake);
        // The ground the heights come from: 0 over the baked plane, nothing outside it.
        engine::SceneObject* ground = engine::SceneObject::Create("terrain");
        ground->SetLayer(engine::LayerMask::NameToLayer("Terrain"));
        // 41 samples one unit apart cover 0 to 40 in x and z, so a point such as (50, 50) has no
        // ground under it.
        ground->AddComponent<engine::TerrainCollider>()->SetHeights(41, 41, 1.0f, std::vector<float>(41 * 41, 0.0f));
        ASSERT_TRUE(HandOver(nav_fixture::Bake()));
        // Ask returns what the callback stored, which works because FindPathList calls back before
        // it returns. It yields nil if the callback was not called. P drops the height and rounds
        // to one decimal.
        mgr->DoString(R"lua(
            nav = NavMeshInstance.Instance
            function Ask(sx, sz, ex, ez)
                local got
                nav:FindPathList({x = sx, y = 0, z = sz}, {x = ex, y = 0, z = ez}, function(result, status, corners, count)
                    got = {result = result, status = status, corners = corners, count = count}
                end)
                return got
            end
            function P(v) return string.format("%.1f %.1f", v.x, v.z) end
        )lua");
    }
    void TearDown() override {
        player->Shutdown();
        player.reset();
        NavMeshInstance::DestroyInstance();
        ShaderManager::DestroyInstance();
        LuaHostTest::TearDown();
    }
    // Runs the first step of that name and stops. A name that is not in the list fails the test
    // instead of passing silently.
    static void Run(const char* name, const std::vector<ClientStep>& steps) {
        for (const ClientStep& s : steps)
            if (std::strcmp(s.name, name) == 0) return s.run();
        ADD_FAILURE() << "no step " << name;
    }
    // The scene change's step after the engine scene has loaded, with this scene data.
    bool HandOver(std::vector<std::uint8_t> navmesh) {
        // Sets the fields that the step reads: the scene id, the scene's config entry and the
        // finished flag, then lets one update do the work. The old entries are cleared so that no
        // earlier mesh is picked up. The result tells whether a mesh is loaded afterwards.
        TerrainHelper* t = TerrainHelper::GetInstance();
        t->mMapDataSceneID = "navtest";
        ConfigData& data = t->SceneConfigFile["navtest"];
        data.map_config_dic.clear();
        data.map_config_dic["map_navmesh"] = std::make_shared<engine::TextAsset>("navtest_navmesh", std::move(navmesh));
        t->mLoadSceneFinish = true;
        t->OnUpdate();
        return engine::NavMesh::hasData();
    }
    // tostring uses only its first argument, so an expression that returns several values is cut
    // to the first: a pcall gives just "true" or "false", without the error text.
    std::string Eval(const std::string& expr) {
        mgr->DoString("__r = tostring(" + expr + ")");
        return GlobalText("__r");
    }
    std::unique_ptr<engine::Player> player;
};

TEST_F(NavMeshLua, PathsReachTheCallbackAsABoundedView) {
    mgr->DoString("r = Ask(14, 10, 14, 30)");
    EXPECT_EQ(Eval("r.result"), "true");
    // The status follows Unity's numbering: 0 is a complete path, 1 a partial one and 2 an invalid
    // one.
    EXPECT_EQ(Eval("r.status"), "0");
    // The start and the end lie on opposite sides of the wall, so the path has at least one bend.
    // Corners count from 0, and reading at count, reading at -1 or writing raises an error.
    EXPECT_EQ(Eval("#r.corners == r.count and r.count >= 3"), "true");
    EXPECT_EQ(Eval("P(r.corners[0])"), "14.0 10.0");
    EXPECT_EQ(Eval("P(r.corners[r.count - 1])"), "14.0 30.0");
    EXPECT_EQ(Eval("pcall(function() return r.corners[r.count] end)"), "false");
    EXPECT_EQ(Eval("pcall(function() return r.corners[-1] end)"), "false");
    EXPECT_EQ(Eval("pcall(function() r.corners[0] = 1 end)"), "false");

    mgr->DoString("r = Ask(25, 30, 30, 34)");
    EXPECT_EQ(Eval("r.status"), "1");
    mgr->DoString("r = Ask(-10, -10, 14, 30)");
    EXPECT_EQ(Eval("r.result"), "false");
    EXPECT_EQ(Eval("r.status"), "2");
    EXPECT_EQ(Eval("r.count"), "0");
    EXPECT_EQ(Eval("pcall(function() return r.corners[0] end)"), "false");

    // Without a callback nothing is asked; a callback that fails is logged and the game goes on.
    mgr->DoString("nav:FindPathList({x = 14, y = 0, z = 10}, {x = 14, y = 0, z = 30}, nil)");
    mgr->DoString("nav:FindPathList({x = 14, y = 0, z = 10}, {x = 14, y = 0, z = 30}, function() error('boom') end)");
    EXPECT_NE(ClientLog().find("boom"), std::string::npos);
    EXPECT_EQ(Eval("Ask(14, 10, 14, 30).status"), "0");
    EXPECT_EQ(Eval("pcall(function() nav:FindPathList(1, 2, 3) end)"), "false");
    EXPECT_EQ(Eval("pcall(function() nav:IsBlock('x', 1, 1) end)"), "false");
    EXPECT_EQ(Eval("pcall(function() nav:CreateNavMeshLink({x = 1, y = 0, z = 1}, 'end', true, 1, -1) end)"), "false");
}

TEST_F(NavMeshLua, ObstaclesMoveTheTargetAndCarveAfterTheFrame) {
    // A target inside a recorded box goes to its corner of smallest x and z, edges included.
    mgr->DoString("nav:CreateNavMeshObstacle({x = 4, y = 7, z = 20}, {x = 10, y = 2, z = 3}, true)");
    mgr->DoString("nav:CreateNavMeshObstacle({x = 4, y = 7, z = 20}, {x = 10, y = 2, z = 3}, true)");
    const std::string log = ClientLog();
    EXPECT_NE(
        log.find(
            "CreateNavMeshObstacle create, pos: (4.0, 0.0, 20.0), size: (10.0, 2.0, 3.0), isBlock: True, index: 0"),
        std::string::npos);
    EXPECT_NE(
        log.find("CreateNavMeshObstacle skip, pos: (4.0, 0.0, 20.0), size: (10.0, 2.0, 3.0), isBlock: True, index: 0"),
        std::string::npos);
    NavMeshInstance* nav = NavMeshInstance::Instance();
    ASSERT_EQ(nav->mNavMeshObstacles.size(), 1u);
    engine::SceneObject* root = engine::SceneObject::Find("navMeshObstalces");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->GetChild(0)->name(), "obstacle0");
    auto* box = root->GetChild(0)->GetComponent<engine::NavMeshObstacle>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->carving());
    EXPECT_FLOAT_EQ(box->carvingTimeToStationary(), -1.0f);

    // The box covers x 28 to 32 and z 8 to 12. The four targets lie inside it or on its edge and
    // all become (28, 8), while 32.1 is just outside and stays as asked.
    mgr->DoString("nav:CreateNavMeshObstacle({x = 30, y = 0, z = 10}, {x = 4, y = 2, z = 4}, true)");
    for (const char* end : {"32, 12", "28, 8", "30, 10", "31.9, 8.1"}) {
        mgr->DoString(std::string("r = Ask(20, 4, ") + end + ")");
        EXPECT_EQ(Eval("P(r.corners[r.count - 1])"), "28.0 8.0") << end;
    }
    EXPECT_EQ(Eval("P(Ask(20, 4, 32.1, 12).corners[1])"), "32.1 12.0");
    EXPECT_EQ(Eval("Ask(4, 10, 4, 30).corners[1].x > 30"), "false") << "carving waits for the frame";
    player->Tick(0.016);
    // The first obstacle spans x -1 to 9 across the left gap. Until a frame has carved it the path
    // still goes through there; afterwards it has to go round beyond x = 30.
    EXPECT_EQ(Eval("Ask(4, 10, 4, 30).corners[1].x > 30"), "true");

    mgr->DoString("nav:CreateNavMeshObstacle({x = 4, y = 0, z = 20}, {x = 10, y = 2, z = 3}, false)");
    // The first entry is erased from the list, so the obstacle at x = 30 moves up to index 0 and
    // its game object is the one child left.
    ASSERT_EQ(nav->mNavMeshObstacles.size(), 1u);
    EXPECT_FLOAT_EQ(nav->mNavMeshObstacles[0].pos.x, 30.0f);
    EXPECT_EQ(root->childCount(), 1);
    EXPECT_NE(ClientLog().find("CreateNavMeshObstacle destroy, pos: (4.0, 0.0, 20.0)"), std::string::npos);
    player->Tick(0.016);
    EXPECT_EQ(Eval("Ask(4, 10, 4, 30).count"), "2");

    // No terrain lies under this point, so there is no height to place the obstacle at and the
    // call fails.
    mgr->DoString("nav:CreateNavMeshObstacle({x = 50, y = 0, z = 50}, {x = 1, y = 1, z = 1}, true)");
    EXPECT_NE(
        ClientLog().find("CreateNavMeshObstacle fail, pos: (50.0, 0.0, 50.0), size: (1.0, 1.0, 1.0), isBlock: True"),
        std::string::npos);
    mgr->DoString("nav:CreateNavMeshObstacle({x = 9, y = 0, z = 9}, {x = 1, y = 1, z = 1}, false)");
    EXPECT_NE(ClientLog().find(
                  "CreateNavMeshObstacle skip, pos: (9.0, 0.0, 9.0), size: (1.0, 1.0, 1.0), isBlock: False, index: -1"),
              std::string::npos);
    mgr->DoString("nav:RemoveAllNavMeshObstacles()");
    EXPECT_TRUE(nav->mNavMeshObstacles.empty());
    // Removing all obstacles empties the root but keeps it for later ones.
    ASSERT_EQ(engine::SceneObject::Find("navMeshObstalces"), root);
    EXPECT_EQ(root->childCount(), 0);
}

TEST_F(NavMeshLua, LinksCountFromZeroAndTheQuitHookRestartsThem) {
    // Adds up the flat length of a path, starting from the pair of corners 0 and 1. The way round
    // is measured before any link exists, as the figure to compare with later.
    mgr->DoString(R"lua(
        function Length(r)
            local d = 0
            for i = 1, r.count - 1 do
                local a, b = r.corners[i - 1], r.corners[i]
                d = d + math.sqrt((a.x - b.x) ^ 2 + (a.z - b.z) ^ 2)
            end
            return d
        end
        around = Length(Ask(20, 10, 20, 30))
    )lua");
    mgr->DoString(R"lua(
        function Link(sx, sz, ex, ez) return nav:CreateNavMeshLink({x = sx, y = 0, z = sz}, {x = ex, y = 0, z = ez}, true, 1, -1) end
        ids = {Link(20, 18, 20, 22), Link(2, 2, 4, 4), Link(6, 6, 8, 8), Link(20, 18, -10, -10), Link(10, 10, 12, 12)}
    )lua");
    // The fourth link ends off the mesh and returns -1 without using up an id, so the fifth gets
    // 3.
    EXPECT_EQ(Eval("table.concat(ids, ' ')"), "0 1 2 -1 3");
    EXPECT_NE(ClientLog().find("CreateNavMeshLink failed, start_pos: (20.0, 0.0, 18.0), end_pos: (-10.0, 0.0, -10.0), "
                               "bidirectional: True, width: 1, cost_modifier: -1"),
              std::string::npos);
    EXPECT_NE(ClientLog().find("CreateNavMeshLink succ, start_pos: (20.0, 0.0, 18.0), end_pos: (20.0, 0.0, 22.0), "
                               "bidirectional: True, width: 1, cost_modifier: -1, id: 0"),
              std::string::npos);
    // Over the wall: straight up to the link and on from its far end.
    EXPECT_EQ(Eval("Ask(20, 10, 20, 30).corners[1].z"), "18");
    // The straight distance from z 10 to z 30 is 20, so a length under 21 can only mean the link
    // was taken.
    EXPECT_EQ(Eval("Length(Ask(20, 10, 20, 30)) < 21 and around > 25"), "true");

    EXPECT_EQ(Eval("nav:RemoveNavMeshLink(1)"), "true");
    EXPECT_EQ(Eval("nav:RemoveNavMeshLink(1)"), "false");
    EXPECT_NE(ClientLog().find("RemoveNavMeshLink succ, id: 1, valid: True"), std::string::npos);
    EXPECT_NE(ClientLog().find("RemoveNavMeshLink failed, id: 1"), std::string::npos);

    // The quit step removes the links from the mesh as well as from the list: the next link is
    // numbered 0 again and the path is back to its length without the link.
    Run("NavMeshInstance", xClientProxy::Steps().quit);
    EXPECT_NE(ClientLog().find("RemoveAllNavMeshLink done"), std::string::npos);
    EXPECT_TRUE(NavMeshInstance::Instance()->mNavMeshLinkInstances.empty());
    EXPECT_EQ(Eval("Link(2, 2, 4, 4)"), "0");
    EXPECT_EQ(Eval("math.abs(Length(Ask(20, 10, 20, 30)) - around) < 0.01"), "true");
}

TEST_F(NavMeshLua, SamplingStraightLinesAndAreaCosts) {
    EXPECT_EQ(Eval("P(nav:SamplePosition(10, 0.5, 10, 1, -1))"), "10.0 10.0");
    // A search that finds nothing returns -1 in x, y and z, not an error or the point asked for.
    EXPECT_EQ(Eval("P(nav:SamplePosition(-10, 0, -10, 2, -1))"), "-1.0 -1.0");
    EXPECT_EQ(Eval("nav:SamplePosition(-10, 0, -10, 2, -1).y"), "-1");
    // The left gap's ground is area 3: a mask without it finds nothing there.
    EXPECT_EQ(Eval("P(nav:SamplePosition(4, 0, 20, 1, 8))"), "4.0 20.0");
    // Area 3 is bit 3, value 8, so -1 - 8 is a mask with every area except that one.
    EXPECT_EQ(Eval("P(nav:SamplePosition(4, 0, 20, 1, -1 - 8))"), "-1.0 -1.0");

    EXPECT_EQ(Eval("nav:IsBlock(10, 10, 0.5)"), "false");
    EXPECT_EQ(Eval("nav:IsBlock(20, 20, 0.5)"), "true");
    EXPECT_EQ(Eval("nav:IsBlock(50, 50, 5)"), "true");
    // The y of 9 does not matter: the heights come from the terrain.
    EXPECT_EQ(Eval("nav:IsStraightLine({x = 2, y = 9, z = 2}, {x = 38, y = 9, z = 2})"), "true");
    EXPECT_EQ(Eval("nav:IsStraightLine({x = 20, y = 0, z = 10}, {x = 20, y = 0, z = 30})"), "false");
    EXPECT_EQ(Eval("nav:IsStraightLine({x = 2, y = 0, z = 2}, {x = 50, y = 0, z = 2})"), "false");
    // A direction that only points up has no horizontal part to follow, so the start is returned.
    EXPECT_EQ(Eval("P(nav:FindStraightEnd({x = 3, y = 0, z = 4}, {x = 0, y = 5, z = 0}, 10))"), "3.0 4.0");
    // Toward the wall: the last half-metre step that still stands on the mesh.
    mgr->DoString("e = nav:FindStraightEnd({x = 20, y = 0, z = 10}, {x = 0, y = 0, z = 1}, 20)");
    EXPECT_EQ(Eval("e.x == 20 and e.z >= 18.5 and e.z <= 19.1"), "true") << Eval("P(e)");
    // The walk goes in half-metre steps and stops short of the full distance: from x = 2 with
    // length 3 the last step is at 4.5, not 5.
    EXPECT_EQ(Eval("P(nav:FindStraightEnd({x = 2, y = 0, z = 2}, {x = 1, y = 0, z = 0}, 3))"), "4.5 2.0");

    EXPECT_EQ(Eval("NavMeshInstance.GetAreaFromName('Jump')"), "2");
    EXPECT_EQ(Eval("Ask(14, 10, 14, 30).corners[1].x < 20"), "true");
    // At cost 20 the short way through the left gap becomes dearer than the longer way on the
    // right. The cost is set on the class and not on nav, so it is put back to 1 for whatever runs
    // next.
    mgr->DoString("NavMeshInstance.SetAreaCost(3, 20)");
    EXPECT_EQ(Eval("NavMeshInstance.GetAreaCost(3)"), "20");
    EXPECT_EQ(Eval("Ask(14, 10, 14, 30).corners[1].x > 20"), "true");
    mgr->DoString("NavMeshInstance.SetAreaCost(3, 1)");
}

TEST_F(NavMeshLua, ACorruptSceneAssetLeavesTheSceneWithoutAMesh) {
    std::vector<std::uint8_t> bad = nav_fixture::Bake();
    // Cutting ten bytes off the end makes the load fail; the scene then has no mesh and paths come
    // back invalid. Good data afterwards loads normally, so the failure leaves nothing behind.
    bad.resize(bad.size() - 10);
    EXPECT_FALSE(HandOver(bad));
    EXPECT_NE(ClientLog().find("[ChangeScene] 5 - Load Scene NavMesh failed"), std::string::npos);
    EXPECT_EQ(Eval("Ask(14, 10, 14, 30).status"), "2");
    ASSERT_TRUE(HandOver(nav_fixture::Bake()));
    // A scene without the asset has no mesh either.
    TerrainHelper* t = TerrainHelper::GetInstance();
    // HandOver would put the asset back, so its last steps are repeated here without it. The mesh
    // loaded just before must be gone afterwards.
    t->SceneConfigFile["navtest"].map_config_dic.erase("map_navmesh");
    t->mLoadSceneFinish = true;
    t->OnUpdate();
    EXPECT_FALSE(engine::NavMesh::hasData());
}

}  // namespace
