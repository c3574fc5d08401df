// Text measurement, glyph quads and the text widget, on real font files: DejaVu Sans Mono (one
// advance for every character) and WenQuanYi Micro Hei for Chinese.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/application.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_types.h"
#include "engine/canvas.h"
#include "engine/canvas_rasterizer.h"
#include "engine/canvas_renderer.h"
#include "engine/pixel_buffer.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "engine/text.h"
#include "engine/text_generator.h"
#include "engine/utf.h"
#include "tests/engine/engine_test_util.h"

namespace {

using namespace engine;

constexpr const char* kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* kChinese = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

std::shared_ptr<Font> LoadFont(const char* path, const char* name) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::make_shared<Font>(name, nullptr, std::move(bytes));
}

// What FreeType itself says of a size of the font: the hinted advance of a character and the
// line height, in whole pixels.
struct Direct {
    float advance;
    float lineHeight;
};
Direct Measure(const char* path, int px, char32_t cp) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    Direct d{0, 0};
    if (FT_Init_FreeType(&lib) != 0) return d;
    if (FT_New_Face(lib, path, 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
        if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) == 0) d.advance = std::round(face->glyph->advance.x / 64.0f);
        d.lineHeight = std::round(face->size->metrics.height / 64.0f);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return d;
}

TextGenerationSettings Settings(const std::shared_ptr<Font>& font, int size) {
    TextGenerationSettings s;
    s.font = font;
    s.fontSize = size;
    s.lineSpacing = 1;
    s.scaleFactor = 1;
    s.color = {1, 1, 1, 1};
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    return s;
}

// Quad q of the last Populate: its corners top left, top right, bottom right, bottom left.
struct Quad {
    Vector3 tl, tr, br, bl;
    bool empty() const { return tl == tr && tl == br && tl == bl; }
};
Quad QuadAt(const TextGenerator& g, int q) {
    const auto& v = g.verts();
    const auto i = static_cast<std::size_t>(q) * 4;
    return {v[i].position, v[i + 1].position, v[i + 2].position, v[i + 3].position};
}

// The atlas's alpha under a quad's texture rectangle.
int InkUnder(const TextGenerator& g, int q, const Texture2D& atlas) {
    const auto& v = g.verts();
    const auto i = static_cast<std::size_t>(q) * 4;
    const int x0 = static_cast<int>(std::lround(v[i].uv0.x * atlas.width()));
    const int x1 = static_cast<int>(std::lround(v[i + 1].uv0.x * atlas.width()));
    const int y1 = static_cast<int>(std::lround(v[i].uv0.y * atlas.height()));
    const int y0 = static_cast<int>(std::lround(v[i + 2].uv0.y * atlas.height()));
    int ink = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ink += static_cast<int>(std::lround(atlas.GetPixel(x, y).a * 255));
    return ink;
}

class TextMeasure : public ::testing::Test {
protected:
    engine_test::LogCapture capture;
    std::shared_ptr<Font> mono = LoadFont(kMono, "mono");
    std::shared_ptr<Font> chinese = LoadFont(kChinese, "wqy");
    TextGenerator gen;
};

