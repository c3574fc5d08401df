// The UI library from Lua, with the client's own registrations: constants, utilities, widgets,
// atlases and pointer queries on the UI root the start-up builds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/client_lua.h"
#include "core/common_const.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/canvas_renderer.h"
#include "engine/input.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "tests/client/ui_lua_host_test.h"
#include "tests/engine/engine_test_util.h"
#include "ui/empty_graphic.h"
#include "ui/ui_atlas_holder.h"
#include "ui/ui_image.h"
#include "ui/ui_manager.h"
#include "ui/ui_text.h"
#include "engine/assets/asset.h"
#include "engine/canvas_renderer.h"

namespace {

// Runs Lua chunks against the client's UI registrations and compares the text they leave in the
// global out with a string in the test. Objects built in C++ under layer 2 are handed over as Lua
// globals, driven by a chunk, and read back in the chunk or from C++. Mesh and touch state are
// read after Frame, which ticks the player, so a test that changes a widget or injects a touch
// needs a frame before it looks. Bad arguments run inside pcall and the chunk reports its flag, so
// a script error is the expected result there. The Lua state, the player and layer come from the
// base fixture.
class UILua : public UILuaHostTest {
protected:
    void SetUp() override {
        // The base has to run first: it makes the player, initialises the UI root and fills layer,
        // and the two globals below are taken from these.
        UILuaHostTest::SetUp();
        SetGlobal("layer", layer);
        // The screen canvas is drawn by the UI camera, so screen points reach it through that camera.
        SetGlobal("cam", UI::UIManager::Instance()->GetUICamera());
    }
    // The player ends first, while the Lua host is still up. The base calls ShutdownPlayer again,
    // which returns at once because the pointer is empty by then.
    void TearDown() override {
        ShutdownPlayer();
        // The size is set through a static call and so outlives this fixture; this leaves behind
        // the same size that SetUp starts from.
        engine::Screen::SetSize(1280, 720);
        UILuaHostTest::TearDown();
    }

