// The virtual list: its geometry, the window of live items while scrolling, data changes, clicks,
// the spread initialisation, jumps, docking, paging, the slide-in of new items and destruction.
// Lua callbacks run in a real Lua state; drags and clicks go through the event system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/xclient_proxy.h"
#include "engine/canvas_components.h"
#include "engine/engine_lua.h"
#include "engine/input.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "tests/ui/ui_test_support.h"
#include "ui/empty_graphic.h"
#include "ui/ui_components.h"
#include "ui/ui_lua.h"
#include "ui/ui_virtual_list.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using Arr = UIVirtualList::Arrangement;

// A 400 x 300 scroll view whose top-left corner is at (-200, 150) from the screen centre (screen
// pixels 520..920 across, 210..510 up), a viewport filling it that carries the list, the content
// anchored at the viewport's top-left corner, and an inactive 100 x 50 item template.
class VirtualList : public UIScene {
protected:
    void SetUp() override {
        UIScene::SetUp();
        // Items are clones of the template, which copy the component types the registry knows.
        engine::RegisterCanvasComponents();
        RegisterUIComponents();
        RegisterVirtualListComponents();
        lua.Start();
        BindEngineLua(lua.L());
        BindUILua(lua.L());
        lua.DoString(R"(
            shown = {} inits = 0 disposes = 0 mismatches = 0 log = {}
            function onInit(go, i) inits = inits + 1 shown[go.name] = nil shown[go] = i log[#log + 1] = 'i' .. i end
            function onDispose(go, i)
                disposes = disposes + 1
                if shown[go] ~= nil and shown[go] ~= i then mismatches = mismatches + 1 end
                shown[go] = nil
                log[#log + 1] = 'd' .. i
            end
            function liveCount() local n = 0 for _ in pairs(shown) do n = n + 1 end return n end
        )");
        engine::SceneObject::Create("Main Camera")->AddComponent<xClientProxy>();
        engine::SceneObject* so = engine::SceneObject::Create("scroll", canvas->sceneObject());
        so->AddComponent<engine::RectTransform>();
        so->rectTransform()->SetPivot({0, 1});
        so->rectTransform()->SetSizeDelta({400, 300});
        so->rectTransform()->SetAnchoredPosition({-200, 150});
        scroll = so->AddComponent<UILib::ScrollRect>();
        engine::SceneObject* vo = engine::SceneObject::Create("viewport", so);
        vo->AddComponent<engine::RectTransform>();
        viewport = vo->rectTransform();
        viewport->SetAnchorMin({0, 0});
        viewport->SetAnchorMax({1, 1});
        viewport->SetSizeDelta({0, 0});
        viewport->SetPivot({0, 1});
        viewport->SetAnchoredPosition({0, 0});
        vo->AddComponent<UILib::EmptyGraphic>();
        scroll->SetViewport(viewport);
        engine::SceneObject* co = engine::SceneObject::Create("content", vo);
        co->AddComponent<engine::RectTransform>();
        content = co->rectTransform();
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        content->SetSizeDelta({400, 0});
        scroll->SetContent(content);
        cell = engine::SceneObject::Create("cell", canvas->sceneObject());
        cell->AddComponent<engine::RectTransform>();
        cell->rectTransform()->SetSizeDelta({100, 50});
        cell->rectTransform()->SetAnchorMin({0, 1});
        cell->rectTransform()->SetAnchorMax({0, 1});
        cell->rectTransform()->SetPivot({0, 1});
        cell->SetActive(false);
        list = vo->AddComponent<UIVirtualList>();
        list->scrollRect = scroll;
        list->content = content;
        list->goItemPrefab = cell;
        list->cellWidth = 100;
        list->cellHeight = 50;
        list->onInitializeItem = Fn("onInit");
        list->onDisposeItem = Fn("onDispose");
    }
    void TearDown() override {
        engine::Input::Reset();
        UIScene::TearDown();
    }

    engine::lua::LuaFunction Fn(const char* name) {
        lua_getglobal(lua.L(), name);
        auto f = engine::lua::LuaFunction::FromStack(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return f;
    }
    double Num(const std::string& expr) {
        lua.DoString("probe = " + expr);
        lua_getglobal(lua.L(), "probe");
        const double v = lua_tonumber(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return v;
    }
    std::string Text(const std::string& expr) {
        lua.DoString("probe = " + expr);
        lua_getglobal(lua.L(), "probe");
        std::string v = lua_isstring(lua.L(), -1) ? lua_tostring(lua.L(), -1) : "<none>";
        lua_pop(lua.L(), 1);
        return v;
    }
    void Vertical(int perLine, int display, int cache = 1) {
        list->arrangement = Arr::Vertical;
        list->maxPerLine = perLine;
        list->displayLine = display;
        list->cacheLine = cache;
    }
    void Horizontal(int perLine, int display, int cache = 1) {
        list->arrangement = Arr::Horizontal;
        list->maxPerLine = perLine;
        list->displayLine = display;
        list->cacheLine = cache;
    }
    std::vector<int> Live() const {
        std::vector<int> out;
        for (const auto& r : list->listItem)
            if (r) out.push_back(r->index);
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<int> Range(int first, int last) {
        std::vector<int> out;
        for (int i = first; i <= last; ++i) out.push_back(i);
        return out;
    }
    UIVirtualLisItem* ItemOf(int dataIndex) const {
        for (const auto& r : list->listItem)
            if (r && r->index == dataIndex) return r.Get();
        return nullptr;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    engine::lua::LuaState lua;
    UILib::ScrollRect* scroll = nullptr;
    engine::RectTransform* viewport = nullptr;
    engine::RectTransform* content = nullptr;
    engine::SceneObject* cell = nullptr;
    UIVirtualList* list = nullptr;
};

TEST_F(VirtualList, PositionsContentSizeAndScrollLinesFollowTheLineSizesLuaGives) {
    // Line k is 40 + 10k high (or wide); Lua answers once as numbers and once as texts.
    lua.DoString("asked = {}\n"
                 "function size(i) asked[#asked + 1] = i return 100, 40 + 10 * math.floor(i / 2) end\n"
                 "function sizeText(i) return tostring(40 + 10 * math.floor(i / 2)) .. ' ', '50' end");
    struct Case {
        Arr arrangement;
        bool up;
        const char* fn;
        int index;
        Vector3 position;
    };
    // Six items two to a line: lines 0, 1, 2 sized 40, 50, 60 (spacing 5 along the lines, 7 across).
    const Case cases[] = {
        {Arr::Vertical, false, "size", 0, {0, 0, 0}},
        {Arr::Vertical, false, "size", 3, {107, -45, 0}},
        {Arr::Vertical, false, "size", 4, {0, -100, 0}},
        {Arr::Vertical, true, "size", 4, {0, 0, 0}},
        {Arr::Vertical, true, "size", 1, {107, -120, 0}},
        {Arr::Horizontal, false, "sizeText", 3, {45, -57, 0}},
        {Arr::Horizontal, false, "sizeText", 5, {100, -57, 0}},
    };
    for (const Case& c : cases) {
        list->arrangement = c.arrangement;
        list->isVerticalUp = c.up;
        list->maxPerLine = 2;
        list->displayLine = 2;
        list->cellWidthSpace = c.arrangement == Arr::Vertical ? 7.0f : 5.0f;
        list->cellHeightSpace = c.arrangement == Arr::Vertical ? 5.0f : 7.0f;
        list->onGetCellSize = Fn(c.fn);
        list->Init(6);
        const Vector3 p = list->GetLocalPositionByIndex(c.index);
        EXPECT_FLOAT_EQ(p.x, c.position.x) << c.fn << " " << c.index << " up " << c.up;
        EXPECT_FLOAT_EQ(p.y, c.position.y) << c.fn << " " << c.index << " up " << c.up;
        // Content: the lines and the gaps between them.
        const Vector2 size = content->sizeDelta();
        EXPECT_FLOAT_EQ(c.arrangement == Arr::Vertical ? size.y : size.x, 160.0f) << c.fn;
        EXPECT_EQ(content->anchorMin(), (Vector2{0, 1}));
    }
    // Sizes are always asked with the first data index of a line.
    EXPECT_EQ(Text("(function() for _, i in ipairs(asked) do if i % 2 ~= 0 then return 'odd' end end return 'even' end)()"),
              "even");

    // Scroll position in lines from the content position (vertical, lines 45, 55, 65 with gaps).
    list->arrangement = Arr::Vertical;
    list->isVerticalUp = false;
    list->cellHeightSpace = 5;
    list->onGetCellSize = Fn("size");
    list->Init(6);
    struct At {
        float y;
        float lines;
    };
    for (const At& a : {At{-10, 0}, At{0, 0}, At{22.5f, 0.5f}, At{45, 1}, At{72.5f, 1.5f}, At{400, 3}}) {
        content->SetAnchoredPosition({0, a.y});
        EXPECT_FLOAT_EQ(list->GetCurScrollPerLineIndex(), a.lines) << a.y;
    }
    // Horizontal: x runs the other way; right of the start is line 0.
    list->arrangement = Arr::Horizontal;
    list->cellWidthSpace = 5;
    list->onGetCellSize = Fn("sizeText");
    for (const At& a : {At{10, 0}, At{-22.5f, 0.5f}, At{-100, 2}, At{-1000, 3}}) {
        content->SetAnchoredPosition({a.y, 0});
        EXPECT_FLOAT_EQ(list->GetCurScrollPerLineIndex(), a.lines) << a.y;
    }
}

TEST_F(VirtualList, FixedCellSizesGiveWhatTheSameSizesFromLuaGive) {
    // Without Lua sizes the sums over lines are worked out in closed form; with Lua answering
    // the fixed size they are walked line by line. Both must agree everywhere.
    lua.DoString("function same(i) return 100, 50 end");
    struct Case {
        Arr arrangement;
        bool up;
    };
    for (const Case& c : {Case{Arr::Vertical, false}, Case{Arr::Vertical, true}, Case{Arr::Horizontal, false}}) {
        list->arrangement = c.arrangement;
        list->isVerticalUp = c.up;
        list->maxPerLine = 3;
        list->displayLine = 2;
        list->cellWidthSpace = 4;
        list->cellHeightSpace = 6;
        list->Init(31);
        for (float at : {-30.0f, 0.0f, 10.0f, 56.0f, 104.0f, 250.0f, 559.0f, 560.0f, 1000.0f}) {
            content->SetAnchoredPosition(c.arrangement == Arr::Vertical ? Vector2{0, at} : Vector2{-at, 0});
            list->onGetCellSize = {};
            const float closed = list->GetCurScrollPerLineIndex();
            list->onGetCellSize = Fn("same");
            const float walked = list->GetCurScrollPerLineIndex();
            EXPECT_NEAR(closed, walked, 1e-4f) << static_cast<int>(c.arrangement) << c.up << " at " << at;
        }
        for (int i : {0, 2, 3, 17, 30}) {
            list->onGetCellSize = {};
            const Vector3 closed = list->GetLocalPositionByIndex(i);
            list->onGetCellSize = Fn("same");
            EXPECT_EQ(closed, list->GetLocalPositionByIndex(i)) << static_cast<int>(c.arrangement) << c.up << " index " << i;
        }
        list->onGetCellSize = {};
        list->SetUpdateContentSize();
        const Vector2 closed = content->sizeDelta();
        list->onGetCellSize = Fn("same");
        list->SetUpdateContentSize();
        EXPECT_EQ(closed, content->sizeDelta());
        list->onGetCellSize = {};
        // The live items, placed as the window moves, stand where the walked sums put them.
        for (float at : {0.0f, 104.0f, 250.0f, 559.0f}) {
            content->SetAnchoredPosition(c.arrangement == Arr::Vertical ? Vector2{0, at} : Vector2{-at, 0});
            list->onValueChanged(content->anchoredPosition());
            list->onGetCellSize = Fn("same");
            ASSERT_FALSE(list->listItem.empty());
            for (const auto& r : list->listItem)
                EXPECT_EQ(r->sceneObject()->localPosition(), list->GetLocalPositionByIndex(r->index))
                    << static_cast<int>(c.arrangement) << c.up << " at " << at << " index " << r->index;
            list->onGetCellSize = {};
        }
    }
}

TEST_F(VirtualList, ACellSizeLuaCannotGiveFallsBackToTheFixedOne) {
    lua.DoString("function bad(i) return 'wide', nil end\n"
                 "function boom(i) error('no size') end");
    Vertical(1, 4);
    for (const char* fn : {"bad", "boom"}) {
        list->onGetCellSize = Fn(fn);
        EXPECT_EQ(list->GetCellSize(0), (Vector2{100, 50})) << fn;
    }
    EXPECT_TRUE(capture.Has(engine::LogType::Warning, "onGetCellSize(0)"));
}

TEST_F(VirtualList, TheWindowHoldsTheLinesAroundTheScrollPosition) {
    Vertical(3, 4);
    list->Init(30);
    EXPECT_EQ(Live(), Range(0, 14));
    list->SetUpdateRectItem(2.6f, false);
    EXPECT_EQ(Live(), Range(6, 20));
    EXPECT_EQ(ItemOf(7)->sceneObject()->name(), "07");
    EXPECT_EQ(ItemOf(12)->sceneObject()->name(), "12");
    EXPECT_EQ(ItemOf(12)->sceneObject()->localPosition(), (Vector3{0, -200, 0}));
    EXPECT_EQ(Num("liveCount()"), 15);
    EXPECT_EQ(Num("mismatches"), 0);
    // The items that left were reused: scrolling makes no objects once the window is full.
    EXPECT_TRUE(list->unUseItem.empty());
    EXPECT_EQ(content->sceneObject()->childCount(), 15);
    list->SetUpdateRectItem(9.0f, false);
    EXPECT_EQ(Live(), Range(27, 29));
    EXPECT_EQ(content->sceneObject()->childCount(), 15);
    // The ones left over are parked out of sight under one name, and Lua was told.
    EXPECT_EQ(list->unUseItem.size(), 12u);
    for (const auto& r : list->unUseItem) {
        EXPECT_EQ(r->sceneObject()->name(), "Dispose");
        EXPECT_FALSE(r->sceneObject()->activeSelf());
        EXPECT_EQ(r->index, -1);
    }
    EXPECT_EQ(Num("liveCount()"), 3);

    // Laid out from the end, the window ends at the cache line past the scroll position.
    list->isVerticalUp = true;
    list->Init(30);
    list->SetUpdateRectItem(2.6f, false);
    EXPECT_EQ(Live(), Range(0, 11));

    // Without displayLine the window is empty.
    list->isVerticalUp = false;
    list->displayLine = -1;
    list->Init(30);
    EXPECT_TRUE(Live().empty());
    list->SetUpdateRectItem(3.0f, false);
    EXPECT_TRUE(Live().empty());
}

TEST_F(VirtualList, AShortHorizontalListHasNoWidth) {
    Horizontal(1, 4);
    list->Init(3);
    EXPECT_EQ(content->sizeDelta().x, 0);
    list->Init(4);
    EXPECT_EQ(content->sizeDelta().x, 400);
}

TEST_F(VirtualList, DragsThroughAThousandItemsRecycleAWindowOfThem) {
    Vertical(2, 6);
    list->Init(1000);
    const std::size_t most = (6 + 1) * 2;
    Frame();
    for (int gesture = 0; gesture < 6; ++gesture) {
        engine::Input::InjectTouchDown(0, {720, 250});
        Frame();
        for (int step = 1; step <= 8; ++step) {
            engine::Input::InjectTouchMove(0, {720, 250.0f + 30.0f * static_cast<float>(step)});
            Frame();
            EXPECT_LE(list->listItem.size(), most);
        }
        engine::Input::InjectTouchUp(0, {720, 490});
        for (int f = 0; f < 30; ++f) {
            Frame();
            ASSERT_LE(list->listItem.size(), most);
            ASSERT_LE(content->sceneObject()->childCount(), static_cast<int>(most));
        }
    }
    const float s = list->GetCurScrollPerLineIndex();
    EXPECT_GT(s, 20.0f);  // flung well down the list
    const int first = 2 * static_cast<int>(std::floor(s));
    EXPECT_EQ(Live(), Range(first, first + 13));
    // Lua saw every item leave with the index it had been given.
    EXPECT_EQ(Num("liveCount()"), 14);
    EXPECT_EQ(Num("mismatches"), 0);
    EXPECT_GT(Num("disposes"), 0);
    EXPECT_EQ(Num("inits") - Num("disposes"), 14);
}

TEST_F(VirtualList, AddingAndDeletingKeepItemsOnTheirData) {
    Vertical(1, 4);
    list->Init(3);  // every item live
    ASSERT_EQ(Live(), Range(0, 2));
    // At the end while the last item shows: created only with needUpdate.
    list->AddItem(3, false);
    EXPECT_EQ(list->dataCount, 4);
    EXPECT_EQ(Live(), Range(0, 2));
    list->Init(3);
    list->AddItem(3, true);
    EXPECT_EQ(Live(), Range(0, 3));
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 200);
    for (int bad : {-1, 5}) list->AddItem(bad, true);
    EXPECT_EQ(list->dataCount, 4);

    // Deleting a visible item while every item is live destroys its object after telling Lua.
    lua.DoString("destroyed = {} function onDestroyCell(go, i) destroyed[#destroyed + 1] = go.name .. ':' .. i end");
    list->onDestroyCellCallback = Fn("onDestroyCell");
    engine::Ref<engine::SceneObject> second = ItemOf(1)->sceneObject();
    lua.DoString("log = {}");
    list->DelItem(1, false);
    EXPECT_EQ(Text("destroyed[1]"), "01:1");
    EXPECT_EQ(Live(), Range(0, 2));  // the ones after it moved down
    EXPECT_EQ(Text("table.concat(log, ',')"), "i2,i1");
    Frame();
    EXPECT_FALSE(second);
    EXPECT_TRUE(list->unUseItem.empty());

    // With items off screen a deleted item is recycled instead.
    list->Init(20);
    lua.DoString("destroyed = {}");
    list->DelItem(2, true);
    EXPECT_EQ(Num("#destroyed"), 0);
    EXPECT_EQ(Live(), Range(0, 4));
    EXPECT_EQ(list->dataCount, 19);
    Frame();  // the items of the earlier Init go at the end of the frame
    EXPECT_EQ(content->sceneObject()->childCount(), 5);

    // Adding in the middle with the end out of sight refreshes the items in place.
    lua.DoString("log = {}");
    list->AddItem(3, false);
    EXPECT_EQ(Text("table.concat(log, ',')"), "i4,i3");
    EXPECT_EQ(Live(), Range(0, 4));
}

TEST_F(VirtualList, ResettingTheCountRefreshesEveryLiveItem) {
    Vertical(1, 4);
    lua.DoString("resets = 0 function onReset() resets = resets + 1 end");
    list->onResetCellCallback = Fn("onReset");
    list->Init(10);
    lua.DoString("log = {}");
    list->ResetCellNum(12);
    EXPECT_EQ(Num("resets"), 1);
    EXPECT_EQ(list->dataCount, 12);
    EXPECT_EQ(Live(), Range(0, 4));
    std::string refreshed = Text("table.concat(log, ',')");
    for (int i = 0; i < 5; ++i) EXPECT_NE(refreshed.find("i" + std::to_string(i)), std::string::npos) << refreshed;
    list->ResetCellNum(2);
    EXPECT_EQ(Live(), Range(0, 1));
    list->ResetCellNum(-3);
    EXPECT_EQ(list->dataCount, 2);
    EXPECT_EQ(Num("resets"), 2);
}

TEST_F(VirtualList, ClicksPassTheItemClickedBefore) {
    lua.DoString("clicks = {}\n"
                 "function onClick(i, go, pi, pgo) clicks[#clicks + 1] = i .. go.name .. ':' .. pi .. (pgo and pgo.name or 'none') end");
    list->onClickItem = Fn("onClick");
    Vertical(1, 4);
    list->Init(10);
    // The items took an empty graphic, so a tap anywhere on a cell reaches it.
    ASSERT_NE(ItemOf(0)->sceneObject()->GetComponent<UILib::EmptyGraphic>(), nullptr);
    for (float y : {485.0f, 435.0f}) {  // cells 0 and 1, 25 px below their tops
        engine::Input::InjectTouchDown(0, {560, y});
        Frame();
        engine::Input::InjectTouchUp(0, {560, y});
        Frame();
    }
    EXPECT_EQ(Text("clicks[1]"), "000:-1none");
    EXPECT_EQ(Text("clicks[2]"), "101:000");
    // A recycled item (index -1) takes no clicks.
    list->SetUpdateRectItem(6, false);
    ASSERT_FALSE(list->unUseItem.empty());
    UIVirtualLisItem* first = list->unUseItem.front().Get();
    ASSERT_EQ(first->index, -1);
    engine::PointerEventData data(events);
    first->OnPointerClick(data);
    EXPECT_EQ(Num("#clicks"), 2);
}

TEST_F(VirtualList, SpreadInitialisationCreatesSomeItemsAFrameAndThenJumps) {
    Vertical(1, 4);
    list->isUseCoroutineForInit = true;
    list->coroutineInitItemNumberPerFrame = 2;
    lua.DoString("inited = 0 function onInited() inited = inited + 1 end");
    list->onInited = Fn("onInited");
    list->Init(20);
    list->TargetJump(8, true, 0);  // kept for the end
    EXPECT_EQ(list->initJumpToIndex, 8);
    std::vector<std::size_t> counts;
    for (int i = 0; i < 4; ++i) {
        Frame();
        counts.push_back(list->listItem.size());
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{2, 4, 5, 5}));
    EXPECT_TRUE(list->isInited);
    EXPECT_EQ(Num("inited"), 1);
    // The jump ran at the end: line 8 at the top, clamped to the content's end.
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 400);
    EXPECT_EQ(list->initJumpToIndex, -1);
    EXPECT_EQ(Live(), Range(8, 12));

    // Stopped half way, nothing more is made and the window waits.
    list->Init(20);
    Frame();
    list->StopCoroutineForInit();
    Frames(3);
    EXPECT_EQ(list->listItem.size(), 2u);
}

TEST_F(VirtualList, JumpsAreClampedLockedAndAppliedAgainAfterASizeChange) {
    Vertical(1, 6);
    list->Init(20);  // content 1000 high, view 300
    list->TargetJump(0, false, 120);
    EXPECT_TRUE(list->isMove);
    list->TargetJump(10, true, 0);  // ignored while the move runs
    Frames(30);
    EXPECT_FALSE(list->isMove);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 120);
    list->TargetJump(0, true, -50);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0);
    list->TargetJump(19, true, 0);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 700);

