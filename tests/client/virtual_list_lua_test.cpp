// The virtual list from Lua, with the client's own registrations: made by type name on a view,
// fed and scrolled by the script's functions, its data changes, jumps, paging delegates, clicks
// and the errors of wrong arguments.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/client_lua.h"
#include "engine/application.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "tests/client/ui_lua_host_test.h"
#include "tests/engine/engine_test_util.h"
#include "ui/scroll_rect_extension.h"
#include "ui/ui_image.h"
#include "ui/ui_manager.h"

namespace {

// Builds a view of 400 by 300 with a scrolled content object and a cell template, and publishes
// them as Lua globals. The script then makes the list with two cells to a line, three shown lines
// and one cached line, so a full window is 2 * (3 + 1) = 8 items. The tests rely on that number.
class VirtualListLua : public UILuaHostTest {
protected:
    // The base fixture goes first, because the objects below are parented to its layer and the
    // script needs its Lua state.
    void SetUp() override {
        UILuaHostTest::SetUp();
        engine::SceneObject* view = engine::SceneObject::Create("view", layer);
        view->AddComponent<UILib::Image>();
        // A pivot of (0, 1) is the top left corner, so cells run to the right with growing x and
        // downwards with falling y.
        view->rectTransform()->SetPivot({0, 1});
        view->rectTransform()->SetSizeDelta({400, 300});
        engine::SceneObject* content = engine::SceneObject::Create("content", view);
        engine::RectTransform* r = content->AddComponent<engine::RectTransform>();
        r->SetPivot({0, 1});
        engine::SceneObject* cell = engine::SceneObject::Create("cell", layer);
        cell->AddComponent<engine::RectTransform>()->SetSizeDelta({100, 50});
        // The template stays inactive, so it is not itself a visible cell in the layer.
        cell->SetActive(false);
        SetGlobal("view", view);
        SetGlobal("content", r);
        SetGlobal("cell", cell);
        // The table shown maps an object to its item index: onInitializeItem fills it,
        // onDisposeItem empties it and also records "d" with the index in events. As its keys are
        // objects, the # operator cannot count them, so live() walks the table.
        Run("sv = view:AddComponent('UILib.ScrollRect')\n"
            "sv.content = content\n"
            "list = view:AddComponent('UIVirtualList')\n"
            "list.arrangement = UIVirtualList.Arrangement.Vertical\n"
            "list.maxPerLine = 2 list.displayLine = 3 list.cacheLine = 1\n"
            "list.cellWidth = 100 list.cellHeight = 50\n"
            "list.scrollRect = sv list.content = content list.goItemPrefab = cell\n"
            "shown, events = {}, {}\n"
            "list.onInitializeItem = function(go, i) shown[go] = i end\n"
            "list.onDisposeItem = function(go, i) shown[go] = nil events[#events + 1] = 'd' .. i end\n"
            "function live() local n = 0 for _ in pairs(shown) do n = n + 1 end return n end\n");
    }
    // The player goes first, then the shared reference pool, and the base fixture last, the
    // reverse of SetUp, where the base came first.
    void TearDown() override {
        ShutdownPlayer();
        UILib::ScrollRectExtensionReferencePool::ReleasePool();
        UILuaHostTest::TearDown();
    }

