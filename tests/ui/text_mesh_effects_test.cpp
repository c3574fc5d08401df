// Text mesh effects and link underlines on real texts in a real font, read back from the meshes
// the texts hand to the renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/canvas_components.h"
#include "engine/canvas_renderer.h"
#include "tests/ui/ui_test_support.h"
#include "ui/mesh_effect_components.h"
#include "ui/text_link.h"
#include "ui/text_mesh_effects.h"
#include "ui/ui_components.h"
#include "ui/ui_text.h"

namespace {

using engine::Color32;
using engine::UIVertex;

// The fixture gives the tests real glyph quads from a monospaced font. The equal advance matters
// to the link test, which expects as many underscores as the text has characters.
class TextEffects : public UIScene {
protected:
    void SetUp() override {
        UIScene::SetUp();
        engine::RegisterCanvasComponents();
        RegisterUIComponents();
        RegisterMeshEffectComponents();
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
        font = std::make_shared<engine::Font>(
            "mono", nullptr, engine::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    UILib::Text* MakeText(const std::string& s, float x = 0) {
        auto* t = Widget<UILib::Text>("label", x, 0, 400, 200);
        t->SetFont(font);
        t->SetFontSize(20);
        t->SetText(s);
        return t;
    }
    // The triangle stream of a drawn graphic.
    static std::vector<UIVertex> Stream(const engine::Graphic* g) {
        // Following the indices turns shared corners into separate vertices: four per quad become
        // six. A mesh of indexed quads and one already written as a triangle stream can then be
        // compared entry by entry.
        std::vector<UIVertex> out;
        const auto& v = g->canvasRenderer()->vertices();
        for (int i : g->canvasRenderer()->indices()) out.push_back(v[static_cast<std::size_t>(i)]);
        return out;
    }
    std::shared_ptr<engine::Font> font;
};

TEST_F(TextEffects, BoldDoublesTheStreamPerStepWithTintedCopiesUnderTheGlyphs) {
    // Both labels sit at the same place with the same text, so their positions can be compared
    // exactly.
    UILib::Text* plain = MakeText("abc");
    UILib::Text* bold = MakeText("abc");
    // White at full alpha makes the alpha of the copies easy to follow: it starts from 255.
    bold->SetColor({1, 1, 1, 1});
    auto* effect = bold->sceneObject()->AddComponent<TextBoldEffect>();
    // Each step puts a faded copy of the whole stream in front of it. Three glyphs give 18
    // vertices, so a strength of 2 makes 36 and then 72, with the untouched glyphs in the last 18,
    // from 54 on. Later triangles are drawn over earlier ones, so these stay on top.
    effect->Strength = 2;
    effect->Alpha = 0.5f;
    Frame();
    const std::vector<UIVertex> base = Stream(plain);
    const std::vector<UIVertex> out = Stream(bold);
    ASSERT_EQ(base.size(), 18u);
    ASSERT_EQ(out.size(), 72u);
    for (std::size_t i = 0; i < 18; ++i) {
        EXPECT_EQ(out[54 + i].position.x, base[i].position.x);
        EXPECT_EQ(out[54 + i].color, (Color32{255, 255, 255, 255}));
    }
    // The first copies: 0.5 x 255 once, then 0.5 x 127 over them.
    EXPECT_EQ(out[0].color, (Color32{255, 255, 255, 63}));
    // The second step copies all 36 vertices. Entries 18 to 35 are the copy of the glyphs, and 36
    // to 53 are the first step's copy kept as it was. Both were faded once: 127.5 is cut to 127.
    EXPECT_EQ(out[18].color, (Color32{255, 255, 255, 127}));
    EXPECT_EQ(out[36].color, (Color32{255, 255, 255, 127}));

    effect->Strength = 0;
    // Strength is a plain field, so nothing rebuilds the mesh on its own. At 0 the stream must
    // come out at its original size.
    bold->SetAllDirty();
    Frame();
    EXPECT_EQ(Stream(bold).size(), 18u);
}

TEST_F(TextEffects, SpacingMovesEachCharacterOfALineByItsIndex) {
    struct Case {
        const char* text;
        // A line break has a quad of its own and counts as a character. In "ab\ncd" it is third on
        // its line and moves by 2 x 4 = 8, then c starts again at 0.
        std::vector<float> moves;  // per quad, line breaks included
    };
    const Case cases[] = {{"abc", {0, 4, 8}}, {"ab\ncd", {0, 4, 8, 0, 4}}};
    for (const Case& c : cases) {
        UILib::Text* plain = MakeText(c.text);
        UILib::Text* spaced = MakeText(c.text);
        spaced->sceneObject()->AddComponent<TextSpaceEffect>()->textSpace = 4;
        UILib::Text* both = MakeText(c.text);
        // This effect moves the quads by the same rule and also colours them. Its colours are left
        // at their defaults, red at the top and blue at the bottom.
        auto* sg = both->sceneObject()->AddComponent<TextSpaceColorGradientEffect>();
        sg->textSpace = 4;
        Frame();
        const auto& base = plain->canvasRenderer()->vertices();
        const auto& moved = spaced->canvasRenderer()->vertices();
        // The spaced mesh keeps its structure.
        ASSERT_EQ(moved.size(), base.size()) << c.text;
        ASSERT_EQ(base.size(), 4 * c.moves.size()) << c.text;
        EXPECT_EQ(spaced->canvasRenderer()->indices(), plain->canvasRenderer()->indices());
        // The combined effect is compared as streams, six vertices per quad, whereas the plain
        // spacing above is compared on the shared vertices, four per quad.
        const std::vector<UIVertex> baseStream = Stream(plain), bothStream = Stream(both);
        for (std::size_t q = 0; q < c.moves.size(); ++q) {
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(moved[4 * q + k].position.x - base[4 * q + k].position.x, c.moves[q]) << c.text << " quad " << q;
            for (std::size_t k = 0; k < 6; ++k) {
                EXPECT_FLOAT_EQ(bothStream[6 * q + k].position.x - baseStream[6 * q + k].position.x, c.moves[q]);
                // A quad's stream runs through corners 0, 1, 2, 2, 3, 0. Entries 0, 1 and 5 are
                // therefore the two top corners, the first of them twice.
                EXPECT_EQ(bothStream[6 * q + k].color, (k == 0 || k == 1 || k == 5 ? Color32{255, 0, 0, 255} : Color32{0, 0, 255, 255}));
            }
        }
        // The labels go at once, so those of the next case do not share the canvas with them.
        for (UILib::Text* t : {plain, spaced, both}) engine::DestroyImmediate(t->sceneObject());
    }
}

TEST_F(TextEffects, GradientGivesEveryCharacterTheWholeBlendOnEveryLine) {
    UILib::Text* text = MakeText("aB\nx");
    auto* g = text->sceneObject()->AddComponent<TextColorGradientEffect>();
    g->topColor = {0, 1, 0, 1};
    // Half alpha is 127.5 and must come out as 128: this conversion rounds, unlike the bold
    // effect's fading, which cuts to 127.
    g->bottomColor = {1, 1, 1, 0.5f};
    Frame();
    const std::vector<UIVertex> s = Stream(text);
    // Four quads of six vertices, the line break's included.
    ASSERT_EQ(s.size(), 24u);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::size_t r = i % 6;
        const bool top = r == 0 || r == 1 || r == 5;
        EXPECT_EQ(s[i].color, (top ? Color32{0, 255, 0, 255} : Color32{255, 255, 255, 128})) << i;
        // Entry i - r + 2 is a bottom corner of the same quad. Equal heights are allowed, so a
        // quad without height passes too.
        if (top) {
            EXPECT_GE(s[i].position.y, s[i - r + 2].position.y);
        }
    }
}

// Each character takes six stream vertices. "ab" with its break covers 0 to 17, the empty line is
// just its break, 18 to 23, and "cd" ends the text without one, 24 to 35.
TEST(TextSpaceLines, LinesCountTheirBreaks) {
    std::vector<TextSpaceEffect::Line> lines;
    TextSpaceEffect::BuildLines("ab\n\ncd", lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].StartVertexIndex(), 0);
    EXPECT_EQ(lines[0].EndVertexIndex(), 17);
    EXPECT_EQ(lines[1].StartVertexIndex(), 18);
    EXPECT_EQ(lines[1].VertexCount(), 6);
    EXPECT_EQ(lines[2].StartVertexIndex(), 24);
    EXPECT_EQ(lines[2].EndVertexIndex(), 35);
    // The same vector is passed again, so BuildLines has to drop the earlier lines. An empty text
    // still yields one line, one quad long.
    TextSpaceEffect::BuildLines("", lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].VertexCount(), 6);
}

