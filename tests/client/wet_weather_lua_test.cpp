// The wet weather as a script drives it through the client's own registrations: a template that
// carries the light, the lighting globals and the wet component, the Util wet calls, wrong
// arguments, and the calls with no wet component in the scene.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "client/client_install.h"
#include "client/client_lua.h"
#include "engine/assets/game_object_template.h"
#include "engine/light.h"
#include "engine/player.h"
#include "screenfx/global_settings.h"
#include "screenfx/pbr_controller.h"
#include "screenfx/wet_effect_setting.h"
#include "tests/core/lua_host_test_support.h"

namespace {

using nlohmann::json;

// Builds a template whose light the wet component brightens when a script asks for rain. The tests
// place it in a scene, call the Util functions from Lua, and read the light, the shader keyword
// and the component's state after player frames. The wanted weather is kept in a global setting
// apart from the component, so it can be set without one. The fixture clears that setting around
// each test.
std::shared_ptr<engine::GameObjectTemplate> WeatherTemplate() {
    engine::TemplateNode root;
    root.name = "weather";
    root.components = {
        {"Light", json{{"intensity", 1.0}, {"color", {1, 1, 1, 1}}}},
        {"PbrController", json{{"ambientMode", "Vector"}, {"AmbientBalance", 0}}},
        {"WetEffectSetting", json{{"lightIntensity", 2.5},
                                  {"lightColor", {0.5, 0.5, 0.6, 1}},
                                  {"_mainLight", {{"ref", ""}, {"component", "Light"}}},
                                  {"lightCurve", json::array()}}},
    };
    return std::make_shared<engine::GameObjectTemplate>("weather", std::vector<engine::TemplateNode>{root});
}

// Adds a ticking player to the Lua host, since the light changes over frames and not within the
// script's call.
class WetWeatherLua : public LuaHostTest {
protected:
    void (*Binder())(lua_State*) override { return &BindAllLua; }
    void SetUp() override {
        client::Install();
        LuaHostTest::SetUp();
        // The setting belongs to the process and not to the scene, so it is cleared here and again
        // in TearDown; a rainy value left behind would change the next test's start.
        GlobalSettings::instance().WetSetting = false;
        player = std::make_unique<engine::Player>();
        // One frame runs before a test places its own objects.
        player->Tick(1.0);
    }
    void TearDown() override {
        GlobalSettings::instance().WetSetting = false;
        // The player ends before the Lua host does, and is shut down before it is freed.
        player->Shutdown();
        player.reset();
        LuaHostTest::TearDown();
    }
    std::string Eval(const std::string& expr) {
        mgr->DoString("__r = tostring(" + expr + ")");
        return GlobalText("__r");
    }
    // Whether the chunk raised a Lua error.
    bool Fails(const std::string& chunk) {
        // pcall's first value is the success flag, and "false" means an error was raised. The
        // chunk has to compile, since pcall catches errors raised while running, not a syntax
        // error in the text around it.
        return Eval("select(1, pcall(function() " + chunk + " end))") == "false";
    }

    std::unique_ptr<engine::Player> player;
};

TEST_F(WetWeatherLua, AScriptBringsRainToATemplatesLight) {
    engine::SceneObject* o = engine::Instantiate(WeatherTemplate());
    ASSERT_NE(o, nullptr);
    auto* wet = o->GetComponent<WetEffectSetting>();
    ASSERT_NE(wet, nullptr);
    // The placed component registers itself as the one the Util calls act on.
    EXPECT_EQ(WetEffectSetting::Instance(), wet);
    ASSERT_NE(o->GetComponent<PbrController>(), nullptr);

    mgr->DoString("light = SceneObject.Find('weather'):GetComponent('Light')\nUtil.SetWetSetting(true)");
    // Asking for rain does not touch the light until a frame has run.
    EXPECT_EQ(Eval("string.format('%.2f', light.intensity)"), "1.00");
    // Fifty frames of 0.02 s make one second, long enough for the light to go from 1.0 to the
    // template's 2.5.
    for (int i = 0; i < 50; ++i) player->Tick(0.02);
    EXPECT_EQ(Eval("string.format('%.2f', light.intensity)"), "2.50");
    EXPECT_EQ(wet->currentWeatherState(), WetEffectSetting::WeatherState::Rainy);
    EXPECT_TRUE(engine::Shader::IsKeywordEnabled("WET_ON"));
    // The template's controller runs on its own frames.
    EXPECT_NEAR(engine::Shader::GetGlobalVector("XSHAr").w, 0.25f - 0.00820181426f, 1e-6f);

    mgr->DoString("Util.OpenRippleEffect()");
    EXPECT_TRUE(wet->rippleEffectEnabled());
    // Opening the ripples turns the wet keyword off, so the two effects do not show together here.
    EXPECT_FALSE(engine::Shader::IsKeywordEnabled("WET_ON"));
    mgr->DoString("Util.SetWetEffectIndex(0) Util.CloseRippleEffect() Util.CloseWetEffect()");
    EXPECT_FALSE(wet->rippleEffectEnabled());
    EXPECT_FALSE(wet->wetEffectEnabled());
    // The index set here is read back from the component, after the 0 set above.
    mgr->DoString("Util.OpenWetEffect() Util.SetWetEffectIndex(1)");
    EXPECT_TRUE(wet->wetEffectEnabled());
    EXPECT_EQ(wet->currentRippleEffectIndex(), 1);

    mgr->DoString("Util.ForceSetWeatherState(false, true)");
    EXPECT_EQ(wet->currentWeatherState(), WetEffectSetting::WeatherState::Normal);
    // Forcing the normal weather puts the light back with no frame in between, unlike the gradual
    // change above, and clears the wanted setting as well.
    EXPECT_EQ(Eval("string.format('%.2f', light.intensity)"), "1.00");
    EXPECT_FALSE(GlobalSettings::instance().WetSetting);

    EXPECT_EQ(Eval("Util.IsFunExist('SetWetSetting')"), "true");
    EXPECT_EQ(Eval("Util.IsFunExist('CloseRippleEffect')"), "true");
    // The number 1 is refused where a boolean is expected: the arguments are checked by type, not
    // by Lua's idea of truth.
    for (const char* bad : {"Util.SetWetSetting('yes')", "Util.SetWetEffectIndex('one')", "Util.ForceSetWeatherState(1, true)"})
        EXPECT_TRUE(Fails(bad)) << bad;
    // The refused calls changed neither the setting nor the state.
    EXPECT_FALSE(GlobalSettings::instance().WetSetting);
    EXPECT_EQ(wet->currentWeatherState(), WetEffectSetting::WeatherState::Normal);
}

TEST_F(WetWeatherLua, WithoutAWetComponentOnlyTheWantedWeatherIsKept) {
    // The checks below mean something only if no component is left over from an earlier test.
    ASSERT_EQ(WetEffectSetting::Instance(), nullptr);
    mgr->DoString(
        "Util.SetWetEffectIndex(1) Util.OpenWetEffect() Util.OpenRippleEffect() Util.CloseRippleEffect() "
        "Util.CloseWetEffect() Util.ForceSetWeatherState(true, true)");
    EXPECT_FALSE(GlobalSettings::instance().WetSetting);  // forcing needs the component
    EXPECT_FALSE(engine::Shader::IsKeywordEnabled("WET_ON"));
    // The plain setter differs from forcing: it records the wanted weather even with no component
    // to act on it.
    mgr->DoString("Util.SetWetSetting(true)");
    EXPECT_TRUE(GlobalSettings::instance().WetSetting);
}

}  // namespace
