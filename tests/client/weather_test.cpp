// Rain and snow over a real weather bundle loaded through the batch manager, driven by the
// managers' own per-frame steps and by Lua through the client's registrations: opening while
// busy, closing before the bundle arrives, the falling sheets, gusts, lightning, wet floors, the
// snow's camera rule and the scene change's clear.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "client/client_install.h"
#include "client/client_lua.h"
#include "core/util.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/bundle_writer.h"
#include "engine/camera.h"
#include "engine/mesh.h"
#include "engine/rendering.h"
#include "resources/batch_manager.h"
#include "resources/bundle_cache_manager.h"
#include "resources/shader_manager.h"
#include "tests/core/lua_host_test_support.h"
#include "tests/resources/res_test_support.h"
#include "world/rain_manager.h"
#include "world/snow_manager.h"
#include "world/terrain_helper.h"

namespace {

using namespace res_test;

// Packages small rain and snow bundles, runs frames with a chosen time step, and checks the
// managers' states, sheet heights and scene objects. Opening a weather starts a bundle load that
// moves on as frames run, with this component stepping the batch manager in each. The run state
// then reaches Update, and closing passes through Release back to None. Frames of zero seconds let
// loads finish without moving the rain or snow, while steps such as 0.0625 s make heights and
// timers exact.
class Loop : public engine::Component {
protected:
    void LateUpdate() override { BatchManager::Instance()->OnLateUpdate(); }
};

class Weather : public LuaHostTest {
protected:
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        LuaHostTest::SetUp();
        client::ApplyProjectLayers();
        client::Install();
        env.RunBundleLoadsOnTheTaskHost();
        // The host object and the loop object are kept across scene changes, so frames and loads
        // go on after one.
        engine::DontDestroyOnLoad(env.host->sceneObject());
        engine::SceneObject* loop = engine::SceneObject::Create("loop");
        engine::DontDestroyOnLoad(loop);
        loop->AddComponent<Loop>();
        // The two Lua functions count their calls, so a test can tell how often a sound was asked
        // for without playing one.
        mgr->DoString("sounds = {light = 0, wind = 0}\n"
                      "function light() sounds.light = sounds.light + 1 end\n"
                      "function wind() sounds.wind = sounds.wind + 1 end\n");
    }
    void TearDown() override {
        // The bundle cache and the shader manager are dropped here so that bundles and shaders of
        // one test do not reach the next; this comes before the base class ends the Lua host.
        BundleCacheManager::DestroyInstance();
        ShaderManager::DestroyInstance();
        LuaHostTest::TearDown();
    }
    // Writes the bundles and a version list naming them. Without the rain, neither its file nor
    // its list entry exists, so opening the rain finds nothing to load.
    void Package(bool withRain = true) {
        std::map<std::string, PathInfo> list;
        auto add = [&](const std::string& name, const std::vector<const char*>& textures) {
            engine::BundleWriter w(name);
            for (const char* t : textures) w.AddTexture(t, 1, 1, engine::TextureFormat::RGBA32, false, {1, 2, 3, 4});
            // Sheet meshes 0..8 only: the tenth slot stays empty.
            const std::string prefix = name.ends_with("rain") ? "rain_LQ" : "snow_LQ";
            // One triangle is enough, because the tests look at mesh names and slots, not at
            // shapes.
            for (int i = 0; i < 9; ++i)
                w.AddMesh(prefix + std::to_string(i), {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}}, {0, 2, 1}});
            const Bytes bytes = *w.ToBytes();
            const std::string path = "/assetbundle/android/" + name;
            // The MD5 is taken from the very bytes that are packaged, so the list and the file
            // agree.
            list.emplace(path, PathInfo(1, Md5::OfText(std::string(bytes.begin(), bytes.end()))));
            env.PackageBytes(Util::StripFirstSplash(path), bytes);
        };
        if (withRain) add("map/weather/weather_rain", {"rain", "splash", "light", "water_normal"});
        add("map/weather/weather_snow", {"snow", "snowlie"});
        env.PackagedList(list);
        env.Service()->Reset();
    }
    void MainCamera() {
        engine::SceneObject* cam = engine::SceneObject::Create("Main Camera");
        // The tests leave it to the managers to find this camera, so it carries the tag as well as
        // the name.
        cam->SetTag("MainCamera");
        cam->AddComponent<engine::Camera>();
        main = cam;
    }
    template <class F>
    bool FramesUntil(F done, double seconds = 0.0) {
        // Stops after 200 frames, so a state that is never reached fails the test and does not
        // hang it. The default step of zero seconds lets loading go on while the weather's own
        // timers stand still.
        for (int i = 0; i < 200 && !done(); ++i) env.Frame(1, seconds);
        return done();
    }
    std::string Eval(const std::string& expr) {
        mgr->DoString("__r = tostring(" + expr + ")");
        return GlobalText("__r");
    }
    // The rain's groups by height, after the bundle has come and the set-up frame has run.
    RainManager* RunningRain() {
        RainManager* r = RainManager::GetInstance();
        r->OpenRain();
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and this function
        // has one to return.
        EXPECT_TRUE(FramesUntil([&] { return r->runState() == eRainRunState::Update; }));
        return r;
    }
    // at() throws on a missing group, where plain indexing would read past the list.
    static float Y(const RainInfo& rain, int i) { return rain.groupList.at(i)->position().y; }

    ResEnv env;
    engine::Ref<engine::SceneObject> main;
};

