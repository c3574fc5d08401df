/*
 * Answers walking questions against the engine's navigation mesh and changes that mesh with links
 * and obstacles. The straight-line and block tests take ground height from TerrainHelper and treat
 * a negative one as unwalkable. FindPath fills one shared corner buffer, which FindPathList hands
 * to a Lua callback as a view; Init has to run first, since it sets how many corners the buffer
 * holds. Links are kept by a counted id, obstacles in a list searched by position and size, which
 * FindPath also consults to move a blocked target.
 */
#include "world/nav_mesh_instance.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "foundation/format.h"
#include "foundation/qlog.h"
#include "world/nav_mesh_instance_lua.h"
#include "world/terrain_helper.h"

namespace {

using engine::NavMesh;
using engine::Vector3;

// Vectors in log lines as the game's developers read them elsewhere: one decimal.
std::string Text(Vector3 v) { return Format("({0:F1}, {1:F1}, {2:F1})", v.x, v.y, v.z); }

// Points less than 0.00001 apart count as equal, since 1e-10 is the square of that distance. This
// absorbs little more than rounding, so an obstacle has to be named with the numbers it was made
// with.
bool SamePoint(Vector3 a, Vector3 b) { return (a - b).sqrMagnitude() < 1e-10f; }

// A walk longer than any scene is cut here rather than stepping without end.
constexpr float kMaxStraightDistance = 4096.0f;
// At this step a walk of 1.2 is sampled at 0, 0.5, 1.0 and 1.2, and the longest one allowed takes
// 8192 steps.
constexpr float kStraightStep = 0.5f;

}  // namespace

void NavMeshInstance::Init(int maxCornerNum) {
    mNavMeshPath = std::make_unique<engine::NavMeshPath>();
    // A new buffer is made rather than the old one resized, so corner views given out before keep
    // their own points. A maxCornerNum of 0 or less leaves no room for corners.
    mNavMeshCorners =
        std::make_shared<std::vector<Vector3>>(maxCornerNum > 0 ? static_cast<std::size_t>(maxCornerNum) : 0);
    mNavMeshLinkInstances.clear();
    mNavMeshLinkInstanceNum = 0;
    mNavMeshObstacles.clear();
    mNavMeshObstacleRoot = nullptr;
}

NavMeshInstance::PathAnswer NavMeshInstance::FindPath(Vector3 start, Vector3 end) {
    if (!mNavMeshPath) mNavMeshPath = std::make_unique<engine::NavMeshPath>();
    for (const ObstacleInfo& o : mNavMeshObstacles) {
        // Carving cuts an obstacle's box out of the mesh, so a target inside one is moved to the
        // box's corner at lowest x and z. For a box at (10, 0, 10) of size (4, 2, 4), a target at
        // x 11, z 9 becomes (8, 0, 8). Height is not compared, and later boxes are not tested.
        if (std::fabs(end.x - o.pos.x) <= o.size.x * 0.5f && std::fabs(end.z - o.pos.z) <= o.size.z * 0.5f) {
            end = {o.pos.x - o.size.x * 0.5f, o.pos.y, o.pos.z - o.size.z * 0.5f};
            break;
        }
    }
    PathAnswer a;
    a.result = NavMesh::CalculatePath(start, end, NavMesh::AllAreas, *mNavMeshPath);
    a.status = static_cast<int>(mNavMeshPath->status());
    a.count = mNavMeshPath->GetCornersNonAlloc(*mNavMeshCorners);
    return a;
}

void NavMeshInstance::FindPathList(Vector3 start, Vector3 end, engine::lua::LuaFunction callback) {
    if (!callback) return;
    const PathAnswer a = FindPath(start, end);
    // An exception from the callback is logged here, so that Dispose below still runs.
    try {
        callback(a.result, a.status, NavMeshCornerView{mNavMeshCorners, a.count}, a.count);
    } catch (const std::exception& e) {
        QLog::LogError("NavMeshInstance FindPathList callback failed: {0}", e.what());
    }
    callback.Dispose();
}

