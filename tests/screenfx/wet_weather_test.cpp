// The scene's wet weather as a placed WetEffectSetting shows it: keywords and globals of the wet
// and ripple switches, the weather switch with its cooldown, the light transition, thunder, the
// broken-light guard, forced states and a scene without a main light.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/light.h"
#include "engine/player.h"
#include "engine/random.h"
#include "engine/time.h"
#include "screenfx/global_settings.h"
#include "screenfx/wet_effect_setting.h"
#include "tests/engine/engine_test_util.h"

namespace {

using engine::Color;
using engine::Shader;
using State = WetEffectSetting::WeatherState;

// Drives one WetEffectSetting on a manual clock and reads the results from shader keywords, shader
// globals and the main light. Place builds the scene object inactive, applies the test's changes
// and then activates it. A test next flips GlobalSettings::WetSetting or calls the component
// directly, and Frame advances the clock so that the component can react. The settings object and
// the shader keywords outlive a test, so the fixture resets them. Colours and intensities move
// between the dry values given to the light and the rain values given to the component.
constexpr Color kDry{1, 0.9f, 0.8f, 1};
constexpr Color kRain{0.2f, 0.3f, 0.4f, 1};

// Compares channel by channel, alpha included, so a failure names the channel that is off. The
// tolerance of 1e-6 leaves room for float rounding near 1 but not for a transition that stopped
// early.
void ExpectColor(Color got, Color want) {
    EXPECT_NEAR(got.r, want.r, 1e-6f);
    EXPECT_NEAR(got.g, want.g, 1e-6f);
    EXPECT_NEAR(got.b, want.b, 1e-6f);
    EXPECT_NEAR(got.a, want.a, 1e-6f);
}

class WetWeather : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture per test, but the settings singleton and the keywords are
    // process-wide. Without these resets a test would start with the rain or ripple state of the
    // one before it.
    void SetUp() override {
        GlobalSettings::instance().WetSetting = false;
        Shader::DisableKeyword("WET_ON");
        Shader::DisableKeyword("RIPPLE_ON");
        player.Tick(1.0);  // the scene has run a while
    }
    // Several tests end with the switch on, so it is put back for whatever runs next in this
    // process.
    void TearDown() override { GlobalSettings::instance().WetSetting = false; }

    // A scene object with its main light and the wet component, set up by `edit` before it wakes.
    template <class F>
    WetEffectSetting* Place(F edit, bool withLight = true) {
        engine::SceneObject* o = engine::SceneObject::Create("Weather");
        o->SetActive(false);
        if (withLight) {
            light = o->AddComponent<engine::Light>();
            light->SetIntensity(1);
            light->SetColor(kDry);
        }
        WetEffectSetting* w = o->AddComponent<WetEffectSetting>();
        // With withLight false this is the fixture's pointer as it stands: null, unless an earlier
        // Place in the same test added a light.
        w->_mainLight = light;
        // The rain defaults go in before `edit` runs, so a test can override them, as with an
        // intensity of 0 or 20.
        w->lightIntensity = 2.5f;
        w->lightColor = kRain;
        edit(*w);
        o->SetActive(true);
        return w;
    }
    WetEffectSetting* Place() {
        return Place([](WetEffectSetting&) {});
    }
    // The default step of 0.05 s makes 20 frames a second; loops below count on it, for example
    // 800 frames for 40 s.
    void Frame(double dt = 0.05) { player.Tick(dt); }
    static bool Wet() { return Shader::IsKeywordEnabled("WET_ON"); }
    static bool Ripple() { return Shader::IsKeywordEnabled("RIPPLE_ON"); }
    // The expected easing curve for t in 0 to 1. It is flat at both ends and passes through 0.5 at
    // t = 0.5; at t = 0.125 it gives 0.015625 * 2.75, about 0.043.
    static float Smooth(float t) { return t * t * (3 - 2 * t); }

    engine::Player player{engine::ClockKind::Manual};
    // Null until Place adds a light. A second Place in the same test points it at the newer
    // object's light.
    engine::Light* light = nullptr;
};

