// The widget library's scroll view and the penetrating layers from Lua, with the client's own
// registrations: the position callback, the nesting switches, the shared drag record, stopping,
// and the errors of wrong arguments.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/client_lua.h"
#include "engine/application.h"
#include "engine/input.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "tests/client/ui_lua_host_test.h"
#include "tests/engine/engine_test_util.h"
#include "ui/scroll_rect_extension.h"
#include "ui/ui_image.h"
#include "ui/ui_manager.h"

namespace {

// Lua scripts drive a scroll view built from a 400 x 300 window and a 1200 x 300 content, and the
// tests read back what the scripts saw. SetUp publishes the layer, the view and the content as
// globals, and each test adds the scroll component itself. Frame lets position changes and
// injected touches take effect, and capture counts logged errors, so a failure inside a callback
// is noticed. TearDown shuts the player down before the reference pool and the Lua host go.
class ScrollRectLua : public UILuaHostTest {
protected:
    void SetUp() override {
        UILuaHostTest::SetUp();
        engine::SceneObject* view = engine::SceneObject::Create("view", layer);
        view->AddComponent<UILib::Image>();
        view->rectTransform()->SetSizeDelta({400, 300});
        engine::SceneObject* content = engine::SceneObject::Create("content", view);
        engine::RectTransform* r = content->AddComponent<engine::RectTransform>();
        // Anchors and pivot all sit at the content's top left corner, so its anchored position
        // starts from 0, 0. The content is 800 units wider than the window and exactly as high,
        // which leaves room to scroll sideways only.
        r->SetAnchorMin({0, 1});
        r->SetAnchorMax({0, 1});
        r->SetPivot({0, 1});
        r->SetSizeDelta({1200, 300});
        SetGlobal("layer", layer);
        SetGlobal("view", view);
        SetGlobal("content", r);
    }
    void TearDown() override {
        ShutdownPlayer();
        UILib::ScrollRectExtensionReferencePool::ReleasePool();
        UILuaHostTest::TearDown();
    }