    // Lua changes the sizes: the last jump is made again with the new ones.
    lua.DoString("function tall(i) return 100, 80 end");
    list->TargetJump(4, true, 0);
    ASSERT_FLOAT_EQ(content->anchoredPosition().y, 200);
    list->onGetCellSize = Fn("tall");
    list->ReCalVirtualListSize();
    list->UpdateCurrentItem();
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 1600);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 320);
    EXPECT_EQ(list->last_jump_index, -1);
    EXPECT_EQ(ItemOf(4)->sceneObject()->localPosition(), (Vector3{0, -320, 0}));

    // Horizontal, two to a line: index 5 is on line 2, after two 100-wide lines.
    Horizontal(2, 3);
    list->onGetCellSize = {};
    list->Init(20);  // content 1000 wide, view 400
    list->TargetJump(5, true, 30);
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -170);
    list->TargetJump(19, true, 0);
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -600);
}

TEST_F(VirtualList, ASlowFlingDocksOnTheNearestLine) {
    Vertical(1, 6);
    list->autoDock = true;
    list->Init(20);
    // From 130 (line 2.6): a slow fling ends on line 3; at rest nothing snaps.
    for (float velocity : {-40.0f, 0.0f}) {
        content->SetAnchoredPosition({0, 130});
        scroll->SetVelocity({0, velocity});
        Frames(10);
        EXPECT_FALSE(list->isMove);
        EXPECT_FLOAT_EQ(content->anchoredPosition().y, velocity != 0 ? 150.0f : 130.0f) << velocity;
    }
    // While a finger drags the content nothing snaps, however slowly it goes.
    engine::Input::InjectTouchDown(0, {720, 300});
    Frame();
    engine::Input::InjectTouchMove(0, {720, 320});
    Frame();
    ASSERT_TRUE(scroll->IsDraging());
    for (int i = 0; i < 5; ++i) {
        scroll->SetVelocity({0, -40});
        Frame();
        EXPECT_FALSE(list->isMove);
    }
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 130.0f);  // where the finger holds it
}

