// The widget library's selectables and layout from Lua, with the client's own registrations:
// bound and cleared toggle clicks, the slider's callback, widget events, layout calls of the UI
// utilities, clones of live objects and the errors of wrong arguments.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/client_lua.h"
#include "engine/application.h"
#include "engine/player.h"
#include "tests/client/ui_lua_host_test.h"
#include "tests/engine/engine_test_util.h"
#include "ui/ui_manager.h"

namespace {

// Runs short Lua scripts against one live scene object and compares the text that comes back.
// Set-up publishes that object to Lua as the global `layer`; each test then adds widgets to it
// from script, drives them, and packs what it saw into the global `out`, which Run returns as a
// string. Script globals outlive a Run within a test, so later scripts can use widgets made by
// earlier ones, while Lua locals end with their chunk.
class WidgetsLua : public UILuaHostTest {
protected:
    void SetUp() override {
        UILuaHostTest::SetUp();
        SetGlobal("layer", layer);
    }

    engine_test::LogCapture capture;
};

TEST_F(WidgetsLua, ABoundToggleClickLeavesTheStateAndClearingItLetsClicksFlip) {
    // While a function is bound, both clicks pass it true and isOn stays true; a flip would have
    // made the second entry false. The click after ClearLuaClick turns isOn to false.
    EXPECT_EQ(Run("t = layer:AddComponent('UILib.Toggle')\n"
                  "seen = {}\n"
                  "t:BindClickEvent(function(on) seen[#seen + 1] = tostring(on) end)\n"
                  "UI.UIUtil.ExecuteClickEvent(layer) UI.UIUtil.ExecuteClickEvent(layer)\n"
                  "local before = tostring(t.isOn)\n"
                  "t:ClearLuaClick()\n"
                  "UI.UIUtil.ExecuteClickEvent(layer)\n"
                  "out = before .. ' ' .. table.concat(seen, ',') .. ' ' .. tostring(t.isOn)"),
              "true true,true false");
}

TEST_F(WidgetsLua, ASliderCallsItsScriptOncePerChangeWhateverItsEnableHistory) {
    // An enable that added a second subscription would repeat 0.25 in the list. Setting 0.25 again
    // is no change, and the 0.5 is set silently, so only 0.25 and 0.75 are recorded.
    EXPECT_EQ(Run("s = layer:AddComponent('UILib.Slider')\n"
                  "calls = {}\n"
                  "s.OnValueChangeCallback = function(v) calls[#calls + 1] = string.format('%.2f', v) end\n"
                  "for i = 1, 3 do s.enabled = false s.enabled = true end\n"
                  "s.value = 0.25 s.value = 0.25 s:SetValueWithoutNotify(0.5) s.value = 0.75\n"
                  "out = table.concat(calls, ',')"),
              "0.25,0.75");
    // Uses `s` and `calls` from the Run above; a third entry would show up here as 3.
    EXPECT_EQ(Run("s.enabled = false s.value = 0.1 out = tostring(#calls)"), "2");  // unsubscribed while disabled
}

TEST_F(WidgetsLua, EventsTakeAndDropScriptListeners) {
    // f and g are held in locals because RemoveListener needs the same function value that was
    // added. The first Invoke gives 1 + 10 = 11, the second only g's 10, so n is 21; the third
    // adds nothing.
    EXPECT_EQ(Run("b = layer:AddComponent('UILib.Button')\n"
                  "n = 0\n"
                  "local f = function() n = n + 1 end\n"
                  "local g = function() n = n + 10 end\n"
                  "b.onClick:AddListener(f) b.onClick:AddListener(g)\n"
                  "b.onClick:Invoke()\n"
                  "b.onClick:RemoveListener(f) b.onClick:Invoke()\n"
                  "local count = b.onClick:GetListenerCount()\n"
                  "b.onClick:RemoveAllListeners() b.onClick:Invoke()\n"
                  "out = n .. ' ' .. count .. ' ' .. b.onClick:GetListenerCount()"),
              "21 1 0");
}

TEST_F(WidgetsLua, LayoutCallsAndClonesFromScripts) {
    // The clone is taken before the layout components are added. The width of 20 is the padding,
    // 10 + 10; the spacing of 5 adds nothing. The clone must keep the plain name, with no suffix.
    EXPECT_EQ(Run("local o = SceneObject.Instantiate(layer, nil)\n"
                  "local g = layer:AddComponent('UILib.HorizontalLayoutGroup')\n"
                  "g.spacing = 5 g:SetPadding(10, 10, 0, 0)\n"
                  "local f = layer:AddComponent('UILib.ContentSizeFitter')\n"
                  "f.horizontalFit = 2 f.verticalFit = 1\n"
                  "local v = UI.UIUtil.GetLayoutPreferredSize(layer.rectTransform, f)\n"
                  "UI.UIUtil.ForceRebuildLayoutImmediate(layer.rectTransform) UI.UIUtil.ForceUpdateCanvases()\n"
                  "out = v.x .. ' ' .. v.y .. ' ' .. o.name .. ' ' .. tostring(o.parent == nil and o ~= layer)"),
              "20 0 " + UI::UIManager::Instance()->GetUILayerParentNode(2)->name() + " true");
}

TEST_F(WidgetsLua, WrongArgumentsAreScriptErrors) {
    // An empty `error` is found in every message, so such a case only requires that the call
    // fails.
    struct Case {
        const char* call;
        const char* error;
    };
    Run("t = layer:AddComponent('UILib.Toggle') s = layer:AddComponent('UILib.Slider') "
        "g = layer:AddComponent('UILib.GridLayoutGroup') b = layer:AddComponent('UILib.Button')");
    // The 7 has the right type, so only a range check can refuse it.
    for (const Case& c : {Case{"t:BindClickEvent(5)", "function"}, Case{"s.value = 'high'", "number"},
                          Case{"g:SetPadding(1, 2, 'x', 4)", "number"}, Case{"b.onClick:AddListener({})", "function"},
                          Case{"UI.UIUtil.GetLayoutPreferredSize(layer.rectTransform, nil)", ""},
                          Case{"g.constraint = 7", "0 to 2"}}) {
        // pcall turns the error into a value, so the script still reaches `out`. Six characters
        // cover "false " and leave out the message.
        EXPECT_EQ(Run(std::string("local ok, e = pcall(function() ") + c.call + " end) out = tostring(ok) .. ' ' .. tostring(e)")
                      .substr(0, 6),
                  "false ")
            << c.call;
        // Runs the call a second time, so it must fail again after the first failure.
        EXPECT_NE(Run(std::string("local ok, e = pcall(function() ") + c.call + " end) out = tostring(e)").find(c.error),
                  std::string::npos)
            << c.call;
    }
}

}  // namespace
