// Object events to Lua: the relay's handler lists and owned functions, and the shared reporter.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/client_lua.h"
#include "client/client_install.h"
#include "client/object_event_relay.h"
#include "client/smooth_module.h"
#include "engine/physics.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "tests/core/lua_host_test_support.h"
#include "tests/engine/engine_test_util.h"

namespace {

// Drives the relay and the shared visibility reporter from scripts and C++ alike, with handlers
// that append to the Lua global log, so one string shows which ran, in what order and with which
// object. Every test starts with one object, hero, whose renderer is switched by hand to produce
// visibility events, while the player's ticks drive start, update and physics. Function handles
// made from Lua expressions let a test ask after an event whether the function behind them is
// still alive. The reporter's callbacks and the smoothing module are shared statics, so they are
// reset between tests.
class Relay : public LuaHostTest {
protected:
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        LuaHostTest::SetUp();
        player = std::make_unique<engine::Player>();
        obj = engine::SceneObject::Create("hero");
        renderer = obj->AddComponent<engine::MeshRenderer>();
        lua_State* L = mgr->lua->L();
        engine::lua::Push(L, obj);
        lua_setglobal(L, "hero");
        // The returned handler closes over s and copes with being called without an argument:
        // note('tick') adds "tick;", while note('enter') called with the object visitor adds
        // "enter(visitor);".
        mgr->DoString("log = '' function note(s) return function(o) log = log .. s .. (o and ('(' .. o.name .. ')') or '') .. ';' end end");
    }
    // The static callbacks hold Lua functions, so they are emptied before the base tear-down and
    // no handle from this test reaches the next one.
    void TearDown() override {
        player->Shutdown();
        player.reset();
        SmoothModule::DestroyInstance();
        VisibilityReporter::VisibleCallBack = {};
        VisibilityReporter::InVisibleCallBack = {};
        LuaHostTest::TearDown();
    }
    // Reading also empties the log, so each expectation covers just the events since the previous
    // call.
    std::string Log() {
        std::string s = GlobalText("log");
        mgr->DoString("log = ''");
        return s;
    }
    // Makes a handle from any Lua expression, function literals included, by way of a temporary
    // global. The pop leaves the stack as it was, and clearing the global keeps tmpfn from holding
    // the function once the handle is disposed.
    engine::lua::LuaFunction Fn(const char* expr) {
        lua_State* L = mgr->lua->L();
        mgr->DoString(std::string("tmpfn = ") + expr);
        lua_getglobal(L, "tmpfn");
        auto f = engine::lua::LuaFunction::FromStack(L, -1);
        lua_pop(L, 1);
        mgr->DoString("tmpfn = nil");
        return f;
    }

    engine_test::LogCapture capture;
    std::unique_ptr<engine::Player> player;
    engine::SceneObject* obj = nullptr;
    engine::MeshRenderer* renderer = nullptr;
};

TEST_F(Relay, ScriptsAttachARelayAndItsHandlersRunInRegistrationOrder) {
    mgr->DoString(R"(
        relay = hero:AddComponent("ObjectEventRelay")
        relay:RigisterStartCall(note("start"))
        local tick = note("tick")
        relay:RigisterUpdateCall(tick)
        relay:RigisterUpdateCall(tick)          -- twice: runs twice
        relay:RigisterUpdateCall(note("tick2"))
        relay:RigisterUpdateCall(nil)           -- nothing to add
    )");
    auto* relay = obj->GetComponent<ObjectEventRelay>();
    ASSERT_NE(relay, nullptr);
    // One start handler, tick counted twice and tick2 make four; the nil registration adds no
    // entry.
    EXPECT_EQ(relay->registeredFunctions().size(), 4u);
    player->Tick(0.02);
    EXPECT_EQ(Log(), "start;tick;tick;tick2;");
    player->Tick(0.02);
    EXPECT_EQ(Log(), "tick;tick;tick2;");
    // A disabled component gets no update, so the log stays empty although its handlers remain
    // registered.
    relay->SetEnabled(false);
    player->Tick(0.02);
    EXPECT_EQ(Log(), "");
    // The component fetched again must compare equal in Lua to the one AddComponent returned,
    // since scripts keep and compare such values.
    mgr->DoString("same = tostring(hero:GetComponent('ObjectEventRelay') == relay)");
    EXPECT_EQ(GlobalText("same"), "true");
}