bool NavMeshInstance::IsStraightLine(Vector3 start, Vector3 end) {
    const float hs = TerrainHelper::GetNowPosHeight(start.x, start.z);
    const float he = TerrainHelper::GetNowPosHeight(end.x, end.z);
    if (hs < 0 || he < 0) return false;
    engine::NavMeshHit hit;
    // Raycast returns true when an edge of the mesh stops the ray, so the straight way is clear on
    // false.
    return !NavMesh::Raycast({start.x, hs, start.z}, {end.x, he, end.z}, hit, NavMesh::AllAreas);
}

bool NavMeshInstance::HandleStraightLine(Vector3 position, Vector3 direction, float maxDistance, Vector3& lastValid) {
    lastValid = position;
    const float len = direction.magnitude();
    const Vector3 dir = len > 1e-5f ? direction / len : Vector3{};
    if (!(maxDistance > 0)) return true;
    if (!std::isfinite(len) || !std::isfinite(position.x) || !std::isfinite(position.z)) return false;
    maxDistance = std::min(maxDistance, kMaxStraightDistance);
    Vector3 previous = position;
    for (int step = 0;; ++step) {
        const float d = std::min(static_cast<float>(step) * kStraightStep, maxDistance);
        const float x = position.x + dir.x * d, z = position.z + dir.z * d;
        const Vector3 sample{x, TerrainHelper::GetNowPosHeight(x, z), z};
        engine::NavMeshHit hit;
        // Each ray starts at the original position, not at the previous sample, so the whole line
        // so far is tested each time. On a block the caller gets the last sample that passed, or
        // the start if none did.
        if (sample.y < 0 || NavMesh::Raycast(position, sample, hit, NavMesh::AllAreas)) {
            lastValid = previous;
            return false;
        }
        if (d >= maxDistance) {
            lastValid = previous;
            return true;
        }
        previous = sample;
    }
}

Vector3 NavMeshInstance::FindStraightEnd(Vector3 position, Vector3 direction, float maxDistance) {
    if (direction.x == 0 && direction.z == 0) return position;
    Vector3 last;
    HandleStraightLine(position, direction, maxDistance, last);
    return last;
}

bool NavMeshInstance::IsBlock(float x, float z, float tolerance) {
    const float h = TerrainHelper::GetNowPosHeight(x, z);
    if (h < 0) return true;
    engine::NavMeshHit hit;
    return !NavMesh::SamplePosition({x, h, z}, hit, tolerance, NavMesh::AllAreas);
}

Vector3 NavMeshInstance::SamplePosition(float x, float y, float z, float tolerance, int areaMask) {
    engine::NavMeshHit hit;
    // Unlike in IsBlock, the search starts at the caller's own y, and a miss shows as (-1, -1,
    // -1).
    return NavMesh::SamplePosition({x, y, z}, hit, tolerance, areaMask) ? hit.position : invalidPos;
}

// ---- links ----

int NavMeshInstance::CreateNavMeshLink(Vector3 start, Vector3 end, bool bidirectional, float width,
                                       float costModifier) {
    engine::NavMeshLinkData data;
    data.startPosition = start;
    data.endPosition = end;
    data.width = width;
    data.bidirectional = bidirectional;
    data.costModifier = costModifier;
    data.agentTypeID = 0;
    data.area = 0;
    const engine::NavMeshLinkInstance link = NavMesh::AddLink(data);
    if (!link.valid()) {
        QLog::Log(
            "CreateNavMeshLink failed, start_pos: {0}, end_pos: {1}, bidirectional: {2}, width: {3}, cost_modifier: "
            "{4}",
            Text(start), Text(end), bidirectional, width, costModifier);
        return -1;
    }
    // The id is taken only on success, so failures leave no gaps, and the -1 above never collides
    // with ids counted up from 0.
    const int id = mNavMeshLinkInstanceNum++;
    mNavMeshLinkInstances[id] = link;
    QLog::Log(
        "CreateNavMeshLink succ, start_pos: {0}, end_pos: {1}, bidirectional: {2}, width: {3}, cost_modifier: {4}, id: "
        "{5}",
        Text(start), Text(end), bidirectional, width, costModifier, id);
    return id;
}

