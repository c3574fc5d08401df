// MapInstance and its records in Lua. Grids cross in the file's order: a script hands in a string
// of width * height bytes, column by column, and reads m_v_original[x][y] and m_area_no_info[x][y]
// from 0, as the walk-map file lays them out. Those two are read-only views that keep the grid they
// were read from alive, so a script holding one across a scene change still reads valid bytes.
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/lua_singleton_ref.h"
#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "world/map_instance.h"
#include "world/world_lua.h"

// Registers MapInstance, AStarPoint, FWMovement and FWMoveType with Lua. BindMapInstanceLua is the
// entry point: most calls are bound directly, while the overloaded ones go through Raw or
// CellOrPoint, which look at the Lua argument types to choose the C++ overload. Grids come in
// through GridFromLua, which checks the size before reordering the bytes, and go out as GridView
// userdata, first for the whole grid and then per column. A view shares ownership of its grid,
// while path points go out as copies.
template <>
struct LuaSingletonHandle<MapInstance> : std::true_type {};

namespace {

namespace lb = engine::lua;
using engine::Vector2;

// ---- grid views ----

struct GridView {
    std::shared_ptr<const ByteGrid> grid;
    int column = -1;  // -1: the whole grid, indexed by x; else the column x, indexed by y
};

// Only the address of this constant is used, to identify the view's metatable; the zero is never
// read.
const char kGridViewMetatable = 0;

void PushGridView(lua_State* L, std::shared_ptr<const ByteGrid> grid, int column);

// The integer key at idx inside [0, count), or -1.
int IndexKey(lua_State* L, int idx, int count) {
    if (lua_type(L, idx) != LUA_TNUMBER) return -1;
    const double d = lua_tonumber(L, idx);
    // The test is written so that NaN fails it, and it comes before the cast, since converting a
    // double outside int's range is undefined. With count 100, keys 0 and 99 pass, while 99.5 and
    // 100 give -1.
    if (!(d >= 0 && d < count) || d != std::floor(d)) return -1;
    return static_cast<int>(d);
}

// A bad key gives nil at either level, so a bad x followed by [y] fails in Lua as indexing nil.
// Each grid[x] allocates a new column view, so a loop over y does better to hold the column in a
// local.
int GridViewIndex(lua_State* L) {
    auto* view = static_cast<GridView*>(lua_touserdata(L, 1));
    const ByteGrid& g = *view->grid;
    if (view->column < 0) {
        const int x = IndexKey(L, 2, g.width);
        if (x < 0) {
            lua_pushnil(L);
            return 1;
        }
        PushGridView(L, view->grid, x);
        return 1;
    }
    const int y = IndexKey(L, 2, g.height);
    if (y < 0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, g.At(view->column, y));
    return 1;
}

int GridViewNewIndex(lua_State* L) { return luaL_error(L, "walk grid views are read-only"); }

// Keys start at 0, so the last valid one is the length minus 1; a loop from 1 to #view skips the
// first entry and ends on nil.
int GridViewLen(lua_State* L) {
    auto* view = static_cast<GridView*>(lua_touserdata(L, 1));
    lua_pushnumber(L, view->column < 0 ? view->grid->width : view->grid->height);
    return 1;
}

int GridViewGc(lua_State* L) {
    // Lua frees the userdata's memory itself but knows nothing of C++ members, so the destructor
    // is run by hand to drop the share in the grid.
    static_cast<GridView*>(lua_touserdata(L, 1))->~GridView();
    return 0;
}

void PushGridView(lua_State* L, std::shared_ptr<const ByteGrid> grid, int column) {
    if (!grid) {
        lua_pushnil(L);
        return;
    }
    // lua_newuserdata returns raw memory, so the view is constructed in place and only then given
    // the metatable: __gc must not meet an unconstructed object.
    new (lua_newuserdata(L, sizeof(GridView))) GridView{std::move(grid), column};
    static const luaL_Reg entries[] = {{"__index", GridViewIndex}, {"__newindex", GridViewNewIndex},
                                       {"__len", GridViewLen},     {"__gc", GridViewGc}};
    lb::detail::SetCachedMetatable(L, &kGridViewMetatable, entries);
}

// Pushes the view as a bound getter's result.
struct ViewResult {
    std::shared_ptr<const ByteGrid> grid;
};

// ---- helpers of the overloaded methods ----

std::vector<std::shared_ptr<AStarPoint>> ToLua(const std::vector<AStarPoint>& points) {
    // Each point is copied into its own shared object, so a script that changes x or y leaves
    // MapInstance's path as it was. A new list is built on each call, reads of resultPathList
    // included.
    std::vector<std::shared_ptr<AStarPoint>> out;
    out.reserve(points.size());
    for (const AStarPoint& p : points) out.push_back(std::make_shared<AStarPoint>(p));
    return out;
}

// A Lua grid string in the file's order, row by row; nothing (logged) when it does not fit.
std::optional<std::vector<std::uint8_t>> GridFromLua(std::string_view grid, int width, int height, const char* who) {
    if (!MapInstance::GridFits(grid.size(), width, height, who)) return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(grid.data());
    // With width 2 and height 3, the byte of cell (1, 0) is at 1 * 3 + 0 = 3 in the string and at
    // 0 * 2 + 1 = 1 in the result.
    return walk_grid::ColumnsToRows(std::span<const std::uint8_t>(bytes, grid.size()), width, height);
}

MapInstance& Self(lua_State* L) { return *lb::detail::CheckObject<MapInstance>(L, 1, false); }
// The cell form takes two numbers where the point form takes one Vector2.
bool CellForm(lua_State* L) { return lua_type(L, 2) == LUA_TNUMBER; }
int Int(lua_State* L, int idx) { return lb::Read<int>(L, idx); }
bool Bool(lua_State* L, int idx) { return lb::Read<bool>(L, idx); }
Vector2 Point(lua_State* L, int idx) { return lb::Read<Vector2>(L, idx); }

// Turns a captureless lambda into a plain function Lua can call. Body is created from its type on
// each call, so a lambda with captures would not compile here.
template <class Body>
int Raw(lua_State* L) {
    return lb::detail::Protected(L, [L] { return Body{}(L); });
}

// A zone test with a cell form (x, y) and a point form (p), each followed by `extra` arguments.
template <class R, R (MapInstance::*Cell)(int, int) const, R (MapInstance::*Pt)(Vector2) const>
int CellOrPoint(lua_State* L) {
    return lb::detail::Protected(L, [L] {
        MapInstance& m = Self(L);
        // Only the chosen branch reads the stack, so the point form never has index 3 read.
        // Bindings name the same method twice; the parameter types select the overload.
        lb::Push(L, CellForm(L) ? (m.*Cell)(Int(L, 2), Int(L, 3)) : (m.*Pt)(Point(L, 2)));
        return 1;
    });
}

}  // namespace