// Unwrapped text is measured without a layout: the width must be the layout's, which a wrap
// wider than any line still runs.
TEST_F(TextMeasure, UnwrappedWidthsMatchTheLaidOutWidths) {
    struct Case {
        std::string text;
        std::shared_ptr<Font> font;
        float scale;
        FontStyle style;
        bool rich;
        int size = 17;
    };
    const Case cases[] = {
        {"sword 1234 shield!", mono, 1, FontStyle::Normal, true},
        // Line breaks, tags and longer characters at every place of an eight-byte group.
        {"0123456\n89abcdef\n123456789abcdefghijklmnopq\nrstuvw", mono, 1, FontStyle::Normal, true},
        {"a <b> tag and <i>one</i> more, read as plain text", mono, 1, FontStyle::Normal, false},
        {"01234567890<b>x</b>", mono, 1, FontStyle::Normal, true},
        {"012345678\xc3\xa9 accent, then 0123456789 \xe4\xb8\xad", chinese, 1, FontStyle::Normal, true},
        // Past 2^24 pixels float sums round: the width is still the layout's.
        {std::string(30000, 'W'), mono, 1, FontStyle::Normal, false, 1001},
        {"tab\there\nand a much longer second line\n", mono, 1, FontStyle::Normal, true},
        {"Bold at twice the scale", mono, 2, FontStyle::Bold, false},
        {"<b>markup</b> read as text", mono, 1, FontStyle::Italic, false},
        // Read as markup: its tags take no room, wherever the first one stands.
        {"plain, then <b>bold</b> and <size=30>big</size>", mono, 1, FontStyle::Normal, true},
        {"中文<color=#ff0000>红</color>", chinese, 1, FontStyle::Normal, true},
        {"中文 mixed with Latin\n第二行", chinese, 1.5f, FontStyle::Normal, true},
        {"bad \xff\xfe bytes \x01 and controls", mono, 1, FontStyle::Normal, true},
        {"", mono, 1, FontStyle::Normal, true},
    };
    for (const Case& c : cases) {
        TextGenerationSettings s = Settings(c.font, c.size);
        s.scaleFactor = c.scale;
        s.fontStyle = c.style;
        s.richText = c.rich;
        TextGenerationSettings laid = s;
        laid.horizontalOverflow = HorizontalWrapMode::Wrap;
        laid.generationExtents = {1e9f, 0};
        // Twice: the first fills the tables the second reads.
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(gen.GetPreferredWidth(c.text, s), gen.GetPreferredWidth(c.text, laid)) << c.text.substr(0, 60);
    }
    TextGenerationSettings none = Settings(nullptr, 17);
    EXPECT_EQ(gen.GetPreferredWidth("abc", none), 0);
    TextGenerationSettings zero = Settings(mono, 0);
    EXPECT_EQ(gen.GetPreferredWidth("abc", zero), 0);
}

TEST_F(TextMeasure, WidthsAreAdvancesAndEachLineAddsTheLineHeight) {
    const Direct d = Measure(kMono, 20, U'a');
    ASSERT_GT(d.advance, 0);
    const TextGenerationSettings s = Settings(mono, 20);
    EXPECT_FLOAT_EQ(gen.GetPreferredWidth("abc", s), 3 * d.advance);
    EXPECT_FLOAT_EQ(gen.GetPreferredHeight("abc", s), d.lineHeight);
    EXPECT_FLOAT_EQ(gen.GetPreferredHeight("abc\nabc", s), 2 * d.lineHeight);
    EXPECT_FLOAT_EQ(gen.GetPreferredWidth("abc\nabcd", s), 4 * d.advance);  // the widest line
    EXPECT_FLOAT_EQ(gen.GetPreferredWidth("", s), 0);
    TextGenerationSettings spaced = s;
    spaced.lineSpacing = 1.5f;
    EXPECT_FLOAT_EQ(gen.GetPreferredHeight("a\nb\nc", spaced), d.lineHeight * 1.5f * 2 + d.lineHeight);
    // On a canvas scaled by 2 the glyphs are made at 40 pixels, measured in canvas units.
    TextGenerationSettings scaled = s;
    scaled.scaleFactor = 2;
    EXPECT_FLOAT_EQ(gen.GetPreferredWidth("abc", scaled), 3 * Measure(kMono, 40, U'a').advance / 2);
    // Wrapping at a width of five advances puts each word on its own line.
    TextGenerationSettings wrapped = s;
    wrapped.horizontalOverflow = HorizontalWrapMode::Wrap;
    wrapped.generationExtents = {5 * d.advance, 0};
    EXPECT_FLOAT_EQ(gen.GetPreferredHeight("abc def", wrapped), 2 * d.lineHeight);
    EXPECT_FLOAT_EQ(gen.GetPreferredHeight("abcdefghij", wrapped), 2 * d.lineHeight);  // a long word breaks inside
    // Chinese characters measure wider than nothing, and one as wide as FreeType says.
    const TextGenerationSettings c = Settings(chinese, 20);
    EXPECT_GT(gen.GetPreferredWidth("中", c), 0);
    EXPECT_FLOAT_EQ(gen.GetPreferredWidth("中文", c), 2 * Measure(kChinese, 20, U'中').advance);
    // Chinese text wraps between any two characters.
    TextGenerationSettings cw = c;
    cw.horizontalOverflow = HorizontalWrapMode::Wrap;
    cw.generationExtents = {gen.GetPreferredWidth("中文", c) + 1, 0};
    EXPECT_FLOAT_EQ(gen.GetPreferredHeight("中文中文中", cw), 3 * Measure(kChinese, 20, U'中').lineHeight);
}

