// HUD texts on the manual clock, stepped by the one control component after every late step:
// the end rule (the first step past the end is still drawn), one callback per run, restarts,
// the curves on the parent and the mesh text, and a pass that starts over when a callback
// takes a text off the list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation_curve.h"
#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/player.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "foundation/singleton.h"
#include "tests/engine/engine_test_util.h"
#include "ui/hud_text.h"
#include "ui/ui_mesh_text.h"

using engine::Vector3;
using Curve = HUDText::Curve;

namespace {

// value = slope * t.
Curve Line(float slope) {
    auto c = std::make_shared<engine::AnimationCurve>();
    c->AddKey({0, 0, slope, slope});
    c->AddKey({100, 100 * slope, slope, slope});
    return c;
}

class HudTexts : public testing::Test {
protected:
    void SetUp() override {
        player = std::make_unique<engine::Player>();
        engine::SceneObject::Create("control")->AddComponent<HUDTextControl>();
        lua.Start();
        BindEngineLua(lua.L());
        lua.DoString("calls = {}");
        player->Tick(1.0);  // the clock away from zero
    }
    void TearDown() override {
        player->Shutdown();
        player.reset();
        SingletonRegistry::DestroyAll();
    }
    // A text object with its mesh text, under an anchor that the animation moves.
    engine::SceneObject* Text(const char* name, Vector3 anchorAt = {}) {
        engine::SceneObject* anchor = engine::SceneObject::Create(std::string(name) + " anchor");
        anchor->SetLocalPosition(anchorAt);
        engine::SceneObject* o = UIMeshText::Create(anchor)->sceneObject();
        o->SetName(name);
        engine::lua::Push(lua.L(), o);
        lua_setglobal(lua.L(), name);
        return o;
    }
    // A Lua function that counts its calls in calls[name] and runs `body`.
    engine::lua::LuaFunction Callback(const std::string& name, const std::string& body = "") {
        lua.DoString("function cb_" + name + "() calls." + name + " = (calls." + name + " or 0) + 1 " + body + " end");
        lua_getglobal(lua.L(), ("cb_" + name).c_str());
        auto f = engine::lua::LuaFunction::FromStack(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return f;
    }
    int Calls(const std::string& name) {
        lua.DoString("probe = calls." + name + " or 0");
        lua_getglobal(lua.L(), "probe");
        const int n = static_cast<int>(lua_tointeger(lua.L(), -1));
        lua_pop(lua.L(), 1);
        return n;
    }

    engine_test::LogCapture capture;
    std::unique_ptr<engine::Player> player;
    engine::lua::LuaState lua;
};

TEST_F(HudTexts, TheStepPastTheEndIsDrawnAndTheNextEndsTheTextWithOneCallback) {
    engine::SceneObject* o = Text("hit", {0, 100, 0});
    HUDText* t = HUDText::begin(o, 3.0f, nullptr, Line(10), nullptr, nullptr, {}, Callback("hit"));
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(HUDText::all_stop);
    std::vector<float> drawn;
    for (int i = 0; i < 10; ++i) {
        player->Tick(0.5);
        if (!t->stoped) drawn.push_back(t->tm);
        if (i == 6) {
            EXPECT_EQ(Calls("hit"), 0) << "still running at 3.5";
        }
    }
    EXPECT_EQ(drawn, (std::vector<float>{0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f}));
    EXPECT_EQ(Calls("hit"), 1);
    EXPECT_TRUE(t->stoped);
    EXPECT_TRUE(HUDText::all_stop);
    // The last drawn step left the parent at 100 + 10 x 3.5.
    EXPECT_FLOAT_EQ(o->parent()->localPosition().y, 135.0f);

    // Restarted after every text ended: back to the start, animated again, called back again.
    t->Restart();
    EXPECT_FALSE(HUDText::all_stop);
    EXPECT_FLOAT_EQ(o->parent()->localPosition().y, 100.0f);
    for (int i = 0; i < 7; ++i) player->Tick(0.5);
    EXPECT_EQ(Calls("hit"), 1);
    player->Tick(0.5);
    EXPECT_EQ(Calls("hit"), 2);

    // Stopped by hand: ended without its callback.
    t->Restart();
    t->stop();
    for (int i = 0; i < 10; ++i) player->Tick(0.5);
    EXPECT_EQ(Calls("hit"), 2);
}

TEST_F(HudTexts, CurvesMoveTurnAndScaleTheParentAndFadeTheMeshText) {
    engine::SceneObject* o = Text("crit", {5, 0, 0});
    o->parent()->SetLocalScale({3, 3, 3});
    auto down = std::make_shared<engine::AnimationCurve>();
    down->AddKey({0, 1, -2, -2});
    down->AddKey({10, -19, -2, -2});  // alpha 1 - 2t: below zero after 0.5 s
    HUDText::begin(o, Line(1), Line(2), Line(3), Line(0.5f), nullptr, nullptr, Line(90), 5.0f, {4, 2}, down, {});
    player->Tick(1.0);
    engine::SceneObject* anchor = o->parent();
    EXPECT_FLOAT_EQ(anchor->localPosition().x, 6.0f);  // 5 + 1 x 1
    EXPECT_FLOAT_EQ(anchor->localPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(anchor->localPosition().z, 3.0f);
    EXPECT_NEAR(anchor->localEulerAngles().z, 90.0f, 1e-3f);
    // The scale is the curve's own value, not a factor on the cached scale.
    EXPECT_FLOAT_EQ(anchor->localScale().x, 0.5f);
    UIMeshText* mesh = o->GetComponent<UIMeshText>();
    EXPECT_EQ(mesh->ExtraOffset, (engine::Vector2{4, 2}));
    engine::MaterialPropertyBlock block;
    mesh->meshRenderer->GetPropertyBlock(block);
    EXPECT_EQ(block.GetFloat("_Alpha"), 0.0f);  // -1 clamped

    // Restart puts position, scale and alpha back; the rotation stays where it was.
    o->GetComponent<HUDText>()->Restart();
    player->Tick(0.0);
    EXPECT_FLOAT_EQ(anchor->localPosition().x, 5.0f);
    EXPECT_NEAR(anchor->localEulerAngles().z, 0.0f, 1e-3f);  // the curve's value at 0
    mesh->meshRenderer->GetPropertyBlock(block);
    EXPECT_EQ(block.GetFloat("_Alpha"), 1.0f);
}

TEST_F(HudTexts, ACallbackThatTakesTextsOffTheListStartsThePassOver) {
    // The first text's callback disables its own object and the third text's: the second is
    // still stepped in that frame, the third no more.
    engine::SceneObject* first = Text("first");
    engine::SceneObject* second = Text("second");
    engine::SceneObject* third = Text("third");
    HUDText* a = HUDText::begin(first, 1.0f, Line(1), nullptr, nullptr, nullptr, {},
                                Callback("first", "first:SetActive(false) third:SetActive(false)"));
    HUDText* b = HUDText::begin(second, 10.0f, Line(1), nullptr, nullptr, nullptr, {}, {});
    HUDText* c = HUDText::begin(third, 10.0f, Line(1), nullptr, nullptr, nullptr, {}, {});
    ASSERT_EQ(HUDText::sHUDTextList.size, 3);
    player->Tick(0.6);
    player->Tick(0.6);  // a: past its end, still drawn
    const double cStepped = c->lastCurveTime;
    player->Tick(0.6);  // a ends and calls back
    EXPECT_EQ(Calls("first"), 1);
    EXPECT_DOUBLE_EQ(b->lastCurveTime, engine::Time::realtimeSinceStartup());
    EXPECT_DOUBLE_EQ(c->lastCurveTime, cStepped);
    ASSERT_EQ(HUDText::sHUDTextList.size, 1);
    EXPECT_EQ(HUDText::sHUDTextList[0], b);
    EXPECT_FALSE(HUDText::all_stop);

    // Enabled again: back in the pass, where it had stopped (disabling does not end a text).
    third->SetActive(true);
    player->Tick(0.6);
    EXPECT_EQ(HUDText::sHUDTextList.size, 2);
    EXPECT_DOUBLE_EQ(c->lastCurveTime, engine::Time::realtimeSinceStartup());
    EXPECT_FALSE(c->stoped);
    EXPECT_TRUE(a->stoped);
}

TEST_F(HudTexts, BeginAgainOnTheSameObjectRestartsWithTheNewValues) {
    engine::SceneObject* o = Text("again", {0, 10, 0});
    HUDText* t = HUDText::begin(o, 1.0f, nullptr, Line(10), nullptr, nullptr, {}, {});
    player->Tick(0.5);
    EXPECT_FLOAT_EQ(o->parent()->localPosition().y, 15.0f);
    // The start values are cached again: the parent's position now.
    HUDText* u = HUDText::begin(o, 2.0f, nullptr, Line(-10), nullptr, nullptr, {}, {});
    EXPECT_EQ(u, t);
    EXPECT_EQ(o->GetComponent<HUDText>(), t);
    player->Tick(0.5);
    EXPECT_FLOAT_EQ(o->parent()->localPosition().y, 10.0f);  // 15 - 10 x 0.5
    EXPECT_EQ(t->duration, 2.0f);
    EXPECT_EQ(HUDText::begin(nullptr, 1.0f, nullptr, nullptr, nullptr, nullptr, {}, {}), nullptr);
}

}  // namespace
