/*
 * Answers path, ray and nearest-point queries on a Detour mesh, and lets box obstacles and links
 * change that mesh while the game runs. One lazily created State holds everything. Loading fills
 * it in the order tile cache, mesh, query, and the presence of the query is what marks data as
 * loaded. Links reach a tile through the mesh-process callback whenever that tile is built, so a
 * link change is an edit of the link map followed by a rebuild. Obstacle changes wait as dirty
 * flags and queued removals until the frame step, or a direct call, feeds them to the cache.
 */
#include "engine/nav_mesh.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "engine/debug.h"
#include "engine/nav_mesh_compressor.h"
#include "engine/nav_mesh_format.h"
#include "engine/player.h"

namespace engine {
namespace {

// Corridors and corners longer than this are cut (the path reads as partial).
constexpr int kMaxPathPolys = 2048;
// Size of the query's search node pool. A search that runs out of nodes returns its best corridor
// so far, which CalculatePath reports as partial.
constexpr int kMaxQueryNodes = 4096;
// How far from the ends of a path the nearest polygon is looked for.
constexpr float kPathSearch[3] = {2.0f, 4.0f, 2.0f};
// A path end this close (across the ground) to the target has reached it.
constexpr float kReachedDistance = 0.1f;
// Every pending obstacle is applied within one step; one update builds at most one tile.
constexpr int kMaxUpdatesPerStep = 4096;

// A link as the tile builds need it: the caller's data, the landing radius AddLink worked out, and
// the tile of its start, the one to rebuild when the link comes or goes.
struct LinkRecord {
    NavMeshLinkData data;
    float radius = 0;
    int tx = 0, tz = 0;
};

// Guards the public calls: a NaN or infinite coordinate would spoil the tile arithmetic and every
// distance comparison after it.
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The area a layer cell carries: the bake's walkable marker is area 0, other areas are
// themselves; anything a layer should not hold falls back to walkable.
unsigned char AreaOfLayer(unsigned char a) {
    if (a == DT_TILECACHE_WALKABLE_AREA || a >= NavMesh::kMaxAreas) return 0;
    return a;
}

// The hook Detour's tile cache calls for each tile layer it builds, just before the layer becomes
// mesh data. The arrays are members, not locals, because params takes bare pointers to them that
// are read after process returns.
struct MeshProcess final : dtTileCacheMeshProcess {
    const std::map<std::int64_t, LinkRecord>* links = nullptr;
    std::vector<float> verts, rads;
    std::vector<unsigned char> dirs, areas;
    std::vector<unsigned short> flags;
    std::vector<unsigned int> ids;

    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override {
        for (int i = 0; i < params->polyCount; ++i) {
            polyAreas[i] = AreaOfLayer(polyAreas[i]);
            // The flag is the bit of the area, which is what the filter's include mask tests: area
            // 0 gives 1, area 2 gives 4, and area 15 gives 0x8000, the last bit a 16-bit flag word
            // can hold.
            polyFlags[i] = static_cast<unsigned short>(1u << polyAreas[i]);
        }
        // One instance serves every build, so the previous tile's links have to go first.
        verts.clear(), rads.clear(), dirs.clear(), areas.clear(), flags.clear(), ids.clear();
        if (links != nullptr) {
            for (const auto& [id, link] : *links) {
                // Detour keeps an off-mesh connection in the tile that holds its start, so links
                // starting elsewhere are left to their own tile.
                if (link.tx != params->tileX || link.tz != params->tileY) continue;
                const Vector3 a = link.data.startPosition, b = link.data.endPosition;
                // Two points of three floats for each link, start then end. The other arrays get
                // one entry each, so index i means the same link in all of them.
                verts.insert(verts.end(), {a.x, a.y, a.z, b.x, b.y, b.z});
                rads.push_back(link.radius);
                dirs.push_back(link.data.bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
                const auto area = static_cast<unsigned char>(link.data.area);
                areas.push_back(area);
                flags.push_back(static_cast<unsigned short>(1u << area));
                ids.push_back(static_cast<unsigned int>(id));
            }
        }
        params->offMeshConCount = static_cast<int>(rads.size());
        params->offMeshConVerts = verts.data();
        params->offMeshConRad = rads.data();
        params->offMeshConDir = dirs.data();
        params->offMeshConAreas = areas.data();
        params->offMeshConFlags = flags.data();
        params->offMeshConUserID = ids.data();
    }
};

// Detour objects come from its own allocator and must go back through the matching dtFree call,
// not through delete.
struct NavMeshDeleter {
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
    void operator()(dtTileCache* p) const { dtFreeTileCache(p); }
};

// The single state behind the static facade. The cache keeps pointers to alloc, compressor and
// process, and process points at links, so a State must not be copied or moved once it is in use.
struct State {
    std::unique_ptr<dtTileCache, NavMeshDeleter> cache;
    std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, NavMeshDeleter> query;
    navdata::ZlibTileCompressor compressor;
    dtTileCacheAlloc alloc;
    MeshProcess process;
    navdata::Params params;
    float tileWorld = 0;
    // Which loaded mesh an obstacle's reference belongs to; 0 is none.
    std::uint64_t generation = 0;
    // Counts up and is not set back by Unload or Reset, so a newly loaded mesh cannot get the
    // number of an earlier one and an old obstacle reference cannot pass as current.
    std::uint64_t generations = 0;
    float areaCost[NavMesh::kMaxAreas] = {};
    std::map<std::int64_t, LinkRecord> links;
    std::int64_t nextLink = 1;
    std::vector<NavMeshObstacle*> obstacles;
    // Cache references waiting to be removed. They are kept here and not in the component, which
    // may be gone before the next update.
    std::vector<dtObstacleRef> removals;

