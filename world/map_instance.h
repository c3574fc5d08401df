#pragma once
// The walk grid of the current scene, as scripts and the other subsystems use it: paths, straight
// lines, zone tests, area numbers and the dynamic blocks scripts lay over the grid. Before any walk
// map is loaded, and outside the loaded grid, every cell counts as blocked, so a query never leads
// onto ground the map does not describe.
//
// Cells: x runs over the grid's width, y over its height; cell (x, y) lies at world (y / 2, x / 2)
// in the horizontal plane. Operations that take floats truncate them toward zero; a coordinate
// that names no cell (not finite, or too large for an int) lies outside the grid.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "foundation/singleton.h"
#include "world/astar_find_path.h"
#include "world/byte_grid.h"
#include "world/scene_config.h"

enum class FWMoveType : std::int32_t { MOVE, JUMP, CONTINUESJUMP, SPECIALJUMP };

// A movement record for the scripts' own movement code.
struct FWMovement {
    engine::Vector2 start_point;
    engine::Vector2 end_point;
    FWMoveType type = FWMoveType::MOVE;
    std::int32_t way_config = 0;
    std::string ToString() const;
};
const char* FWMoveTypeName(FWMoveType type);

class MapInstance : public Singleton<MapInstance> {
public:
    static constexpr std::uint8_t ZONE_TYPE_BLOCK = SceneConfig::ZONE_TYPE_BLOCK;

    MapInstance();
    // The quit hook: nothing to release.
    void OnDestroy() {}

    // ---- set-up ----

    // Replaces the grid: width x height zone bytes, row by row (index y * width + x). Clears the
    // dynamic blocks and obstruction blocking. A size that does not match the bytes (or a side
    // above 8192) is refused with a logged error and leaves no grid; an empty grid is the loader's
    // failure and leaves none either.
    void CreateZoneInfo(std::vector<std::uint8_t> zones, int width, int height);
    // Area numbers of the same shape, row by row; null for a map without them.
    void CreateAreaNoInfo(const std::vector<std::uint8_t>* areas, int width, int height);
    // A zeroed area buffer of this size (the block overlay's).
    void AllocNewArray(int width, int height);
    void SetMaxMapSize(int width, int height) { m_find_way.SetMaxMapSize(width, height); }
    // Whether `bytes` bytes make a grid of width x height cells (sides 1..8192); logged as refused
    // by `who` when they do not.
    static bool GridFits(std::size_t bytes, int width, int height, std::string_view who);

    // ---- paths ----

    // Truncates the four coordinates; the path is in resultPathList. True when a path was found
    // and it is not a single point.
    bool FindWay(float startX, float startY, float endX, float endY, float range, bool loadedGrid);
    bool FindWay(AStarPoint start, AStarPoint end, std::vector<AStarPoint>& list, float range, bool loadedGrid);
    // resultPathList, end first; writes the map dump first while one is asked for.
    std::vector<AStarPoint> getPath();
    int getPathLength() const { return static_cast<int>(resultPathList.size()); }
    void setPrintMap(bool print) { mPrintMap = print; }
    void setDisableFindPathOverOptimize(bool disable);
    bool isDisableFindPathOverOptimize() const { return mDisableFindPathOverOptimize; }
    // The dump's file name; the map id keeps only [A-Za-z0-9_-].
    void setOutPutPathName(AStarPoint start, AStarPoint end, int count, std::string_view mapId);

    // ---- straight lines ----

    bool IsStraightLine(engine::Vector2 start, engine::Vector2 end, bool jumpFilter);
    engine::Vector2 FindStraightEnd(engine::Vector2 position, engine::Vector2 direction, float maxDistance,
                                    bool jumpFilter);

    // ---- zone tests ----