TEST_F(TextMeasure, SettingsCompareFieldByField) {
    const TextGenerationSettings base = Settings(mono, 20);
    EXPECT_EQ(base, Settings(mono, 20));
    struct Case {
        const char* what;
        void (*change)(TextGenerationSettings&, const std::shared_ptr<Font>&);
    };
    const Case cases[] = {
        {"size", [](TextGenerationSettings& s, const std::shared_ptr<Font>&) { s.fontSize = 21; }},
        {"font", [](TextGenerationSettings& s, const std::shared_ptr<Font>& other) { s.font = other; }},
        {"style", [](TextGenerationSettings& s, const std::shared_ptr<Font>&) { s.fontStyle = FontStyle::Italic; }},
        {"line spacing", [](TextGenerationSettings& s, const std::shared_ptr<Font>&) { s.lineSpacing = 2; }},
        {"scale", [](TextGenerationSettings& s, const std::shared_ptr<Font>&) { s.scaleFactor = 2; }},
        {"rich text", [](TextGenerationSettings& s, const std::shared_ptr<Font>&) { s.richText = true; }},
        {"overflow", [](TextGenerationSettings& s, const std::shared_ptr<Font>&) { s.horizontalOverflow = HorizontalWrapMode::Wrap; }},
        {"anchor", [](TextGenerationSettings& s, const std::shared_ptr<Font>&) { s.textAnchor = TextAnchor::LowerRight; }},
        {"best fit", [](TextGenerationSettings& s, const std::shared_ptr<Font>&) { s.resizeTextForBestFit = true; }},
        {"extents", [](TextGenerationSettings& s, const std::shared_ptr<Font>&) { s.generationExtents = {10, 0}; }},
        {"pivot", [](TextGenerationSettings& s, const std::shared_ptr<Font>&) { s.pivot = {0.5f, 0.5f}; }},
        {"colour", [](TextGenerationSettings& s, const std::shared_ptr<Font>&) { s.color = {1, 0, 0, 1}; }},
    };
    for (const Case& c : cases) {
        TextGenerationSettings changed = base;
        c.change(changed, chinese);
        EXPECT_NE(changed, base) << c.what;
    }
    // Another font object with the same bytes is another font.
    EXPECT_NE(Settings(LoadFont(kMono, "mono"), 20), base);
}

TEST_F(TextMeasure, EveryCharacterHasAQuadAndLinesStepDown) {
    const Direct d = Measure(kMono, 20, U'a');
    ASSERT_TRUE(gen.Populate("a\nb", Settings(mono, 20)));
    ASSERT_EQ(gen.vertexCount(), 12);
    EXPECT_EQ(gen.characterCount(), 3);
    EXPECT_EQ(gen.lineCount(), 2);
    const Quad a = QuadAt(gen, 0), newline = QuadAt(gen, 1), b = QuadAt(gen, 2);
    EXPECT_TRUE(newline.empty());
    EXPECT_FALSE(a.empty());
    // Corners: top left, top right, bottom right, bottom left.
    EXPECT_EQ(a.tl.y, a.tr.y);
    EXPECT_EQ(a.br.y, a.bl.y);
    EXPECT_GT(a.tl.y, a.bl.y);
    EXPECT_LT(a.tl.x, a.tr.x);
    EXPECT_GT(a.bl.y, b.tl.y);
    EXPECT_FLOAT_EQ(gen.characters()[2].cursorPos.x, gen.characters()[0].cursorPos.x);
    EXPECT_FLOAT_EQ(gen.characters()[2].cursorPos.y, gen.characters()[0].cursorPos.y - d.lineHeight);
    // The quads show inked glyphs of the font's atlas, its material's main texture.
    const std::shared_ptr<Texture2D> atlas = mono->material()->mainTexture();
    ASSERT_TRUE(IsAlive(atlas));
    EXPECT_EQ(atlas->format(), TextureFormat::Alpha8);
    EXPECT_GT(InkUnder(gen, 0, *atlas), 0);
    EXPECT_GT(InkUnder(gen, 2, *atlas), 0);
    // Spaces have quads too, without ink.
    ASSERT_TRUE(gen.Populate("a b", Settings(mono, 20)));
    EXPECT_EQ(gen.vertexCount(), 12);
    EXPECT_TRUE(QuadAt(gen, 1).empty());
    EXPECT_FLOAT_EQ(gen.characters()[2].cursorPos.x - gen.characters()[0].cursorPos.x, 2 * d.advance);
}