TEST_F(Weather, OpeningWhileBusyOnlyLogsAndAnEarlyCloseNeverStartsTheWeather) {
    Package();
    MainCamera();
    RainManager* r = RainManager::GetInstance();
    r->OpenRain();
    EXPECT_TRUE(r->loading());
    r->OpenRain();  // still None while the bundle is on its way: no second load
    EXPECT_TRUE(FramesUntil([&] { return r->runState() == eRainRunState::Update; }));
    EXPECT_EQ(r->rain().groupList.size(), 3u);
    env.Frame(3, 0.0);
    // Further frames in Update do not build the groups a second time.
    EXPECT_EQ(r->rain().groupList.size(), 3u);
    r->OpenRain();
    EXPECT_EQ(r->runState(), eRainRunState::Update);
    r->CloseRain();
    r->OpenRain();
    // Opening during Release does not cancel the closing; the rain still has to run out.
    EXPECT_EQ(r->runState(), eRainRunState::Release);
    // Release ends when the groups have fallen, so these frames need real time, unlike those spent
    // loading.
    EXPECT_TRUE(FramesUntil([&] { return r->runState() == eRainRunState::None; }, 0.0625));
    env.Frame(2, 0.0);
    EXPECT_EQ(engine::SceneObject::Find("RainCamera"), nullptr);
    EXPECT_EQ(engine::SceneObject::Find("RainGroup"), nullptr);

    // Each way of closing, before the bundle arrives, leaves the weather off.
    SnowManager* s = SnowManager::GetInstance();
    // Snow does not run without its own camera, and closing removes it, so the loop makes a new
    // one at the end of each pass.
    s->CreateSnowCamera(30, 5, 60, 0, 30, 0, 0);
    const std::function<void()> closes[] = {[&] { r->CloseRain(); }, [] { RainManager::ForceCloseRain(); },
                                            [] { TerrainHelper::GetInstance()->UnLoadResourceInPool(); }};
    // Taken by reference on purpose: the address of `close` tells which entry is running. The
    // first two entries close the rain alone, so the snow gets its matching call here, while the
    // pool's unload stops both.
    for (const auto& close : closes) {
        r->OpenRain();
        s->OpenSnow();
        if (&close == &closes[0]) s->CloseSnow();
        if (&close == &closes[1]) SnowManager::ForceCloseSnow();
        close();
        // Loading ends within the closing call, before another frame.
        EXPECT_FALSE(r->loading());
        EXPECT_FALSE(s->loading());
        // Thirty frames give the bundle time to arrive; a late arrival must not put the weather
        // into the scene.
        env.Frame(30, 0.0);
        EXPECT_EQ(r->runState(), eRainRunState::None);
        EXPECT_EQ(s->runState(), eSnowRunState::None);
        EXPECT_EQ(engine::SceneObject::Find("rain"), nullptr);
        EXPECT_EQ(engine::SceneObject::Find("snow"), nullptr);
        s->CreateSnowCamera(30, 5, 60, 0, 30, 0, 0);
    }
}