TEST_F(Relay, ADestroyedRelayReleasesEveryRegisteredFunctionAlsoThoseThatNeverRan) {
    auto* relay = obj->AddComponent<ObjectEventRelay>();
    auto onDestroy = Fn("note('destroy')");
    auto neverRuns = Fn("note('enter')");
    auto released = Fn("note('released')");
    // Disposed before it is registered, so the relay is handed a handle that is already dead.
    released.Dispose();
    relay->RigisterOnDestroy(onDestroy);
    relay->RigisterTriggerEnter(neverRuns);
    relay->RigisterBecameVisibleCall(released);  // already released: not added
    relay->RigisterStartCall({});                // absent: not added
    auto hook = Fn("note('hook')");
    relay->SetVisibleHook(hook);
    // Just onDestroy and neverRuns count; the hook is kept apart from the registered functions,
    // which is why it outlives the relay.
    EXPECT_EQ(relay->registeredFunctions().size(), 2u);

    // The destroy handler has to run before the release: the log shows that it ran, and its handle
    // is dead afterwards.
    engine::DestroyImmediate(relay);
    EXPECT_EQ(Log(), "destroy;");
    EXPECT_FALSE(onDestroy.IsAlive());
    EXPECT_FALSE(neverRuns.IsAlive());
    EXPECT_TRUE(hook.IsAlive());  // hooks are not the relay's to release
}

TEST_F(Relay, AFailingDestroyHandlerStillReleasesTheFunctions) {
    auto* relay = obj->AddComponent<ObjectEventRelay>();
    auto bad = Fn("function() assert(false, 'destroy failed') end");
    auto after = Fn("note('after')");
    auto other = Fn("note('x')");
    // The failing handler goes first on purpose. In the other order "after;" would be logged
    // before the error, and the test could not show that the error stops the rest of the list.
    relay->RigisterOnDestroy(bad);
    relay->RigisterOnDestroy(after);
    relay->RigisterUpdateCall(other);
    engine::DestroyImmediate(obj);
    EXPECT_TRUE(capture.Has(engine::LogType::Exception, "destroy failed"));
    EXPECT_EQ(Log(), "");  // the error ends the event
    EXPECT_FALSE(bad.IsAlive());
    EXPECT_FALSE(after.IsAlive());
    // Registered for another event than the one that failed, so the release has to cover all
    // lists, not just the destroy handlers.
    EXPECT_FALSE(other.IsAlive());
}

TEST_F(Relay, ARelayOnAnObjectThatNeverWokeReleasesItsFunctionsWhenItGoes) {
    // Switched off before the relay is added, so that the component does not wake on being added.
    obj->SetActive(false);
    auto* relay = obj->AddComponent<ObjectEventRelay>();
    auto f = Fn("note('start')");
    relay->RigisterStartCall(f);
    engine::DestroyImmediate(obj);
    player->Tick(0.02);  // memory goes at the end of a frame
    EXPECT_FALSE(f.IsAlive());
    EXPECT_EQ(Log(), "");
}

TEST_F(Relay, BecomingVisibleTwiceRunsTheHandlersOnceAndTheSmoothingLevelPicksTheHook) {
    mgr->DoString(R"(
        relay = hero:AddComponent("ObjectEventRelay")
        relay:RigisterBecameVisibleCall(note("visible"))
        relay:RigisterBecameInVisibleCall(note("invisible"))
        relay.visibleHook = note("vhook")
        relay.invisibleHook = note("ihook")
        hookSet = tostring(relay.visibleHook ~= nil)
    )");
    EXPECT_EQ(GlobalText("hookSet"), "true");
    // Handlers run before the hook, and just the hook is given the object: "visible;" against
    // "vhook(hero);".
    renderer->SetVisible(true);
    renderer->SetVisible(false);
    EXPECT_EQ(Log(), "visible;vhook(hero);invisible;ihook(hero);");

    // Two renderers on the object report twice; the relay passes it on once each way.
    auto* second = obj->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->SetVisible(true);
    // The relay already counts as visible, so this second report adds nothing. The log is read
    // after both renderers have changed, so the test fixes how often the handlers run, not which
    // renderer set them off.
    second->SetVisible(true);
    EXPECT_EQ(Log(), "visible;vhook(hero);");
    renderer->SetVisible(false);
    second->SetVisible(false);
    EXPECT_EQ(Log(), "invisible;ihook(hero);");

    // At the low smoothing level the invisible hook stands in for the visible one.
    SmoothModule::Instance()->m_client_smooth_level = static_cast<int>(SmoothLevel::SLow);
    renderer->SetVisible(true);
    // The level changes the choice of hook alone; the registered handler is still the one for
    // becoming visible.
    EXPECT_EQ(Log(), "visible;ihook(hero);");
}