TEST_F(TextMeasure, AlignmentPlacesLinesInTheExtentsAndTruncationDropsLines) {
    const Direct d = Measure(kMono, 20, U'a');
    struct Case {
        TextAnchor anchor;
        float left, top;  // of "ab" in a 100 x 100 box around pivot (0.5, 0.5)
    };
    const float w = 2 * d.advance;
    const Case cases[] = {
        {TextAnchor::UpperLeft, -50, 50},
        {TextAnchor::UpperCenter, std::round(-w / 2), 50},
        {TextAnchor::MiddleRight, 50 - w, std::round(d.lineHeight / 2)},
        {TextAnchor::LowerLeft, -50, -50 + d.lineHeight},
        {TextAnchor::LowerRight, 50 - w, -50 + d.lineHeight},
    };
    for (const Case& c : cases) {
        TextGenerationSettings s = Settings(mono, 20);
        s.generationExtents = {100, 100};
        s.pivot = {0.5f, 0.5f};
        s.textAnchor = c.anchor;
        ASSERT_TRUE(gen.Populate("ab", s));
        EXPECT_FLOAT_EQ(gen.characters()[0].cursorPos.x, c.left) << static_cast<int>(c.anchor);
        EXPECT_FLOAT_EQ(gen.lines()[0].topY, c.top) << static_cast<int>(c.anchor);
    }
    // Truncation keeps the lines that fit whole; overflow keeps them all.
    TextGenerationSettings s = Settings(mono, 20);
    s.generationExtents = {100, d.lineHeight * 1.5f};
    s.verticalOverflow = VerticalWrapMode::Truncate;
    ASSERT_TRUE(gen.Populate("a\nb\nc", s));
    EXPECT_EQ(gen.lineCount(), 1);
    EXPECT_EQ(gen.vertexCount(), 8);  // "a" and its line break
    s.verticalOverflow = VerticalWrapMode::Overflow;
    ASSERT_TRUE(gen.Populate("a\nb\nc", s));
    EXPECT_EQ(gen.lineCount(), 3);
    // Horizontal overflow lets a line run past the width; wrapping breaks it.
    s.generationExtents = {3 * d.advance, 200};
    ASSERT_TRUE(gen.Populate("ab cd", s));
    EXPECT_EQ(gen.lineCount(), 1);
    s.horizontalOverflow = HorizontalWrapMode::Wrap;
    ASSERT_TRUE(gen.Populate("ab cd", s));
    ASSERT_EQ(gen.lineCount(), 2);
    EXPECT_EQ(gen.lines()[1].startCharIdx, 3);
    EXPECT_FLOAT_EQ(gen.characters()[3].cursorPos.x, gen.characters()[0].cursorPos.x);
}

TEST_F(TextMeasure, RichTextMarkupStylesCharactersAndMakesNoQuads) {
    TextGenerationSettings s = Settings(mono, 20);
    s.richText = true;
    ASSERT_TRUE(gen.Populate("<b>a</b><color=#FF0000>b</color><i>c</i>", s));
    ASSERT_EQ(gen.characterCount(), 3);
    EXPECT_EQ(gen.verts()[0].color, (Color32{255, 255, 255, 255}));
    EXPECT_EQ(gen.verts()[4].color, (Color32{255, 0, 0, 255}));
    // Bold is wider than regular; the regular "b" follows the bold "a" at its advance.
    const float bold = gen.characters()[0].charWidth;
    EXPECT_GT(bold, Measure(kMono, 20, U'a').advance);
    EXPECT_FLOAT_EQ(gen.characters()[1].cursorPos.x - gen.characters()[0].cursorPos.x, bold);
    // A larger size makes its line taller.
    EXPECT_FLOAT_EQ(gen.GetPreferredHeight("a<size=40>b</size>", s), Measure(kMono, 40, U'b').lineHeight);
    // What is not markup stays text; without rich text, markup is text too.
    struct Case {
        const char* text;
        bool rich;
        int quads;
    };
    const Case cases[] = {
        {"<b>ab</b>", true, 2},   {"<b>ab</b>", false, 9},   {"<x>a", true, 4},     {"a</b>", true, 5},
        {"<size=x>a", true, 9},  {"<color=nope>a</color>", true, 21}, {"<", true, 1}, {"a<b", true, 3},
    };
    for (const Case& c : cases) {
        s.richText = c.rich;
        ASSERT_TRUE(gen.Populate(c.text, s));
        EXPECT_EQ(gen.characterCount(), c.quads) << c.text;
    }
}