TEST_F(Weather, SheetsFallRestartAndFollowTheMainCameraSideways) {
    Package();
    MainCamera();
    RainManager* r = RainManager::GetInstance();
    r->CreateRainCamera(30, 5, 50, 0, 30, 0, 0);
    RunningRain();
    const RainInfo& rain = r->rain();
    ASSERT_EQ(rain.meshes.size(), 10u);
    // The bundle holds meshes 0 to 8, so the last of the ten slots is null and code that walks the
    // list has to allow for that.
    EXPECT_EQ(rain.meshes[9], nullptr);
    ASSERT_NE(rain.meshes[1], nullptr);
    EXPECT_EQ(rain.meshes[1]->name(), "rain_LQ1");
    ASSERT_EQ(rain.groupList.size(), 3u);
    // Sheet k has mesh k: group 1's first sheet is sheet 1.
    EXPECT_EQ(rain.groupList[1]->GetChild(0)->GetComponent<engine::MeshFilter>()->sharedMesh(), rain.meshes[1]);
    for (int i = 0; i < 3; ++i) {
        // The groups start 15 apart, at 0, 15 and 30.
        EXPECT_FLOAT_EQ(Y(rain, i), 15.0f * i);
        EXPECT_FLOAT_EQ(rain.groupList[i]->position().z, 24.0f);
        EXPECT_EQ(rain.groupList[i]->childCount(), 2);
    }
    engine::SceneObject* splashRoot = engine::SceneObject::Find("splash_root");
    EXPECT_EQ(splashRoot, nullptr);  // hidden until a group has restarted
    main->SetPosition({3, 7, -2});
    env.Frame(1, 0.0625);
    // One step of 0.0625 s lowers a group by 2.5, which is 40 units a second.
    EXPECT_FLOAT_EQ(Y(rain, 0), -2.5f);
    EXPECT_FLOAT_EQ(Y(rain, 1), 12.5f);
    const engine::Vector3 cam = r->weatherCamera()->position();
    // The weather camera keeps its own place at x -3000 and adds the main camera's x and z. The
    // main camera's height of 7 is left out, so y stays 0.
    EXPECT_FLOAT_EQ(cam.x, -3000 + 3.0f);
    EXPECT_FLOAT_EQ(cam.y, 0.0f);
    EXPECT_FLOAT_EQ(cam.z, -2.0f);
    EXPECT_FLOAT_EQ(rain.groupList[0]->position().x, cam.x);
    env.Frame(5, 0.0625);
    // Six steps of 2.5 make -15, and at exactly that height the group has not restarted yet.
    EXPECT_FLOAT_EQ(Y(rain, 0), -15.0f);
    EXPECT_FALSE(r->splash().active);
    env.Frame(1, 0.0625);
    // The seventh step would reach -17.5; the group is lifted by three spacings, 3 * 15 = 45, to
    // 27.5, so it comes in above the others. This first restart also shows the splashes.
    EXPECT_FLOAT_EQ(Y(rain, 0), 27.5f);
    EXPECT_TRUE(r->splash().active);
    EXPECT_NE(engine::SceneObject::Find("splash_root"), nullptr);
}