    engine_test::LogCapture capture;
};

TEST_F(VirtualListLua, AScriptFeedsAThousandItemsAndScrollsAWindowOfThem) {
    EXPECT_EQ(Run("list:Init(1000)\n"
                  "out = #list.listItem .. ' ' .. live() .. ' ' .. list.dataCount .. ' ' .. tostring(list.isInited)"),
              "8 8 1000 true");
    // Lua's line sizes (texts are read as numbers) place the items and size the content.
    EXPECT_EQ(Run("list.onGetCellSize = function(i) return 100, '60' end\n"
                  "list:ReCalVirtualListSize() list:UpdateCurrentItem()\n"
                  "local p = list:GetLocalPositionByIndex(5)\n"
                  "out = p.x .. ',' .. p.y .. ' ' .. content.sizeDelta.y"),
              "100,-120 30000");
    // A jump moves the content and the window follows.
    EXPECT_EQ(Run("list:TargetJump(20, true, 0)\n"
                  "local idx = {} for _, it in ipairs(list.listItem) do idx[#idx + 1] = it.Index end\n"
                  "table.sort(idx)\n"
                  "out = content.anchoredPosition.y .. ' ' .. list.curScrollPerLineIndex .. ' ' .. idx[1] .. '-' .. idx[#idx] .. ' ' .. live()"),
              "600 10 20-27 8");
    EXPECT_EQ(Run("out = #list.unUseItem .. ' ' .. list.last_jump_index .. ' ' .. tostring(list.isMove)"), "0 20 false");
    // Data changes from Lua.
    EXPECT_EQ(Run("list:ResetCellNum(21) out = list.dataCount .. ' ' .. #list.listItem"), "21 1");
    EXPECT_EQ(Run("events = {} list:DelItem(20, true) out = list.dataCount .. ' ' .. table.concat(events, ',')"), "20 d20");  // recycled: not every item was live
}

// Each click reports the new index and object along with the previous ones. The first click has no
// predecessor and gets -1 and nil; the second gets index 0 and its object. Further down, setting
// an item's Index to -1 renames its object to Dispose and keeps the old index in lastIndex.
TEST_F(VirtualListLua, ClicksDelegatesAndItemsReachTheScript) {
    Run("clicks = {}\n"
        "list.onClickItem = function(i, go, pi, pgo) clicks[#clicks + 1] = i .. ':' .. pi .. ':' .. tostring(pgo ~= nil) end\n"
        "arrows = {}\n"
        "list.onMoveToMinPos = function(on) arrows[#arrows + 1] = 'min' .. tostring(on) end\n"
        "list:InitMove()\n"
        "list:Init(10)\n"
        "local a = list.listItem[1].sceneObject local b = list.listItem[2].sceneObject\n"
        "UI.UIUtil.ExecuteClickEvent(a) UI.UIUtil.ExecuteClickEvent(b)\n"
        "out = table.concat(clicks, ' ') .. ' ' .. table.concat(arrows, ' ') .. ' ' .. tostring(list.onMoveToMinPos ~= nil)");
    EXPECT_EQ(GlobalText("out"), "0:-1:false 1:0:true mintrue true");
    // An item's own operations.
    EXPECT_EQ(Run("local it = list.listItem[1]\n"
                  "it:SetItemPosition({x = 5, y = 6, z = 0})\n"
                  "local p = it.sceneObject.localPosition\n"
                  "it.Index = -1\n"
                  "out = p.x .. ',' .. p.y .. ' ' .. it.sceneObject.name .. ' ' .. it.lastIndex .. ' ' .. tostring(it.virtualList == list)"),
              "5,6 Dispose 0 true");
    // The three values are joined into one text: Right is 1, Horizontal is 0, and the comparison
    // gives true.
    EXPECT_EQ(Run("out = UIVirtualList.MoveDirType.Right .. UIVirtualList.Arrangement.Horizontal .. tostring(UIVirtualList.InstanceIndex >= 1)"),
              "10true");
}

// The view is attached to an opened UI view, then made inactive before that UI view is closed.
// Events are emptied after the jump, so the 8 entries come from the closing steps alone, one for
// each item. The list must also drop the script's dispose delegate.
TEST_F(VirtualListLua, ClosingAViewWithAnInactiveListDisposesEveryItemFirst) {
    EXPECT_EQ(Run("local t = {assetPath = '', uiName = 'listview', isRootUI = false}\n"
                  "function t._OnLoadedUI() end\n"
                  "v = UI.UIView.New(t)\n"
                  "UI.UIManager.Instance:OpenUI(v)\n"
                  "UI.UIObjUtil.SetParent(view, t.gameObject)\n"
                  "list:Init(30) list:TargetJump(10, true, 0)\n"  // some items parked, some live
                  "events = {}\n"
                  "UI.UIObjUtil.SetActive(view, false)\n"
                  "UI.UIManager.Instance:CloseUI(v)\n"
                  "out = #events .. ' ' .. tostring(list.isDestroyed) .. ' ' .. tostring(list.onDisposeItem == nil)"),
              "8 true true");
    // Runs one more frame, so that removal put off until then has happened before the count is
    // read again.
    Frame();
    EXPECT_EQ(Run("out = #events"), "8");  // nothing told twice when the objects went
}

TEST_F(VirtualListLua, WrongArgumentsAreLuaErrors) {
    // Each chunk passes one value of a wrong kind. Number texts such as '60' are accepted
    // elsewhere, but 'two' and 'far' cannot be read as numbers, and an enum is not accepted by its
    // name.
    for (const char* chunk : {"list:Init('many')", "list.maxPerLine = 'two'", "list:AddItem({}, true)",
                              "list.onInitializeItem = 5", "list:TargetJump(1, true, 'far')", "list.scrollRect = content",
                              "list.arrangement = 'Vertical'"}) {
        // pcall turns the raised error into false, so one rejected chunk does not stop the loop,
        // and the chunk is printed when an expectation fails.
        EXPECT_EQ(Run(std::string("local ok = pcall(function() ") + chunk + " end) out = tostring(ok)"), "false") << chunk;
    }
}

}  // namespace
