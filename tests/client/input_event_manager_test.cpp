// Scene input to Lua: touches on empty screen, terrain queries, the back key, the accelerometer.
#include <gtest/gtest.h>

#include <utility>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/client_lua.h"
#include "client/client_install.h"
#include "core/common_const.h"
#include "client/input_event_manager.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/rect_transform.h"
#include "engine/player.h"
#include "platform/host/host_activity.h"
#include "tests/core/lua_host_test_support.h"
#include "tests/engine/engine_test_util.h"
#include "ui/empty_graphic.h"
#include "ui/ui_manager.h"
#include "world/map_instance.h"

namespace {

// One frame at 60 per second; the tests hand it to Player::Tick, so game time moves by a fixed
// amount per call.
constexpr double kFrame = 1.0 / 60.0;
// SetUp writes these two layer numbers into CommonConst, so the expectations do not depend on what
// is configured there.
constexpr int kTerrain = 9;
constexpr int kLowest = 8;

// Ticks the manager each frame, as the main loop does.
class Ticker : public engine::Component {
protected:
    // Goes through Instance() each frame rather than a kept pointer, because tests destroy the
    // manager and go on ticking.
    void Update() override { InputEventManager::Instance()->OnUpdate(static_cast<float>(engine::Time::deltaTime())); }
};

// Fixture with a Lua host, a 1440 x 720 screen, a recording host activity and a player. Tests
// inject input, tick the player, and then read back what Lua or the host saw.
class InputEvents : public LuaHostTest {
protected:
    // Gives the base fixture the client's full set of Lua bindings, so scripts can reach
    // InputEventManager.
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        LuaHostTest::SetUp();
        // The old layer numbers are saved before they are overwritten; TearDown puts them back,
        // since CommonConst is shared by the whole test program.
        savedTerrain = CommonConst::TerrainLayer;
        savedLowest = CommonConst::UILowestLayer;
        CommonConst::TerrainLayer = kTerrain;
        CommonConst::UILowestLayer = kLowest;
        // Set before the UI is initialised: the expected catcher rectangle and the tap positions
        // are worked out for this size.
        engine::Screen::SetSize(1440, 720);
        platform::SetHost(host);
        player = std::make_unique<engine::Player>();
        UI::UIManager::Instance()->Init();
        // Added last, once the player and the UI exist. Without it the manager's OnUpdate would
        // not run on a tick, and the back key test would see no calls.
        engine::SceneObject::Create("ticker")->AddComponent<Ticker>();
    }
    void TearDown() override {
        // The player stops first, so no component is ticking while the manager and the shared
        // state below are taken down.
        player->Shutdown();
        player.reset();
        InputEventManager::DestroyInstance();
        // An empty map removes the walk cells a test installed in the shared MapInstance.
        MapInstance::Instance()->CreateZoneInfo({}, 0, 0);
        platform::SetHost(nullptr);
        engine::Screen::SetSize(1280, 720);
        CommonConst::TerrainLayer = savedTerrain;
        CommonConst::UILowestLayer = savedLowest;
        LuaHostTest::TearDown();
    }

