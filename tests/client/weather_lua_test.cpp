// The scene's wind and weather as a script drives them through the client's own Lua binder: the
// wind's globals over time, freezing and direct writes, and the one manager behind every call.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "client/client_install.h"
#include "client/client_lua.h"
#include "engine/assets/asset_types.h"
#include "engine/player.h"
#include "engine/time.h"
#include "tests/core/lua_host_test_support.h"
#include "world/global_wind_manager.h"

namespace {

using engine::Shader;
using engine::Vector4;

// Sets the wind from Lua and reads the result from the shader globals after a player frame. The
// player's clock supplies the time behind the sway, so the expected vectors hold for a known
// moment. The order in the test matters: the wind is closed before values are written directly,
// and opened again before the sway is expected back.
class WeatherLua : public LuaHostTest {
protected:
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        client::Install();
        LuaHostTest::SetUp();
        player = std::make_unique<engine::Player>();
    }
    void TearDown() override {
        // The player shuts down while the Lua host is still up, since the base class ends that
        // host last.
        player->Shutdown();
        player.reset();
        LuaHostTest::TearDown();
    }
    // Passes the text through the global __r; for pcall, tostring keeps the first value, the
    // success flag.
    std::string Eval(const std::string& expr) {
        mgr->DoString("__r = tostring(" + expr + ")");
        return GlobalText("__r");
    }
    static void ExpectNear(const Vector4& got, const Vector4& want) {
        EXPECT_NEAR(got.x, want.x, 1e-4);
        EXPECT_NEAR(got.y, want.y, 1e-4);
        EXPECT_NEAR(got.z, want.z, 1e-4);
        EXPECT_NEAR(got.w, want.w, 1e-4);
    }
    std::unique_ptr<engine::Player> player;
};

TEST_F(WeatherLua, TheWindSwaysWithTimeFreezesWhenClosedAndKeepsDirectValues) {
    mgr->DoString("wind = GlobalWindManager.CreateGlobalWindManager()");
    EXPECT_EQ(Eval("wind == GlobalWindManager.CreateGlobalWindManager()"), "true");
    ASSERT_NE(GlobalWindManager::GlobaWindManagerObject(), nullptr);
    EXPECT_EQ(GlobalWindManager::GlobaWindManagerObject()->name(), "GlobaWindManagerObject");

    // Moves the clock to 2 s whatever time has already passed, because the expected numbers belong
    // to that moment. The frame that follows adds no time.
    player->AdvanceClock(2.0 - engine::Time::realtimeSinceStartup());
    player->Tick(0);
    ExpectNear(Shader::GetGlobalVector("_Wind_VertexColor"), {0.8479f, 0.09975f, 0.7980f, 0.1f});
    ExpectNear(Shader::GetGlobalVector("_Wind_UV"), {0.0989f, 0, -0.0146f, 0});
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Detail_Amp"), 0.13f);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Branch_Amp"), 0.3f);

    mgr->DoString("wind:OpenGlobalWind(false); wind:SetShaderWindDirectly(1, 2, 3, 4, 5, 6, 7, 8)");
    // With the wind closed, half a second passes without the frame replacing the direct values.
    player->Tick(0.5);
    ExpectNear(Shader::GetGlobalVector("_Wind_VertexColor"), {1, 2, 3, 4});
    ExpectNear(Shader::GetGlobalVector("_Wind_UV"), {5, 6, 7, 8});

    mgr->DoString("wind:SetVectorColorWindArg(0.5, 0.25); wind:SetArg(1, 1, 1, 1, 1, 1, 9); wind:OpenGlobalWind(true)");
    // Both amplitudes are in the globals before another frame has run.
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Detail_Amp"), 0.5f);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Branch_Amp"), 0.25f);
    player->Tick(0.5);
    // With the first arguments all 1, the first three components are the plain sine of the clock,
    // and the last argument, 9, is passed on as w.
    const float s = static_cast<float>(std::sin(engine::Time::realtimeSinceStartup()));
    ExpectNear(Shader::GetGlobalVector("_Wind_VertexColor"), {s, s, s, 9});

    EXPECT_EQ(Eval("pcall(function() wind:OpenGlobalWind({}) end)"), "false");
}

}  // namespace
