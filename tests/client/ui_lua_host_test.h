#pragma once
// The client's Lua host (every registration) over a player whose UI root is set up on a 1280×720
// screen, with layer 2 at hand for the objects a test builds.
#include <memory>
#include <string>

#include "client/client_lua.h"
#include "engine/player.h"
#include "engine/application.h"
#include "engine/lua/stack.h"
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
    template <class T>
    void SetGlobal(const char* name, const T& value) {
        lua_State* L = mgr->lua->L();
        engine::lua::Push(L, value);
        lua_setglobal(L, name);
    }
    // Runs the chunk and answers what it left in the global "out" ("<none>" when nothing).
    std::string Run(const std::string& chunk) {
        mgr->DoString("out = nil\n" + chunk);
        return GlobalText("out");
    }
    void Frame() { player->Tick(1.0 / 60.0); }
    // For teardowns with steps of their own that must follow the player's end.
    void ShutdownPlayer() {
        if (!player) return;
        player->Shutdown();
        player.reset();
    }

    std::unique_ptr<engine::Player> player;
    engine::SceneObject* layer = nullptr;
};
