// Mesh effects and keyframed curves from Lua, with the client's own registrations: fields set
// by a script show at the graphic's next rebuild; wrong types and values are script errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/client_lua.h"
#include "engine/application.h"
#include "engine/canvas_renderer.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "tests/client/ui_lua_host_test.h"
#include "tests/engine/engine_test_util.h"
#include "ui/ui_image.h"
#include "ui/text_mesh_effects.h"
#include "ui/ui_text.h"
#include "ui/ui_manager.h"
#include "ui/ui_widgets.h"

namespace {

// Runs short scripts against components added from Lua and checks the outcome from both sides:
// through the global out, which Run hands back as a string, and through the C++ objects the same
// scripts changed. Scene objects are published as Lua globals because a chunk's locals are gone by
// the next Run.
class MeshEffectsLua : public UILuaHostTest {
protected:
    void SetUp() override {
        UILuaHostTest::SetUp();
    }
    // Makes an image under the layer and publishes its scene object as a Lua global of the same
    // name, so script and C++ work on one object. It needs the Lua state that the base SetUp
    // brings up.
    UILib::Image* Image(const char* global, float w, float h) {
        engine::SceneObject* o = engine::SceneObject::Create(global, layer);
        auto* image = o->AddComponent<UILib::Image>();
        o->rectTransform()->SetSizeDelta({w, h});
        o->rectTransform()->SetPivot({0, 0});
        engine::lua::Push(mgr->lua->L(), o);
        lua_setglobal(mgr->lua->L(), global);
        return image;
    }