bool NavMeshInstance::RemoveNavMeshLink(int id) {
    auto it = mNavMeshLinkInstances.find(id);
    if (it == mNavMeshLinkInstances.end()) {
        QLog::Log("RemoveNavMeshLink failed, id: {0}", id);
        return false;
    }
    QLog::Log("RemoveNavMeshLink succ, id: {0}, valid: {1}", id, it->second.valid());
    NavMesh::RemoveLink(it->second);
    mNavMeshLinkInstances.erase(it);
    return true;
}

void NavMeshInstance::RemoveAllNavMeshLink() {
    // RemoveNavMeshLink erases from the map, which would invalidate the loop's iterator, so the
    // ids are copied first.
    std::vector<int> ids;
    for (const auto& [id, link] : mNavMeshLinkInstances) ids.push_back(id);
    for (int id : ids) RemoveNavMeshLink(id);
    mNavMeshLinkInstances.clear();
    // Counting restarts at 0, so an id kept from before this call may later name a different link.
    mNavMeshLinkInstanceNum = 0;
    QLog::Log("RemoveAllNavMeshLink done");
}

// ---- obstacles ----

void NavMeshInstance::CreateNavMeshObstacle(Vector3 pos, Vector3 size, bool isBlock) {
    const float height = TerrainHelper::GetNowPosHeight(pos.x, pos.z);
    if (height < 0) {
        QLog::Log("CreateNavMeshObstacle fail, pos: {0}, size: {1}, isBlock: {2}", Text(pos), Text(size), isBlock);
        return;
    }
    // The caller's y is replaced by the terrain height, so on unchanged terrain the same x, z and
    // size find the obstacle again whatever y is given.
    const Vector3 at{pos.x, height, pos.z};
    int index = -1;
    for (std::size_t i = 0; i < mNavMeshObstacles.size(); ++i)
        if (SamePoint(mNavMeshObstacles[i].pos, at) && SamePoint(mNavMeshObstacles[i].size, size)) {
            index = static_cast<int>(i);
            break;
        }
    // Creating an obstacle that exists (index 2, isBlock true) or removing one that does not
    // (index -1, isBlock false) makes both sides equal, and nothing changes.
    if ((index >= 0) == isBlock) {
        QLog::Log("CreateNavMeshObstacle skip, pos: {0}, size: {1}, isBlock: {2}, index: {3}", Text(at), Text(size),
                  isBlock, index);
        return;
    }
    if (isBlock) {
        if (!mNavMeshObstacleRoot) mNavMeshObstacleRoot = engine::SceneObject::Create("navMeshObstalces");
        index = static_cast<int>(mNavMeshObstacles.size());
        engine::SceneObject* obj =
            engine::SceneObject::Create("obstacle" + std::to_string(index), mNavMeshObstacleRoot.Get());
        obj->SetPosition(at);
        auto* obstacle = obj->AddComponent<engine::NavMeshObstacle>();
        obstacle->SetShape(engine::NavMeshObstacleShape::Box);
        obstacle->SetSize(size);
        obstacle->SetCarving(true);
        obstacle->SetCarvingTimeToStationary(-1);
        mNavMeshObstacles.push_back({at, size, obj});
        QLog::Log("CreateNavMeshObstacle create, pos: {0}, size: {1}, isBlock: {2}, index: {3}", Text(at), Text(size),
                  isBlock, index);
        return;
    }
    engine::DestroyImmediate(mNavMeshObstacles[static_cast<std::size_t>(index)].obj);
    mNavMeshObstacles.erase(mNavMeshObstacles.begin() + index);
    QLog::Log("CreateNavMeshObstacle destroy, pos: {0}, size: {1}, isBlock: {2}, index: {3}", Text(at), Text(size),
              isBlock, index);
}

void NavMeshInstance::RemoveAllNavMeshObstacles() {
    for (ObstacleInfo& o : mNavMeshObstacles) engine::DestroyImmediate(o.obj);
    mNavMeshObstacles.clear();
    mNavMeshObstacleRoot = nullptr;
    QLog::Log("RemoveAllNavMeshObstacles done");
}
