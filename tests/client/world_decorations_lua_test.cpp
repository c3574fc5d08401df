// The area of interest and the flowers as a script drives them, through the client's own Lua
// binder and the main loop's own tick and quit entries: callbacks, moves, what a callback may do
// mid-pass, wrong arguments, a released callback, planting and pushing flowers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "client/client_install.h"
#include "client/client_lua.h"
#include "core/xclient_proxy.h"
#include "engine/mesh.h"
#include "engine/player.h"
#include "engine/random.h"
#include "resources/shader_manager.h"
#include "tests/core/lua_host_test_support.h"
#include "world/aoi.h"
#include "world/grass_manager.h"

namespace {

class WorldLua : public LuaHostTest {
protected:
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        client::Install();
        LuaHostTest::SetUp();
        Aoi::DestroyInstance();
        GrassManager::DestroyInstance();
        engine::Random::InitState(7);
        player = std::make_unique<engine::Player>();
        mgr->DoString(R"lua(
            events = {}
            function Note(what) return function(t, id) events[#events + 1] = what .. " " .. t .. " " .. id end end
            function Events() local s = table.concat(events, ", "); events = {}; return s end
            aoi = Aoi.GetInstance()
            aoi:RegisterEnterCallBack(AoiType.NPC, Note("enter"))
            aoi:RegisterLeaveCallBack(AoiType.NPC, Note("leave"))
            aoi:SetEnable(true)
        )lua");
    }
    void TearDown() override {
        Run("GrassManager", xClientProxy::Steps().quit);
        player->Tick(0.016);
        player->Shutdown();
        player.reset();
        Aoi::DestroyInstance();
        GrassManager::DestroyInstance();
        ShaderManager::DestroyInstance();
        LuaHostTest::TearDown();
    }
    // The client's own entry of that name, run once.
    static void Tick(const char* name) {
        for (const ClientTick& t : xClientProxy::Steps().ticks)
            if (std::strcmp(t.name, name) == 0) return t.tick(0.016f);
        ADD_FAILURE() << "no tick " << name;
    }
    static void Run(const char* name, const std::vector<ClientStep>& steps) {
        for (const ClientStep& s : steps)
            if (std::strcmp(s.name, name) == 0) return s.run();
        ADD_FAILURE() << "no step " << name;
    }
    std::string Eval(const std::string& expr) {
        mgr->DoString("__r = tostring(" + expr + ")");
        return GlobalText("__r");
    }
    // Runs the client's pass and answers the events a script saw.
    std::string Pass() {
        Tick("Aoi");
        return Eval("Events()");
    }