    // Constructed with the fixture, before SetUp, and destroyed after TearDown, so its lifetime
    // spans every script and frame of a test.
    engine_test::LogCapture capture;
};

TEST_F(MeshEffectsLua, ScriptsSetTheEffectsFieldsAndTheNextRebuildShowsThem) {
    UILib::Image* image = Image("img", 100, 40);
    EXPECT_EQ(Run("local g = img:AddComponent('GraphicColorGradientEffect')\n"
                  "out = g.type .. ' ' .. g.gradientAdjust .. ' ' .. g.startColor.r .. ' ' .. g.endColor.b\n"
                  "g.type = GraphicColorGradientEffect.DirectionType.Horizontal\n"
                  "g.startColor = {r = 0, g = 1, b = 0, a = 1}\n"
                  "g.gradientAdjust = 50"),
              "1 0 1 1");
    Frame();
    // The left edge is half way along already: adjust 50 over a 100-unit span.
    const auto& v = image->canvasRenderer()->vertices();
    // The script left endColor alone, so the gradient runs from green to the default blue. The
    // image is one quad: v[0] on the left is the half-way mix, 127.5 rounded up to 128 in green
    // and blue, and v[2] on the right is pure blue.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].color, (engine::Color32{0, 128, 128, 255}));
    EXPECT_EQ(v[2].color, (engine::Color32{0, 0, 255, 255}));

    UILib::Image* mirrored = Image("mir", 10, 10);
    mirrored->SetSprite(UILib::Image::DefaultWhiteSprite());
    // Both SetNativeSize calls start from the sprite, not from the current rect: the vertical
    // mirror gives 4 x 8, then ImageMirror replaces that with 8 x 4 instead of widening it to 8 x
    // 8.
    EXPECT_EQ(Run("local m = mir:AddComponent('GraphicMirrorEffect')\n"
                  "m.mirrorType = GraphicMirrorEffect.MirrorType.Vertical\n"
                  "m:SetNativeSize()\n"
                  "local f = mir:AddComponent('GraphicFlipEffect') f.type = GraphicFlipEffect.FlipType.None\n"
                  "local i = mir:AddComponent('ImageMirror')\n"
                  "i:SetNativeSize()\n"
                  "out = tostring(m.rectTransform == mir.rectTransform) .. ' ' .. tostring(i.RectTrans == mir.rectTransform) .. ' ' .. "
                  "ImageMirror.AxisX .. ImageMirror.AxisY .. ' ' .. ImageMirror.MirrorDir.Quater .. ' ' .. f.type"),
              "true true 01 2 0");
    // The white sprite is 4 x 4 pixels at 100 per unit over the canvas's 100: doubled upward by
    // the mirror, then sideways by ImageMirror (horizontal after construction).
    EXPECT_EQ(mirrored->rectTransform()->sizeDelta(), (engine::Vector2{8, 4}));
    Frame();
    // A plain quad has four vertices, so a higher count shows that the mirroring reached the mesh.
    EXPECT_GT(mirrored->canvasRenderer()->vertexCount(), 4);

    // Enum fields refuse numbers outside their range as well as strings. The dot in
    // m.SetNativeSize(3) passes the number where the component itself is expected.
    for (const char* bad : {"g.type = 2", "g.type = 'Vertical'", "g.gradientAdjust = 'wide'", "g.startColor = 3",
                            "m.mirrorType = -1", "f.type = 4", "m.SetNativeSize(3)", "m.rectTransform = 'x'"}) {
        // pcall returns false and a message when the snippet raises; tostring keeps only the
        // first, so out is exactly "false".
        EXPECT_EQ(Run(std::string("local g = img:GetComponent('GraphicColorGradientEffect') "
                                  "local m = mir:GetComponent('GraphicMirrorEffect') "
                                  "local f = mir:GetComponent('GraphicFlipEffect') "
                                  "out = tostring(pcall(function() ") +
                      bad + " end))"),
                  "false")
            << bad;
    }
}

TEST_F(MeshEffectsLua, ScriptsPointToggleViewsAndOutlines) {
    engine::SceneObject* o = engine::SceneObject::Create("tog", layer);
    auto* toggle = o->AddComponent<UILib::Toggle>();
    engine::SceneObject* on = engine::SceneObject::Create("on", layer);
    engine::SceneObject* off = engine::SceneObject::Create("off", layer);
    for (auto [name, obj] : {std::pair{"tog", o}, {"onObj", on}, {"offObj", off}}) {
        engine::lua::Push(mgr->lua->L(), obj);
        lua_setglobal(mgr->lua->L(), name);
    }
    // The views are assigned before isOn changes, so the switch to false has objects to act on:
    // onObj goes inactive and offObj active. The script never assigns g.toggle, which already
    // refers to the Toggle on the same object.
    EXPECT_EQ(Run("local g = tog:AddComponent('ToggleViewGovern')\n"
                  "g.onView = onObj g.offView = offObj\n"
                  "tog:GetComponent('UILib.Toggle').isOn = false\n"
                  "local outline = onObj:AddComponent('UILib.Outline')\n"
                  "out = tostring(g.toggle == tog:GetComponent('UILib.Toggle')) .. ' ' .. tostring(onObj.activeSelf) .. ' ' .. "
                  "tostring(offObj.activeSelf) .. ' ' .. tostring(outline.effectDistance.x) .. ' ' .. "
                  "tostring(pcall(function() g.onView = 5 end))"),
              "true false true 1 false");
    // A switch made from C++ swaps the views too, so they follow the toggle itself and not just
    // script writes. It also shows that the refused 5 left onView in place.
    toggle->SetIsOn(true);
    EXPECT_TRUE(on->activeSelf());
    EXPECT_FALSE(off->activeSelf());
}

TEST_F(MeshEffectsLua, ScriptsMakeAndEvaluateCurves) {
    // A key is time, value, in tangent, out tangent, and omitted tangents are 0. Halfway from 0 to
    // 1 the Hermite curve gives 0.5 * 1 + 0.125 * 2 = 0.75; at 2, over a span of 2, it gives 0.5 -
    // 0.5 - 0.125 * 2 * 1 = -0.25. Times outside the keys clamp to the end values, and an empty
    // curve gives 0. AddKey returns the new key's index, or -1 when the time is taken.
    EXPECT_EQ(Run("local c = AnimationCurve.New({{0, 0, 0, 2}, {1, 1}})\n"
                  "local at = c:AddKey(3, -1, 1, 0)\n"
                  "local same = c:AddKey(3, 5)\n"
                  "local e = AnimationCurve.New()\n"
                  "out = string.format('%d %d %d %.4f %.4f %.4f %.4f %.4f %g', c.length, at, same, c:Evaluate(0), c:Evaluate(0.5), "
                  "c:Evaluate(2), c:Evaluate(-1), c:Evaluate(9), e:Evaluate(1))"),
              "3 2 -1 0.0000 0.7500 -0.2500 0.0000 -1.0000 0");
    // A key needs at least a time and a value, both in a constructor table and in AddKey.
    for (const char* bad : {"AnimationCurve.New({{1}})", "AnimationCurve.New(5)", "AnimationCurve.New():Evaluate('x')",
                            "AnimationCurve.New():AddKey(1)"}) {
        EXPECT_EQ(Run(std::string("out = tostring(pcall(function() return ") + bad + " end))"), "false") << bad;
    }
}

TEST_F(MeshEffectsLua, ScriptsDriveTextEffectsAndLinks) {
    engine::SceneObject* o = engine::SceneObject::Create("label", layer);
    auto* text = o->AddComponent<UILib::Text>();
    o->rectTransform()->SetSizeDelta({300, 60});
    text->SetText("ab");
    engine::lua::Push(mgr->lua->L(), o);
    lua_setglobal(mgr->lua->L(), "label");
    // The script sets some fields and only reads others, so the string mixes written values with
    // defaults: bottomColor, both sg fields and the -2.5 of TextLink_2 are untouched.
    EXPECT_EQ(Run("local b = label:AddComponent('TextBoldEffect') b.Strength = 3 b.Alpha = 0.25\n"
                  "local g = label:AddComponent('TextColorGradientEffect') g.topColor = {r = 0, g = 1, b = 0, a = 1}\n"
                  "local s = label:AddComponent('TextSpaceEffect') s.textSpace = 2\n"
                  "local sg = label:AddComponent('TextSpaceColorGradientEffect')\n"
                  "local l = label:AddComponent('TextLink') l.verticalOffset = -6\n"
                  "local l2 = label:AddComponent('TextLink_2')\n"
                  "out = b.Strength .. ' ' .. b.Alpha .. ' ' .. g.topColor.g .. ' ' .. g.bottomColor.b .. ' ' .. s.textSpace .. ' ' .. "
                  "sg.textSpace .. ' ' .. sg.topColor.r .. ' ' .. l.verticalOffset .. ' ' .. l2.verticalOffset"),
              "3 0.25 1 1 2 1 1 -6 -2.5");
    // Reading the C++ component shows that the script's write landed in the object itself, not in
    // a Lua-side copy.
    auto* bold = o->GetComponent<TextBoldEffect>();
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->Strength, 3);
    // The label starts without children, so a count of 1 is the object CreateLink added.
    EXPECT_EQ(Run("label:GetComponent('TextLink'):CreateLink(label:GetComponent('UILib.Text')) out = label.childCount"),
              "1");
    // CreateLink wants the Text component: the label's scene object is refused even though it
    // carries one.
    for (const char* bad : {"b.Strength = 'x'", "b.Alpha = {}", "g.topColor = 3", "s.textSpace = 'wide'", "l.verticalOffset = true",
                            "l:CreateLink(5)", "l:CreateLink(label)"}) {
        EXPECT_EQ(Run(std::string("local b = label:GetComponent('TextBoldEffect') local g = label:GetComponent('TextColorGradientEffect') "
                                  "local s = label:GetComponent('TextSpaceEffect') local l = label:GetComponent('TextLink') "
                                  "out = tostring(pcall(function() ") +
                      bad + " end))"),
                  "false")
            << bad;
    }
}

}  // namespace