TEST_F(Relay, TriggerHandlersGetTheOtherCollidersObject) {
    mgr->DoString(R"(
        relay = hero:AddComponent("ObjectEventRelay")
        relay:RigisterTriggerEnter(note("enter"))
        relay:RigisterTriggerStay(note("stay"))
        relay:RigisterTriggerExit(note("exit"))
    )");
    auto* zone = obj->AddComponent<engine::BoxCollider>();
    zone->SetTrigger(true);
    engine::SceneObject* visitor = engine::SceneObject::Create("visitor");
    // Half a unit from hero the two boxes overlap, so the first physics step already reports the
    // contact.
    visitor->SetPosition({0.5f, 0, 0});
    visitor->AddComponent<engine::BoxCollider>();
    // Each tick lasts one fixed step, so each yields one trigger event: enter, then stay, then
    // exit once the visitor has moved to x = 5.
    const double step = engine::Time::fixedDeltaTime();
    player->Tick(step);
    player->Tick(step);
    visitor->SetPosition({5, 0, 0});
    player->Tick(step);
    EXPECT_EQ(Log(), "enter(visitor);stay(visitor);exit(visitor);");
}

TEST_F(Relay, ReportersShareTheFirstLiveFunctionsAndPassTheirSceneKeys) {
    mgr->DoString("keys = '' function seeA(k) keys = keys .. 'A' .. k .. ';' end "
                  "function seeB(k) keys = keys .. 'B' .. k .. ';' end "
                  "function gone(k) keys = keys .. 'G' .. k .. ';' end");
    auto* reporter = obj->AddComponent<VisibilityReporter>();
    EXPECT_EQ(reporter->mSceneKey, -1);
    auto first = Fn("gone");
    // Registration is static: there is one function for each direction, shared by all reporters,
    // and a live one is not replaced. Since gone is disposed before any event, a "G" in keys would
    // mean that a dead function was called.
    VisibilityReporter::RigisterBecameVisibleCall(first);
    VisibilityReporter::RigisterBecameVisibleCall(Fn("seeB"));  // ignored while the first lives
    first.Dispose();
    VisibilityReporter::RigisterBecameVisibleCall(Fn("seeA"));  // the first is gone: replaced
    VisibilityReporter::RigisterBecameInVisibleCall(Fn("seeB"));

    // Key -1: nothing is called, but the flag is tracked.
    renderer->SetVisible(true);
    EXPECT_TRUE(reporter->IsVisible);
    renderer->SetVisible(false);
    EXPECT_FALSE(reporter->IsVisible);
    EXPECT_EQ(GlobalText("keys"), "");

    reporter->SetSceneKey(7);
    renderer->SetVisible(true);
    renderer->SetVisible(false);
    // Both functions get the scene key as their argument, so key 7 gives "A7;" from seeA on
    // appearing and "B7;" from seeB on vanishing.
    EXPECT_EQ(GlobalText("keys"), "A7;B7;");

    // Switched off, it ignores changes and keeps its old flag.
    renderer->SetVisible(true);
    // The renderer vanishes while the reporter is off, so IsVisible stays true. The next
    // appearance is then no change, and the vanishing after it is reported. This round therefore
    // adds one "A7;" from before the switch and one "B7;" from the end.
    reporter->ChangeState(false);
    renderer->SetVisible(false);
    EXPECT_TRUE(reporter->IsVisible);
    reporter->ChangeState(true);
    renderer->SetVisible(true);  // still "visible" by its own account: nothing
    renderer->SetVisible(false);
    EXPECT_EQ(GlobalText("keys"), "A7;B7;A7;B7;");
}

}  // namespace