TEST_F(TextMeasure, BestFitChoosesTheLargestSizeThatFits) {
    TextGenerationSettings s = Settings(mono, 20);
    s.horizontalOverflow = HorizontalWrapMode::Wrap;
    s.verticalOverflow = VerticalWrapMode::Truncate;
    s.resizeTextForBestFit = true;
    s.resizeTextMinSize = 10;
    s.resizeTextMaxSize = 40;
    s.generationExtents = {120, 60};
    ASSERT_TRUE(gen.Populate("the quick brown fox jumps", s));
    const int size = gen.fontSizeUsedForBestFit();
    EXPECT_GT(size, 10);
    EXPECT_LT(size, 40);
    // At that size everything is shown; one size larger would not fit.
    EXPECT_EQ(gen.characterCount(), 25);
    TextGenerationSettings larger = s;
    larger.resizeTextForBestFit = false;
    larger.fontSize = size + 1;
    TextGenerator other;
    ASSERT_TRUE(other.Populate("the quick brown fox jumps", larger));
    EXPECT_LT(other.characterCount(), 25);
    ASSERT_TRUE(gen.Populate("ab", s));
    EXPECT_EQ(gen.fontSizeUsedForBestFit(), 40);
}

TEST_F(TextMeasure, MissingGlyphsDrawABoxAndUnreadableFontsMeasureZero) {
    // DejaVu Sans Mono has no Chinese: the character draws the missing-glyph box.
    ASSERT_TRUE(gen.Populate("中", Settings(mono, 20)));
    ASSERT_EQ(gen.characterCount(), 1);
    EXPECT_FALSE(QuadAt(gen, 0).empty());
    EXPECT_GT(InkUnder(gen, 0, *mono->material()->mainTexture()), 0);
    EXPECT_GT(gen.GetPreferredWidth("中", Settings(mono, 20)), 0);

    auto broken = std::make_shared<Font>("broken", nullptr, Bytes{1, 2, 3, 4, 5});
    EXPECT_FLOAT_EQ(gen.GetPreferredWidth("abc", Settings(broken, 20)), 0);
    EXPECT_FLOAT_EQ(gen.GetPreferredHeight("abc", Settings(broken, 20)), 0);
    EXPECT_FALSE(gen.Populate("abc", Settings(broken, 20)));
    EXPECT_EQ(gen.vertexCount(), 0);
    EXPECT_EQ(capture.Count(LogType::Error), 1);
    EXPECT_TRUE(capture.Has(LogType::Error, "Font 'broken' cannot be read"));
    EXPECT_FALSE(gen.Populate("abc", Settings(nullptr, 20)));
    EXPECT_FLOAT_EQ(gen.GetPreferredWidth("abc", Settings(nullptr, 20)), 0);
    // A destroyed font measures zero as well.
    auto gone = LoadFont(kMono, "gone");
    Resources::UnloadAsset(gone);
    EXPECT_FLOAT_EQ(gen.GetPreferredWidth("abc", Settings(gone, 20)), 0);
    // Malformed UTF-8 is a replacement character, not a crash.
    ASSERT_TRUE(gen.Populate("a\xE2\x82z", Settings(mono, 20)));
    EXPECT_EQ(gen.characterCount(), 3);
}