TEST_F(Weather, AGustSlantsTheRainAndFadingKeepsTheSlantUntilTheLastGroupHasFallen) {
    Package();
    MainCamera();
    RainManager* r = RainManager::GetInstance();
    mgr->DoString("RainManager.GetInstance():RegisterWindSoundFunc(wind)");
    r->SetWindArg(true, 0, 6, 15, 5);
    RunningRain();
    // Turns seconds into frames of a sixteenth of a second. That step is exact in binary, so long
    // sums do not drift past a limit.
    auto seconds = [&](double s) { env.Frame(static_cast<int>(std::lround(s / 0.0625)), 0.0625); };
    seconds(15);
    EXPECT_EQ(Eval("sounds.wind"), "0");
    // At exactly 15 s the wind is still calm; the gust and its sound start on the next frame.
    EXPECT_EQ(r->wind().state, SpeedState::Calm);
    seconds(0.0625);
    EXPECT_EQ(Eval("sounds.wind"), "1");
    EXPECT_EQ(r->wind().state, SpeedState::Add);
    seconds(1);
    EXPECT_EQ(r->wind().state, SpeedState::Max);
    // 8.53 degrees is atan(6 / 40), the wind at its full 6 against a fall of 40 units a second.
    EXPECT_NEAR(r->rain().curAngle, 8.53, 0.01);
    // The peak lasts 5 s and the frame after that begins the weakening.
    seconds(5.0625);
    EXPECT_EQ(r->wind().state, SpeedState::Weaken);
    // Weakening also takes 5 s: 4.9375 s falls just short of it, and two more frames bring back
    // the calm.
    seconds(4.9375);
    EXPECT_EQ(r->wind().state, SpeedState::Weaken);
    seconds(0.125);
    EXPECT_EQ(r->wind().state, SpeedState::Calm);

    // Mid-gust close: the slant stays while the groups fall out, then everything goes.
    seconds(15.0625 + 1);
    ASSERT_EQ(r->wind().state, SpeedState::Max);
    r->CloseRain();
    // The bound of 40 frames is 2.5 s. At 40 units a second even a drop of 45 takes 1.125 s, so a
    // normal release ends well inside it.
    for (int i = 0; i < 40 && r->runState() == eRainRunState::Release; ++i) {
        env.Frame(1, 0.0625);
        for (const auto& g : r->rain().groupList) EXPECT_NEAR(g->eulerAngles().z, 8.53, 0.01);
    }
    EXPECT_EQ(r->runState(), eRainRunState::None);
    env.Frame(1, 0.0);
    EXPECT_EQ(engine::SceneObject::Find("RainCamera"), nullptr);
    EXPECT_EQ(engine::SceneObject::Find("light"), nullptr);
    // One call for each of the two gusts; closing in the middle of the second adds none.
    EXPECT_EQ(Eval("sounds.wind"), "2");
    EXPECT_TRUE(FramesUntil([] { return true; }));
}

TEST_F(Weather, FloorsTurnWetAndDryAndLightningFlashesOnlyWhenOn) {
    Package();
    MainCamera();
    engine::BundleWriter w("shaders");
    // Both shaders have to be loaded before the rain runs: the first is the floor's dry look, the
    // second the one it is switched to.
    for (const char* name : {"Z9/Scene/SpriteOrder5", "Z9/Scene/ScenefloorWaterFlow"}) w.AddShader(name);
    auto bundle = engine::AssetBundle::LoadFromMemory(*w.ToBytes());
    ShaderManager::Instance()->LoadShaderAB(bundle);
    ShaderManager::Instance()->LoadShaders(0);
    const std::shared_ptr<engine::Shader> shaders[] = {ShaderManager::Instance()->FindShader("Z9/Scene/SpriteOrder5", false),
                                                       ShaderManager::Instance()->FindShader("Z9/Scene/ScenefloorWaterFlow", false)};
    ASSERT_NE(shaders[1], nullptr);
    auto floor = std::make_shared<engine::Material>("floor", shaders[0]);
    // Kept so the test can check that the floor gets back the same shader object, not just one
    // with the same name.
    const std::shared_ptr<engine::Shader> dry = floor->shader();
    RainManager* r = RainManager::GetInstance();
    r->AddTileMapMat("ground", floor);
    mgr->DoString("RainManager.GetInstance():RegisterLightSoundFunc(light)");
    RunningRain();
    env.Frame(1, 0.0625);
    EXPECT_EQ(floor->shader(), shaders[1]);
    // The strength starts near zero and grows: 0.0003 after one frame, then 0.15 after 600 frames,
    // or 37.5 s, where it has levelled off.
    EXPECT_NEAR(floor->GetFloat("_UVStrength"), 0.0003, 1e-6);
    env.Frame(600, 0.0625);  // past 20 s with lightning off
    EXPECT_NEAR(floor->GetFloat("_UVStrength"), 0.15, 1e-3);
    EXPECT_EQ(Eval("sounds.light"), "0");
    r->SetFloorWaterStrengthArg(false, 0.15f, 0.9f);
    // Turning the wet floor off gives the dry shader back within the call, without waiting for a
    // frame.
    EXPECT_EQ(floor->shader(), dry);

    r->SetLightScreenArg(true, 20, 2, 1);
    // 319 * 0.0625 = 19.9375 s, one frame short of the 20 s wait. The 37.5 s spent with lightning
    // off did not count towards it.
    env.Frame(319, 0.0625);
    EXPECT_EQ(Eval("sounds.light"), "0");
    env.Frame(1, 0.0625);
    EXPECT_EQ(Eval("sounds.light"), "1");
    // The flash is a child of the main camera, so it is looked up by path from there.
    engine::SceneObject* quad = main->FindByPath("light");
    ASSERT_NE(quad, nullptr);
    EXPECT_FLOAT_EQ(quad->localPosition().y, 6.5f);
}