TEST_F(VirtualList, PagingArrowsStepALineAndReportTheEnds) {
    Horizontal(1, 4);
    lua.DoString("arrows = {}");
    std::vector<std::string> arrows;
    list->onMoveToMinPos = [&](bool on) { arrows.push_back(std::string("min:") + (on ? "1" : "0")); };
    list->onMoveToMaxPos = [&](bool on) { arrows.push_back(std::string("max:") + (on ? "1" : "0")); };
    lua.DoString("ends = {} function onMoveEnd(n) ends[#ends + 1] = n end");
    list->onMoveEndCallback = Fn("onMoveEnd");
    list->InitMove();
    list->Init(6);  // six 100-wide columns in a 400-wide view
    EXPECT_EQ(arrows, (std::vector<std::string>{"min:1"}));
    EXPECT_EQ(list->maxPos.x, 200);
    arrows.clear();
    list->OnRightClick();
    EXPECT_TRUE(list->isMove);
    list->OnRightClick();  // locked
    Frames(30);
    EXPECT_FALSE(list->isMove);
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -100);
    EXPECT_EQ(Num("ends[#ends]"), 1);
    EXPECT_EQ(arrows.front(), "min:0");
    list->OnRightClick();
    Frames(30);
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -200);
    EXPECT_EQ(arrows.back(), "max:1");
    list->OnRightClick();  // at the end: stays, still reports the end
    Frames(30);
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -200);
    EXPECT_FALSE(list->isMove);
    list->OnLeftClick();
    Frames(30);
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -100);
    list->OnLeftClick();
    Frames(30);
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, 0);
    EXPECT_EQ(arrows.back(), "min:1");

    // Two to a line: a step is one line, not one item.
    Horizontal(2, 4);
    list->Init(12);
    EXPECT_FLOAT_EQ(list->GetVectorByIndex(UIVirtualList::MoveDirType::Right).x, 100);
    list->OnRightClick();
    Frames(30);
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -100);
    EXPECT_FLOAT_EQ(list->GetVectorByIndex(UIVirtualList::MoveDirType::Left).x, 0);
}