    State() {
        ResetAreaCosts();
        process.links = &links;
    }
    // Every area walks at cost 1, "Jump" at 2.
    void ResetAreaCosts() {
        std::fill(std::begin(areaCost), std::end(areaCost), 1.0f);
        areaCost[2] = 2.0f;
    }
    bool loaded() const { return query != nullptr; }
    // Frees the query before the mesh it points into. Queued removals name obstacles of the cache
    // being freed, so they go too, and generation 0 marks references held by components as stale.
    // Links, listed obstacles and area costs stay for the next mesh.
    void Unload() {
        query.reset();
        mesh.reset();
        cache.reset();
        removals.clear();
        generation = 0;
    }
    dtQueryFilter Filter(int areaMask) const {
        dtQueryFilter f;
        // Keeps the 16 area bits: AllAreas (-1) becomes 0xffff, and a mask of 5 admits areas 0 and
        // 2. Costs are copied into each filter, so a changed cost counts from the next query
        // without a rebuild.
        f.setIncludeFlags(static_cast<unsigned short>(static_cast<unsigned>(areaMask) & 0xffffu));
        f.setExcludeFlags(0);
        for (int i = 0; i < NavMesh::kMaxAreas; ++i) f.setAreaCost(i, areaCost[i]);
        return f;
    }
    // Gives the tile under p and answers whether it lies in the grid. Rounding is down, not toward
    // zero: with the origin at 0 and tiles of 16, x = -0.5 gives tile -1 and is refused, where a
    // plain cast would give tile 0.
    bool TileOf(Vector3 p, int& tx, int& tz) const {
        tx = static_cast<int>(std::floor((p.x - params.orig[0]) / tileWorld));
        tz = static_cast<int>(std::floor((p.z - params.orig[2]) / tileWorld));
        return tx >= 0 && tz >= 0 && tx < params.tilesX && tz < params.tilesZ;
    }
    // Builds every layer of one tile column again from the cache, which runs MeshProcess and so
    // picks up the current links. Without a mesh it does nothing; the links then enter with the
    // next LoadData.
    void Rebuild(int tx, int tz) {
        if (!loaded()) return;
        if (dtStatusFailed(cache->buildNavMeshTilesAt(tx, tz, mesh.get())))
            Debug::LogError("NavMesh: the tile (" + std::to_string(tx) + ", " + std::to_string(tz) +
                            ") could not be rebuilt");
    }
};

void Step();
void Reset();

// Creates the state on first use and hooks the frame step and the reset at that moment. The flag
// is set before the registrations so that a nested call into S() would not register twice.
State& S() {
    static State state;
    static bool registered = false;
    if (!registered) {
        registered = true;
        detail::RegisterSystemStep(FramePhase::BeforeLateUpdate, system_order::kNavMesh, &Step);
        detail::RegisterSystemReset(&Reset);
    }
    return state;
}

// Returns the module to its starting state, except for the obstacle list: the components in it
// take themselves out when disabled or destroyed.
void Reset() {
    State& s = S();
    s.Unload();
    s.links.clear();
    s.nextLink = 1;
    s.ResetAreaCosts();
}

void Step() { NavMesh::UpdateObstacles(); }

// Views a vector as the three consecutive floats Detour expects, so x, y and z must stay adjacent
// in Vector3. The pointer is good only as long as the vector passed in.
const float* F(const Vector3& v) { return &v.x; }
Vector3 V(const float* f) { return {f[0], f[1], f[2]}; }

// Nearest polygon to p within the box of half size ext, as Detour's own nearest query measures it
// (over a polygon: the height gap beyond the climb; beside one: the straight distance). The box is
// first cut to the mesh's bounds: Detour walks every tile coordinate under it, so a huge
// tolerance from a script would otherwise cost time without end.
struct NearestQuery final : dtPolyQuery {
    const dtNavMeshQuery* query = nullptr;
    const float* center = nullptr;
    dtPolyRef best = 0;
    float bestDistance = FLT_MAX;
    float bestPoint[3] = {0, 0, 0};
    // Detour hands over polygons in batches, so the best match lives in the members and carries
    // over from call to call. On equal distances the first polygon seen wins.
    void process(const dtMeshTile* tile, dtPoly**, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            float closest[3];
            bool over = false;
            query->closestPointOnPoly(refs[i], center, closest, &over);
            float diff[3];
            dtVsub(diff, center, closest);
            float d;
            if (over) {
                // With a climb of 0.5, a polygon 0.3 below the point scores 0 and one 1.5 below
                // scores 1. Standing slightly above a floor thus does not lose to a nearer edge
                // beside it.
                d = std::fabs(diff[1]) - tile->header->walkableClimb;
                d = d > 0 ? d * d : 0;
            } else {
                d = dtVlenSqr(diff);
            }
            if (d < bestDistance) {
                dtVcopy(bestPoint, closest);
                bestDistance = d;
                best = refs[i];
            }
        }
    }
};

// Finds the polygon and the point on it nearest to p, or returns false with ref 0. Detour selects
// polygons by overlapping bounds, so the point found may lie outside the box; callers that need a
// strict limit measure the distance again.
bool Nearest(const State& s, Vector3 p, const float* ext, const dtQueryFilter& filter, dtPolyRef& ref, Vector3& at) {
    ref = 0;
    const float meshMin[3] = {s.params.orig[0], -FLT_MAX, s.params.orig[2]};
    const float meshMax[3] = {s.params.orig[0] + s.tileWorld * static_cast<float>(s.params.tilesX), FLT_MAX,
                              s.params.orig[2] + s.tileWorld * static_cast<float>(s.params.tilesZ)};
    float c[3], e[3];
    for (int i = 0; i < 3; ++i) {
        const float pi = (&p.x)[i];
        // For a mesh spanning 0 to 100 in x, p.x = -3 with a reach of 5 gives lo = 0 and hi = 2,
        // hence centre 1 and half size 1. Height is left uncut.
        const float lo = std::max(pi - ext[i], meshMin[i]), hi = std::min(pi + ext[i], meshMax[i]);
        // Written as a negation so that a NaN is refused along with a box that misses the mesh.
        if (!(lo <= hi)) return false;
        c[i] = (lo + hi) * 0.5f;
        e[i] = (hi - lo) * 0.5f;
    }
    NearestQuery q;
    q.query = s.query.get();
    // Distances are measured from p itself, not from the centre of the cut box, which may have
    // moved.
    q.center = &p.x;
    if (dtStatusFailed(s.query->queryPolygons(c, e, &filter, &q)) || q.best == 0) return false;
    ref = q.best;
    at = V(q.bestPoint);
    return true;
}

float GroundDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The common way out of a failed load: drops whatever was built so far and returns false, so
// LoadData can return it directly.
bool Refuse(const std::string& why) {
    Debug::LogError("NavMesh.LoadData: " + why + "; the scene has no navigation mesh");
    S().Unload();
    return false;
}

}  // namespace

// The obstacle list and the carving live in the mesh's state; the component only says what it
// wants carved.
struct NavObstacleAccess {
    static void List(NavMeshObstacle& o) {
        if (o.listed_) return;
        S().obstacles.push_back(&o);
        o.listed_ = true;
    }
    static void Unlist(NavMeshObstacle& o) {
        if (!o.listed_) return;
        auto& v = S().obstacles;
        v.erase(std::remove(v.begin(), v.end(), &o), v.end());
        o.listed_ = false;
    }
    static void Forget(NavMeshObstacle& o) { o.ref_ = 0; }
    // Queues the cache's obstacle for removal and lets go of it at once. A reference from an
    // earlier mesh is merely dropped, since in the current cache the same number could name a
    // different obstacle.
    static void Uncarve(NavMeshObstacle& o) {
        State& s = S();
        if (o.ref_ != 0 && o.refGeneration_ == s.generation && s.loaded()) s.removals.push_back(o.ref_);
        o.ref_ = 0;
    }
    // False when the cache's request queue is full: the obstacle stays dirty for the next round.
    static bool Carve(NavMeshObstacle& o) {
        State& s = S();
        SceneObject* obj = o.sceneObject();
        // The old carving is given up before any early return, so a dirty obstacle that no longer
        // carves ends up removed. A retry after a full queue finds ref_ already 0 and queues no
        // second removal.
        Uncarve(o);
        o.dirty_ = false;
        if (obj == nullptr || !o.isActiveAndEnabled() || !o.carving_ || o.shape_ != NavMeshObstacleShape::Box)
            return true;
        // Remembers the transform this placement was made from; NeedsCarve compares it to notice
        // movement.
        o.placedVersion_ = obj->transformVersion();
        const Vector3 c = obj->TransformPoint(o.center_);
        const Vector3 scale = obj->lossyScale();
        // Half extents must not be negative, but a mirroring scale is: size 2 with scale -3 gives
        // 3.
        const Vector3 half{std::fabs(o.size_.x * scale.x) * 0.5f, std::fabs(o.size_.y * scale.y) * 0.5f,
                           std::fabs(o.size_.z * scale.z) * 0.5f};
        if (!Finite(c) || !Finite(half)) return true;
        float yaw = obj->eulerAngles().y;
        // Brings angles just under a full turn close to zero: 359.9999 becomes about -0.0001 and
        // takes the unrotated form below.
        if (yaw > 180.0f) yaw -= 360.0f;
        dtObstacleRef ref = 0;
        dtStatus st;
        // Detour's two box calls differ in their arguments: the axis-aligned one takes minimum and
        // maximum corners, the rotated one centre, half extents and an angle in radians. Rotation
        // about the vertical axis is all that is passed on; pitch and roll do not shape the
        // carving.
        if (std::fabs(yaw) < 1e-3f) {
            const Vector3 lo = c - half, hi = c + half;
            st = s.cache->addBoxObstacle(F(lo), F(hi), &ref);
        } else {
            st = s.cache->addBoxObstacle(F(c), F(half), yaw * 3.14159265f / 180.0f, &ref);
        }
        if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) {
            o.dirty_ = true;
            return false;
        }
        // Answers true although nothing was carved: false means "drain the queue and come back",
        // which would not help here and would hold up the obstacles after this one.
        if (dtStatusFailed(st)) {
            Debug::LogWarning("NavMeshObstacle on '" + obj->name() + "': the mesh holds no more obstacles");
            return true;
        }
        o.ref_ = ref;
        o.refGeneration_ = s.generation;
        return true;
    }
    // Decides whether a step must visit the obstacle. A dirty one is visited even if it no longer
    // carves, so that its old carving gets removed; one without a current reference counts if it
    // is a carving box; otherwise a changed transform version decides.
    static bool NeedsCarve(const NavMeshObstacle& o) {
        if (o.dirty_) return true;
        if (o.ref_ == 0 || o.refGeneration_ != S().generation)
            return o.carving_ && o.shape_ == NavMeshObstacleShape::Box;
        const SceneObject* obj = o.sceneObject();
        return obj != nullptr && obj->transformVersion() != o.placedVersion_;
    }
};

