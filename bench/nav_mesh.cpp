// deps: world
// The navigation mesh on one baked 200 x 200 m ground: a flat terrain with 40 random wall boxes
// and 50 carved box obstacles standing on it (made through NavMeshInstance, as the game makes
// them), and 200 random pairs of walkable points, the same pairs for both sides.
//   NavMeshPath_FindPath   NavMeshInstance::FindPath: the obstacle rule over the 50 recorded
//                          boxes, the path over all areas, its corners copied into the shared
//                          corner buffer (the C++ entry of FindPathList);
//   NavMeshPath_RawDetour  dtNavMeshQuery::findNearestPoly for both ends, findPath and
//                          findStraightPath into buffers of the same sizes, on the same mesh.
//   NavMeshObstacle_AddRemove  one obstacle made and removed through NavMeshInstance, each
//                          followed by the frame step that rebuilds the carved tiles;
//   NavMeshObstacle_RawTileCache  dtTileCache::addBoxObstacle, update until up to date,
//                          removeObstacle, update until up to date, for the same box.
#include <benchmark/benchmark.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "engine/layer_mask.h"
#include "engine/nav_mesh.h"
#include "engine/nav_mesh_build.h"
#include "engine/physics.h"
#include "engine/player.h"
#include "foundation/qlog.h"
#include "world/nav_mesh_instance.h"

namespace {

using engine::Vector3;

constexpr int kSize = 200;
constexpr int kPairs = 200;
constexpr int kMaxPolys = 2048;
constexpr float kExtents[3] = {2.0f, 4.0f, 2.0f};

struct World {
    std::unique_ptr<engine::Player> player;
    std::vector<std::pair<Vector3, Vector3>> pairs;

    World() {
        QLog::m_out_to_file = false;
        player = std::make_unique<engine::Player>();
        engine::LayerMask::SetLayerName(16, "Terrain");
        std::mt19937 rng(65);
        std::uniform_real_distribution<float> at(2.0f, kSize - 2.0f);
        engine::NavMeshBuildGeometry g;
        g.AddHeightGrid({}, kSize + 1, kSize + 1, 1.0f, std::vector<float>((kSize + 1) * (kSize + 1), 0.0f));
        for (int i = 0; i < 40; ++i)
            g.AddBox(engine::Matrix4x4::identity(), {at(rng), 1.5f, at(rng)},
                     i % 2 ? Vector3{12, 3, 1} : Vector3{1, 3, 12});
        if (!engine::NavMesh::LoadData(engine::BuildNavMeshData(g, {}))) std::abort();
        engine::SceneObject* ground = engine::SceneObject::Create("terrain");
        ground->SetLayer(16);
        ground->AddComponent<engine::TerrainCollider>()->SetHeights(
            kSize + 1, kSize + 1, 1.0f, std::vector<float>((kSize + 1) * (kSize + 1), 0.0f));
        NavMeshInstance* nav = NavMeshInstance::Instance();
        nav->Init(4096);
        for (int i = 0; i < 50; ++i) nav->CreateNavMeshObstacle({at(rng), 0, at(rng)}, {2, 2, 2}, true);
        engine::NavMesh::UpdateObstacles();
        engine::NavMeshHit hit;
        while (pairs.size() < kPairs) {
            Vector3 a{at(rng), 0, at(rng)}, b{at(rng), 0, at(rng)};
            if (engine::NavMesh::SamplePosition(a, hit, 0.1f, -1) && engine::NavMesh::SamplePosition(b, hit, 0.1f, -1))
                pairs.emplace_back(a, b);
        }
    }
};

World& TheWorld() {
    static World w;
    return w;
}

void NavMeshPath_FindPath(benchmark::State& state) {
    World& w = TheWorld();
    NavMeshInstance* nav = NavMeshInstance::Instance();
    int corners = 0;
    for (auto _ : state)
        for (const auto& [a, b] : w.pairs) corners += nav->FindPath(a, b).count;
    benchmark::DoNotOptimize(corners);
}

void NavMeshPath_RawDetour(benchmark::State& state) {
    TheWorld();
    dtNavMeshQuery* q = engine::NavMesh::detourQuery();
    dtQueryFilter filter;
    std::vector<dtPolyRef> polys(kMaxPolys);
    std::vector<float> straight(kMaxPolys * 3);
    std::vector<Vector3> out(4096);
    int corners = 0;
    for (auto _ : state)
        for (const auto& [a, b] : TheWorld().pairs) {
            dtPolyRef sr = 0, er = 0;
            float sp[3], ep[3];
            q->findNearestPoly(&a.x, kExtents, &filter, &sr, sp);
            q->findNearestPoly(&b.x, kExtents, &filter, &er, ep);
            int n = 0, count = 0;
            q->findPath(sr, er, sp, ep, &filter, polys.data(), &n, kMaxPolys);
            q->findStraightPath(sp, ep, polys.data(), n, straight.data(), nullptr, nullptr, &count, kMaxPolys);
            for (int i = 0; i < count; ++i)
                out[static_cast<std::size_t>(i)] = {straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]};
            corners += count;
        }
    benchmark::DoNotOptimize(corners);
}

const Vector3 kBox{100, 0, 100};
const Vector3 kBoxSize{3, 2, 3};

void NavMeshObstacle_AddRemove(benchmark::State& state) {
    TheWorld();
    NavMeshInstance* nav = NavMeshInstance::Instance();
    for (auto _ : state) {
        nav->CreateNavMeshObstacle(kBox, kBoxSize, true);
        engine::NavMesh::UpdateObstacles();
        nav->CreateNavMeshObstacle(kBox, kBoxSize, false);
        engine::NavMesh::UpdateObstacles();
    }
}

void NavMeshObstacle_RawTileCache(benchmark::State& state) {
    TheWorld();
    dtTileCache* tc = engine::NavMesh::detourTileCache();
    dtNavMesh* mesh = engine::NavMesh::detourNavMesh();
    const float lo[3] = {kBox.x - kBoxSize.x / 2, -kBoxSize.y / 2, kBox.z - kBoxSize.z / 2};
    const float hi[3] = {kBox.x + kBoxSize.x / 2, kBoxSize.y / 2, kBox.z + kBoxSize.z / 2};
    for (auto _ : state) {
        dtObstacleRef ref = 0;
        bool done = false;
        tc->addBoxObstacle(lo, hi, &ref);
        while (!done) tc->update(0, mesh, &done);
        done = false;
        tc->removeObstacle(ref);
        while (!done) tc->update(0, mesh, &done);
    }
}

}  // namespace

BENCHMARK(NavMeshPath_FindPath)->Unit(benchmark::kMillisecond);
BENCHMARK(NavMeshPath_RawDetour)->Unit(benchmark::kMillisecond);
BENCHMARK(NavMeshObstacle_AddRemove)->Unit(benchmark::kMicrosecond);
BENCHMARK(NavMeshObstacle_RawTileCache)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