TEST_F(VirtualList, NewItemsSlideUpFromHalfACellBelow) {
    Vertical(1, 4);
    list->needCreateAnim = true;
    list->Init(5);
    UIVirtualLisItem* third = ItemOf(3);
    ASSERT_NE(third, nullptr);
    engine::SceneObject* go = third->sceneObject();
    // 0.25 s of game time, then it starts 25 below its place (-150) and takes 0.5 s.
    const double start = engine::Time::time();
    while (engine::Time::time() - start < 0.25 - 1e-9) {
        EXPECT_EQ(go->GetComponent<engine::MoveTween>(), nullptr);
        Frame();
    }
    Frame();
    auto* slide = go->GetComponent<engine::MoveTween>();
    ASSERT_NE(slide, nullptr);
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(slide->from, (Vector3{0, -175, 0}));
    EXPECT_EQ(slide->to, (Vector3{0, -150, 0}));
    EXPECT_FLOAT_EQ(slide->duration, 0.5f);
    EXPECT_TRUE(slide->snapping);
    EXPECT_FLOAT_EQ(ItemOf(0)->sceneObject()->GetComponent<engine::MoveTween>()->duration, 0.2f);
    Frames(31);
    EXPECT_EQ(go->GetComponent<engine::MoveTween>(), nullptr);
    EXPECT_EQ(go->localPosition(), (Vector3{0, -150, 0}));

    // Horizontal lists slide in from half a cell to the right.
    Horizontal(1, 4);
    list->Init(5);
    Frames(17);
    auto* sideways = ItemOf(1)->sceneObject()->GetComponent<engine::MoveTween>();
    ASSERT_NE(sideways, nullptr);
    EXPECT_EQ(sideways->from, (Vector3{150, 0, 0}));
}