// ---- path ----

NavMeshPath::NavMeshPath() : corners_(kMaxPathPolys), polys_(kMaxPathPolys), straight_(kMaxPathPolys * 3) {}

// Corners that do not fit into out are left off without notice; the path itself is unchanged.
int NavMeshPath::GetCornersNonAlloc(std::span<Vector3> out) const {
    const std::size_t n = std::min(out.size(), cornerCount_);
    std::copy_n(corners_.begin(), n, out.begin());
    return static_cast<int>(n);
}

// Resets the count and status but leaves the buffers at full size, since CalculatePath writes into
// them by index.
void NavMeshPath::ClearCorners() {
    cornerCount_ = 0;
    status_ = NavMeshPathStatus::PathInvalid;
}

// Clears the path first, so each failure return leaves it invalid and without corners.
bool NavMesh::CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path) {
    path.ClearCorners();
    State& s = S();
    if (!s.loaded() || !Finite(from) || !Finite(to)) return false;
    const dtQueryFilter filter = s.Filter(areaMask);
    dtPolyRef startRef = 0, endRef = 0;
    Vector3 start, end;
    if (!Nearest(s, from, kPathSearch, filter, startRef, start)) return false;
    const bool endFound = Nearest(s, to, kPathSearch, filter, endRef, end);
    int npolys = 0;
    dtStatus st = DT_FAILURE;
    if (endFound) {
        st = s.query->findPath(startRef, endRef, F(start), F(end), &filter, path.polys_.data(), &npolys, kMaxPathPolys);
    } else {
        // Nothing near the target: the path is the start polygon's closest point to it.
        path.polys_[0] = startRef;
        npolys = 1;
        st = DT_SUCCESS | DT_PARTIAL_RESULT;
    }
    if (dtStatusFailed(st) || npolys <= 0) return false;
    // Besides Detour's own signs of a cut search, the corridor's last polygon is compared with the
    // wanted one. With no polygon near the target endRef is 0, which no corridor ends in, so that
    // case is partial too.
    bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || dtStatusDetail(st, DT_OUT_OF_NODES) ||
                   path.polys_[static_cast<std::size_t>(npolys - 1)] != endRef;
    // The corners must end on the corridor's last polygon. When that is not the target's polygon,
    // the goal moves to the closest point on it.
    Vector3 goal = endFound ? end : to;
    if (partial || !endFound) {
        float closest[3];
        if (dtStatusSucceed(s.query->closestPointOnPoly(path.polys_[static_cast<std::size_t>(npolys - 1)], F(goal),
                                                        closest, nullptr)))
            goal = V(closest);
    }
    // Even a complete corridor is partial if snapping moved the goal: a target 1.5 beyond the edge
    // of the mesh finds a polygon, but the path stops 1.5 short. Height is ignored, so a target
    // above the floor still counts as reached.
    if (GroundDistance(goal, to) > kReachedDistance) partial = true;
    int count = 0;
    st = s.query->findStraightPath(F(start), F(goal), path.polys_.data(), npolys, path.straight_.data(), nullptr,
                                   nullptr, &count, kMaxPathPolys);
    if (dtStatusFailed(st) || count <= 0) return false;
    if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) partial = true;
    for (int i = 0; i < count; ++i)
        path.corners_[static_cast<std::size_t>(i)] = V(&path.straight_[static_cast<std::size_t>(i) * 3]);
    path.cornerCount_ = static_cast<std::size_t>(count);
    path.status_ = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    return true;
}