// A text widget on an overlay canvas over a 200 x 100 screen.
class TextWidget : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(200, 100);
        Graphic::SetDefaultTexture(nullptr);
        player = std::make_unique<Player>();
        canvas = SceneObject::Create("Canvas")->AddComponent<Canvas>();
    }
    void TearDown() override {
        player->Shutdown();
        player.reset();
        Screen::SetSize(1280, 720);
    }
    Text* Make(const char* text, float w, float h, const std::shared_ptr<Font>& font, int size = 20) {
        SceneObject* o = SceneObject::Create("text", canvas->sceneObject());
        Text* t = o->AddComponent<Text>();
        o->rectTransform()->SetSizeDelta({w, h});
        t->SetFont(font);
        t->SetFontSize(size);
        t->SetText(text);
        t->SetColor({1, 1, 1, 1});
        return t;
    }
    void Frame() { player->Tick(1.0 / 60.0); }

    engine_test::LogCapture capture;
    std::unique_ptr<Player> player;
    Canvas* canvas = nullptr;
    std::shared_ptr<Font> mono = LoadFont(kMono, "mono");
    std::shared_ptr<Font> chinese = LoadFont(kChinese, "wqy");
};

TEST_F(TextWidget, PreferredSizesFollowTheTextAndItsWidth) {
    const Direct d = Measure(kMono, 20, U'a');
    Text* t = Make("abcdef", 3 * d.advance, 100, mono);
    EXPECT_FLOAT_EQ(t->preferredWidth(), 6 * d.advance);
    EXPECT_FLOAT_EQ(t->preferredHeight(), 2 * d.lineHeight);  // wrapped at its width
    t->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    EXPECT_FLOAT_EQ(t->preferredHeight(), d.lineHeight);
    EXPECT_FLOAT_EQ(t->minWidth(), 0);
    EXPECT_FLOAT_EQ(t->flexibleWidth(), -1);
    t->SetFont(nullptr);
    EXPECT_FLOAT_EQ(t->preferredWidth(), 0);
}

TEST_F(TextWidget, GlyphsAreDrawnInTheTextColourAndFollowChanges) {
    Text* t = Make("ab", 200, 100, mono, 40);
    t->SetAlignment(TextAnchor::MiddleCenter);
    Frame();
    const CanvasRenderer* cr = t->canvasRenderer();
    EXPECT_EQ(cr->vertexCount(), 8);
    EXPECT_EQ(cr->texture(), mono->material()->mainTexture());
    PixelBuffer picture;
    auto ink = [&](Color32 want) {
        CanvasRasterizer::Render(picture);
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) n += picture.GetPixel(x, y) == want;
        return n;
    };
    const int white = ink({255, 255, 255, 255});
    EXPECT_GT(white, 50);
    t->SetColor({1, 0, 0, 1});
    Frame();
    EXPECT_EQ(ink({255, 0, 0, 255}), white);
    t->SetText("abcd");
    Frame();
    EXPECT_EQ(cr->vertexCount(), 16);
    EXPECT_GT(ink({255, 0, 0, 255}), white);
}

TEST_F(TextWidget, TextsAreLaidOutAgainWhenTheirAtlasGrowsOrIsUnloaded) {
    Text* first = Make("中文", 200, 100, chinese, 30);
    Frame();
    const std::shared_ptr<Texture2D> before = chinese->material()->mainTexture();
    const int width = before->width() * before->height();
    // Enough distinct characters to outgrow the first atlas.
    std::string many;
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 300; ++cp) utf::AppendUtf8(many, cp);
    Make(many.c_str(), 200, 100, chinese, 30)->SetVerticalOverflow(VerticalWrapMode::Overflow);
    Frame();
    const std::shared_ptr<Texture2D> grown = chinese->material()->mainTexture();
    ASSERT_GT(grown->width() * grown->height(), width);
    // The first text draws from the new atlas, and its texture coordinates still find its ink.
    EXPECT_EQ(first->canvasRenderer()->texture(), grown);
    TextGenerator& g = first->cachedTextGenerator();
    EXPECT_GT(InkUnder(g, 0, *grown), 0);
    EXPECT_EQ(g.verts()[0].uv0, first->canvasRenderer()->vertices()[0].uv0);
    // A cache that unloads the font's textures: the next frame makes the atlas again.
    Resources::UnloadAsset(grown);
    Frame();
    const std::shared_ptr<Texture2D> again = chinese->material()->mainTexture();
    ASSERT_TRUE(IsAlive(again));
    EXPECT_EQ(first->canvasRenderer()->texture(), again);
    EXPECT_GT(InkUnder(first->cachedTextGenerator(), 0, *again), 0);
}

}  // namespace