TEST_F(VirtualList, BadSetupsAndEarlyCallsLeaveTheListAlone) {
    // Before Init: nothing walks lists that do not exist yet.
    list->AddItem(0, true);
    list->DelItem(0, true);
    list->ResetCellNum(3);
    list->UpdateCurrentItem();
    list->UpdateCellIndex(0);
    list->UpdateItemPosition();
    list->onValueChanged({0, 0});
    EXPECT_TRUE(list->listItem.empty());

    // A missing part: the error line names them and the list stays uninitialised.
    list->goItemPrefab = nullptr;
    list->Init(5);
    EXPECT_TRUE(capture.Has(engine::LogType::Error, "异常:请检测<viewport>对象上UIWarpContent对应ScrollRect、Content、GoItemPrefab 是否存在值....scroll (UILib.ScrollRect) _content (RectTransform)_"));
    EXPECT_FALSE(list->isInited);
    EXPECT_EQ(list->AddChild(nullptr, content), nullptr);
    EXPECT_TRUE(capture.Has(engine::LogType::Error, "异常。UIWarpContent addChild(goPrefab = null  || parent = null)"));

    // A negative count is ignored.
    list->goItemPrefab = cell;
    Vertical(1, 4);
    list->Init(-2);
    EXPECT_FALSE(list->isInited);
    list->Init(2);
    EXPECT_TRUE(list->isInited);
    // lineOffset with one visible line has nothing to spread.
    list->displayLine = 1;
    list->lineOffset = 30;
    list->UpdateItemPosition();
    EXPECT_EQ(ItemOf(1)->sceneObject()->localPosition(), (Vector3{0, -50, 0}));
    list->displayLine = 3;
    list->UpdateItemPosition();
    EXPECT_FLOAT_EQ(ItemOf(1)->sceneObject()->localPosition().x, 30.0f);  // (3 - 1) x 30 / 2
}