// The result is inverted compared with SamplePosition: true means blocked. Missing data, bad
// coordinates, a source more than 0.1 off the mesh and a failed query all count as blocked at the
// source, with distance and mask 0.
bool NavMesh::Raycast(Vector3 source, Vector3 target, NavMeshHit& hit, int areaMask) {
    hit = NavMeshHit{};
    State& s = S();
    if (!s.loaded() || !Finite(source) || !Finite(target)) {
        hit.position = source;
        hit.hit = true;
        return true;
    }
    const dtQueryFilter filter = s.Filter(areaMask);
    dtPolyRef ref = 0;
    Vector3 start;
    if (!Nearest(s, source, kPathSearch, filter, ref, start) || GroundDistance(start, source) > kReachedDistance) {
        hit.position = source;
        hit.hit = true;
        return true;
    }
    float t = 0, normal[3];
    dtPolyRef visited[256];
    int nvisited = 0;
    if (dtStatusFailed(s.query->raycast(ref, F(start), F(target), &filter, &t, normal, visited, &nvisited, 256))) {
        hit.position = source;
        hit.hit = true;
        return true;
    }
    unsigned char area = 0;
    // The mask reports the last polygon the ray entered, the one where it stopped or arrived.
    if (nvisited > 0) s.mesh->getPolyArea(visited[nvisited - 1], &area);
    hit.mask = 1 << area;
    // t is the fraction of the way covered, and Detour gives a huge value when no wall is met.
    // With t = 0.25 on a stretch of 8, the hit lies 2 from the start. Distances count from the
    // snapped start, not from the source.
    if (t >= 1.0f) {
        hit.position = target;
        hit.distance = (target - start).magnitude();
        return false;
    }
    hit.position = start + (target - start) * t;
    hit.distance = (hit.position - start).magnitude();
    hit.hit = true;
    return true;
}