namespace engine::lua {
// This must stand before BindMapInstanceLua, whose grid properties return ViewResult. It has only
// Push, so a view cannot be read back as an argument.
template <>
struct Stack<ViewResult> {
    static void Push(lua_State* L, const ViewResult& v) { PushGridView(L, v.grid, -1); }
};
}  // namespace engine::lua

void BindMapInstanceLua(lua_State* L) {
    lb::ClassBuilder<AStarPoint>(L, "AStarPoint")
        .StaticFunction("New", [](std::int32_t x, std::int32_t y) { return std::make_shared<AStarPoint>(x, y); })
        .Property("x", &AStarPoint::x)
        .Property("y", &AStarPoint::y);

    lb::EnumBuilder<FWMoveType>(L, "FWMoveType")
        .Value("MOVE", FWMoveType::MOVE)
        .Value("JUMP", FWMoveType::JUMP)
        .Value("CONTINUESJUMP", FWMoveType::CONTINUESJUMP)
        .Value("SPECIALJUMP", FWMoveType::SPECIALJUMP);

    lb::ClassOf<FWMovement>().text_of = [](const void* p) { return static_cast<const FWMovement*>(p)->ToString(); };
    lb::ClassBuilder<FWMovement>(L, "FWMovement")
        .StaticFunction("New", [] { return std::make_shared<FWMovement>(); })
        .Property("start_point", &FWMovement::start_point)
        .Property("end_point", &FWMovement::end_point)
        .Property("type", &FWMovement::type)
        .Property("way_config", &FWMovement::way_config)
        .Method("ToString", &FWMovement::ToString);

    using M = MapInstance;
    auto getZoneInfo = [](lua_State* L) {
        M& m = Self(L);
        // The flag follows the position, so it sits at index 4 after x and y but at index 3 after
        // a single point.
        lb::Push(L, CellForm(L) ? m.GetZoneInfo(Int(L, 2), Int(L, 3), Bool(L, 4)) : m.GetZoneInfo(Point(L, 2), Bool(L, 3)));
        return 1;
    };
    auto isBlock = [](lua_State* L) {
        M& m = Self(L);
        lb::Push(L, CellForm(L) ? m.IsBlock(Int(L, 2), Int(L, 3), Bool(L, 4)) : m.IsBlock(Point(L, 2), Bool(L, 3)));
        return 1;
    };
    // (p, flag), (a, b, flag) or (a, b, c, d, flag): the points before the flag tell the form.
    auto setBlock = [](lua_State* L) {
        M& m = Self(L);
        // The forms are tried from the shortest up; testing index 4 first would take (p, flag) for
        // the two-point form. For (a, b, true), index 3 is a Vector2 and index 4 is not, so the
        // second test picks two points. Only the one-point form returns a value.
        if (!lb::Is<Vector2>(L, 3)) {
            lb::Push(L, m.SetBlock(Point(L, 2), Bool(L, 3)));
            return 1;
        }
        if (!lb::Is<Vector2>(L, 4)) {
            m.SetBlock(Point(L, 2), Point(L, 3), Bool(L, 4));
            return 0;
        }
        m.SetBlock(Point(L, 2), Point(L, 3), Point(L, 4), Point(L, 5), Bool(L, 6));
        return 0;
    };

    lb::ClassBuilder<M>(L, "MapInstance")
        .StaticFunction("GetInstance", [] { return M::GetInstance(); })
        .StaticProperty("Instance", [] { return M::Instance(); })
        .StaticProperty("mFindStraightEndPoint", &M::mFindStraightEndPoint)
        .StaticProperty("mUpPoint", &M::mUpPoint)
        .StaticProperty("mDownPoint", &M::mDownPoint)
        // set-up
        .Method("CreateZoneInfo",
                [](M& m, std::string_view grid, int width, int height) {
                    if (auto rows = GridFromLua(grid, width, height, "CreateZoneInfo"))
                        m.CreateZoneInfo(std::move(*rows), width, height);
                })
        .Method("CreateAreaNoInfo",
                [](M& m, std::optional<std::string_view> grid, int width, int height) {
                    // nil and a misfit are treated differently: nil is passed on as a null grid
                    // with the given dimensions, while a string of the wrong size never reaches
                    // CreateAreaNoInfo.
                    if (!grid) return m.CreateAreaNoInfo(nullptr, width, height);
                    if (auto rows = GridFromLua(*grid, width, height, "CreateAreaNoInfo"))
                        m.CreateAreaNoInfo(&*rows, width, height);
                })
        .Method("AllocNewArray", &M::AllocNewArray)
        .Method("SetMaxMapSize", &M::SetMaxMapSize)
        // paths
        .Method("FindWay",
                [](M& m, float startX, float startY, float endX, float endY, std::optional<float> range, bool loadedGrid) {
                    // range is optional in a middle position, so a script passes nil there to get
                    // 0 and still supplies loadedGrid.
                    return m.FindWay(startX, startY, endX, endY, range.value_or(0.0f), loadedGrid);
                })
        .Method("getPath", [](M& m) { return ToLua(m.getPath()); })
        .Method("getPathLength", &M::getPathLength)
        .Method("setPrintMap", &M::setPrintMap)
        .Method("setDisableFindPathOverOptimize", &M::setDisableFindPathOverOptimize)
        .Method("isDisableFindPathOverOptimize", &M::isDisableFindPathOverOptimize)
        .Method("setOutPutPathName",
                [](M& m, const AStarPoint& start, const AStarPoint& end, int count, std::string_view mapId) {
                    m.setOutPutPathName(start, end, count, mapId);
                })
        .Property("resultPathList", [](M& m) { return ToLua(m.resultPathList); })
        .Property("m_v_original", [](M& m) { return ViewResult{m.m_v_original}; })
        .Property("m_area_no_info", [](M& m) { return ViewResult{m.m_area_no_info}; })
        .Property("m_use_zone_info", &M::m_use_zone_info)
        .Property("mOutPutPathName", [](M& m) { return m.mOutPutPathName; })
        // straight lines
        .Method("IsStraightLine", &M::IsStraightLine)
        .Method("FindStraightEnd", &M::FindStraightEnd)
        // zone tests
        .Method("GetZoneInfo", &Raw<decltype(getZoneInfo)>)
        .Method("IsBlock", &Raw<decltype(isBlock)>)
        .Method("IsSafeArea", &CellOrPoint<bool, &M::IsSafeArea, &M::IsSafeArea>)
        .Method("IsShadowArea", [](M& m, int x, int y) { return m.IsShadowArea(x, y); })
        .Method("IsJumpArea", &CellOrPoint<bool, &M::IsJumpArea, &M::IsJumpArea>)
        .Method("IsSwimArea", [](M& m, int x, int y) { return m.IsSwimArea(x, y); })
        .Method("IsFlyArea", &CellOrPoint<bool, &M::IsFlyArea, &M::IsFlyArea>)
        .Method("IsObstructionArea", &CellOrPoint<bool, &M::IsObstructionArea, &M::IsObstructionArea>)
        .Method("IsSpecialArea", &M::IsSpecialArea)
        .Method("GetAreaNoOfPosition", &M::GetAreaNoOfPosition)
        .Method("SetObstructionAreaBlock", &M::SetObstructionAreaBlock)
        .Method("canHitTerrain", &M::canHitTerrain)
        // dynamic blocks
        .Method("SetBlock", &Raw<decltype(setBlock)>)
        .Method("SetGearBlock", &M::SetGearBlock);
}