    // Lua handlers that write "<event> x,y" lines into the global `seen`.
    void BindRecordingHandlers() {
        // GetInstance inside the script creates the manager, and with it the catcher, if there is
        // none yet. Click, press and release record the position; the drag handlers also record
        // the press position carried by the event, and onDrag adds its second vector.
        mgr->DoString(R"(
            seen = {}
            local function at(name, p) return name .. " " .. p.x .. "," .. p.y end
            local function rec(name) return function(p) seen[#seen + 1] = at(name, p) end end
            local function recEvent(name) return function(p, ev)
                seen[#seen + 1] = at(name, p) .. " from " .. ev.pressPosition.x
            end end
            local m = InputEventManager.GetInstance()
            m.onClick = rec("click"); m.onPress = rec("press"); m.onRelease = rec("release")
            m.onDragStart = recEvent("start"); m.onDragEnd = recEvent("end")
            m.onDrag = function(p, v, ev)
                seen[#seen + 1] = at("drag", p) .. " v" .. v.x .. "," .. v.y .. " from " .. ev.pressPosition.x
            end
        )");
    }
    // Returns the recorded lines in order and empties the table, so each call reports what
    // happened since the last one. Lua arrays count from 1, hence the loop bounds.
    std::vector<std::string> Seen() {
        std::vector<std::string> out;
        auto t = mgr->GetLuaTable("seen");
        for (std::size_t i = 1; i <= t.Length(); ++i) out.push_back(t.Get(static_cast<int>(i)).ToString());
        mgr->DoString("seen = {}");
        return out;
    }
    // Down and up get a frame each, so the press and the release are handled in separate ticks.
    void Tap(engine::Vector2 p) {
        engine::Input::InjectTouchDown(0, p);
        player->Tick(kFrame);
        engine::Input::InjectTouchUp(0, p);
        player->Tick(kFrame);
    }
    // A camera 50 above the origin looking straight down: screen right is +x, screen up is +z.
    engine::Camera* TopDownCamera() {
        engine::SceneObject* o = engine::SceneObject::Create("Main Camera");
        o->SetTag("MainCamera");
        o->SetPosition({0, 50, 0});
        o->SetRotation(engine::Quaternion::Euler(90, 0, 0));
        return o->AddComponent<engine::Camera>();
    }
    // A 1000 x 1000 plane on the terrain layer unless told otherwise. The collider is returned so
    // that a test can later move its object to another layer.
    engine::PlaneCollider* Ground(int layer = kTerrain) {
        engine::SceneObject* g = engine::SceneObject::Create("ground");
        g->SetLayer(layer);
        auto* p = g->AddComponent<engine::PlaneCollider>();
        p->size = {1000, 1000};
        return p;
    }

    // Collects engine log entries, which is how a test finds the exception raised by a Lua
    // handler.
    engine_test::LogCapture capture;
    // Shared with platform::SetHost; tests ask it which host calls were made.
    std::shared_ptr<platform::RecordingHost> host = std::make_shared<platform::RecordingHost>();
    std::unique_ptr<engine::Player> player;
    int savedTerrain = 0, savedLowest = 0;
};

TEST_F(InputEvents, TheCatcherLiesUnderTheLowestUILayerAndComesBackWhenDestroyed) {
    // Nothing is built until the manager is first asked for, so the catcher reference starts out
    // empty.
    EXPECT_FALSE(InputEventManager::SceneEventDispatcher);
    InputEventManager* m = InputEventManager::GetInstance();
    engine::SceneObject* catcher = InputEventManager::SceneEventDispatcher.Get();
    ASSERT_NE(catcher, nullptr);
    EXPECT_EQ(catcher->name(), "SceneEventDispatcher");
    EXPECT_EQ(catcher->parent(), UI::UIManager::Instance()->GetUILayerParentNode(0));
    EXPECT_EQ(catcher->layer(), kLowest);
    // The rectangle is relative to the centre of the screen: half of 1440 x 720 is 720 x 360, so
    // it starts at -720, -360.
    EXPECT_EQ(catcher->rectTransform()->rect(), (engine::Rect{-720, -360, 1440, 720}));
    // Through the UI camera's projection, so to within rounding.
    const engine::Rect screen = catcher->GetComponent<UILib::EmptyGraphic>()->screenRect();
    // Pairs each measured side with its expected value, so that all four share one tolerance.
    for (auto [got, want] : {std::pair{screen.x, 0.0f}, {screen.y, 0.0f}, {screen.width, 1440.0f}, {screen.height, 720.0f}})
        EXPECT_NEAR(got, want, 0.01f);
    EXPECT_EQ(InputEventManager::GetInstance(), m);
    EXPECT_EQ(InputEventManager::SceneEventDispatcher.Get(), catcher);  // built once

    // Destroying the object leaves the manager alive; the next GetInstance has to notice the dead
    // reference and build another catcher.
    engine::DestroyImmediate(catcher);
    InputEventManager::GetInstance();
    ASSERT_TRUE(InputEventManager::SceneEventDispatcher);
    EXPECT_NE(InputEventManager::SceneEventDispatcher.Get(), catcher);
}

TEST_F(InputEvents, TouchesOnEmptyScreenReachLuaAndTouchesOnViewsDoNot) {
    BindRecordingHandlers();
    // A view on a higher layer, 200 x 100 in the middle of the screen.
    engine::SceneObject* view = engine::SceneObject::Create("view", UI::UIManager::Instance()->GetUILayerParentNode(3));
    // The graphic is what makes the view a target for touches, although it draws nothing.
    view->AddComponent<UILib::EmptyGraphic>();
    view->rectTransform()->SetSizeDelta({200, 100});

    // The view spans x 620 to 820 and y 310 to 410, so 700,360 falls inside it and must not reach
    // the scene. The next tap, at 100,50, is outside.
    Tap({700, 360});
    EXPECT_TRUE(Seen().empty());
    Tap({100, 50});
    EXPECT_EQ(Seen(), (std::vector<std::string>{"press 100,50", "release 100,50", "click 100,50"}));

    // Once the view is gone the same point reaches the scene.
    engine::DestroyImmediate(view);
    Tap({700, 360});
    // Press, release and click again, where the same point gave nothing before.
    EXPECT_EQ(Seen().size(), 3u);
}

TEST_F(InputEvents, TheCatcherOutlivesAnInstanceOfTheManager) {
    BindRecordingHandlers();
    engine::SceneObject* catcher = InputEventManager::SceneEventDispatcher.Get();
    // The handlers belong to the instance and go with it, while the catcher stays in the scene.
    // The tap below therefore lands on the catcher but records nothing.
    InputEventManager::DestroyInstance();
    Tap({10, 10});
    EXPECT_TRUE(Seen().empty());
    BindRecordingHandlers();  // a new instance, the same catcher
    EXPECT_EQ(InputEventManager::SceneEventDispatcher.Get(), catcher);
    Tap({10, 10});
    EXPECT_EQ(Seen().size(), 3u);
}

TEST_F(InputEvents, DragsPassThePositionAndTheEventRecord) {
    BindRecordingHandlers();
    // The press is at x 100, and every drag line below must still name that as its origin, however
    // far the finger has moved.
    engine::Input::InjectTouchDown(0, {100, 100});
    player->Tick(kFrame);
    // A move of 20 pixels is enough to begin a drag; start and the first drag both arrive in this
    // frame.
    engine::Input::InjectTouchMove(0, {120, 100});
    player->Tick(kFrame);
    // The finger lifts 10 pixels further on without a move of its own, so no drag is reported at
    // 130; the release, click and end carry that position.
    engine::Input::InjectTouchUp(0, {130, 100});
    player->Tick(kFrame);
    // Fixes the order too: a click still follows the release after a drag, and the end of the drag
    // comes last. The first drag has a zero vector.
    EXPECT_EQ(Seen(), (std::vector<std::string>{"press 100,100", "start 120,100 from 100", "drag 120,100 v0,0 from 100",
                                                "release 130,100", "click 130,100", "end 130,100 from 100"}));
}

TEST_F(InputEvents, AHandlerSetToNothingStopsOnlyItsEvent) {
    BindRecordingHandlers();
    // Assigning nil must clear this one handler and leave release and click in place.
    mgr->DoString("InputEventManager.GetInstance().onPress = nil");
    Tap({10, 10});
    EXPECT_EQ(Seen(), (std::vector<std::string>{"release 10,10", "click 10,10"}));
    // A Lua error in a handler is logged; the next event still arrives.
    mgr->DoString("InputEventManager.GetInstance().onRelease = function() assert(false, 'release failed') end");
    Tap({10, 10});
    // onPress is still nil from above and onRelease now fails, so the click is the one line left.
    EXPECT_EQ(Seen(), (std::vector<std::string>{"click 10,10"}));
    EXPECT_TRUE(capture.Has(engine::LogType::Exception, "release failed"));
}

TEST_F(InputEvents, TheBackKeyAsksForTheExitDialogOncePerRelease) {
    engine::Input::InjectKeyDown(engine::KeyCode::Escape);
    // Two frames with the key held: a check of the held state instead of the release would already
    // have called the host here.
    player->Tick(kFrame);
    player->Tick(kFrame);
    EXPECT_TRUE(host->CallsTo("exitDialog").empty());  // held, not released
    engine::Input::InjectKeyUp(engine::KeyCode::Escape);
    player->Tick(kFrame);
    EXPECT_EQ(host->CallsTo("exitDialog").size(), 1u);
    EXPECT_TRUE(host->CallsTo("exitDialog")[0].args.empty());
    // Idle frames after the release must not repeat the request.
    player->Tick(kFrame);
    player->Tick(kFrame);
    EXPECT_EQ(host->CallsTo("exitDialog").size(), 1u);
    // Down and up within one frame still count as a release, so a very quick press is not lost.
    engine::Input::InjectKeyDown(engine::KeyCode::Escape);
    engine::Input::InjectKeyUp(engine::KeyCode::Escape);
    player->Tick(kFrame);
    EXPECT_EQ(host->CallsTo("exitDialog").size(), 2u);
}

TEST_F(InputEvents, TheAccelerationReachesLuaAsAVector) {
    // These three values are exact in binary, so the text built in Lua can be compared exactly.
    engine::Input::SetAcceleration({0.25f, -1.0f, 0.5f});
    player->Tick(kFrame);
    mgr->DoString("local a = InputEventManager.GetInstance():GetAcceleration() acc = a.x .. ',' .. a.y .. ',' .. a.z");
    EXPECT_EQ(GlobalText("acc"), "0.25,-1,0.5");
}

TEST_F(InputEvents, TerrainHitsAnswerTheGroundPointOnlyOnTheTerrainLayer) {
    InputEventManager* m = InputEventManager::GetInstance();
    // Without a main camera: zero, and the flag is left as it was.
    m->m_isCanReach = true;
    EXPECT_EQ(m->GetHitTerrianPos(720, 360, 0), (engine::Vector3{}));
    EXPECT_TRUE(m->IsCanReach());

    TopDownCamera();
    engine::PlaneCollider* ground = Ground();
    // The centre of the 1440 x 720 screen, which is where the camera looks: the ray goes straight
    // down from 0,50,0 and meets the ground at the origin.
    engine::Vector3 p = m->GetHitTerrianPos(720, 360, 0);
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    EXPECT_TRUE(m->IsCanReach());
    // The right edge of the screen must land clearly to the right. From a height of 50, 20 units
    // across needs a view angle of about 22 degrees from the centre, so the bound does not pin the
    // camera's exact field of view.
    engine::Vector3 q = m->GetHitTerrianPos(1440, 360, 0);
    EXPECT_GT(q.x, 20.0f);

    // A box on another layer in the way is not terrain.
    engine::SceneObject* box = engine::SceneObject::Create("box");
    // The box is 5 high and centred at 10, so its top is at 12.5. A query that ignored layers
    // would answer y 12.5 instead of 0.
    box->SetPosition({0, 10, 0});
    box->AddComponent<engine::BoxCollider>()->size = {5, 5, 5};
    EXPECT_NEAR(m->GetHitTerrianPos(720, 360, 0).y, 0.0f, 1e-4f);

    // The same ground off the terrain layer is a miss: the answer is zero and the flag is cleared,
    // unlike the case without a camera.
    ground->sceneObject()->SetLayer(0);
    EXPECT_EQ(m->GetHitTerrianPos(720, 360, 0), (engine::Vector3{}));
    EXPECT_FALSE(m->IsCanReach());

    // From Lua, the same query answers a vector.
    ground->sceneObject()->SetLayer(kTerrain);
    mgr->DoString("local m = InputEventManager.GetInstance() local v = m:GetHitTerrianPos(720, 360, 0) "
                  "hitY = v.y reach = tostring(m:IsCanReach())");
    EXPECT_EQ(GlobalText("reach"), "true");
}

TEST_F(InputEvents, NearestWalkablePointIsTheFirstFreeCellBackFromTheTarget) {
    InputEventManager* m = InputEventManager::GetInstance();
    engine::Camera* cam = TopDownCamera();
    Ground();
    // Cells (x, -z): only x 0..4 are free.
    std::vector<std::uint8_t> zones(100 * 100, MapInstance::ZONE_TYPE_BLOCK);
    // Cells are stored row by row, so x,y sits at y * 100 + x. Zero marks a free cell here.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 5; ++x) zones[static_cast<std::size_t>(y * 100 + x)] = 0;
    MapInstance::Instance()->CreateZoneInfo(zones, 100, 100);

    // World x 2.5 and z -10.5 fall in cell 2,10, which is free.
    const engine::Vector3 src{2.5f, 0, -10.5f};
    engine::Vector3 s = cam->WorldToScreenPoint(src);
    engine::Vector3 target{s.x + 400, s.y, 7};  // well to the right, on blocked ground
    // The search starts at the target's screen point and walks back towards the source in steps of
    // 5 % of the way, answering the first free ground point.
    engine::Vector3 r = m->GetNearnestAvailablePos(src, target);
    EXPECT_FALSE(m->IsCanReach());  // the answer itself tells success
    EXPECT_LT(r.x, 5.0f);
    EXPECT_GE(r.x, 0.0f);
    // Target and source share the same screen height, so the walk stays on one line of constant z.
    EXPECT_NEAR(r.z, src.z, 1e-3f);
    // It is the first free point: one step (5 % of the way) further towards the target is blocked.
    engine::Vector3 rs = cam->WorldToScreenPoint(r);
    engine::RaycastHit hit;
    // The target is 400 pixels away, so one step is 20 pixels. Going back by that much from the
    // answer must give ground at x 5 or more, which is blocked.
    ASSERT_TRUE(engine::Physics::Raycast(cam->ScreenPointToRay({rs.x + 20, rs.y, 0}), hit));
    EXPECT_GE(hit.point.x, 5.0f);

    // Past the source: with only cells beyond it free (to the left), the walk goes on through it.
    std::vector<std::uint8_t> left(100 * 100, MapInstance::ZONE_TYPE_BLOCK);
    for (int y = 0; y < 100; ++y) left[static_cast<std::size_t>(y * 100)] = 0;  // x 0 only
    MapInstance::Instance()->CreateZoneInfo(left, 100, 100);
    // From 9.5 back to 4.5 is 5 units, so a step is 0.25. The source is reached after 20 steps and
    // is blocked; cell 0 comes about 15 steps later. The old s.y still fits because z is the same.
    engine::Vector3 beyond = m->GetNearnestAvailablePos({4.5f, 0, -10.5f}, {cam->WorldToScreenPoint({9.5f, 0, -10.5f}).x,
                                                                             s.y, 0});
    EXPECT_GE(beyond.x, 0.0f);
    EXPECT_LT(beyond.x, 1.0f);

    // Without a walk map every cell counts as blocked.
    MapInstance::Instance()->CreateZoneInfo({}, 0, 0);
    // Zero is the answer when no free cell is found.
    EXPECT_EQ(m->GetNearnestAvailablePos(src, target), (engine::Vector3{}));
}

// Terrain that answers every ray with the same blocked point and counts the rays.
class CountingTerrain : public engine::Collider {
public:
    // Mutable because Raycast is const in the collider interface, yet has to count.
    mutable int rays = 0;
    bool Raycast(const engine::Ray& ray, float, engine::RaycastHit& hit) const override {
        ++rays;
        rays_.push_back(ray.direction);
        // Lands in cell 50,50, inside the 100 x 100 map that the test fills with blocked cells, so
        // no try can succeed.
        hit.point = {50, 0, -50};
        hit.distance = 1;
        return true;
    }
    // Left empty: the test counts rays in Raycast, so it relies on the engine asking the collider
    // without first culling by these bounds.
    engine::Bounds bounds() const override { return {}; }
    // The direction of each ray, kept to show that the tries did not move.
    mutable std::vector<engine::Vector3> rays_;
};

TEST_F(InputEvents, ATargetOnTheSourceTriesTheSamePoint201TimesAndAnswersZero) {
    InputEventManager* m = InputEventManager::GetInstance();
    engine::Camera* cam = TopDownCamera();
    engine::SceneObject* t = engine::SceneObject::Create("terrain");
    t->SetLayer(kTerrain);
    auto* counting = t->AddComponent<CountingTerrain>();
    MapInstance::Instance()->CreateZoneInfo(std::vector<std::uint8_t>(100 * 100, MapInstance::ZONE_TYPE_BLOCK), 100, 100);

    const engine::Vector3 src{3, 0, -3};
    engine::Vector3 s = cam->WorldToScreenPoint(src);
    // With the target on the source, 5 % of the way is zero, so the walk never advances. The limit
    // on tries is what ends the search.
    EXPECT_EQ(m->GetNearnestAvailablePos(src, {s.x, s.y, 0}), (engine::Vector3{}));
    EXPECT_EQ(counting->rays, 201);
    // Compared exactly: even a tiny step would give a different direction.
    for (const auto& d : counting->rays_) EXPECT_EQ(d, counting->rays_.front());
    EXPECT_FALSE(m->IsCanReach());
}

TEST_F(InputEvents, AMissingCameraIsLoggedAndAnswersZero) {
    InputEventManager* m = InputEventManager::GetInstance();
    Ground();
    // Each cell of this map is free and there is ground, so a blocked cell cannot be the reason
    // for the zero answer; the camera is.
    MapInstance::Instance()->CreateZoneInfo(std::vector<std::uint8_t>(4, 0), 2, 2);
    EXPECT_EQ(m->GetNearnestAvailablePos({1, 0, -1}, {10, 10, 0}), (engine::Vector3{}));
    EXPECT_NE(ClientLog().find("GetHitTerrianPos outside error : no main camera"), std::string::npos);
}

}  // namespace