bool NavMesh::SamplePosition(Vector3 p, NavMeshHit& hit, float maxDistance, int areaMask) {
    hit = NavMeshHit{};
    State& s = S();
    if (!s.loaded() || !Finite(p) || !std::isfinite(maxDistance) || maxDistance < 0) return false;
    const dtQueryFilter filter = s.Filter(areaMask);
    const float ext[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    Vector3 at;
    if (!Nearest(s, p, ext, filter, ref, at)) return false;
    const float d = (at - p).magnitude();
    // The search covers a box, the promise is a radius: with maxDistance 1, a point offset by 0.9
    // in both x and z is inside the box but about 1.27 away, and is refused.
    if (d > maxDistance) return false;
    unsigned char area = 0;
    s.mesh->getPolyArea(ref, &area);
    hit.position = at;
    hit.distance = d;
    hit.mask = 1 << area;
    hit.hit = true;
    return true;
}

// ---- links ----

bool NavMeshLinkInstance::valid() const { return NavMesh::IsLinkValid(*this); }
void NavMeshLinkInstance::Remove() { NavMesh::RemoveLink(*this); }

// Checks everything before touching the state, so a refused link uses up no id and rebuilds no
// tile.
NavMeshLinkInstance NavMesh::AddLink(const NavMeshLinkData& link) {
    State& s = S();
    if (!s.loaded() || !Finite(link.startPosition) || !Finite(link.endPosition) || !std::isfinite(link.width) ||
        link.area < 0 || link.area >= kMaxAreas)
        return {};
    // The radius is half the width but at least the agent's: with an agent radius of 0.5, width 0
    // gives 0.5 and width 3 gives 1.5.
    LinkRecord rec{link, std::max(link.width * 0.5f, s.params.walkableRadius), 0, 0};
    if (!s.TileOf(link.startPosition, rec.tx, rec.tz)) return {};
    // Detour lands each end on a polygon within the radius across and the climb up or down.
    const float ext[3] = {rec.radius, s.params.walkableClimb + s.params.cellHeight, rec.radius};
    const dtQueryFilter filter = s.Filter(AllAreas);
    for (Vector3 end : {link.startPosition, link.endPosition}) {
        dtPolyRef ref = 0;
        Vector3 at;
        // The search box is square across the ground, so its corners reach past the radius; the
        // second test restores the circle.
        if (!Nearest(s, end, ext, filter, ref, at) || GroundDistance(at, end) > rec.radius) return {};
    }
    const std::int64_t id = s.nextLink++;
    // The record must be in the map before the rebuild, because MeshProcess reads the links from
    // there.
    s.links.emplace(id, rec);
    s.Rebuild(rec.tx, rec.tz);
    return {id};
}

void NavMesh::RemoveLink(NavMeshLinkInstance instance) {
    State& s = S();
    auto it = s.links.find(instance.id);
    if (it == s.links.end()) return;
    // The tile is copied out because erasing ends the iterator's life, and the erase comes before
    // the rebuild so the new tile is built without the link. An unknown or already removed id
    // changes nothing.
    const int tx = it->second.tx, tz = it->second.tz;
    s.links.erase(it);
    s.Rebuild(tx, tz);
}

bool NavMesh::IsLinkValid(NavMeshLinkInstance instance) {
    return instance.id != 0 && S().links.count(instance.id) != 0;
}

// ---- areas ----

void NavMesh::SetAreaCost(int areaIndex, float cost) {
    // A refused cost leaves the previous one in force.
    if (areaIndex < 0 || areaIndex >= kMaxAreas || !std::isfinite(cost) || cost <= 0) {
        Debug::LogWarning("NavMesh.SetAreaCost: area " + std::to_string(areaIndex) + " cost " + std::to_string(cost) +
                          " refused");
        return;
    }
    S().areaCost[areaIndex] = cost;
}

float NavMesh::GetAreaCost(int areaIndex) {
    // 0 cannot be mistaken for a real cost, as SetAreaCost accepts only values above it.
    if (areaIndex < 0 || areaIndex >= kMaxAreas) return 0;
    return S().areaCost[areaIndex];
}

int NavMesh::GetAreaFromName(std::string_view name) {
    if (name == "Walkable") return 0;
    if (name == "Not Walkable") return 1;
    if (name == "Jump") return 2;
    return -1;
}

// ---- data ----

bool NavMesh::hasData() { return S().loaded(); }

void NavMesh::RemoveAllNavMeshData() { S().Unload(); }

// Unloads first, then builds cache, mesh and query in turn, checking each layer before Detour sees
// it. Every failure goes through Refuse.
bool NavMesh::LoadData(std::span<const std::uint8_t> data) {
    State& s = S();
    s.Unload();
    navdata::File file;
    std::string error;
    if (!navdata::Read(data, file, error)) return Refuse(error);
    const navdata::Params& p = file.params;
    // Detour packs salt, tile and polygon into a 32-bit reference and wants at least 10 bits of
    // salt, so tile and polygon share 22. A grid of 10 x 10 with 4 layers needs 400 tiles, rounded
    // up to 512: 9 tile bits, leaving 13 for up to 8192 polygons per tile.
    const unsigned tiles = dtNextPow2(static_cast<unsigned>(p.tilesX * p.tilesZ * p.maxLayersPerTile));
    const unsigned tileBits = dtIlog2(tiles);
    if (tileBits > 14) return Refuse("too many tiles");
    const unsigned polyBits = std::min(22u - tileBits, 16u);

    s.params = p;
    s.tileWorld = static_cast<float>(p.tileCells) * p.cellSize;
    dtTileCacheParams tcp{};
    dtVcopy(tcp.orig, p.orig);
    tcp.cs = p.cellSize;
    tcp.ch = p.cellHeight;
    tcp.width = p.tileCells;
    tcp.height = p.tileCells;
    tcp.walkableHeight = p.walkableHeight;
    tcp.walkableRadius = p.walkableRadius;
    tcp.walkableClimb = p.walkableClimb;
    tcp.maxSimplificationError = p.maxSimplificationError;
    tcp.maxTiles = static_cast<int>(tiles);
    tcp.maxObstacles = p.maxObstacles;
    s.cache.reset(dtAllocTileCache());
    if (!s.cache || dtStatusFailed(s.cache->init(&tcp, &s.alloc, &s.compressor, &s.process)))
        return Refuse("tile cache init failed");
    dtNavMeshParams nmp{};
    dtVcopy(nmp.orig, p.orig);
    nmp.tileWidth = s.tileWorld;
    nmp.tileHeight = s.tileWorld;
    nmp.maxTiles = static_cast<int>(tiles);
    nmp.maxPolys = 1 << polyBits;
    s.mesh.reset(dtAllocNavMesh());
    if (!s.mesh || dtStatusFailed(s.mesh->init(&nmp))) return Refuse("navigation mesh init failed");

    for (std::size_t i = 0; i < file.layers.size(); ++i) {
        std::vector<std::uint8_t>& bytes = file.layers[i];
        const std::string which = "layer " + std::to_string(i);
        // The size is checked before the header is read, and the header is copied out because the
        // byte buffer promises no alignment for it.
        if (bytes.size() < sizeof(dtTileCacheLayerHeader)) return Refuse(which + " is truncated");
        dtTileCacheLayerHeader h;
        std::memcpy(&h, bytes.data(), sizeof h);
        if (h.magic != DT_TILECACHE_MAGIC || h.version != DT_TILECACHE_VERSION)
            return Refuse(which + " has a bad header");
        // The header's indices and cell ranges come from the data, and Detour uses them as they
        // are when building the tile, so each is held to the grid declared in the file's
        // parameters.
        if (h.tx < 0 || h.ty < 0 || h.tx >= p.tilesX || h.ty >= p.tilesZ || h.tlayer < 0 ||
            h.tlayer >= p.maxLayersPerTile || h.width != p.tileCells || h.height != p.tileCells || h.minx > h.maxx ||
            h.maxx >= h.width || h.miny > h.maxy || h.maxy >= h.height || h.hmin > h.hmax)
            return Refuse(which + " is out of the mesh's bounds");
        // Detour places the layer's polygons by these bounds: they must be the tile's own.
        const float x0 = p.orig[0] + static_cast<float>(h.tx) * s.tileWorld;
        const float z0 = p.orig[2] + static_cast<float>(h.ty) * s.tileWorld;
        const float slack = p.cellSize * 0.5f;
        // The bounds may differ from the tile's by up to half a cell, to allow for rounding. The
        // negated form makes a NaN bound fail as well.
        if (!(std::fabs(h.bmin[0] - x0) <= slack && std::fabs(h.bmin[2] - z0) <= slack &&
              std::fabs(h.bmax[0] - x0 - s.tileWorld) <= slack && std::fabs(h.bmax[2] - z0 - s.tileWorld) <= slack &&
              std::isfinite(h.bmin[1]) && std::isfinite(h.bmax[1]) && h.bmin[1] <= h.bmax[1]))
            return Refuse(which + " does not lie on its tile");
        // The free-data flag hands this block to the cache, which releases it with Detour's
        // allocator, so it must come from dtAlloc. If addTile fails, ownership stays here and the
        // block is freed by hand.
        auto* owned = static_cast<unsigned char*>(dtAlloc(bytes.size(), DT_ALLOC_PERM));
        if (owned == nullptr) return Refuse("out of memory");
        std::memcpy(owned, bytes.data(), bytes.size());
        if (dtStatusFailed(
                s.cache->addTile(owned, static_cast<int>(bytes.size()), DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
            dtFree(owned);
            return Refuse(which + " repeats a tile");
        }
    }
    // Links kept from before the load join the mesh here through MeshProcess. A grid cell without
    // layers builds nothing and is no error.
    for (int tz = 0; tz < p.tilesZ; ++tz)
        for (int tx = 0; tx < p.tilesX; ++tx)
            if (dtStatusFailed(s.cache->buildNavMeshTilesAt(tx, tz, s.mesh.get())))
                return Refuse("tile (" + std::to_string(tx) + ", " + std::to_string(tz) + ") does not build");
    // Created last: loaded() tests the query, so no half-built mesh can pass for a loaded one.
    s.query.reset(dtAllocNavMeshQuery());
    if (!s.query || dtStatusFailed(s.query->init(s.mesh.get(), kMaxQueryNodes))) return Refuse("query init failed");
    // Must be set before UpdateObstacles below, which stamps the obstacles it carves with this
    // number.
    s.generation = ++s.generations;
    // Obstacles of the scene carve the new mesh too.
    for (NavMeshObstacle* o : s.obstacles) NavObstacleAccess::Forget(*o);
    UpdateObstacles();
    return true;
}

// Works in rounds because the cache takes a limited number of requests at a time: queue what fits,
// let the cache work it off, then queue the rest. The fixed round count bounds the time one call
// can take.
void NavMesh::UpdateObstacles() {
    State& s = S();
    if (!s.loaded()) return;
    for (int round = 0; round < 64; ++round) {
        bool pending = false;
        while (!s.removals.empty()) {
            // A reference leaves the list once the cache has taken the request; when the queue is
            // full it stays for the next round. Any other failure drops it.
            const dtStatus st = s.cache->removeObstacle(s.removals.back());
            if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) {
                pending = true;
                break;
            }
            s.removals.pop_back();
        }
        // Carving waits until the removals have fitted, so old obstacles are given up before new
        // ones ask for room.
        if (!pending)
            for (NavMeshObstacle* o : s.obstacles)
                if (NavObstacleAccess::NeedsCarve(*o) && !NavObstacleAccess::Carve(*o)) {
                    pending = true;
                    break;
                }
        bool upToDate = false;
        // Each call works off queued requests and builds at most one tile, so it is repeated until
        // the cache reports that nothing is left.
        for (int i = 0; i < kMaxUpdatesPerStep && !upToDate; ++i)
            if (dtStatusFailed(s.cache->update(0, s.mesh.get(), &upToDate))) break;
        if (!pending) return;
    }
}

// These three pointers stay owned by the state: loading, removing the data or a reset frees the
// objects, so callers should fetch them anew and not keep them.
dtNavMesh* NavMesh::detourNavMesh() { return S().mesh.get(); }
dtNavMeshQuery* NavMesh::detourQuery() { return S().query.get(); }
dtTileCache* NavMesh::detourTileCache() { return S().cache.get(); }

// ---- obstacle ----

NavMeshObstacle::~NavMeshObstacle() {
    NavObstacleAccess::Uncarve(*this);
    NavObstacleAccess::Unlist(*this);
}

// Marks only; the mesh changes at the next UpdateObstacles, so several setters in one frame cost
// one carving.
void NavMeshObstacle::MarkDirty() { dirty_ = true; }
void NavMeshObstacle::SetShape(NavMeshObstacleShape s) {
    shape_ = s;
    MarkDirty();
}
void NavMeshObstacle::SetCenter(Vector3 c) {
    center_ = c;
    MarkDirty();
}
void NavMeshObstacle::SetSize(Vector3 s) {
    size_ = s;
    MarkDirty();
}
void NavMeshObstacle::SetCarving(bool on) {
    carving_ = on;
    MarkDirty();
}

void NavMeshObstacle::OnEnable() {
    NavObstacleAccess::List(*this);
    MarkDirty();
}

// The removal is queued here because an unlisted obstacle is no longer visited by the step.
// OnEnable lists it and marks it dirty again.
void NavMeshObstacle::OnDisable() {
    NavObstacleAccess::Uncarve(*this);
    NavObstacleAccess::Unlist(*this);
    dirty_ = false;
}

}  // namespace engine
