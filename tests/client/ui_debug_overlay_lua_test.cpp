// The UI overlay as the client reaches it: from a scene template by its registered name, and
// from a script adding it by name, with the client's own registrations.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/client_install.h"
#include "client/client_lua.h"
#include "diagnostics/ui_debug_overlay.h"
#include "engine/application.h"
#include "engine/assets/game_object_template.h"
#include "engine/gui.h"
#include "engine/player.h"
#include "tests/core/lua_host_test_support.h"
#include "ui/ui_manager.h"
#include "ui/ui_view_components.h"

namespace {

// Both tests look for the same view in the overlay's drawn list and differ only in how the overlay
// gets onto an object.
class UIDebugOverlayLua : public LuaHostTest {
protected:
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        client::Install();
        LuaHostTest::SetUp();
        engine::Screen::SetSize(1440, 720);
        player = std::make_unique<engine::Player>();
        UI::UIManager::GetInstance()->Init();
        // Gives the overlay something to list. A viewer placed under layer 2 is expected to appear
        // as "[Normal] BagView", the layer's name followed by the object's.
        engine::SceneObject* bag = engine::SceneObject::Create("BagView");
        bag->SetParent(UI::UIManager::GetInstance()->GetUILayerParentNode(2), false);
        bag->AddComponent<UILib::UIViewer>();
    }
    void TearDown() override {
        player->Shutdown();
        player.reset();
        LuaHostTest::TearDown();
    }
    static bool Lists(const std::string& entry) {
        for (const engine::GuiRecord& r : engine::GUI::record())
            if (r.windowId == UIDebugOverlay::kWindowId && r.text == " " + entry) return true;
        return false;
    }
    std::unique_ptr<engine::Player> player;
};

TEST_F(UIDebugOverlayLua, ASceneTemplateCarriesItByName) {
    // The template holds the component only as a string, so instantiating it depends on the name
    // being registered.
    auto scene = std::make_shared<engine::GameObjectTemplate>(
        "debug", std::vector<engine::TemplateNode>{{-1, "Debug", "Untagged", 0, true, {engine::TemplateComponent{"UIDebugOverlay"}}}});
    engine::SceneObject* root = engine::Instantiate(scene);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->GetComponent<UIDebugOverlay>(), nullptr);
    EXPECT_TRUE(root->keptAcrossScenes());
    // The list is drawn during a frame, so there is no entry to find before this tick.
    player->Tick(0.016);
    EXPECT_TRUE(Lists("[Normal] BagView"));
}

TEST_F(UIDebugOverlayLua, AScriptAddsItByName) {
    mgr->DoString(R"(
        debug = SceneObject.Create("debug")
        added = tostring(debug:AddComponent("UIDebugOverlay") ~= nil)
    )");
    EXPECT_EQ(GlobalText("added"), "true");
    // The script saw only a non-nil result; fetching the object from C++ shows that the component
    // has the real type.
    engine::SceneObject* debug = engine::SceneObject::Find("debug");
    ASSERT_NE(debug, nullptr);
    ASSERT_NE(debug->GetComponent<UIDebugOverlay>(), nullptr);
    player->Tick(0.016);
    EXPECT_TRUE(Lists("[Normal] BagView"));
}

}  // namespace
