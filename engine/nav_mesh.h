#pragma once
// The navigation mesh of the loaded scene: Detour's tiled mesh rebuilt from a tile cache, so box
// obstacles carve it at run time and off-mesh links join it where a game asks.
//
// A scene brings its data baked (engine/nav_mesh_build.h, docs/navmesh-format.md); LoadData
// replaces whatever was loaded, and without data every query fails. Areas are 0..15; a
// polygon's flags hold the bit of its area, so an area mask keeps or drops whole areas. Area
// costs multiply the distance walked in an area.
//
// Obstacles and links change the mesh through the tile cache: obstacles are applied by a frame
// step (BeforeLateUpdate, after every Update of the frame), links rebuild the tile of their start
// at once. Links and obstacles outlive a change of data: a newly loaded mesh gets them again.
// Main thread only.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtTileCache;

namespace engine {

enum class NavMeshPathStatus : int { PathComplete = 0, PathPartial = 1, PathInvalid = 2 };

// A path's corners, reused from request to request: its buffers grow once and are kept.
class NavMeshPath {
public:
    NavMeshPath();
    NavMeshPathStatus status() const { return status_; }
    std::span<const Vector3> corners() const { return {corners_.data(), cornerCount_}; }
    // Copies up to out.size() corners into out; answers how many.
    int GetCornersNonAlloc(std::span<Vector3> out) const;
    void ClearCorners();

private:
    friend class NavMesh;
    NavMeshPathStatus status_ = NavMeshPathStatus::PathInvalid;
    std::vector<Vector3> corners_;
    std::size_t cornerCount_ = 0;
    std::vector<std::uint32_t> polys_;
    std::vector<float> straight_;
};

struct NavMeshHit {
    Vector3 position;
    float distance = 0;
    int mask = 0;  // the area bit of the polygon found
    bool hit = false;
};

struct NavMeshLinkData {
    Vector3 startPosition;
    Vector3 endPosition;
    float width = 0;
    float costModifier = -1;  // below 0: the area's own cost
    bool bidirectional = true;
    int area = 0;
    int agentTypeID = 0;
};

// A link added to the mesh; id 0 is none. A handle of a removed link reads as invalid.
struct NavMeshLinkInstance {
    std::int64_t id = 0;
    bool valid() const;
    void Remove();
};

class NavMesh {
public:
    static constexpr int AllAreas = -1;
    static constexpr int kMaxAreas = 16;

    // Replaces the loaded mesh. Data that does not hold together is refused with a logged error
    // and leaves no mesh at all (never half of one, never the last scene's).
    static bool LoadData(std::span<const std::uint8_t> data);
    static void RemoveAllNavMeshData();
    static bool hasData();

    // Nearest polygons of both ends, the polygon corridor, then its corners. False, with the
    // status PathInvalid and no corners, when either end is not a number or the start lies off
    // the mesh; a path that cannot reach the target itself (no connection, a target off the
    // mesh within reach of its search) ends as near as it gets, PathPartial.
    static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path);
    // Walks the mesh surface from the source toward the target; true when an edge stops it
    // (hit.position is where), false when the target is reached. A source off the mesh is
    // stopped where it stands.
    static bool Raycast(Vector3 sourcePosition, Vector3 targetPosition, NavMeshHit& hit, int areaMask);
    // The nearest mesh point within maxDistance of the position, on an area of the mask.
    static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);

    // Both ends must land on the mesh (within the link's half width, at least the agent
    // radius); otherwise the answer is invalid and nothing changes.
    static NavMeshLinkInstance AddLink(const NavMeshLinkData& link);
    static void RemoveLink(NavMeshLinkInstance instance);
    static bool IsLinkValid(NavMeshLinkInstance instance);

    static void SetAreaCost(int areaIndex, float cost);
    static float GetAreaCost(int areaIndex);
    // "Walkable" 0, "Not Walkable" 1, "Jump" 2; -1 for any other name.
    static int GetAreaFromName(std::string_view areaName);

    // Applies pending obstacle changes until the mesh is up to date (the frame step; callable
    // directly by code that needs the carving now).
    static void UpdateObstacles();

    // The Detour objects behind the facade, for measuring against; null without data.
    static dtNavMesh* detourNavMesh();
    static dtNavMeshQuery* detourQuery();
    static dtTileCache* detourTileCache();
};

enum class NavMeshObstacleShape : int { Capsule = 0, Box = 1 };

// A box that carves the mesh while it is active and enabled; moving or resizing it carves anew.
// Only the box shape with carving on changes the mesh.
class NavMeshObstacle : public Component {
public:
    NavMeshObstacle() = default;
    ~NavMeshObstacle() override;

    NavMeshObstacleShape shape() const { return shape_; }
    void SetShape(NavMeshObstacleShape s);
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c);
    Vector3 size() const { return size_; }
    void SetSize(Vector3 s);
    bool carving() const { return carving_; }
    void SetCarving(bool on);
    float carvingTimeToStationary() const { return timeToStationary_; }
    void SetCarvingTimeToStationary(float t) { timeToStationary_ = t; }

    // Whether the mesh holds this obstacle's carving now (after the frame step).
    bool carved() const { return ref_ != 0; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct NavObstacleAccess;
    void MarkDirty();
    NavMeshObstacleShape shape_ = NavMeshObstacleShape::Box;
    Vector3 center_;
    Vector3 size_ = Vector3::one();
    bool carving_ = false;
    float timeToStationary_ = 0.5f;
    std::uint32_t ref_ = 0;            // the tile cache's obstacle, 0 when none
    std::uint64_t refGeneration_ = 0;  // the mesh that obstacle belongs to
    std::uint64_t placedVersion_ = 0;
    bool dirty_ = false;
    bool listed_ = false;
};

}  // namespace engine