TEST_F(WetWeather, KeywordsFollowTheWetAndRippleSwitches) {
    WetEffectSetting* w = Place();
    struct Case {
        bool wet, ripple, wantWet, wantRipple;
    };
    // The last row is the one that matters most: with both switches on, ripple wins and WET_ON
    // stays off.
    const Case cases[] = {
        {false, false, false, false}, {true, false, true, false}, {false, true, false, true}, {true, true, false, true},
    };
    for (const Case& c : cases) {
        // Forced, so a row is published even if it matches the state already set.
        w->SetWetEffectState(c.wet, c.ripple, 0, true);
        EXPECT_EQ(Wet(), c.wantWet) << c.wet << c.ripple;
        EXPECT_EQ(Ripple(), c.wantRipple) << c.wet << c.ripple;
    }
    // Unchanged values without forcing publish nothing.
    Shader::SetGlobalFloat("_WetFactor", 99);
    // The loop left ripple on, so clearing the keyword by hand and planting 99 in the global makes
    // any republishing visible.
    Shader::DisableKeyword("RIPPLE_ON");
    w->SetWetEffectState(true, true, 0, false);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_WetFactor"), 99);
    EXPECT_FALSE(Ripple());
    w->SetWetEffectState(true, true, 0, true);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_WetFactor"), 0.2f);

    // Disabled: both keywords off.
    w->SetEnabled(false);
    EXPECT_FALSE(Wet());
    EXPECT_FALSE(Ripple());
}

TEST_F(WetWeather, RippleSetsPublishTheirValuesAndTexturesFallBack) {
    auto tex = std::make_shared<engine::Texture2D>("ripple", 4, 4);
    auto bump = std::make_shared<engine::Texture2D>("bump", 4, 4);
    WetEffectSetting* w = Place([&](WetEffectSetting& s) {
        s.rippleTex2 = tex;  // set 0 has no texture of its own
        s.wetBumpTex = bump;
        s.rippleSpeed2 = 12;
        s.rippleStrength2 = 0.7f;
        s.rippleTillingOffset2 = {8, 8, 1, 1};
    });
    // Set 0 is current after waking and has no texture, so the one given to set 1 is published
    // instead.
    EXPECT_EQ(Shader::GetGlobalTexture("_RippleTex"), tex);
    EXPECT_EQ(Shader::GetGlobalTexture("_WetBumpTex"), bump);
    // The fields ending in 2 belong to index 1. Set 0 therefore still shows its default speed of
    // 30, not 12.
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_RippleSpeed"), 30);
    EXPECT_EQ(Shader::GetGlobalVector("_WetBumpTilingOffset1"), (engine::Vector4{0.52f, 0.15f, 0.12f, 0.13f}));
    EXPECT_EQ(Shader::GetGlobalColor("_SpecColor"), (Color{1, 1, 1, 1}));

    w->SetWetEffectIndex(7);  // clamped to set 1
    EXPECT_EQ(w->currentRippleEffectIndex(), 1);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_RippleSpeed"), 12);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_RippleStrength"), 0.7f);
    EXPECT_EQ(Shader::GetGlobalVector("_RippleTillingOffset"), (engine::Vector4{8, 8, 1, 1}));
    w->SetWetEffectIndex(-3);
    EXPECT_EQ(w->currentRippleEffectIndex(), 0);

    w->OpenRippleEffectState();  // ripple on takes set 1
    EXPECT_TRUE(w->rippleEffectEnabled());
    EXPECT_EQ(w->currentRippleEffectIndex(), 1);
    // Wet is switched on while ripple is active: the flag is remembered but the keyword stays off
    // until ripple closes, which is why WET_ON appears below without another call.
    w->OpenWetEffect();
    EXPECT_TRUE(w->wetEffectEnabled());
    EXPECT_FALSE(Wet());  // ripple replaces wet
    w->CloseRippleEffectState();
    EXPECT_EQ(w->currentRippleEffectIndex(), 0);
    EXPECT_TRUE(Wet());
    w->CloseWeteffect();
    EXPECT_FALSE(Wet());
}