    std::unique_ptr<engine::Player> player;
};

TEST_F(WorldLua, AScriptSeesItsMarkersComeAndGo) {
    EXPECT_EQ(Eval("aoi:AddEntity(true, AoiType.MainRole, 1, 0, 0)"), "10000001");
    EXPECT_EQ(Eval("aoi:AddEntity(false, AoiType.NPC, 7, 30, 0)"), "20000007");
    EXPECT_EQ(Eval("aoi:AddEntity(false, 300, 7, 0, 0)"), "3000000007");
    EXPECT_EQ(Pass(), "enter 2 7");
    mgr->DoString("aoi:EntityUpdate(20000007, 50, 0) aoi:EntityUpdate(10000001, -20, 0)");
    EXPECT_EQ(Pass(), "leave 2 7");
    // Radii of a kind, and a kind of its own the script registers later.
    mgr->DoString(R"lua(
        aoi:SetRadis(AoiType.Door, 10, 12)
        aoi:RegisterEnterCallBackDelegate(AoiType.Door, Note("door"))
        aoi:AddEntity(false, AoiType.Door, 3, -20, 11)
        aoi:AddEntity(false, AoiType.Door, 4, -20, 9)
    )lua");
    EXPECT_EQ(Pass(), "door 3 4");
    mgr->DoString("aoi:DelEntity(AoiType.Door, 4) aoi:ChangeType(20000007, true) aoi:ClearAll()");
    EXPECT_EQ(Aoi::Instance()->entityCount(), 0u);
    EXPECT_EQ(Pass(), "");
}

TEST_F(WorldLua, WhatAnEnterCallbackDoesMidPassIsAppliedAfterItsStep) {
    struct Case {
        const char* name;
        const char* onEnter;  // runs when marker 7 enters
        const char* pass;     // events of that pass
        const char* next;     // of the pass after
        std::size_t entities;
    };
    const Case cases[] = {
        {"deletes the marker and the next", "aoi:DelEntity(AoiType.NPC, 7) aoi:DelEntity(AoiType.NPC, 8)", "enter 2 7", "", 1},
        {"adds an entity", "aoi:AddEntity(false, AoiType.NPC, 9, 1, 0)", "enter 2 7, enter 2 8", "enter 2 9", 4},
        {"changes a type", "aoi:ChangeType(20000007, true)", "enter 2 7, enter 2 8", "", 3},
        {"clears everything", "aoi:ClearAll()", "enter 2 7", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mgr->DoString(std::string(R"lua(
            aoi:ClearAll()
            aoi:AddEntity(true, AoiType.MainRole, 1, 0, 0)
            aoi:AddEntity(false, AoiType.NPC, 7, 10, 0)
            aoi:AddEntity(false, AoiType.NPC, 8, 20, 0)
            local note = Note("enter")
            aoi:RegisterEnterCallBack(AoiType.NPC, function(t, id)
                note(t, id)
                if id == 7 then )lua") + c.onEnter + R"lua( end
            end)
        )lua");
        EXPECT_EQ(Pass(), c.pass);
        EXPECT_EQ(Aoi::Instance()->entityCount(), c.entities);
        mgr->DoString("aoi:RegisterEnterCallBack(AoiType.NPC, Note('enter'))");
        EXPECT_EQ(Pass(), c.next);
    }
}

TEST_F(WorldLua, WrongArgumentsAreLuaErrorsAndAReleasedCallbackIsSkipped) {
    for (const char* call : {"aoi:AddEntity('yes', AoiType.NPC, 1, 0, 0)", "aoi:AddEntity(true, AoiType.NPC, 1, 'x', 0)",
                             "aoi:RegisterEnterCallBack(AoiType.NPC, 5)", "aoi:EntityUpdate({}, 0, 0)",
                             "aoi:SetRadis('a', 1, 1)", "GrassManager.GetInstance():CreateGrass('x', 0, 0)",
                             "GrassManager.GetInstance():AddForce(1, 2, {})"}) {
        mgr->DoString(std::string("ok, err = pcall(function() ") + call + " end)");
        EXPECT_EQ(Eval("ok"), "false") << call;
        EXPECT_NE(GlobalText("err"), "<none>") << call;
    }
    EXPECT_EQ(Aoi::Instance()->entityCount(), 0u);

    // The script's functions go with its state; the pass skips them and goes on.
    mgr->DoString("aoi:AddEntity(true, AoiType.MainRole, 1, 0, 0) aoi:AddEntity(false, AoiType.NPC, 7, 5, 0)");
    int seen = 0;
    Aoi::Instance()->RegisterLeaveCallBackDelegate(AoiType::NPC, [&](AoiType, int) { ++seen; });
    mgr->Destroy();
    Tick("Aoi");
    Aoi::Instance()->EntityUpdate(Aoi::CreateId(AoiType::MainRole, 1), 100, 0);
    Tick("Aoi");
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(ClientLog().find("callback of kind 2 failed"), std::string::npos);
}

TEST_F(WorldLua, AScriptPlantsAndPushesFlowersTheMainLoopBends) {
    mgr->DoString(R"lua(
        grass = GrassManager.GetInstance()
        grass:ChangeNewScene()
        grass:CreateGrass(10.5, 0, -3.5)
        grass:AddForce(10, 4, 1.0)
    )lua");
    GrassManager* g = GrassManager::Instance();
    ASSERT_EQ(g->flowers().count("10:4"), 1u);
    const GrassManager::FlowersInfo& f = g->flowers().at("10:4").front();
    Tick("GrassManager");
    EXPECT_NEAR(f.realForces, 0.39f, 1e-5f);
    mgr->DoString("grass:Update()");
    EXPECT_NEAR(f.realForces, 0.79f, 1e-5f);
    EXPECT_NEAR(f.goMesh->GetUVs(2)[3].x, 1.79f, 1e-5f);

    // The quit hook takes the flowers and their root.
    const engine::Ref<engine::SceneObject> flower = f.go;
    Run("GrassManager", xClientProxy::Steps().quit);
    player->Tick(0.016);
    EXPECT_EQ(flower.Get(), nullptr);
    EXPECT_EQ(GrassManager::flowerRoot(), nullptr);
}

}  // namespace
