#pragma once
// The client's Lua host (every registration) over a player whose UI root is set up on a 1280×720
// screen, with layer 2 at hand for the objects a test builds.
#include <memory>

#include "client/client_lua.h"
#include "engine/player.h"
#include "engine/application.h"
#include "engine/object.h"
#include "tests/core/lua_host_test_support.h"
#include "ui/ui_manager.h"

class UILuaHostTest : public LuaHostTest {
protected:
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        LuaHostTest::SetUp();
        engine::Screen::SetSize(1280, 720);
        player = std::make_unique<engine::Player>();
        UI::UIManager::Instance()->Init();
        layer = UI::UIManager::Instance()->GetUILayerParentNode(2);
    }
    void TearDown() override {
        ShutdownPlayer();
        LuaHostTest::TearDown();
    }
    // For teardowns with steps of their own that must follow the player's end.
    void ShutdownPlayer() {
        if (!player) return;
        player->Shutdown();
        player.reset();
    }

    std::unique_ptr<engine::Player> player;
    engine::SceneObject* layer = nullptr;
};