TEST_F(WetWeather, RainComesInOnASmoothStepAndGoesBackToDryAndNormal) {
    WetEffectSetting* w = Place();
    GlobalSettings::instance().WetSetting = true;
    // The frame that notices the switch also advances the transition by its own 0.1 s. Over a
    // duration of 0.8 s that is t = 0.125, the value used for the intensity below.
    Frame(0.1);
    EXPECT_EQ(w->currentWeatherState(), State::TransitionToRainy);
    EXPECT_TRUE(Wet());  // at once
    EXPECT_TRUE(w->IsRainy());
    EXPECT_TRUE(w->IsTransitioning());
    EXPECT_NEAR(light->intensity(), 1 + 1.5f * Smooth(0.125f), 1e-5f);
    for (int i = 0; i < 3; ++i) Frame(0.1);  // 0.4 s: halfway
    // At t = 0.5 the smooth step is 0.5 as well, so the light stands at 1 + 1.5 * 0.5 = 1.75.
    EXPECT_NEAR(light->intensity(), 1.75f, 1e-4f);
    EXPECT_NEAR(light->color().r, (kDry.r + kRain.r) / 2, 1e-4f);
    for (int i = 0; i < 4; ++i) Frame(0.1);
    EXPECT_EQ(w->currentWeatherState(), State::Rainy);
    EXPECT_FALSE(w->IsTransitioning());
    EXPECT_FLOAT_EQ(light->intensity(), 2.5f);
    ExpectColor(light->color(), kRain);

    GlobalSettings::instance().WetSetting = false;
    Frame(0.1);
    EXPECT_EQ(w->currentWeatherState(), State::TransitionToNormal);
    // The wet effect stays on while the light returns and goes off once the state reaches Normal.
    EXPECT_TRUE(w->wetEffectEnabled());
    // With the frame above this makes 0.9 s, one frame more than the transition needs, so rounding
    // in the summed steps cannot leave it unfinished.
    for (int i = 0; i < 8; ++i) Frame(0.1);
    EXPECT_EQ(w->currentWeatherState(), State::Normal);
    EXPECT_FALSE(w->wetEffectEnabled());
    EXPECT_FALSE(Wet());
    EXPECT_FLOAT_EQ(light->intensity(), 1);
    ExpectColor(light->color(), kDry);
}

TEST_F(WetWeather, ASecondSwitchWithinTheCooldownWaitsForIt) {
    WetEffectSetting* w = Place();
    constexpr double kStep = 0.0625;  // exact in binary: the frame times add up exactly
    GlobalSettings::instance().WetSetting = true;
    Frame(kStep);
    // Read after the frame, because the switch is taken during it and the cooldown counts from
    // that frame's time.
    const double switched = engine::Time::time();
    GlobalSettings::instance().WetSetting = false;
    // The flag is checked at 0, 0.0625, 0.125 and 0.1875 s. The next frame lands on 0.25 s, the
    // first beyond the 0.2 s cooldown, and ends the loop.
    while (engine::Time::time() - switched < 0.2) {
        EXPECT_TRUE(w->wetFlag()) << engine::Time::time() - switched;
        Frame(kStep);
    }
    // The first frame after the cooldown takes it.
    EXPECT_FALSE(w->wetFlag());
    EXPECT_EQ(w->currentWeatherState(), State::TransitionToNormal);
}

TEST_F(WetWeather, RainWithoutItsOwnIntensityMovesOnlyTheColour) {
    // An intensity of 0 means the rain has none of its own, so the light must keep its dry value
    // of 1 rather than fade to black.
    WetEffectSetting* w = Place([](WetEffectSetting& s) { s.lightIntensity = 0; });
    GlobalSettings::instance().WetSetting = true;
    for (int i = 0; i < 20; ++i) {
        Frame();
        EXPECT_FLOAT_EQ(light->intensity(), 1);
    }
    EXPECT_EQ(w->currentWeatherState(), State::Rainy);
    ExpectColor(light->color(), kRain);
}

TEST_F(WetWeather, ThunderFlashesOnTheFirstRainFrameThenEveryEightToElevenSeconds) {
    // A fixed seed keeps the random gaps between flashes the same from run to run.
    engine::Random::InitState(42);
    Place([](WetEffectSetting& s) {
        s.lightIntensity = 20;  // the base is held to 15
        // Shorter than one frame of 0.05 s, so the light is at its rain base from the first frame
        // and any other level must be a flash.
        s.transitionDuration = 0.01f;
        s.lightCurve.AddKey({0, 4});
        s.lightCurve.AddKey({0.2f, 4});
    });
    GlobalSettings::instance().WetSetting = true;
    std::vector<double> starts, ends;
    double firstRainFrame = 0;
    bool flashing = false;
    for (int i = 0; i < 800; ++i) {  // 40 s
        Frame();
        if (i == 0) firstRainFrame = engine::Time::time();
        const float v = light->intensity();
        EXPECT_LE(v, 30.0f);
        // The threshold sits just above the base of 15, so the start and end of a flash show up as
        // changes of this flag.
        const bool now = v > 15.5f;
        if (!now) {
            EXPECT_FLOAT_EQ(v, 15.0f) << engine::Time::time();
        }
        if (now && !flashing) starts.push_back(engine::Time::time());
        if (!now && flashing) ends.push_back(engine::Time::time());
        flashing = now;
    }
    // Even with the longest gaps, a flash of about 0.2 s plus 11 s puts the third start near 22.5
    // s, well inside the 40 s. The assertion also protects the indexing below.
    ASSERT_GE(starts.size(), 3u);
    EXPECT_EQ(starts[0], firstRainFrame);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        // The gap runs from the end of one flash to the start of the next, with one frame of slack
        // because both times are seen only at frame steps.
        EXPECT_GE(starts[i] - ends[i - 1], 8.0 - 0.05);
        EXPECT_LE(starts[i] - ends[i - 1], 11.0 + 0.05);
    }
}