    std::uint8_t GetZoneInfo(int x, int y, bool loadedGrid = false) const { return m_find_way.GetZoneInfo(x, y, loadedGrid); }
    std::uint8_t GetZoneInfo(engine::Vector2 p, bool loadedGrid = false) const;
    bool IsBlock(int x, int y, bool loadedGrid = false) const;
    bool IsBlock(engine::Vector2 p, bool loadedGrid = false) const;
    bool IsSafeArea(int x, int y) const { return Has(x, y, SceneConfig::ZONE_TYPE_SAFE); }
    bool IsSafeArea(engine::Vector2 p) const;
    bool IsShadowArea(int x, int y) const { return Has(x, y, SceneConfig::ZONE_TYPE_SHADOW); }
    bool IsJumpArea(int x, int y) const { return Has(x, y, SceneConfig::ZONE_TYPE_JUMP); }
    bool IsJumpArea(engine::Vector2 p) const;
    bool IsSwimArea(int x, int y) const { return Has(x, y, SceneConfig::ZONE_TYPE_SWIM); }
    bool IsFlyArea(int x, int y) const { return Has(x, y, SceneConfig::ZONE_TYPE_FLY); }
    bool IsFlyArea(engine::Vector2 p) const;
    bool IsObstructionArea(int x, int y) const { return Has(x, y, SceneConfig::ZONE_TYPE_OBSTRUCTION); }
    bool IsObstructionArea(engine::Vector2 p) const;
    bool IsSpecialArea(engine::Vector2 p, int bits) const;
    // 0 outside the grid and without area numbers.
    int GetAreaNoOfPosition(int x, int y) const;
    void SetObstructionAreaBlock(bool block) { m_find_way.ObstructionAreaOpenBlock = block; }
    // A line cast down through the cell's world position against the terrain layer.
    bool canHitTerrain(int x, int y);

    // ---- dynamic blocks ----

    // The cell of p: blocked when flag is set, else back to what the loaded grid says (blocked
    // only where its byte is exactly ZONE_TYPE_BLOCK). False outside the grid or without a map.
    bool SetBlock(engine::Vector2 p, bool flag) { return SetGearBlock(p, flag); }
    bool SetGearBlock(engine::Vector2 p, bool flag);
    // The cells along the segment a-b, by halving; and of the quadrilateral a, b, c, d (corners in
    // order around it), by quartering. Points that name no cell refuse the whole shape.
    void SetBlock(engine::Vector2 a, engine::Vector2 b, bool flag);
    void SetBlock(engine::Vector2 a, engine::Vector2 b, engine::Vector2 c, engine::Vector2 d, bool flag);

    const AStarFindPath& finder() const { return m_find_way; }
    AStarFindPath& finder() { return m_find_way; }

    static inline engine::Vector2 mFindStraightEndPoint;
    static inline engine::Vector3 mUpPoint;
    static inline engine::Vector3 mDownPoint;

    bool m_use_zone_info = true;
    bool mPrintMap = false;
    bool mDisableFindPathOverOptimize = false;
    std::vector<AStarPoint> resultPathList;
    // The scene's zone grid as loaded (without dynamic blocks); null before the first grid.
    std::shared_ptr<const ByteGrid> m_v_original;
    // The area numbers at the overlay's size; null without them.
    std::shared_ptr<ByteGrid> m_area_no_info;
    std::string mOutPutPathName = "findWayPath/outPath_vyr_original.txt";

private:
    bool Has(int x, int y, std::uint8_t bits) const { return (m_find_way.GetZoneInfo(x, y, false) & bits) != 0; }
    bool HandleStraightLine(engine::Vector2 start, engine::Vector2 direction, float maxDistance, bool jumpFilter);
    void SegmentBlock(engine::Vector2 a, engine::Vector2 b, bool flag);
    void QuadBlock(engine::Vector2 a, engine::Vector2 b, engine::Vector2 c, engine::Vector2 d, bool flag);
    // Whether a box of points could hold a cell of the grid.
    bool TouchesGrid(float minX, float minY, float maxX, float maxY) const;
    void printPath();

    AStarFindPath m_find_way;
    // Asked for by the finder after a very large search: one dump, then off again.
    bool mPrintMapOnce = false;
};