TEST_F(Weather, SnowNeedsItsCameraAndItsPatchesChangeOnTheirOwnClock) {
    Package();
    MainCamera();
    SnowManager* s = SnowManager::GetInstance();
    s->OpenSnow();
    // Without a snow camera the bundle still loads and its object appears, but the next frame
    // gives up and returns to None.
    ASSERT_TRUE(FramesUntil([&] { return s->runState() == eSnowRunState::Load; }));
    EXPECT_NE(engine::SceneObject::Find("snow"), nullptr);
    env.Frame(1, 0.0);
    EXPECT_EQ(s->runState(), eSnowRunState::None);

    s->CreateSnowCamera(30, 5, 60, 0, 30, 0, 0);
    s->OpenSnow();
    ASSERT_TRUE(FramesUntil([&] { return s->runState() == eSnowRunState::Update; }));
    const GroundSnowInfo& g = s->groundSnow();
    ASSERT_EQ(g.times.size(), 4u);
    // The patches start one second apart, at 0, 1, 2 and 3, so they do not change together.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(g.times[i], static_cast<float>(i));
    env.Frame(8, 0.25);
    // Eight steps of 0.25 s bring the group from 0 to -20, which is 10 units a second.
    EXPECT_FLOAT_EQ(s->snow().groupList[0]->position().y, -20.0f);
    env.Frame(1, 0.25);
    // The ninth step would give -22.5; the restart lifts the group by 35 to 12.5.
    EXPECT_FLOAT_EQ(s->snow().groupList[0]->position().y, 12.5f);
    EXPECT_TRUE(g.active);
    // After 2.25 s: patch 0 changed at once (reset to 10), 1 and 2 after their second, 3 not yet.
    EXPECT_FLOAT_EQ(g.times[0], 10 - 2.0f);
    // Patch 2 uses up its 2 s in eight frames and is set to 10 on the ninth, with nothing taken
    // off in that frame.
    EXPECT_FLOAT_EQ(g.times[2], 10 - 0.0f);
    EXPECT_FLOAT_EQ(g.times[3], 3 - 2.25f);

    s->CloseSnow();
    EXPECT_TRUE(FramesUntil([&] { return s->runState() == eSnowRunState::None; }, 0.25));
    s->CloseSnow();  // from None: through Release back to None, the camera gone
    s->CreateSnowCamera(30, 5, 60, 0, 30, 0, 0);
    // Making a camera during Release does not stop the closing, and that camera is removed with
    // the rest.
    EXPECT_EQ(s->runState(), eSnowRunState::Release);
    env.Frame(1, 0.0);
    EXPECT_EQ(s->runState(), eSnowRunState::None);
    env.Frame(1, 0.0);
    EXPECT_EQ(engine::SceneObject::Find("SnowCamera"), nullptr);
}

