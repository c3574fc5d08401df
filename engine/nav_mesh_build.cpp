/*
 * Turns walkable triangles into the compressed tile layers of a baked navigation mesh. The two
 * collectors walk live objects or a stored tree and append triangles through AddHeightGrid and
 * AddBox. BuildNavMeshData then checks geometry and settings, cuts the bounds into a grid of tiles
 * and takes each tile through Recast: voxelize, filter, erode, mark areas, split into layers,
 * compress. The layers gather in one navdata::File that is serialized at the end, so a failure on
 * one tile discards the whole bake.
 */
#include "engine/nav_mesh_build.h"

#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <cfloat>
#include <cmath>
#include <memory>

#include "engine/assets/game_object_template.h"
#include "engine/assets/template_fields.h"
#include "engine/nav_mesh.h"
#include "engine/nav_mesh_compressor.h"
#include "engine/nav_mesh_format.h"
#include "engine/object.h"
#include "engine/physics.h"

namespace engine {

void NavMeshBuildGeometry::AddTriangle(Vector3 a, Vector3 b, Vector3 c) {
    // Vertices are not shared between triangles: with one triangle stored there are 9 floats, so
    // the next one gets indices 3, 4 and 5.
    const int base = static_cast<int>(vertices.size() / 3);
    vertices.insert(vertices.end(), {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z});
    triangles.insert(triangles.end(), {base, base + 1, base + 2});
}

void NavMeshBuildGeometry::AddHeightGrid(Vector3 origin, int resX, int resZ, float cell,
                                         std::span<const float> heights) {
    // One cell needs two samples on each axis. The sign tests come first, so the casts to size_t
    // never see a negative resolution.
    if (resX < 2 || resZ < 2 || heights.size() != static_cast<std::size_t>(resX) * static_cast<std::size_t>(resZ))
        return;
    // Samples are stored row by row with x running fastest: in a grid 3 wide, x=1 z=2 reads
    // heights[7].
    auto at = [&](int x, int z) {
        return Vector3{origin.x + static_cast<float>(x) * cell,
                       origin.y + heights[static_cast<std::size_t>(z * resX + x)],
                       origin.z + static_cast<float>(z) * cell};
    };
    for (int z = 0; z + 1 < resZ; ++z)
        for (int x = 0; x + 1 < resX; ++x) {
            // Both halves are wound to face up. On a flat unit cell the first has edges (0,0,1)
            // and (1,0,1), whose cross product is (0,1,0).
            AddTriangle(at(x, z), at(x, z + 1), at(x + 1, z + 1));
            AddTriangle(at(x, z), at(x + 1, z + 1), at(x + 1, z));
        }
}

void NavMeshBuildGeometry::AddBox(const Matrix4x4& toWorld, Vector3 center, Vector3 size) {
    const Vector3 h = size * 0.5f;
    Vector3 c[8];
    // The bits of i choose the signs, so corner 5 (binary 101) is +x, -y, +z. The face table below
    // relies on this numbering.
    for (int i = 0; i < 8; ++i)
        c[i] = toWorld.MultiplyPoint3x4(center +
                                        Vector3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
    // Corner bits: 1 +x, 2 +y, 4 +z. Each face wound so its normal points out of the box.
    const int faces[6][4] = {{2, 6, 7, 3}, {0, 1, 5, 4}, {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        AddTriangle(c[f[0]], c[f[1]], c[f[2]]);
        AddTriangle(c[f[0]], c[f[2]], c[f[3]]);
    }
}

void CollectNavMeshGeometry(const SceneObject& root, NavMeshBuildGeometry& out) {
    for (TerrainCollider* t : root.GetComponentsInChildren<TerrainCollider>()) {
        if (!t->enabled() || t->isTrigger() || t->resolutionX() < 2) continue;
        const SceneObject* o = t->sceneObject();
        std::vector<float> heights;
        heights.reserve(static_cast<std::size_t>(t->resolutionX()) * static_cast<std::size_t>(t->resolutionZ()));
        // The z-outer, x-inner order is the layout AddHeightGrid indexes by.
        for (int z = 0; z < t->resolutionZ(); ++z)
            for (int x = 0; x < t->resolutionX(); ++x) heights.push_back(t->SampleHeight(x, z));
        // Only the object's position places a terrain; its rotation and scale do not enter, while
        // a box below goes through the full matrix.
        out.AddHeightGrid(o->position(), t->resolutionX(), t->resolutionZ(), t->cellSize(), heights);
    }
    for (BoxCollider* b : root.GetComponentsInChildren<BoxCollider>()) {
        if (!b->enabled() || b->isTrigger()) continue;
        out.AddBox(b->sceneObject()->localToWorldMatrix(), b->center, b->size);
    }
}

void CollectNavMeshGeometry(const std::vector<TemplateNode>& nodes, NavMeshBuildGeometry& out) {
    using namespace TemplateFields;
    // Holds the effective state of the nodes already visited, so one forward pass settles whole
    // subtrees.
    std::vector<bool> active(nodes.size(), false);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const TemplateNode& n = nodes[i];
        // A negative parent marks a root. A parent must stand earlier in the list than its child;
        // an index at or past the node's own counts as inactive, which also keeps the lookup in
        // range.
        const bool parentActive =
            n.parent < 0 || (static_cast<std::size_t>(n.parent) < i && active[static_cast<std::size_t>(n.parent)]);
        active[i] = n.active && parentActive;
        if (!active[i]) continue;
        for (const TemplateComponent& c : n.components) {
            if (BoolOf(c.fields, "isTrigger", false)) continue;
            if (c.type == "TerrainCollider") {
                TerrainGrid grid;
                if (TerrainGridOf(c.fields, grid) && grid.cellSize > 0)
                    out.AddHeightGrid({}, grid.resolutionX, grid.resolutionZ, grid.cellSize, grid.heights);
            } else if (c.type == "BoxCollider") {
                out.AddBox(Matrix4x4::identity(), Vector3Of(c.fields, "center", {}),
                           Vector3Of(c.fields, "size", Vector3::one()));
            }
        }
    }
}

namespace {

// Recast objects must go back through Recast's own free functions. One overload per type lets a
// single deleter serve all three unique_ptrs, so each early return in the tile loop releases them.
struct RecastDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcHeightfieldLayerSet* p) const { rcFreeHeightfieldLayerSet(p); }
};

std::vector<std::uint8_t> Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return {};
}

}  // namespace

