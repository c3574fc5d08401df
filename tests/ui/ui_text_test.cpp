// The widget library's text and shadow: from a template whose font comes from its bundle, and the
// text calls of the UI utilities.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/game_object_template.h"
#include "engine/canvas_components.h"
#include "engine/canvas_renderer.h"
#include "engine/clone.h"
#include "tests/ui/ui_test_support.h"
#include "ui/ui_com_util.h"
#include "ui/ui_components.h"
#include "ui/ui_layout.h"
#include "ui/ui_text.h"
#include "ui/ui_util.h"

namespace {

// Takes texts from their data to drawing and measuring with a real font. One test packs a font and
// a label template into a bundle in memory, loads it back, instantiates the label and works on it
// until the bundle is unloaded. The other builds a text by code and lets a size fitter and a clone
// follow it. Widths are compared as ratios, which works because the mono font gives each character
// the same advance.
engine::Bytes ReadFont(const char* path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators skip no white space, so the binary data arrives unchanged.
    return engine::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(UIScene, TextsFromTemplatesDrawInTheBundlesFontWithTheirShadow) {
    // The template names its components by strings such as "UILib.Text", so their types must be
    // registered before it is instantiated.
    engine::RegisterCanvasComponents();
    RegisterUIComponents();
    engine::BundleWriter w("ui/label");
    // The name "mono" is what the template's font property refers to below.
    ASSERT_TRUE(w.AddFont("mono", "", ReadFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")));
    engine::TemplateNode root;
    root.name = "Label";
    root.components = {
        {"RectTransform", {{"sizeDelta", {300, 60}}}},
        {"UILib.Text",
         {{"text", "Hello"}, {"font", "mono"}, {"fontSize", 24}, {"alignment", "MiddleCenter"}, {"color", {1, 1, 1, 1}}}},
        {"UILib.Shadow", {{"effectDistance", {2, -2}}}},
    };
    ASSERT_TRUE(w.AddTemplate("Label", {root}));
    // The bundle is turned into bytes and loaded from them again, so the label is made from stored
    // data and not from the nodes built above.
    auto bytes = w.ToBytes();
    ASSERT_TRUE(bytes) << w.error();
    auto bundle = engine::AssetBundle::LoadFromMemory(*bytes);
    ASSERT_NE(bundle, nullptr);
    auto tmpl = std::static_pointer_cast<engine::GameObjectTemplate>(
        bundle->LoadAsset("Label", engine::AssetType::GameObjectTemplate));
    ASSERT_NE(tmpl, nullptr);
    engine::SceneObject* label = engine::Instantiate(tmpl, canvas->sceneObject());
    ASSERT_NE(label, nullptr);
    auto* text = label->GetComponent<UILib::Text>();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(label->GetComponent<UILib::Shadow>(), nullptr);
    // The string "mono" has become the bundle's font object by now.
    ASSERT_NE(text->font(), nullptr);
    EXPECT_EQ(text->font()->name(), "mono");
    EXPECT_EQ(text->alignment(), engine::TextAnchor::MiddleCenter);
    // The vertices are counted after a frame, as the canvas update builds the geometry.
    Frame();
    // Five glyph quads as a triangle stream, twice: the shadow beneath, then the text.
    EXPECT_EQ(text->canvasRenderer()->vertexCount(), 5 * 6 * 2);
    // The glyphs are sampled from the font's own texture, so the renderer has to hold the one in
    // the font's material.
    EXPECT_EQ(text->canvasRenderer()->texture(), text->font()->material()->mainTexture());

    // The text calls of the utilities.
    const float five = UI::UIUtil::GetTextWidth(text);
    EXPECT_GT(five, 0);
    UI::UIComUtil::SetText(text, "Hello, world");
    EXPECT_EQ(text->text(), "Hello, world");
    // With equal advances, five / 5 is the width of one character, and "Hello, world" has 12 of
    // them, comma and space included.
    EXPECT_FLOAT_EQ(UI::UIUtil::GetTextWidth(text), five / 5 * 12);
    EXPECT_GT(UI::UIUtil::GetTextHeight(text), 0);
    UI::UIComUtil::SetTextColorC4(text, 0.2f, 0.4f, 0.6f, 0.8f);
    EXPECT_EQ(text->color(), (engine::Color{0.2f, 0.4f, 0.6f, 0.8f}));
    // Only the alpha changes; red, green and blue stay as the call before set them.
    UI::UIComUtil::SetTextAlpha(text, 0.5f);
    EXPECT_EQ(text->color(), (engine::Color{0.2f, 0.4f, 0.6f, 0.5f}));
    // The form without an alpha sets it to 1 and does not keep the 0.5 from before.
    UI::UIComUtil::SetTextColor(text, 1, 0, 0);
    EXPECT_EQ(text->color(), (engine::Color{1, 0, 0, 1}));
    // A missing text is logged, never a crash.
    UI::UIComUtil::SetText(nullptr, "x");
    EXPECT_FLOAT_EQ(UI::UIUtil::GetTextWidth(nullptr), 0);
    EXPECT_FLOAT_EQ(UI::UIUtil::GetTextHeight(nullptr), 0);
    // The bundle unloaded with its objects: the font is gone and the text measures zero.
    bundle->Unload(true);
    EXPECT_FLOAT_EQ(UI::UIUtil::GetTextWidth(text), 0);
    // The text outlives its font, and this frame updates the canvas in that state.
    Frame();
}

TEST_F(UIScene, TextsAreLayoutElementsThatFittersAndClonesFollow) {
    engine::RegisterCanvasComponents();
    RegisterUIComponents();
    auto font = std::make_shared<engine::Font>("mono", nullptr, ReadFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    // The 10 x 10 given here is only a start; the fitter replaces both sides with the preferred
    // ones.
    auto* text = Widget<UILib::Text>("label", 0, 0, 10, 10);
    text->SetFont(font);
    text->SetFontSize(20);
    text->SetText("abc");
    auto* fitter = text->sceneObject()->AddComponent<UILib::ContentSizeFitter>();
    fitter->SetHorizontalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
    fitter->SetVerticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
    Frame();
    // This is a copy, so the width for three letters is still at hand after the text has grown.
    const engine::Rect r = text->rectTransform()->rect();
    EXPECT_FLOAT_EQ(r.width, text->preferredWidth());
    EXPECT_FLOAT_EQ(r.height, text->preferredHeight());
    EXPECT_GT(r.width, 0);
    // A longer text widens the rectangle at the next canvas update.
    text->SetText("abcdef");
    Frame();
    // Six characters against three at the same advance make twice the width. Nobody calls the
    // fitter: the changed text alone brings the new layout.
    EXPECT_FLOAT_EQ(text->rectTransform()->rect().width, 2 * r.width);
    // A clone keeps the text's settings.
    engine::SceneObject* copy = engine::Instantiate(static_cast<const engine::SceneObject*>(text->sceneObject()), canvas->sceneObject());
    ASSERT_NE(copy, nullptr);
    auto* cloned = copy->GetComponent<UILib::Text>();
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->text(), "abcdef");
    // The shared pointers are equal, so the clone uses the same font object and not a copy of it.
    EXPECT_EQ(cloned->font(), font);
    EXPECT_EQ(cloned->fontSize(), 20);
}

}  // namespace