TEST_F(Weather, AMissingBundleOrMainCameraLeavesTheWeatherOff) {
    Package(false);
    MainCamera();
    RainManager* r = RainManager::GetInstance();
    r->OpenRain();
    // Loading has to end even though the bundle cannot be found; otherwise the rain would count as
    // busy for good.
    EXPECT_TRUE(FramesUntil([&] { return !r->loading(); }));
    env.Frame(5, 0.0);
    EXPECT_EQ(r->runState(), eRainRunState::None);
    EXPECT_EQ(engine::SceneObject::Find("rain"), nullptr);

    SnowManager* s = SnowManager::GetInstance();
    s->CreateSnowCamera(30, 5, 60, 0, 30, 0, 0);
    s->OpenSnow();
    ASSERT_TRUE(FramesUntil([&] { return s->runState() == eSnowRunState::Update; }));
    // The snow is running when its main camera goes. The next frame turns it off, and the one
    // after finds its group and camera gone.
    engine::DestroyImmediate(main);
    env.Frame(1, 0.0);
    EXPECT_EQ(s->runState(), eSnowRunState::None);
    env.Frame(1, 0.0);
    EXPECT_EQ(engine::SceneObject::Find("SnowGroup"), nullptr);
    EXPECT_EQ(engine::SceneObject::Find("SnowCamera"), nullptr);
}

TEST_F(Weather, LuaOpensTunesAndClosesTheWeatherAndRefusesWrongTypes) {
    Package();
    MainCamera();
    mgr->DoString("rain = RainManager.GetInstance()\n"
                  "rain:SetRainArg(3, 40) rain:SetSplashArg(true, 2) rain:SetWindArg(true, 0, 6, 15, 5)\n"
                  "rain:SetLightScreenArg(false, 20, 2, 1) rain:SetFloorWaterStrengthArg(true, 0.15, 0.9)\n"
                  "rain:RegisterWindSoundFunc(wind) rain:CreateRainCamera(30, 5, 50, 0, 30, 0, 0) rain:OpenRain()\n"
                  "snow = SnowManager.GetInstance() snow:SetSnowArg(2, 10) snow:SetGroundSnowArg(true, 3)\n"
                  "snow:SetWindArg(true, 6, 15, 5) snow:CreateSnowCamera(30, 5, 60, 0, 30, 0, 0) snow:OpenSnow()\n"
                  "GlobalWindManager.CreateGlobalWindManager():OpenGlobalWind(true)\n");
    RainManager* r = RainManager::GetInstance();
    SnowManager* s = SnowManager::GetInstance();
    ASSERT_TRUE(FramesUntil([&] { return r->runState() == eRainRunState::Update && s->runState() == eSnowRunState::Update; }));
    // The script asked for 3 sheets a group, where the untouched setting gives 2.
    EXPECT_EQ(r->rain().groupList[0]->childCount(), 3);
    EXPECT_EQ(r->splash().list.size(), 2u);
    EXPECT_EQ(s->groundSnow().list.size(), 3u);
    // Each call runs in its own pcall, so a refused argument shows as false and the managers can
    // still be used below.
    for (const char* call : {"rain:SetRainArg('x', 1)", "rain:RegisterWindSoundFunc(5)", "snow:SetGroundSnowArg(true, {})",
                             "rain:CreateRainCamera('a', 1, 1, 1, 1, 1, 1)"}) {
        mgr->DoString(std::string("ok = pcall(function() ") + call + " end)");
        EXPECT_EQ(Eval("ok"), "false") << call;
    }
    mgr->DoString("RainManager.ForceCloseRain() snow:CloseSnow()");
    // The forced close reaches None at once, with no Release frames, while the snow's ordinary
    // close needs time to fall out.
    EXPECT_EQ(r->runState(), eRainRunState::None);
    EXPECT_TRUE(FramesUntil([&] { return s->runState() == eSnowRunState::None; }, 0.25));

    // Closing released the sound function: a gust of the next rain calls nothing.
    mgr->DoString("rain:SetWindArg(true, 0, 6, 0, 5) rain:OpenRain()");
    ASSERT_TRUE(FramesUntil([&] { return r->runState() == eRainRunState::Update; }));
    // The new wind setting has no calm before the gust, so two short frames are enough to reach
    // Add.
    env.Frame(2, 0.1);
    EXPECT_EQ(r->wind().state, SpeedState::Add);
    // Still 0 because the first rain was closed before its 15 s of calm had passed, and the second
    // has no function to call.
    EXPECT_EQ(Eval("sounds.wind"), "0");
}

}  // namespace