    // As a member it exists before SetUp runs and until after TearDown, so it spans the start-up
    // as well as the test body. WidgetsAndAtlases searches it for an error line.
    engine_test::LogCapture capture;
};

TEST_F(UILua, ConstantsAndScaleFigures) {
    // The figures hang together: half of the 720 design height at 100 pixels per unit is 360 / 100
    // = 3.6, the orthographic size. It is formatted to one decimal because a single-precision 3.6
    // read as a Lua number would print with stray digits.
    EXPECT_EQ(Run("local d = UI.UIDefine out = d.StandardResolution.x .. 'x' .. d.StandardResolution.y .. ' ' .. "
                  "string.format('%.1f', d.StandardOrthographicSize) .. ' ' .. d.SortingOrderSpace .. ' ' .. #d.UILayerNames .. ' ' .. "
                  "UI.UIShaderConst.Keyword_ORVEL_UI_FASTBLUR .. ' ' .. UIConfig.PixelsPerUnit"),
              "1440x720 3.6 100 9 ORVEL_UI_FASTBLUR 100");
    // Both scales are the smaller of 1280 / 1440 = 0.8889 and 720 / 720 = 1. The height route
    // gives the same figure, since the canvas is 810 units high on a 720 pixel screen: 720 / 810 =
    // 0.8889.
    EXPECT_EQ(Run("out = string.format('%.4f %.4f', UI.UIUtil.GetScreenUIHeightToDesignHeightScale(), "
                  "UI.UIUtil.GetUIPixelScale())"),
              "0.8889 0.8889");
    // The two reds differ by about one step of a single-precision float, so the true shows that
    // the comparison allows a tolerance. The colour string gives no alpha, yet the way back writes
    // FF for it: #FF8000 becomes FF8000FF.
    EXPECT_EQ(Run("out = tostring(UI.UIUtil.CompareColors({r=0.5,g=0.5,b=0.5,a=1}, {r=0.5000001,g=0.5,b=0.5,a=1})) .. "
                  "UI.UIColorUtil.GetHtmlString(UI.UIColorUtil.GetColor('#FF8000'))"),
              "trueFF8000FF");
    // The four parts are summed so that one figure covers the whole rect. out is a number here,
    // and Run hands it back as text.
    EXPECT_EQ(Run("local r = UI.UIUtil.GetUISafeAreaAnchors() out = r.x + r.y + r.width + r.height"), "0");
}

TEST_F(UILua, RectanglesAndObjectsThroughTheUtilities) {
    // The screen is 1280 x 720: the 1440 x 720 design area is kept whole, so the canvas is
    // 1440 x 810 canvas units.
    engine::SceneObject* panel = engine::SceneObject::Create("panel", layer);
    // The child serves three checks: the lookup by path, the layer that is passed down from the
    // panel, and the lookup after its destruction.
    engine::SceneObject* button = engine::SceneObject::Create("button", panel);
    panel->AddComponent<engine::RectTransform>();
    SetGlobal("panel", panel);
    // With anchors at 0 and 1 the size is the canvas plus the size delta: 1440 - 40 = 1400 and 810
    // - 20 = 790. Centred anchors take nothing from the parent, and 0,0 instead of -40,-20 shows
    // that the size delta is cleared too. full is printed after the change and still holds the old
    // size, so rt.rect gives a snapshot. This FindObject answers nil for a path that does not
    // exist, whereas the UITfUtil one below raises an error.
    EXPECT_EQ(Run("local rt = panel.rectTransform\n"
                  "UI.UIRtfUtil.SetAnchorMin(rt, 0, 0) UI.UIRtfUtil.SetAnchorMax(rt, 1, 1) UI.UIRtfUtil.SetSizeDelta(rt, -40, -20)\n"
                  "local full = rt.rect\n"
                  "UI.UIRtfUtil.SetCenterAnchors(rt)\n"
                  "local centre = rt.rect\n"
                  "out = full.width .. ',' .. full.height .. ' ' .. centre.width .. ',' .. centre.height .. ' ' .. "
                  "UI.UIObjUtil.FindObject(panel, 'button').name .. ' ' .. tostring(UI.UIObjUtil.FindObject(panel, 'x'))"),
              "1400,790 0,0 button nil");
    // A required path that is missing, a wrong-type argument: errors of the script, not crashes.
    EXPECT_EQ(Run("local ok, e = pcall(UI.UITfUtil.FindObject, panel, 'x') out = tostring(ok) .. ' ' .. "
                  "tostring(string.find(e, 'nothing at') ~= nil)"),
              "false true");
    // The function is passed straight to pcall, so Lua has no name for it and writes '?' in the
    // message. Calling it by name inside a wrapper function could change this text.
    EXPECT_EQ(Run("local ok, e = pcall(UI.UIUtil.SetUILayer, 'panel', 3) out = tostring(ok) .. ' ' .. e"),
              "false bad argument #1 to '?' (SceneObject expected, got string)");
    // Lua can turn a numeric string such as '12' into a number, so the test uses a word that has
    // no number in it.
    EXPECT_EQ(Run("local ok = pcall(UI.UIRtfUtil.SetSizeDelta, panel.rectTransform, 'wide', 1) out = tostring(ok)"), "false");
    // The chunk leaves out unset and the result of Run is dropped; the effects are checked on the
    // C++ objects instead.
    Run("UI.UIObjUtil.SetActive(panel, false) UI.UIObjUtil.SetName(panel, 'renamed') UI.UIUtil.SetUILayer(panel, 30)");
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(panel->name(), "renamed");
    // The script passed the panel alone, so 30 on the button shows that SetUILayer goes down to
    // children, even below a parent that was just made inactive.
    EXPECT_EQ(button->layer(), 30);
    // nil where an object is due is bad input: logged, nothing done.
    EXPECT_EQ(Run("UI.UIObjUtil.SetActive(nil, true) UI.UIRtfUtil.SetCenterAnchors(nil) out = 'ok'"), "ok");
    // A destroyed object is an error too.
    engine::DestroyImmediate(button);
    // DestroyImmediate takes effect without a frame, so the path that led to the button above now
    // finds nothing.
    EXPECT_EQ(Run("local b = UI.UIObjUtil.FindObject(panel, 'button') out = tostring(b)"), "nil");
}

TEST_F(UILua, TouchQueriesWithoutATouchAreScriptErrors) {
    // No touch has been injected in this test, and -1 is the answer for that state, while the
    // queries below raise an error in the same state.
    EXPECT_EQ(Run("out = UI.UIUtil.GetLastTouchIndex()"), "-1");
    // These are called without an argument, and the message names touch 0, so the index falls back
    // to 0 when it is left out. The call name is streamed into the failure text because the three
    // share one assertion.
    for (const char* call : {"IsPointerInUI", "GetTopMostUIObj", "IsPointerRaycastNoUI"}) {
        EXPECT_EQ(Run(std::string("local ok, e = pcall(UI.UIUtil.") + call +
                      ") out = tostring(ok) .. ' ' .. tostring(string.find(e, 'no touch 0') ~= nil)"),
                  "false true")
            << call;
    }
    EXPECT_EQ(Run("local ok = pcall(UI.UIUtil.GetTouchPosition, 0) out = tostring(ok)"), "false");
    // The text searched for is the heading Lua puts on its own tracebacks; the frames below it are
    // left out of the check because they depend on the chunk.
    EXPECT_NE(Run("out = UI.UIUtil.GetStackTrace()").find("stack traceback:"), std::string::npos);
}

TEST_F(UILua, PointerQueriesOnTheUIRootDuringATouch) {
    engine::SceneObject* view = engine::SceneObject::Create("view", layer);
    view->AddComponent<UILib::EmptyGraphic>();
    // 200 by 100 canvas units at 0.8889 are about 178 by 89 pixels. Around the centre (640, 360)
    // this covers x from about 551 to 729 and y from about 316 to 404.
    view->rectTransform()->SetSizeDelta({200, 100});
    // The screen is 1280 x 720: the design area is scaled by 0.888..., the view's centre is the
    // screen's.
    engine::Input::InjectTouchDown(0, {640, 360});
    // The injected touch is given a tick of the player before the script asks about it; the move
    // below is handled the same way.
    Frame();
    // One hit means that the layer nodes and the canvas, though they carry raycasters, are not
    // reported themselves. IsPointerRaycastNoUI gives the opposite answer to IsPointerInUI here
    // and after the move.
    EXPECT_EQ(Run("local hits = UI.UIUtil.GetPointerRaycastUI({x = 640, y = 360}) "
                  "out = #hits .. ' ' .. hits[1].gameObject.name .. ' ' .. UI.UIUtil.GetTopMostUIObj().name .. ' ' .. "
                  "tostring(UI.UIUtil.IsPointerInUI()) .. ' ' .. tostring(UI.UIUtil.IsPointerRaycastNoUI()) .. ' ' .. "
                  "UI.UIUtil.GetTouchPosition(0).x"),
              "1 view view true false 640");
    // Touch 0 is still down and moves to (10, 10), far outside the 551 to 729 range of the view,
    // so both answers flip.
    engine::Input::InjectTouchMove(0, {10, 10});
    Frame();
    EXPECT_EQ(Run("out = tostring(UI.UIUtil.IsPointerInUI()) .. ' ' .. tostring(UI.UIUtil.IsPointerRaycastNoUI())"),
              "false true");
    EXPECT_EQ(Run("out = EventSystem.current.pixelDragThreshold"), "5");
}

TEST_F(UILua, WidgetsAndAtlases) {
    UILib::Image* image = engine::SceneObject::Create("image", layer)->AddComponent<UILib::Image>();
    UILib::RawImage* raw = engine::SceneObject::Create("raw", layer)->AddComponent<UILib::RawImage>();
    SetGlobal("image", image);
    SetGlobal("raw", raw);
    // autoNativeSize is switched on before the sprite is put in, so that SetImage sizes the rect.
    // No sizeDelta is set here, so the 4x4 comes from the sprite. The alpha 0.5 is exact in binary
    // and can be compared as text.
    EXPECT_EQ(Run("image.autoNativeSize = true\n"
                  "UI.UIComUtil.SetImage(image, UILib.Image.DefaultWhiteSprite)\n"
                  "UI.UIComUtil.SetImageAlpha(image, 0.5)\n"
                  "local s = image.rectTransform.sizeDelta\n"
                  "out = s.x .. 'x' .. s.y .. ' ' .. image.color.a .. ' ' .. image.sprite.name"),
              "4x4 0.5 DefaultWhiteSprite");
    // The event size, not the rect, decides the hit. The point at 600 is 40 pixels left of the
    // centre, which is 40 / 0.8889 = 45 canvas units: inside the rect's half width of 50, but
    // outside the event half width of 5. With no texture assigned, mainTexture answers the
    // transparent default.
    EXPECT_EQ(Run("raw.rectTransform.sizeDelta = {x = 100, y = 100}\n"
                  "raw:SetEventSize(10, 10)\n"
                  "out = tostring(raw:IsRaycastLocationValid({x = 640, y = 360}, cam)) .. ' ' .. "
                  "tostring(raw:IsRaycastLocationValid({x = 600, y = 360}, cam)) .. ' ' .. raw.mainTexture.name .. ' ' .. "
                  "raw.eventSize.x"),
              "true false DefaultTransparentTexture 10");
    // A RawImage is not accepted where an Image is due, so the call fails on its first argument.
    EXPECT_EQ(Run("local ok = pcall(UI.UIComUtil.SetImage, raw, nil) out = tostring(ok)"), "false");

    auto tex = std::make_shared<engine::Texture2D>("atlas_tex", 32, 32);
    // The one sprite covers 16 x 32 of the 32 x 32 texture, that is 512 of 1024 pixels, which is
    // the effectiveRate of 0.5 read below.
    auto atlas = std::make_shared<UIAtlasHolder>(
        "atlas", tex, std::vector<std::shared_ptr<engine::Sprite>>{std::make_shared<engine::Sprite>("a", tex, engine::Rect{0, 0, 16, 32})});
    SetGlobal("atlas", atlas);
    // Indices from GetSpriteIndex start at 0 even in Lua, and -1 stands for nil as well as for an
    // unknown name. GetUGUISprite does not answer nil for an unknown name but the transparent
    // default sprite, so a caller cannot detect the miss by a nil check.
    EXPECT_EQ(Run("atlas:Init() out = atlas:GetSpriteIndex(nil) .. ' ' .. atlas:GetSpriteIndex('a') .. ' ' .. "
                  "atlas:GetSpriteIndex('b') .. ' ' .. atlas:GetUGUISprite('a').name .. ' ' .. "
                  "atlas:GetUGUISprite('b').name .. ' ' .. atlas.effectiveRate .. ' ' .. tostring(atlas.isInitialized)"),
              "-1 0 -1 a DefaultTransparentSprite 0.5 true");
    // The logged name is that of the texture, atlas_tex, and not the holder's own name, atlas.
    EXPECT_TRUE(capture.Has(engine::LogType::Error, "[UIAtlasHolder](Error): GetSpriteIndex atlas_tex b is not exist!"));

    // The parallel arrays, as an atlas build writes them: the second sprite is built on demand.
    auto built = std::make_shared<UIAtlasHolder>(
        "built", tex, std::vector<std::shared_ptr<engine::Sprite>>{std::make_shared<engine::Sprite>("a", tex, engine::Rect{0, 0, 16, 32}), nullptr},
        std::vector<std::string>{"a", "b"}, std::vector<engine::Rect>{{0, 0, 16, 32}, {16, 8, 16, 24}},
        std::vector<engine::Vector2>{{0.5f, 0.5f}, {0, 1}}, std::vector<engine::Vector4>{{0, 0, 0, 0}, {2, 3, 4, 5}});
    SetGlobal("built", built);
    // The arrays are parallel, and Lua counts them from 1, so entry 2 of each belongs to 'b'.
    // Reading spriteArray does not build the missing sprite: it is nil here and appears after
    // GetWebpSprite below. The border parts are joined without separators, hence 2345.
    EXPECT_EQ(Run("local s, n, r, p, b = built.spriteArray, built.nameArray, built.rectArray, built.pivotArray, built.borderArray\n"
                  "out = s[1].name .. ' ' .. tostring(s[2]) .. ' ' .. n[1] .. n[2] .. ' ' .. r[2].x .. ',' .. r[2].y .. ',' .. "
                  "r[2].width .. ',' .. r[2].height .. ' ' .. p[1].x .. ',' .. p[2].y .. ' ' .. b[2].x .. b[2].y .. b[2].z .. b[2].w"),
              "a nil ab 16,8,16,24 0.5,1 2345");
    // A script's table is its own; the atlas changes only through its own operations.
    EXPECT_EQ(Run("local n = built.nameArray n[1] = 'z'\n"
                  "local made = built:GetWebpSprite('b')\n"
                  "out = built.nameArray[1] .. ' ' .. tostring(built.spriteArray[2] == made) .. ' ' .. built.spriteArray[2].rect.width"),
              "a true 16");
}

// The globals o, image, raw and target are kept across the chunks, as the error loop at the end
// still uses them. The steps also share one panel, so their order matters.
TEST_F(UILua, GraphicsMasksAndSequencesFromScripts) {
    engine::SceneObject* o = engine::SceneObject::Create("panel", layer);
    SetGlobal("o", o);
    // A texture painted and applied from Lua, a sliced sprite over it, a filled image of it.
    EXPECT_EQ(Run("local t = Texture2D.New(4, 4)\n"
                  "t.wrapMode = TextureWrapMode.Clamp\n"
                  "for x = 0, 3 do for y = 0, 3 do t:SetPixel(x, y, {r = 1, g = 0, b = 0, a = 1}) end end\n"
                  "t:Apply()\n"
                  "local s = Sprite.Create(t, {x = 0, y = 0, width = 4, height = 4}, {x = 0, y = 0}, 100, 0, "
                  "SpriteMeshType.FullRect, {x = 1, y = 1, z = 1, w = 1})\n"
                  "image = o:AddComponent('UILib.Image')\n"
                  "image.sprite = s\n"
                  "image.type = Image.Type.Sliced\n"
                  "out = tostring(image.hasBorder) .. ' ' .. s.border.x .. ' ' .. t:GetPixel(0, 0).r"),
              "true 1 1");
    Frame();
    // A sliced image with a border on four sides is cut into a 3 by 3 grid. Nine quads with 4
    // vertices each make 36, the middle included.
    EXPECT_EQ(Run("out = image.canvasRenderer.vertexCount"), "36");
    EXPECT_EQ(Run("image.type = Image.Type.Filled image.fillMethod = Image.FillMethod.Horizontal image.fillAmount = 0.5"
                  " out = tostring(image.fillClockwise) .. ' ' .. image.fillOrigin"),
              "true 0");
    Frame();
    // The horizontal fill needs a single quad, hence 4 vertices. The adjusted rect is that of the
    // whole image: its width stays 100 although half of it is filled.
    EXPECT_EQ(Run("local r = image:GetPixelAdjustedRect() out = image.canvasRenderer.vertexCount .. ' ' .. r.width"), "4 100");
    // The frame list.
    EXPECT_EQ(Run("image.spriteList = {'a', 'b', 'c'} image.curSpriteIndex = 0 local names = ''\n"
                  "for i = 1, 4 do names = names .. image:GetNextFrameSpriteName() image:ToNextSpriteIndex() end\n"
                  "image.spriteList = {'a'} out = names .. ' ' .. tostring(image:GetNextFrameSpriteName())"),
              "abca nil");
    // Masks, clip masks, sequences and polygon targets.
    EXPECT_EQ(Run("local m = o:AddComponent('UILib.Mask') m.showMaskGraphic = false\n"
                  "out = tostring(m:MaskEnabled()) .. ' ' .. image.sprite.name"),
              "true DefaultWhiteSprite");
    // The softness goes in as two numbers and comes back as a vector. The clip mask sits on the
    // layer itself and stays there for the remaining steps.
    EXPECT_EQ(Run("local c = UI.UIObjUtil.FindObject(layer, 'panel') local clip = layer:AddComponent('UILib.RectMask2D')\n"
                  "clip:SetSoftness(3, 4) out = clip.softness.x .. ',' .. clip.softness.y"),
              "3,4");
    EXPECT_EQ(Run("local q = o:AddComponent('UISequenceFrame') q.interval = 0.25 q.sprites = {image.sprite}\n"
                  "out = q.interval .. ' ' .. #q.sprites"),
              "0.25 1");
    engine::SceneObject* target = engine::SceneObject::Create("target", layer);
    SetGlobal("target", target);
    // The collider's points are in canvas units around the target's centre, which is the screen's
    // centre. (640, 360) is the local origin, inside the triangle. (500, 500) is 140 pixels away
    // on both axes, or 157.5 units, beyond the 50 the triangle reaches.
    EXPECT_EQ(Run("local p = target:AddComponent('PolygonGraphic') local c = target:AddComponent('PolygonCollider2D')\n"
                  "c.points = {{x = -50, y = -50}, {x = 50, y = -50}, {x = 0, y = 50}}\n"
                  "out = tostring(p:IsRaycastLocationValid({x = 640, y = 360}, cam)) .. ' ' .. "
                  "tostring(p:IsRaycastLocationValid({x = 500, y = 500}, cam))"),
              "true false");
    // A raw image shows the part of its texture its uv rect names.
    engine::SceneObject* photo = engine::SceneObject::Create("photo", layer);
    SetGlobal("photo", photo);
    EXPECT_EQ(Run("raw = photo:AddComponent('UILib.RawImage') raw.texture = Texture2D.New(2, 2)\n"
                  "raw.uvRect = {x = 0.5, y = 0, width = 0.5, height = 1} raw.color = {r = 0, g = 1, b = 0, a = 1}\n"
                  "out = raw.texture.width .. ' ' .. raw.uvRect.x .. ' ' .. raw.color.g .. ' ' .. tostring(raw.raycastTarget)"),
              "2 0.5 1 true");
    Frame();
    const auto& quad = photo->GetComponent<engine::Graphic>()->canvasRenderer()->vertices();
    // The indices below rely on four vertices, so the test stops here if the count differs.
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_EQ(quad[0].uv0.x, 0.5f);
    // Vertices 0 and 2 are opposite corners. The uv runs from x = 0.5 to x + width = 0.5 + 0.5 =
    // 1, the right half of the texture.
    EXPECT_EQ(quad[2].uv0.x, 1.0f);
    EXPECT_EQ(quad[0].color, (engine::Color32{0, 255, 0, 255}));
    // Wrong kinds of argument are errors of the script.
    for (const char* call : {"raw.uvRect = 'all'", "raw.texture = 5", "image.type = 'wide'", "image.fillAmount = {}", "image.sprite = 3", "Texture2D.New('a', 2)",
                             "Texture2D.New(2, 2, 99)", "UILib.RectMask2D.SetSoftness(image, 1, 2)",
                             "target:GetComponent('PolygonGraphic'):IsRaycastLocationValid('here', nil)"}) {
        // Several of the snippets are assignments, which pcall cannot take directly, so each is
        // wrapped in a function of its own.
        EXPECT_EQ(Run(std::string("local ok = pcall(function() ") + call + " end) out = tostring(ok)"), "false") << call;
    }
}

TEST_F(UILua, TextsFromScriptsInTheBuiltInFont) {
    // The start-up put the built-in font in place; a text on the UI root uses it.
    engine::SceneObject* o = engine::SceneObject::Create("label", layer);
    auto* text = o->AddComponent<UILib::Text>();
    o->rectTransform()->SetSizeDelta({400, 100});
    text->SetFont(engine::Resources::Load<engine::Font>("LegacyRuntime"));
    ASSERT_NE(text->font(), nullptr);
    SetGlobal("label", text);
    EXPECT_EQ(Run("UI.UIComUtil.SetText(label, 'abc') out = label.text .. ' ' .. label.font.name .. ' ' .. label.fontSize"),
              "abc LegacyRuntime 14");
    // The size goes from 14 to 28, so the width should about double. Asking for more than 1.8
    // times leaves room for rounding in the glyph widths.
    EXPECT_EQ(Run("local w = UI.UIUtil.GetTextWidth(label) label.fontSize = 28 "
                  "out = tostring(w > 0 and UI.UIUtil.GetTextWidth(label) > 1.8 * w and UI.UIUtil.GetTextHeight(label) > 0)"),
              "true");
    // The alpha set last wins, 0.25 over 0.5, and the red set before it stays.
    EXPECT_EQ(Run("UI.UIComUtil.SetTextColorC4(label, 1, 0, 0, 0.5) UI.UIComUtil.SetTextAlpha(label, 0.25) "
                  "local c = label.color out = c.r .. ' ' .. c.a"),
              "1 0.25");
    // The preferred height depends on the font, so the expected text takes it from the C++ object;
    // the cast cuts the fraction as math.floor does for a positive value. The ending 0-1 is
    // minWidth 0 followed by flexibleWidth -1.
    EXPECT_EQ(Run("label.alignment = TextAnchor.MiddleCenter label.fontStyle = FontStyle.Bold "
                  "label.horizontalOverflow = HorizontalWrapMode.Overflow label.supportRichText = false "
                  "out = tostring(label.alignment == TextAnchor.MiddleCenter) .. math.floor(label.preferredHeight) .. label.minWidth .. label.flexibleWidth"),
              "true" + std::to_string(static_cast<int>(text->preferredHeight())) + "0-1");
    Frame();
    // The number of vertices depends on the glyphs, so the test asks just that the text has
    // produced a mesh.
    EXPECT_GT(text->canvasRenderer()->vertexCount(), 0);
    // Shadows beside texts, and wrong kinds of argument as errors of the script.
    EXPECT_EQ(Run("local s = label.sceneObject:AddComponent('UILib.Shadow') s.effectDistance = {x = 3, y = -3} "
                  "out = s.effectDistance.x"),
              "3");
    // GetTextWidth gets the layer's scene object here, which is a valid object but not a text.
    for (const char* call : {"UI.UIComUtil.SetText(label, {})", "UI.UIComUtil.SetTextColor(label, 'red', 0, 0)",
                             "UI.UIUtil.GetTextWidth(layer)", "label.fontSize = 'big'"}) {
        EXPECT_EQ(Run(std::string("local ok = pcall(function() ") + call + " end) out = tostring(ok)"), "false") << call;
    }
}

}  // namespace