TEST_F(WetWeather, ACurveWithoutKeysGivesNoThunder) {
    WetEffectSetting* w = Place();
    EXPECT_FALSE(w->thunderOn());
    w->OpenThunder();
    EXPECT_FALSE(w->thunderOn());
    w->ForceSetWeatherState(true, true);
    // Two seconds of rain are enough here, since with a keyed curve the first flash comes on the
    // first rain frame.
    for (int i = 0; i < 40; ++i) {
        Frame();
        EXPECT_FLOAT_EQ(light->intensity(), 2.5f);
    }
}

TEST_F(WetWeather, ABrokenLightIsResetToItsDryValues) {
    // One key is enough for thunder to count as on, which the loop checks after the reset.
    WetEffectSetting* w = Place([](WetEffectSetting& s) { s.lightCurve.AddKey({0, 1}); });
    w->ForceSetWeatherState(true, true);
    Frame();
    // NaN fails ordinary comparisons and needs its own case; 61 is just over the limit of 60.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), 61.0f}) {
        // A new capture per value, so the warning for NaN cannot satisfy the check for 61.
        engine_test::LogCapture log;
        light->SetIntensity(bad);
        Frame();
        EXPECT_TRUE(log.Has(engine::LogType::Warning, std::isnan(bad) ? "检测到光照异常值: NaN，正在重置到安全状态"
                                                                       : "检测到光照异常值: 61，正在重置到安全状态"))
            << bad;
        EXPECT_TRUE(w->thunderOn());  // still raining
        EXPECT_FALSE(w->IsTransitioning());
        ExpectColor(light->color(), kDry);
    }
    // Exactly twice the ceiling is still a working light.
    engine_test::LogCapture log;
    light->SetIntensity(60);
    Frame();
    EXPECT_EQ(log.Count(engine::LogType::Warning), 0);
}

TEST_F(WetWeather, AForcedStateIsImmediateOrAnOrdinaryTransition) {
    WetEffectSetting* w = Place();
    w->ForceSetWeatherState(true, true);
    EXPECT_EQ(w->currentWeatherState(), State::Rainy);
    EXPECT_FLOAT_EQ(light->intensity(), 2.5f);
    ExpectColor(light->color(), kRain);
    EXPECT_TRUE(Wet());
    // Forcing also writes the global switch. Otherwise the next frame would see the switch and the
    // state disagree and start a transition back.
    EXPECT_TRUE(GlobalSettings::instance().WetSetting);
    Frame();
    EXPECT_FALSE(w->IsTransitioning());

    // Without the immediate flag only the switch changes; the next frame picks it up like any
    // other change.
    w->ForceSetWeatherState(false, false);
    EXPECT_EQ(w->currentWeatherState(), State::Rainy);  // nothing yet
    EXPECT_FALSE(GlobalSettings::instance().WetSetting);
    Frame();
    EXPECT_EQ(w->currentWeatherState(), State::TransitionToNormal);
    EXPECT_TRUE(w->IsTransitioning());
}

TEST_F(WetWeather, WithoutAMainLightOnlyKeywordsAndGlobalsWork) {
    WetEffectSetting* w = Place([](WetEffectSetting& s) { s.lightCurve.AddKey({0, 3}); }, false);
    GlobalSettings::instance().WetSetting = true;
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_FALSE(w->IsTransitioning());
    // After 1.5 s with the switch on the state is still Normal: without a light the switch starts
    // no transition. The direct calls below still work.
    EXPECT_EQ(w->currentWeatherState(), State::Normal);
    w->OpenWetEffect();
    EXPECT_TRUE(Wet());
    w->ForceSetWeatherState(true, true);
    EXPECT_EQ(w->currentWeatherState(), State::Rainy);
}

TEST_F(WetWeather, TheLiveComponentIsTheLastOneMade) {
    WetEffectSetting* a = Place();
    EXPECT_EQ(WetEffectSetting::Instance(), a);
    WetEffectSetting* b = Place();
    EXPECT_EQ(WetEffectSetting::Instance(), b);
    // The first component still exists, yet the instance becomes null instead of falling back to
    // it.
    engine::DestroyImmediate(b->sceneObject());
    EXPECT_EQ(WetEffectSetting::Instance(), nullptr);
}

}  // namespace