    // As a member it exists before SetUp runs, so messages logged while the scene is being built
    // are counted as well.
    engine_test::LogCapture capture;
};

TEST_F(ScrollRectLua, TheCallbackHearsEveryPositionChangeUntilItIsDropped) {
    // pct is defined after the callback that uses it. That works because a global is looked up
    // when the call happens, and the first call comes with the Frame below.
    Run("s = view:AddComponent('UILib.ScrollRect')\n"
        "s.content = content s.vertical = false\n"
        "moves = {}\n"
        "s.onMoveCallback = function(x, y) moves[#moves + 1] = pct(x) .. '/' .. pct(y) end\n"
        "function pct(v) return string.format('%d', math.floor(v * 100 + 0.5)) end");
    Frame();
    Run("s.horizontalNormalizedPosition = 0.5");
    Frame();
    // The second frame changes nothing and must add no entry, so the list goes straight from 50/0
    // to 100/0.
    Frame();
    Run("s.horizontalNormalizedPosition = 1");
    Frame();
    EXPECT_EQ(Run("out = table.concat(moves, ' ')"), "0/0 50/0 100/0");
    // The position does change here, from 1 back to 0. The count staying at 3 therefore shows that
    // the dropped callback is no longer called.
    Run("s.onMoveCallback = nil s.horizontalNormalizedPosition = 0");
    Frame();
    EXPECT_EQ(Run("out = #moves"), "3");
    EXPECT_EQ(capture.Count(engine::LogType::Error) + capture.Count(engine::LogType::Exception), 0);
}

TEST_F(ScrollRectLua, SwitchesStateRecordAndStopReachTheView) {
    // The drag state can be read both as the method IsDraging and as the field isDraging, and the
    // two must agree. The extension appears as soon as it is asked for, with no frame in between.
    EXPECT_EQ(Run("s = view:AddComponent('UILib.ScrollRect') s.content = content\n"
                  "local before = tostring(s:HasExtension())\n"
                  "s:SetNeedExtension(true) s:SetNeedFilterMove(true)\n"
                  "out = before .. ' ' .. tostring(s:HasExtension()) .. ' ' .. tostring(s:IsDraging()) .. ' ' .. tostring(s.isDraging)"),
              "false true false false");
    // StateData hands out a copy. Setting d.Axis to 1 leaves the view's own record at -1, and only
    // assigning d back changes it. A script that edits the record without storing it has no effect
    // on the view.
    EXPECT_EQ(Run("local d = s.StateData\n"
                  "local fresh = UILib.ScrollRect.ScrollRectStateData.New(true)\n"
                  "d.Axis = 1 d.Dragging = true d.Velocity = {x = 250, y = 0}\n"
                  "local untouched = s.StateData.Axis\n"
                  "s.StateData = d\n"
                  "out = fresh.Axis .. ' ' .. tostring(fresh.Dragging) .. ' ' .. untouched .. ' ' .. s.StateData.Axis .. ' ' .. "
                  "s.StateData.Velocity.x"),
              "-1 false -1 1 250");
    // Stopping forgets the gesture, the driven speed and the engine's own.
    EXPECT_EQ(Run("s.velocity = {x = 90, y = 0}\n"
                  "s:StopMovement()\n"
                  "local d = s.StateData\n"
                  "out = d.Axis .. ' ' .. d.Velocity.x .. ' ' .. s.velocity.x"),
              "-1 0 0");
    // ResetData is called on the copy in d, and the values are read from that same copy.
    EXPECT_EQ(Run("local d = s.StateData d:ResetData() out = tostring(d.Dragging) .. ' ' .. d.Axis"), "false -1");
    Run("s.enabled = false");
    EXPECT_EQ(Run("out = tostring(s.StateData.Dragging)"), "false");
}

TEST_F(ScrollRectLua, AScriptHandsOnADragAndTheContentMovesAsUnderTheFinger) {
    // The same sideways drag twice: first on the scroll view itself, then on a layer over it whose
    // drag listener hands each step to the view through OnBeginDrag, OnDrag and OnEndDrag.
    Run("s = view:AddComponent('UILib.ScrollRect')\n"
        "s.content = content s.vertical = false s.inertia = false\n"
        "steps = {}");
    Frame();
    // Runs one whole touch, with a frame after each step so that every move is handled on its own:
    // from x 660 to 520, 140 units to the left with a drift of 2 in y. Returns the content's
    // position as text with two decimals, which lets two runs be compared directly.
    auto drag = [&] {
        const engine::Vector2 path[] = {{660, 360}, {640, 361}, {600, 362}, {560, 362}, {520, 362}};
        engine::Input::InjectTouchDown(0, path[0]);
        Frame();
        for (std::size_t i = 1; i < std::size(path); ++i) {
            engine::Input::InjectTouchMove(0, path[i]);
            Frame();
        }
        engine::Input::InjectTouchUp(0, path[std::size(path) - 1]);
        Frame();
        return Run("out = string.format('%.2f %.2f', content.anchoredPosition.x, content.anchoredPosition.y)");
    };
    const std::string underTheFinger = drag();
    // Without this check the comparison further down would also pass if neither drag moved
    // anything.
    EXPECT_NE(underTheFinger, "0.00 0.00");
    EXPECT_EQ(Run("out = tostring(s:IsDraging())"), "false");

    // The second drag has to start from the same place as the first. Inertia is off, so no
    // leftover speed shifts the content between the two runs.
    Run("content.anchoredPosition = {x = 0, y = 0}");
    // The cover has the view's size and is created after it in the same layer, so it lies on top
    // and gets the touch. The view then moves only through what the listener passes on.
    engine::SceneObject* cover = engine::SceneObject::Create("cover", layer);
    cover->AddComponent<UILib::Image>();
    cover->rectTransform()->SetSizeDelta({400, 300});
    SetGlobal("cover", cover);
    Run("local l = UI.DragLuaListener.Get(cover)\n"
        "l.onBeginDrag = function(e) steps[#steps + 1] = 'begin' s:OnBeginDrag(e) end\n"
        "l.onDrag = function(e) steps[#steps + 1] = 'drag' s:OnDrag(e) end\n"
        "l.onEndDrag = function(e) steps[#steps + 1] = 'end' s:OnEndDrag(e) end");
    Frame();
    EXPECT_EQ(drag(), underTheFinger);
    // More than two steps, with begin first and end last, means that at least one drag step was
    // handed on between them.
    EXPECT_EQ(Run("out = steps[1] .. ' ' .. steps[#steps] .. ' ' .. tostring(#steps > 2)"), "begin end true");
    EXPECT_EQ(Run("out = tostring(s:IsDraging())"), "false");
    // Event records are what the handlers take: anything else is the script's error.
    EXPECT_EQ(Run("out = tostring(pcall(function() s:OnDrag({position = {x = 1, y = 2}}) end))"), "false");
    EXPECT_EQ(capture.Count(engine::LogType::Error) + capture.Count(engine::LogType::Exception), 0);
}

TEST_F(ScrollRectLua, WrongArgumentsAreScriptErrors) {
    Run("s = view:AddComponent('UILib.ScrollRect')");
    // Every snippet is wrapped in a function so that assignments, which pcall cannot take
    // directly, also run inside it. Nil is refused for StateData, although onMoveCallback accepts
    // it as the way to drop the callback.
    for (const char* bad : {"s:SetNeedExtension('yes')", "s:SetNeedFilterMove(1)", "s.onMoveCallback = 5", "s.StateData = 3",
                            "s.StateData = nil", "s.isDraging = 'no'", "UILib.ScrollRect.ScrollRectStateData.New('x')",
                            "s.StateData.Axis = 'up'"}) {
        EXPECT_EQ(Run(std::string("out = tostring(pcall(function() ") + bad + " end))"), "false") << bad;
    }
}

TEST_F(ScrollRectLua, PenetratingLayersTakeTheirFieldsFromScripts) {
    // All four switches start out true and scrollRect starts as nil, so the script flips every
    // default. The final comparison checks that the field gives back the same scroll view that was
    // stored.
    EXPECT_EQ(Run("s = view:AddComponent('UILib.ScrollRect')\n"
                  "local c = layer:AddComponent('UI.PenetrateClickEventer')\n"
                  "local p = layer:AddComponent('UI.PenetratePointerEventer')\n"
                  "local d = layer:AddComponent('UI.PenetrateDragEventer')\n"
                  "local e = layer:AddComponent('UI.PenetrateEventer')\n"
                  "r = layer:AddComponent('UI.PenetrateScrollRectEventer')\n"
                  "local before = tostring(c.PenetrateOneLayer) .. tostring(p.isPenetrateOnce) .. tostring(d.isPenetrateOnce) .. "
                  "tostring(e.isPenetrateOnce) .. tostring(r.scrollRect)\n"
                  "c.PenetrateOneLayer = false p.isPenetrateOnce = false d.isPenetrateOnce = false e.isPenetrateOnce = false\n"
                  "r.scrollRect = s\n"
                  "out = before .. ' ' .. tostring(c.PenetrateOneLayer) .. tostring(p.isPenetrateOnce) .. tostring(d.isPenetrateOnce) .. "
                  "tostring(e.isPenetrateOnce) .. ' ' .. tostring(r.scrollRect == s)"),
              "truetruetruetruenil falsefalsefalsefalse true");
    // view is the scene object that carries the scroll view, not the component itself, and it is
    // refused: no lookup of the component is done for the script.
    for (const char* bad : {"r.scrollRect = view", "r.scrollRect = 3", "layer:GetComponent('UI.PenetrateEventer').isPenetrateOnce = 'x'"}) {
        EXPECT_EQ(Run(std::string("out = tostring(pcall(function() ") + bad + " end))"), "false") << bad;
    }
    // Nil is a legal value here and detaches the scroll view again.
    EXPECT_EQ(Run("r.scrollRect = nil out = tostring(r.scrollRect)"), "nil");
}

}  // namespace
