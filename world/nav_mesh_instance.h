#pragma once
// The navigation mesh as the Lua game uses it: paths delivered to a callback as corner points,
// straight-line and walkability tests on the terrain height, off-mesh links by id, carving box
// obstacles under one root object, and the area costs. Heights come from
// TerrainHelper::GetNowPosHeight; a point whose terrain is below 0 is off the walkable world.
// Start-up makes the path object and the corner buffer (Init); the quit hook removes the links.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/lua/reference.h"
#include "engine/math.h"
#include "engine/nav_mesh.h"
#include "engine/object.h"
#include "foundation/singleton.h"

// What a path callback gets as its corners: the first `count` points of the shared buffer. It
// keeps the buffer alive; a later request overwrites the points.
struct NavMeshCornerView {
    std::shared_ptr<const std::vector<engine::Vector3>> corners;
    int count = 0;
};

class NavMeshInstance : public Singleton<NavMeshInstance> {
public:
    struct ObstacleInfo {
        engine::Vector3 pos;  // its height is the terrain's when it was made
        engine::Vector3 size;
        engine::Ref<engine::SceneObject> obj;
    };
    struct PathAnswer {
        bool result = false;
        int status = static_cast<int>(engine::NavMeshPathStatus::PathInvalid);
        int count = 0;
    };

    void Init(int maxCornerNum);
    // The quit hook.
    void OnDestroy() { RemoveAllNavMeshLink(); }

    // The path request without Lua: the corners land in mNavMeshCorners.
    PathAnswer FindPath(engine::Vector3 start, engine::Vector3 end);
    // Calls back (result, status, corners, count) once and lets go of the callback; nothing
    // happens without one.
    void FindPathList(engine::Vector3 start, engine::Vector3 end, engine::lua::LuaFunction callback);

    bool IsStraightLine(engine::Vector3 start, engine::Vector3 end);
    engine::Vector3 FindStraightEnd(engine::Vector3 position, engine::Vector3 direction, float maxDistance);
    // The walk behind FindStraightEnd: true when the whole distance is walkable.
    bool HandleStraightLine(engine::Vector3 position, engine::Vector3 direction, float maxDistance,
                            engine::Vector3& lastValid);
    bool IsBlock(float x, float z, float tolerance);
    engine::Vector3 SamplePosition(float x, float y, float z, float tolerance, int areaMask);

    int CreateNavMeshLink(engine::Vector3 start, engine::Vector3 end, bool bidirectional, float width,
                          float costModifier);
    bool RemoveNavMeshLink(int id);
    void RemoveAllNavMeshLink();

    void CreateNavMeshObstacle(engine::Vector3 pos, engine::Vector3 size, bool isBlock);
    void RemoveAllNavMeshObstacles();

    static void SetAreaCost(int areaIndex, float cost) { engine::NavMesh::SetAreaCost(areaIndex, cost); }
    static float GetAreaCost(int areaIndex) { return engine::NavMesh::GetAreaCost(areaIndex); }
    static int GetAreaFromName(const std::string& areaName) { return engine::NavMesh::GetAreaFromName(areaName); }

    static constexpr engine::Vector3 invalidPos{-1, -1, -1};

    std::unique_ptr<engine::NavMeshPath> mNavMeshPath;
    std::shared_ptr<std::vector<engine::Vector3>> mNavMeshCorners = std::make_shared<std::vector<engine::Vector3>>();
    std::map<int, engine::NavMeshLinkInstance> mNavMeshLinkInstances;
    std::int32_t mNavMeshLinkInstanceNum = 0;
    std::vector<ObstacleInfo> mNavMeshObstacles;
    engine::Ref<engine::SceneObject> mNavMeshObstacleRoot;
};