TEST_F(VirtualList, DestroyingReleasesTheLuaFunctionsOnceAndItemsReportTheirLastIndex) {
    Vertical(1, 4);
    list->Init(20);
    list->SetUpdateRectItem(16, false);  // five recycled, four of them reused, the one of 0 parked
    ASSERT_EQ(list->unUseItem.size(), 1u);
    engine::Ref<UIVirtualLisItem> parked = list->unUseItem.front();
    ASSERT_TRUE(parked);
    lua.DoString("log = {}");
    parked->Destroy();
    parked->Destroy();
    EXPECT_EQ(Text("table.concat(log, ',')"), "d0");
    EXPECT_EQ(parked->virtualList.Get(), nullptr);

    engine::lua::LuaFunction dispose = list->onDisposeItem;
    const int listeners = scroll->onValueChanged.GetListenerCount();
    engine::DestroyImmediate(list);
    EXPECT_FALSE(dispose.IsAlive());
    // The scroll view no longer calls the gone list.
    EXPECT_EQ(scroll->onValueChanged.GetListenerCount(), listeners - 1);
    content->SetAnchoredPosition({0, 300});
    Frame();
    // Items destroyed after their list tell nobody.
    lua.DoString("log = {}");
    engine::DestroyImmediate(content->sceneObject());
    EXPECT_EQ(Text("table.concat(log, ',')"), "");
}