std::vector<std::uint8_t> BuildNavMeshData(const NavMeshBuildGeometry& g, const NavMeshBuildSettings& st,
                                           std::string* error) {
    if (g.empty() || g.vertices.size() % 3 != 0 || g.triangles.size() % 3 != 0)
        return Fail(error, "no walkable geometry");
    // The negated comparisons also reject NaN, for which a plain "less than" test would be false.
    // Capping tileCells at 240 keeps layer sizes within the byte fields of the layer header.
    if (!(st.cellSize >= 0.01f) || !(st.cellHeight >= 0.001f) || st.tileCells < 8 || st.tileCells > 240 || !(st.agentHeight > 0) ||
        st.agentRadius < 0 || st.agentClimb < 0)
        return Fail(error, "build settings out of range");
    const int nverts = static_cast<int>(g.vertices.size() / 3);
    // Recast indexes the vertex array without bounds checks, so a bad index has to stop here.
    for (int i : g.triangles)
        if (i < 0 || i >= nverts) return Fail(error, "a triangle names a vertex that is not there");
    float bmin[3], bmax[3];
    rcCalcBounds(g.vertices.data(), nverts, bmin, bmax);
    for (float f : {bmin[0], bmin[1], bmin[2], bmax[0], bmax[1], bmax[2]})
        if (!std::isfinite(f)) return Fail(error, "geometry is not finite");

    // Rounding goes against the agent: height and radius up, climb down, so the voxel agent is
    // never smaller or a better climber than asked. With the default settings this gives 20 cells
    // of height, 4 of climb and a radius of 2.
    const int walkableHeight = static_cast<int>(std::ceil(st.agentHeight / st.cellHeight));
    const int walkableClimb = static_cast<int>(std::floor(st.agentClimb / st.cellHeight));
    const int walkableRadius = static_cast<int>(std::ceil(st.agentRadius / st.cellSize));
    // Each tile is voxelized with a margin of its neighbours' ground. Without it erosion would
    // treat the tile edge as a wall and cut a gap along every seam.
    const int border = walkableRadius + 3;
    const float tileWorld = static_cast<float>(st.tileCells) * st.cellSize;
    int gw = 0, gh = 0;
    rcCalcGridSize(bmin, bmax, st.cellSize, &gw, &gh);
    // Rounds up so a partial tile still counts: 100 cells at 48 per tile make (100 + 47) / 48 = 3
    // tiles.
    const int tilesX = (gw + st.tileCells - 1) / st.tileCells;
    const int tilesZ = (gh + st.tileCells - 1) / st.tileCells;
    if (tilesX <= 0 || tilesZ <= 0 || tilesX > 4096 || tilesZ > 4096) return Fail(error, "geometry too large");

    navdata::File file;
    navdata::Params& p = file.params;
    p.orig[0] = bmin[0], p.orig[1] = bmin[1], p.orig[2] = bmin[2];
    p.cellSize = st.cellSize;
    p.cellHeight = st.cellHeight;
    p.tileCells = st.tileCells;
    // The agent is stored in world units, not in the rounded cell counts above.
    p.walkableHeight = st.agentHeight;
    p.walkableRadius = st.agentRadius;
    p.walkableClimb = st.agentClimb;
    p.tilesX = tilesX;
    p.tilesZ = tilesZ;
    p.maxObstacles = st.maxObstacles;
    int maxLayers = 1;

    const int ntris = static_cast<int>(g.triangles.size() / 3);
    std::vector<unsigned char> triAreas(static_cast<std::size_t>(ntris));
    // False turns off Recast's logging and timers.
    rcContext ctx(false);
    navdata::ZlibTileCompressor comp;
    const int side = st.tileCells + border * 2;
    for (int tz = 0; tz < tilesZ; ++tz)
        for (int tx = 0; tx < tilesX; ++tx) {
            // With default settings and bmin.x = 0, tile 1 spans 12 to 24; its 5 border cells of
            // 0.25 widen that to 10.75 to 25.25, which is exactly the 58 cells of side. Vertically
            // each tile covers the full bounds.
            float tmin[3] = {bmin[0] + static_cast<float>(tx) * tileWorld - static_cast<float>(border) * st.cellSize,
                             bmin[1],
                             bmin[2] + static_cast<float>(tz) * tileWorld - static_cast<float>(border) * st.cellSize};
            float tmax[3] = {
                bmin[0] + static_cast<float>(tx + 1) * tileWorld + static_cast<float>(border) * st.cellSize, bmax[1],
                bmin[2] + static_cast<float>(tz + 1) * tileWorld + static_cast<float>(border) * st.cellSize};
            std::unique_ptr<rcHeightfield, RecastDeleter> solid(rcAllocHeightfield());
            if (!solid || !rcCreateHeightfield(&ctx, *solid, side, side, tmin, tmax, st.cellSize, st.cellHeight))
                return Fail(error, "out of memory");
            // rcMarkWalkableTriangles only sets the walkable id on triangles flat enough and
            // leaves the others as they are, so the buffer must start at the null area. Steep
            // triangles are still rasterized and block as walls.
            std::fill(triAreas.begin(), triAreas.end(), 0);
            rcMarkWalkableTriangles(&ctx, st.agentSlope, g.vertices.data(), nverts, g.triangles.data(), ntris,
                                    triAreas.data());
            if (!rcRasterizeTriangles(&ctx, g.vertices.data(), nverts, g.triangles.data(), triAreas.data(), ntris,
                                      *solid, walkableClimb))
                return Fail(error, "rasterization failed");
            // This filter must run first: it makes low steps walkable again when they stand within
            // climb of walkable ground, and would otherwise undo what the ledge and headroom
            // filters remove.
            rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *solid);
            rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *solid);
            rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *solid);
            std::unique_ptr<rcCompactHeightfield, RecastDeleter> chf(rcAllocCompactHeightfield());
            if (!chf || !rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *solid, *chf))
                return Fail(error, "compaction failed");
            // Erosion comes before the area boxes, so a box that removes ground takes away just
            // what it covers, with no agent radius added around it.
            if (!rcErodeWalkableArea(&ctx, walkableRadius, *chf)) return Fail(error, "erosion failed");
            for (const auto& v : g.areas) {
                if (v.area < 0 || v.area >= NavMesh::kMaxAreas) continue;
                const float lo[3] = {v.min.x, v.min.y, v.min.z}, hi[3] = {v.max.x, v.max.y, v.max.z};
                // Area 0 cannot be passed through, as 0 is Recast's null area, so it becomes
                // RC_WALKABLE_AREA; 1 becomes null and other ids stay. Where boxes overlap the
                // later one wins, except that ground already null stays null.
                rcMarkBoxArea(
                    &ctx, lo, hi,
                    v.area == 1 ? RC_NULL_AREA : static_cast<unsigned char>(v.area == 0 ? RC_WALKABLE_AREA : v.area),
                    *chf);
            }
            std::unique_ptr<rcHeightfieldLayerSet, RecastDeleter> lset(rcAllocHeightfieldLayerSet());
            // Splits floors that lie above one another into flat layers and strips the border
            // again, leaving layers tileCells wide. A tile without ground yields no layers and is
            // no error.
            if (!lset || !rcBuildHeightfieldLayers(&ctx, *chf, border, walkableHeight, *lset))
                return Fail(error, "layer build failed");
            for (int i = 0; i < lset->nlayers; ++i) {
                const rcHeightfieldLayer& layer = lset->layers[i];
                dtTileCacheLayerHeader h{};
                h.magic = DT_TILECACHE_MAGIC;
                h.version = DT_TILECACHE_VERSION;
                h.tx = tx;
                // Detour's tile grid is two-dimensional, and its y is the world's z.
                h.ty = tz;
                h.tlayer = i;
                for (int k = 0; k < 3; ++k) h.bmin[k] = layer.bmin[k], h.bmax[k] = layer.bmax[k];
                h.width = static_cast<unsigned char>(layer.width);
                h.height = static_cast<unsigned char>(layer.height);
                h.minx = static_cast<unsigned char>(layer.minx);
                h.maxx = static_cast<unsigned char>(layer.maxx);
                h.miny = static_cast<unsigned char>(layer.miny);
                h.maxy = static_cast<unsigned char>(layer.maxy);
                h.hmin = static_cast<unsigned short>(layer.hmin);
                h.hmax = static_cast<unsigned short>(layer.hmax);
                unsigned char* data = nullptr;
                int size = 0;
                if (dtStatusFailed(
                        dtBuildTileCacheLayer(&comp, &h, layer.heights, layer.areas, layer.cons, &data, &size)))
                    return Fail(error, "layer compression failed");
                // Detour allocated the buffer, so the bytes are copied and the buffer goes back
                // through dtFree.
                file.layers.emplace_back(data, data + size);
                dtFree(data);
            }
            maxLayers = std::max(maxLayers, lset->nlayers);
        }
    if (file.layers.empty()) return Fail(error, "nothing walkable");
    // Stays within 1 to 32, the range navdata::Read accepts.
    p.maxLayersPerTile = std::min(maxLayers, 32);
    return navdata::Write(file);
}

}  // namespace engine