TEST(TextLinkCount, NearestWholeHalvesToEvenAtLeastOne) {
    // The result stays within 1 and 100000. A tie goes to the even neighbour, so 2.5 gives 2 and
    // 3.5 gives 4. NaN and 1e30 need handling of their own, because converting either to int
    // directly is undefined in C++.
    const std::pair<float, int> cases[] = {{2, 2}, {2.5f, 2}, {3.5f, 4}, {0.3f, 1}, {0, 1}, {-3, 1},
                                           {std::numeric_limits<float>::quiet_NaN(), 1}, {1e30f, 100000}};
    for (auto [ratio, want] : cases) EXPECT_EQ(TextLink::UnderscoreCount(ratio), want) << ratio;
}

TEST_F(TextEffects, LinksLayAnUnderscoreCopyOverTheirText) {
    UILib::Text* a = MakeText("abcd", -300);  // monospaced: four underscores wide
    a->sceneObject()->AddComponent<TextLink>();
    UILib::Text* b = MakeText("ab", 300);
    // The second link type gets an offset of its own, while the first keeps its default. The
    // tuples below expect -4 and -2.5.
    auto* link2 = b->sceneObject()->AddComponent<TextLink_2>();
    link2->verticalOffset = -4;
    Frame();
    Frame();
    // Besides the offset the two types differ in whether the underline takes pointer hits: the
    // first type's does, the second's does not.
    for (auto [t, want, hits, offset] : {std::tuple{a, std::string("____"), true, -2.5f}, {b, std::string("__"), false, -4.0f}}) {
        engine::SceneObject* o = t->sceneObject();
        ASSERT_EQ(o->childCount(), 1);
        engine::SceneObject* line = o->GetChild(0);
        EXPECT_EQ(line->name(), "linkText");
        // The underline must not carry a link component. If it did, it would make an underline for
        // itself, and that one another.
        EXPECT_EQ(line->GetComponent<TextLink>(), nullptr);
        EXPECT_EQ(line->GetComponent<TextLink_2>(), nullptr);
        auto* lt = line->GetComponent<UILib::Text>();
        ASSERT_NE(lt, nullptr);
        EXPECT_EQ(lt->text(), want);
        EXPECT_EQ(lt->font(), font);
        EXPECT_EQ(lt->raycastTarget, hits);
        EXPECT_EQ(line->rectTransform()->anchoredPosition(), (engine::Vector2{0, offset}));
        EXPECT_EQ(line->rectTransform()->rect().width, t->rectTransform()->rect().width);
    }
    // Another call adds another underline; a null text adds nothing.
    link2->CreateLink(b);
    link2->CreateLink(nullptr);
    EXPECT_EQ(b->sceneObject()->childCount(), 2);
}

}  // namespace