TEST_F(VirtualList, ClosingAViewDisposesTheItemsOfItsInactiveListsFirst) {
    Vertical(1, 4);
    list->Init(20);
    list->SetUpdateRectItem(16, false);  // the item of 0 parked (inactive), 16..19 live
    // A second list in the same view that stays active keeps its items.
    lua.DoString("log = {}");
    engine::SceneObject* view = scroll->sceneObject();
    list->sceneObject()->SetActive(false);
    DestroyInactiveVirtualListItems(view->parent());
    EXPECT_FALSE(list->isDestroyed);  // the items go first, their list after
    EXPECT_EQ(Num("#log"), 5);
    DestroyInactiveVirtualLists(view->parent());
    // Every item of the inactive list told Lua its last index, children before the list let go.
    std::string told = Text("table.concat(log, ',')");
    for (const char* d : {"d0", "d1", "d2", "d3", "d4"}) EXPECT_NE(told.find(d), std::string::npos) << told;
    EXPECT_EQ(Num("#log"), 5);
    EXPECT_TRUE(list->isDestroyed);
    EXPECT_FALSE(list->onDisposeItem.IsAlive());
    // Done once: the view's object going afterwards tells nobody again.
    engine::DestroyImmediate(view);
    EXPECT_EQ(Num("#log"), 5);
}

}  // namespace
