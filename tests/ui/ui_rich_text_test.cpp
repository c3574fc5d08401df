// Rich text on real texts in a real font (every Latin glyph of the mono font at size 20 measures
// 12): line assignment, runs, line metrics, the relayout decision, effects on reused objects,
// clicks, frame animation, the element-string parser and the character classes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas_components.h"
#include "engine/engine_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/time.h"
#include "tests/ui/ui_test_support.h"
#include "ui/graphic_mesh_effects.h"
#include "ui/lua_event_listener.h"
#include "ui/text_mesh_effects.h"
#include "ui/ui_components.h"
#include "ui/ui_image.h"
#include "ui/ui_layout.h"
#include "ui/ui_outline.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_rich_text.h"
#include "ui/ui_text.h"
#include "ui/ui_text_gen.h"

namespace {

using engine::Color;
using engine::lua::LuaFunction;
using R = UIRichText;

// Reads the whole file into the font. A file that cannot be opened gives empty bytes rather than
// an error at this point, and the width checks in the tests depend on real glyph data.
std::shared_ptr<engine::Font> LoadFont(const char* path, const char* name) {
    std::ifstream in(path, std::ios::binary);
    return std::make_shared<engine::Font>(
        name, nullptr, engine::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// The settings of one text run with plain defaults, so a test names only what it changes. An empty
// click function stands for text that cannot be clicked.
struct Style {
    Color color{1, 1, 1, 1};
    int size = 20;
    bool b = false, i = false, underline = false, outline = false, shadow = false, gradient = false;
    Color oColor{0, 0, 0, 1};
    int oWidth = 1;
    Color sColor{0, 0, 0, 1};
    float sX = 1, sY = -1;
    Color gTop{1, 0, 0, 1}, gBottom{0, 0, 1, 1};
    std::string font;
    LuaFunction click;
};

// Each test starts with an empty paragraph 100 wide and a real mono font. Eight glyphs of 12 take
// 96 and fit on a line; a ninth would end at 108 and overflow.
class RichText : public UIScene {
protected:
    void SetUp() override {
        UIScene::SetUp();
        engine::RegisterCanvasComponents();
        RegisterUIComponents();
        lua.Start();
        BindEngineLua(lua.L());  // the listeners hand scripts their pointer data
        // onEnd counts finished layouts, which is how tests see whether a render laid out at all.
        // mark notes the tag with the argument, by value for a string and by type name for
        // anything else.
        lua.DoString("ended = 0 function onEnd() ended = ended + 1 end\n"
                     "clicks = {} function mark(tag) return function(x)\n"
                     "  clicks[#clicks + 1] = tag .. ':' .. (type(x) == 'string' and x or type(x)) end end");
        UIRichText::defaultFont = nullptr;
        res = UI::UIResManager::Instance();
        res->Init();
        // The font cache is filled by hand, so layouts find the preload fonts at once and no
        // bundle has to be loaded.
        for (const char* n : UI::UIResManager::PreloadDynamicFontNames) res->dynamicFontCache[n] = mono;
        rich = Widget<UIRichText>("rich", 0, 0, 100, 50);
        rich->onRenderEnd = lua.GetFunction("onEnd");
    }
    void TearDown() override {
        // The default font is static, so it is cleared here as well and no later test inherits it.
        UIRichText::defaultFont = nullptr;
        UIScene::TearDown();
    }
    // Turns a Style into the long positional argument list, so the order is written once. With no
    // paragraph given, the text goes to the fixture's own.
    void Feed(const std::string& txt, const Style& s = {}, R* r = nullptr) {
        (r ? r : rich)
            ->InsertElementText(s.color, txt, s.size, s.b, s.i, s.underline, s.outline, s.shadow, s.gradient, s.oColor,
                                s.oWidth, s.sColor, s.sX, s.sY, s.gTop, s.gBottom, s.font, s.click);
    }
    LuaFunction Mark(const std::string& tag) { return lua.GetFunction("mark").Invoke<LuaFunction>(tag); }
    // Reads a Lua global as a number and pops it again, leaving the stack as it was.
    double Global(const char* name) {
        lua.PushPath(name);
        const double v = lua_tonumber(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return v;
    }
    std::string Text(const char* name) {
        lua.PushPath(name);
        // Copies the string before the pop. Any value that is neither a string nor a number gives
        // "nil".
        std::string v = lua_isstring(lua.L(), -1) ? lua_tostring(lua.L(), -1) : "nil";
        lua_pop(lua.L(), 1);
        return v;
    }
    // "line:x" of every render element of the last layout.
    static std::string Places(const R* r) {
        std::string out;
        // The y of an element holds its line number negated, so an element at x 12 with y -2 is
        // written as "2:12".
        for (const R::RenderElement& e : r->_elemRenderArr)
            out += (out.empty() ? "" : " ") + std::to_string(static_cast<int>(-e.pos.y)) + ":" +
                   std::to_string(static_cast<int>(e.pos.x));
        return out;
    }
    // The drawn runs: per active line object, the texts of its text children ("[img]" for images).
    static std::vector<std::vector<std::string>> Drawn(const R* r) {
        std::vector<std::vector<std::string>> out;
        for (const R::RichCacheElement& line : r->_cacheLineObj) {
            engine::SceneObject* l = line.gameObject.Get();
            // Line objects are kept for reuse, so one left over from a longer layout has to be
            // skipped. A line that is in use but has no content gives an empty row.
            if (!line.isUse || l == nullptr || !l->activeSelf()) continue;
            std::vector<std::string> row;
            for (int k = 0; k < l->childCount(); ++k) {
                // Only direct children of the line are visited. An underline's image hangs below
                // its text object and so never shows up as "[img]".
                engine::SceneObject* c = l->GetChild(k);
                if (!c->activeSelf()) continue;
                if (auto* t = c->GetComponent<UILib::Text>())
                    row.push_back(t->text());
                else if (c->GetComponent<UILib::Image>())
                    row.push_back("[img]");
            }
            out.push_back(row);
        }
        return out;
    }
    // Measures with the same generator the layout uses, so the expected heights follow the font
    // and are not fixed numbers.
    int LineHeightOf(const std::string& c) {
        R::RenderElement e;
        e.txt = c;
        e.size = 20;
        e.font = mono;
        UITextGen::Instance()->GetPreferredSize(e);
        return e.height;
    }

    engine::lua::LuaState lua;
    std::shared_ptr<engine::Font> mono = LoadFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "mono");
    UI::UIResManager* res = nullptr;
    R* rich = nullptr;
};

TEST_F(RichText, LinesBreakAtSpacesCommasAndChineseLikeCharactersOrAtTheOverflowingOne) {
    struct Case {
        const char* name;
        std::vector<std::string> texts;  // "[img]" feeds a 20 x 20 image
        std::string places;
    };
    // Take "abcd efghi": the h would end at 108, so the line is cut after the space and "efgh"
    // moves down together, starting at x 0. With "abcdefghij" there is nowhere to break, and only
    // the i and what follows it move.
    const Case cases[] = {
        {"the word moves whole at the space", {"abcd efghi"}, "1:0 1:12 1:24 1:36 1:48 2:0 2:12 2:24 2:36 2:48"},
        {"at a comma", {"abc,defghij"}, "1:0 1:12 1:24 1:36 2:0 2:12 2:24 2:36 2:48 2:60 2:72"},
        {"no break on the line: the overflowing character alone",
         {"abcdefghij"},
         "1:0 1:12 1:24 1:36 1:48 1:60 1:72 1:84 2:0 2:12"},
        {"a space more than 7 back is out of reach",
         {"abcd efghijklmn"},
         "1:0 1:12 1:24 1:36 1:48 2:0 2:12 2:24 2:36 2:48 2:60 2:72 2:84 3:0 3:12"},
        {"an earlier Chinese-like character on the line breaks the word",
         {"a\u2014bcdefghi"},
         "1:0 1:12 2:0 2:12 2:24 2:36 2:48 2:60 2:72 2:84"},
        {"an overflowing Chinese-like character wraps alone",
         {"abcdefgh\u2014x"},
         "1:0 1:12 1:24 1:36 1:48 1:60 1:72 1:84 2:0 2:12"},
        {"an overflowing image wraps alone", {"abcdefgh", "[img]"}, "1:0 1:12 1:24 1:36 1:48 1:60 1:72 1:84 2:0"},
    };
    for (const Case& c : cases) {
        // A new paragraph for each case, so no case can depend on the objects or the last feed of
        // another.
        R* r = Widget<UIRichText>(c.name, 0, 0, 100, 50);
        for (const std::string& t : c.texts) {
            if (t == "[img]")
                r->InsertElementImage("demo", {"one"}, {}, 20, 20);
            else
                Feed(t, {}, r);
        }
        r->RendererData();
        EXPECT_EQ(Places(r), c.places) << c.name;
    }
    rich->InsertElementText({1, 1, 1, 1}, "abcd efghi", 20, false, false, false, false, false, false, {}, 0, {}, 0, 0, {},
                            {}, "", {});
    rich->RendererData();
    EXPECT_EQ(Drawn(rich), (std::vector<std::vector<std::string>>{{"abcd "}, {"efghi"}}));  // a run never spans lines
    // The widest line counts: "abcd " with its space has five glyphs of 12, which makes 60.
    EXPECT_EQ(rich->realRectWidth, 60);
}

TEST_F(RichText, LineBreaksMakeLinesOnlyBetweenOrAfterOtherBreaks) {
    const int h = LineHeightOf("a");
    // The set line height decides only if the glyphs are lower than 30. Each line then takes 30
    // plus the line space of 2, so two lines make 64.
    ASSERT_LT(h, 30);
    rich->SetLineHeight(30);
    // The two characters backslash and n mark a line break in the list of parts; every other part
    // is fed as text.
    auto render = [&](const std::vector<std::string>& parts) {
        for (const std::string& p : parts) {
            if (p == "\\n")
                rich->InsertElementNewline();
            else
                Feed(p);
        }
        rich->RendererData();
    };
    render({"ab", "\\n", "cd"});
    EXPECT_EQ(Drawn(rich), (std::vector<std::vector<std::string>>{{"ab"}, {"cd"}}));
    EXPECT_EQ(rich->realRectHeight, 2 * 32);

    // The first break ends the line of "ab" and the second, finding no content, makes a line of
    // its own. That empty line counts fully in the height: 3 x 32 = 96.
    render({"ab", "\\n", "\\n", "cd"});
    EXPECT_EQ(Drawn(rich), (std::vector<std::vector<std::string>>{{"ab"}, {}, {"cd"}}));
    EXPECT_EQ(rich->realRectHeight, 3 * 32);
    const engine::SceneObject* empty = rich->_cacheLineObj[1].gameObject.Get();
    // The object of the empty line has no size although the layout reserves 32 for the line.
    EXPECT_EQ(empty->rectTransform()->sizeDelta(), (engine::Vector2{0, 0}));
    EXPECT_EQ(rich->rectTransform->sizeDelta(), (engine::Vector2{100, 96}));

    // A break before any content makes no line, so the paragraph is one line high.
    render({"\\n", "ab"});
    EXPECT_EQ(Drawn(rich), (std::vector<std::vector<std::string>>{{"ab"}}));
    EXPECT_EQ(rich->realRectHeight, 32);

    // The vertical alignment moves the entries, and the height follows their offsets.
    for (auto [v, height] : {std::pair{R::VAlignType::Top, 96}, {R::VAlignType::Center, 96}, {R::VAlignType::Bottom, 99}}) {
        rich->SetVAlignType(v);
        // Fed anew on each pass, because a render uses up the feed.
        render({"ab", "\\n", "\\n", "cd"});
        EXPECT_EQ(rich->realRectHeight, height) << static_cast<int>(v);
    }
}

TEST_F(RichText, RunsSplitByStyleOrClickFunctionAndEqualRunsShareOneTextObject) {
    const LuaFunction f = Mark("f");
    Style clickF;
    clickF.click = f;
    Style clickF2;
    clickF2.click = lua.GetFunction("mark").Invoke<LuaFunction>("g");
    Style bold;
    bold.b = true;
    Style sameF;
    sameF.click = LuaFunction(f);  // another handle of the same function
    // s1 and s2 fetch the same Lua function through two separate handles, so the runs join only if
    // the functions themselves are compared.
    lua.DoString("shared = mark('s')");
    Style s1, s2;
    s1.click = lua.GetFunction("shared");
    s2.click = lua.GetFunction("shared");

    struct Case {
        Style a, b;
        std::vector<std::string> drawn;
    };
    // A colour that is not a number matches no other, so each of its characters is a run.
    Style notANumber;
    // NaN is not even equal to itself, so "ab" falls apart into "a" and "b" although both have one
    // Style.
    notANumber.color = {std::nanf(""), 1, 1, 1};
    const Case cases[] = {{clickF, clickF2, {"ab", "cd"}}, {bold, Style{}, {"ab", "cd"}}, {s1, s2, {"abcd"}},
                          {Style{}, Style{}, {"abcd"}}, {clickF, Style{}, {"ab", "cd"}},
                          {notANumber, Style{}, {"a", "b", "cd"}}};
    for (const Case& c : cases) {
        Feed("ab", c.a);
        Feed("cd", c.b);
        // A feed equal to the last one is not laid out, and click functions do not count as a
        // difference. Changing the line space forces every case through the layout.
        rich->SetLineSpace(rich->lineSpace() + 1);  // each case lays out again
        rich->RendererData();
        EXPECT_EQ(Drawn(rich), (std::vector<std::vector<std::string>>{c.drawn}));
    }
    // Three is the most that any case draws ("a", "b", "cd"); the other cases reuse these objects.
    EXPECT_EQ(rich->_cacheTextElements.size(), 3u);
}

TEST_F(RichText, OnlyAChangedFeedIsLaidOutAndEveryRenderConsumesTheFeed) {
    const int h = LineHeightOf("a");
    Style withF;
    withF.click = Mark("f");
    Feed("ab", withF);
    rich->RendererData();
    EXPECT_EQ(Global("ended"), 1);
    EXPECT_EQ(rich->realRectWidth, 24);
    EXPECT_EQ(rich->realRectHeight, h + 2);
    // The render moves the feed into the last data, which the next render compares with. A caller
    // therefore feeds the full content before every render.
    EXPECT_TRUE(rich->renderData.richElements.empty());
    EXPECT_EQ(rich->renderDataLast.richElements.size(), 1u);

    Style withG;
    withG.click = Mark("g");
    // The layout is skipped because equality leaves out the click function, so the count stays at
    // 1.
    Feed("ab", withG);  // another click function is no change
    rich->RendererData();
    EXPECT_EQ(Global("ended"), 1);

    Feed("ab");
    // The text equals the last feed, so the line space alone brings about this layout.
    rich->SetLineSpace(5);
    rich->RendererData();
    EXPECT_EQ(Global("ended"), 2);
    EXPECT_EQ(rich->realRectHeight, h + 5);

    Feed("ab cd");
    rich->RendererData();
    EXPECT_EQ(Global("ended"), 3);
    EXPECT_EQ(rich->realRectWidth, 60);

    // An empty feed differs from the last text and is laid out down to size 0. The second empty
    // render equals the first and does nothing.
    rich->RendererData();  // nothing fed: the paragraph empties
    EXPECT_EQ(Global("ended"), 4);
    EXPECT_EQ(rich->realRectHeight, 0);
    EXPECT_EQ(rich->realRectWidth, 0);
    EXPECT_TRUE(Drawn(rich).empty());
    rich->RendererData();
    EXPECT_EQ(Global("ended"), 4);
}

TEST_F(RichText, EffectsAndUnderlinesFollowEachRunOnAReusedTextObject) {
    Style all;
    all.b = all.outline = all.shadow = all.gradient = all.underline = true;
    all.oColor = {1, 0, 0, 1};
    all.oWidth = 2;
    all.sColor = {0, 0, 1, 1};
    all.sX = 3;
    all.sY = -4;
    all.color = {0.5f, 0.5f, 0.5f, 1};
    Feed("ab", all);
    rich->RendererData();
    ASSERT_EQ(rich->_cacheTextElements.size(), 1u);
    engine::SceneObject* t = rich->_cacheTextElements[0].gameObject.Get();
    ASSERT_NE(t->GetComponent<TextBoldEffect>(), nullptr);
    auto* gradient = t->GetComponent<GraphicColorGradientEffect>();
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->startColor, all.gTop);
    EXPECT_EQ(gradient->endColor, all.gBottom);
    auto* outline = t->GetComponent<UILib::Outline>();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->effectColor(), all.oColor);
    // The outline width of 2 is used for both axes, while the shadow takes its two offsets as
    // given.
    EXPECT_EQ(outline->effectDistance(), (engine::Vector2{2, 2}));
    auto* shadow = t->GetComponent<UILib::Shadow>();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->effectDistance(), (engine::Vector2{3, -4}));
    ASSERT_EQ(t->childCount(), 1);
    engine::SceneObject* underline = t->GetChild(0);
    auto* bar = underline->GetComponent<UILib::Image>();
    EXPECT_EQ(bar->sprite(), UILib::Image::DefaultWhiteSprite());
    EXPECT_FALSE(bar->raycastTarget);
    EXPECT_EQ(bar->color(), all.color);
    EXPECT_EQ(underline->rectTransform()->anchorMax(), (engine::Vector2{1, 0}));
    // With a width delta of 0 the bar gets its width from the anchors, so it follows the width of
    // the text and is 1 high.
    EXPECT_EQ(underline->rectTransform()->sizeDelta(), (engine::Vector2{0, 1}));

    Feed("ab");
    rich->RendererData();
    // The same object is drawn again, so whatever the first run added has to be taken off for the
    // plain one.
    EXPECT_EQ(rich->_cacheTextElements[0].gameObject.Get(), t);
    Frame();  // effects destroyed at once are gone; the underline went back to the paragraph
    EXPECT_EQ(t->GetComponent<TextBoldEffect>(), nullptr);
    EXPECT_EQ(t->GetComponent<GraphicColorGradientEffect>(), nullptr);
    EXPECT_EQ(t->GetComponent<UILib::Outline>(), nullptr);
    EXPECT_EQ(t->GetComponent<UILib::Shadow>(), nullptr);
    EXPECT_EQ(t->childCount(), 0);
    // The underline is kept for reuse: inactive and no longer a child of the text, but not
    // destroyed.
    EXPECT_FALSE(underline->activeSelf());

    // An effect that stays takes the new run's settings.
    Style red, green;
    red.outline = green.outline = true;
    red.oColor = {1, 0, 0, 1};
    green.oColor = {0, 1, 0, 1};
    green.oWidth = 1;
    Feed("ab", red);
    rich->RendererData();
    Feed("ab", green);
    rich->RendererData();
    // Fetched again because the first outline was destroyed when the plain run was drawn; the old
    // pointer must not be used.
    outline = t->GetComponent<UILib::Outline>();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->effectColor(), green.oColor);
    EXPECT_EQ(outline->effectDistance(), (engine::Vector2{1, 1}));
    EXPECT_EQ(t->GetComponent<UILib::Shadow>(), nullptr);  // the outline is not a plain shadow
    EXPECT_EQ(rich->_cacheTextElements.size(), 1u);
}

// Children taken again stay where they were until placed; the result is what a fresh paragraph
// shows, with what was not taken inactive under the paragraph.
TEST_F(RichText, ALayoutAgainLeavesTheChildrenAsAFreshOneDoes) {
    Style under;
    under.underline = true;
    // The first layout makes more than the second one needs: three lines, three texts, two
    // underlines and an image. The surplus has to be put away.
    Feed("ab", under);
    rich->InsertElementImage("demo", {"f1", "f2"}, {}, 20, 20);
    rich->InsertElementNewline();
    Feed("cd");
    rich->InsertElementNewline();
    Feed("ef", under);
    rich->RendererData();
    ASSERT_EQ(Drawn(rich), (std::vector<std::vector<std::string>>{{"ab", "[img]"}, {"cd"}, {"ef"}}));

    // The image now comes first in the line that already holds it after the text.
    auto feedAgain = [&](R* r) {
        r->InsertElementImage("demo", {"f1", "f2"}, {}, 20, 20);
        Feed("gh", {}, r);
    };
    // The same feed goes to the used paragraph and to a new one, so any difference comes from
    // reused objects.
    feedAgain(rich);
    rich->RendererData();
    R* fresh = Widget<UIRichText>("fresh", 0, 0, 100, 50);
    feedAgain(fresh);
    fresh->RendererData();
    EXPECT_EQ(Drawn(rich), Drawn(fresh));
    EXPECT_EQ(Drawn(rich), (std::vector<std::vector<std::string>>{{"[img]", "gh"}}));
    engine::SceneObject* self = rich->sceneObject();
    // For each cached object the active state has to match isUse, and an unused one has to hang
    // directly under the paragraph, where no line can show it.
    for (const auto* cache : {&rich->_cacheTextElements, &rich->_cacheImgElements, &rich->_cacheLineObj})
        for (const R::RichCacheElement& c : *cache) {
            engine::SceneObject* o = c.gameObject.Get();
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->activeSelf(), c.isUse) << o->name();
            if (!c.isUse) {
                EXPECT_EQ(o->parent(), self) << o->name();
            } else if (o->name() != "Line") {
                EXPECT_EQ(o->childCount(), 0) << o->name();  // no underline left over
            }
        }
    // Exactly the image and "gh"; a child left from the first layout would make it more.
    EXPECT_EQ(rich->_cacheLineObj[0].gameObject.Get()->childCount(), 2);
}

TEST_F(RichText, AnElementsClickReachesItsFunctionAndOtherPartsReachTheParagraphs) {
    rich->onClick = Mark("paragraph");
    auto click = [&](engine::SceneObject* target) {
        engine::PointerEventData data(events);
        // Climbs from the target through its parents to the first object that handles clicks and
        // returns that object, so a test can tell who took the click.
        return engine::ExecuteEvents::ExecuteHierarchy<engine::IPointerClickHandler>(target, data,
                                                                                     &engine::ExecuteEvents::pointerClickHandler);
    };
    auto clicks = [&] {
        // Empties the record as it reads it, so each check sees only the clicks made since the one
        // before.
        lua.DoString("out = table.concat(clicks, ',') clicks = {}");
        return Text("out");
    };
    Style linked;
    linked.click = Mark("link");
    Feed("ab", linked);
    rich->InsertElementImage("demo", {"icon"}, Mark("icon"), 20, 20);
    Feed("cd");
    rich->RendererData();
    // "ab" and "cd" become separate texts: the image lies between them and only the first has a
    // click function.
    ASSERT_EQ(rich->_cacheTextElements.size(), 2u);
    engine::SceneObject* link = rich->_cacheTextElements[0].gameObject.Get();
    engine::SceneObject* plain = rich->_cacheTextElements[1].gameObject.Get();
    engine::SceneObject* icon = rich->_cacheImgElements[0].gameObject.Get();
    EXPECT_TRUE(link->GetComponent<UILib::Text>()->raycastTarget);
    EXPECT_TRUE(icon->GetComponent<UILib::Image>()->raycastTarget);
    EXPECT_FALSE(plain->GetComponent<UILib::Text>()->raycastTarget);
    EXPECT_EQ(plain->GetComponent<UI::ClickLuaListener>(), nullptr);
    click(link);
    click(icon);
    // Elements pass their pointer data to the function, seen as userdata, while the paragraph
    // passes a string.
    EXPECT_EQ(clicks(), "link:userdata,icon:userdata");
    click(plain);  // a hit that would reach it bubbles to the paragraph
    EXPECT_EQ(clicks(), "paragraph:rich");

    // The reused linked object now draws plain text: its old function no longer answers.
    rich->SetGlobalRaycastTarget(true);
    Feed("ab");
    rich->RendererData();
    ASSERT_EQ(rich->_cacheTextElements[0].gameObject.Get(), link);
    EXPECT_TRUE(link->GetComponent<UILib::Text>()->raycastTarget);
    EXPECT_EQ(click(link), rich->sceneObject());
    EXPECT_EQ(clicks(), "paragraph:rich");

    Feed("ab", linked);
    // Needed because "ab" with a function equals "ab" without one. With no other change the layout
    // would be skipped and the function never attached.
    rich->SetLineSpace(9);
    rich->RendererData();
    click(link);
    EXPECT_EQ(clicks(), "link:userdata");
}

TEST_F(RichText, AFrameAnimatedImageShowsItsFirstFrameAtTheFirstTickThenChangesEveryInterval) {
    std::vector<std::string> asked;
    // Both lambda and loop use this counter, so each request is stored with the tick it came from;
    // 0 means during the render itself.
    int frame = 0;
    UI::UIResManager::OnSetSprite = [&](const std::string& user, const std::string& atlas, const std::string& sprite) {
        asked.push_back(std::to_string(frame) + " " + user + " " + atlas + "/" + sprite);
    };
    Frame();
    player->Tick(1.0);
    rich->InsertElementImage("demo", {"f1", "f2", "f3"}, {}, 20, 20);
    rich->InsertElementImage("demo", {"still"}, {}, 20, 20);
    rich->InsertElementImage("demo", {}, {}, 20, 20);  // no sprite: skipped
    rich->RendererData();
    // A single sprite is requested by the render, while the animated image waits for the first
    // tick.
    EXPECT_EQ(asked, (std::vector<std::string>{"0 UIRichText demo/still"}));
    EXPECT_EQ(rich->_elemRenderArr.size(), 2u);
    EXPECT_EQ(Drawn(rich), (std::vector<std::vector<std::string>>{{"[img]", "[img]"}}));
    // The first frame is asked for at tick 1 and the second at tick 5, four ticks of 0.1 s later.
    // The loop stops at 8, before a third would be due.
    for (frame = 1; frame <= 8; ++frame) player->Tick(0.1);
    EXPECT_EQ(asked, (std::vector<std::string>{"0 UIRichText demo/still", "1 UIRichText demo/f1", "5 UIRichText demo/f2"}));

    // A new layout rebuilds the animated list.
    rich->InsertElementImage("demo", {"still"}, {}, 20, 20);
    rich->RendererData();
    EXPECT_TRUE(rich->_frameAnimationImgList.empty());
}

TEST_F(RichText, InitialisationTakesTheWidthFontAndLineStackOnce) {
    R* r = Widget<UIRichText>("init", 0, 0, 240, 50);
    UIRichText::defaultFont = nullptr;
    // With "mainfont" not in the cache, initialising leaves the default font null, and the layout
    // still runs and yields elements without a font.
    res->dynamicFontCache.erase("mainfont");  // not loaded yet: texts go without a font
    r->InitRichText();
    EXPECT_EQ(r->rectWidth(), 240);
    EXPECT_EQ(UIRichText::defaultFont, nullptr);
    EXPECT_NE(r->sceneObject()->GetComponent<engine::VerticalLayoutGroup>(), nullptr);
    Feed("a", {}, r);
    r->RendererData();
    EXPECT_EQ(r->_elemRenderArr[0].font, nullptr);

    res->dynamicFontCache["mainfont"] = mono;
    R* later = Widget<UIRichText>("later", 0, 0, 0, 50);
    later->SetRectWidth(0);
    later->InitRichText();  // another paragraph asks again
    // The default font is shared by all paragraphs, so the first paragraph gains it too and uses
    // it in its next layout.
    EXPECT_EQ(UIRichText::defaultFont, mono);
    Feed("a", {}, r);
    // A font that has arrived does not change the feed, so the line space is changed to have the
    // same text laid out again.
    r->SetLineSpace(3);
    r->RendererData();
    EXPECT_EQ(r->_elemRenderArr[0].font, mono);

    // Initialising a second time does not read the width from the rect again, so the 0 set here
    // stays and 240 does not return.
    r->SetRectWidth(0);  // kept as set once initialised
    r->InitRichText();
    EXPECT_EQ(r->rectWidth(), 0);

    // A named font not loaded yet gives no font until a later layout finds it.
    Style named;
    named.font = "late";
    Feed("a", named, r);
    r->RendererData();
    EXPECT_EQ(r->_elemRenderArr[0].font, nullptr);
    // The font is looked up by name in every layout, so the null found earlier is not remembered.
    res->dynamicFontCache["late"] = mono;
    Feed("a", named, r);
    r->SetLineSpace(4);
    r->RendererData();
    EXPECT_EQ(r->_elemRenderArr[0].font, mono);
}

TEST_F(RichText, ACharacterOutsideTheBasicPlaneStaysOneElement) {
    // The emoji takes four bytes in UTF-8. Splitting by bytes would give six elements instead of
    // three.
    Feed("a\U0001F600b");
    rich->RendererData();
    ASSERT_EQ(rich->_elemRenderArr.size(), 3u);
    EXPECT_EQ(rich->_elemRenderArr[1].txt, "\U0001F600");
}

TEST_F(RichText, AlignmentSettersReachTheLineObjectsAtOnce) {
    Feed("ab");
    rich->InsertElementNewline();
    Feed("cd");
    rich->RendererData();
    ASSERT_EQ(rich->_cacheLineObj.size(), 2u);
    rich->SetHAlignType(R::HAlignType::Right);
    rich->SetVAlignType(R::VAlignType::Center);
    // No render follows the two setters, so the existing line objects must have been updated by
    // the setters themselves.
    for (const R::RichCacheElement& l : rich->_cacheLineObj)
        EXPECT_EQ(l.gameObject->GetComponent<engine::HorizontalLayoutGroup>()->childAlignment(), engine::TextAnchor::MiddleRight);
    // The value is three times the row plus the column, counted from the top left: bottom right
    // gives 2 x 3 + 2 = 8 and top centre gives 1.
    EXPECT_EQ(R::GetChildAlignType(R::HAlignType::Right, R::VAlignType::Bottom), 8);
    EXPECT_EQ(R::GetChildAlignType(R::HAlignType::Center, R::VAlignType::Top), 1);
}

TEST_F(RichText, DestroyingTheParagraphReleasesItsFunctions) {
    const LuaFunction click = Mark("paragraph");
    rich->onClick = click;
    const LuaFunction ended = rich->onRenderEnd;
    Feed("ab");
    rich->RendererData();
    // Destroy takes effect with the next frame, so the function is still alive right after the
    // call.
    engine::Destroy(rich->sceneObject());
    EXPECT_TRUE(click.IsAlive());
    Frame();
    // The test still holds its own handles here, so it is the paragraph's end that releases the
    // functions and not the last handle going away.
    EXPECT_FALSE(click.IsAlive());
    EXPECT_FALSE(ended.IsAlive());
}

TEST(RichTextRecords, ElementAndParagraphEquality) {
    using Img = R::RichElementImage;
    // Builds a text element in which only text, colour, size and shadow x vary; the remaining
    // fields are the same in every case.
    auto text = [](std::string t, Color c = {1, 1, 1, 1}, int size = 20, float sX = 1) {
        return std::make_shared<R::RichElementText>(c, std::move(t), size, false, false, false, false, false, false, Color{},
                                                    0, Color{}, sX, 0, Color{}, Color{}, "", LuaFunction{});
    };
    struct Case {
        const char* name;
        std::shared_ptr<R::RichElement> a, b;
        bool equal;
    };
    const Case cases[] = {
        {"same text", text("ab"), text("ab"), true},
        {"colour within a millionth", text("ab", {0.5f, 1, 1, 1}), text("ab", {0.5f + 1e-8f, 1, 1, 1}), true},
        {"colour", text("ab", {0.5f, 1, 1, 1}), text("ab", {0.6f, 1, 1, 1}), false},
        {"size", text("ab"), text("ab", {1, 1, 1, 1}, 21), false},
        {"shadow offset", text("ab"), text("ab", {1, 1, 1, 1}, 20, 2), false},
        {"text against image", text("ab"), std::make_shared<Img>("a", std::vector<std::string>{"a"}, 1, 1, LuaFunction{}), false},
        {"sprites a,b and a", std::make_shared<Img>("x", std::vector<std::string>{"a", "b"}, 1, 1, LuaFunction{}),
         std::make_shared<Img>("x", std::vector<std::string>{"a"}, 1, 1, LuaFunction{}), false},
        {"sprites a,b and b,a", std::make_shared<Img>("x", std::vector<std::string>{"a", "b"}, 1, 1, LuaFunction{}),
         std::make_shared<Img>("x", std::vector<std::string>{"b", "a"}, 1, 1, LuaFunction{}), false},
        {"image size", std::make_shared<Img>("x", std::vector<std::string>{"a"}, 1, 1, LuaFunction{}),
         std::make_shared<Img>("x", std::vector<std::string>{"a"}, 1, 2, LuaFunction{}), false},
        {"line breaks", std::make_shared<R::RichElementNewline>(), std::make_shared<R::RichElementNewline>(), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a->Equals(*c.b), c.equal) << c.name;
        // Compared both ways, so that a text against an image, or a list against its own
        // beginning, cannot pass in one direction only.
        EXPECT_EQ(c.b->Equals(*c.a), c.equal) << c.name;
    }

    R::RenderData x, y;
    x.richElements = {text("ab")};
    y.richElements = {text("ab")};
    EXPECT_TRUE(x.Equals(y));
    // The tolerance around zero is tiny: the smallest positive float still counts as 0, while
    // 1e-30 already does not.
    y.rectWidth = std::numeric_limits<float>::denorm_min();
    EXPECT_TRUE(x.Equals(y));  // approximately 0
    y.rectWidth = 1e-30f;
    EXPECT_FALSE(x.Equals(y));
    y.rectWidth = 0.5f;
    EXPECT_FALSE(x.Equals(y));
    // Put back to 0 so that the raycast flag is the only difference in the next check; the flag is
    // put back in the same way before the element count is tried.
    y.rectWidth = 0;
    y.globalRaycastTarget = true;
    EXPECT_FALSE(x.Equals(y));
    y.globalRaycastTarget = false;
    y.richElements.push_back(text("c"));
    EXPECT_FALSE(x.Equals(y));
}

TEST(RichTextRecords, StyleEqualityLeavesOutTextPlaceAndClick) {
    R::RenderElement a;
    a.txt = "a";
    a.color = {1, 0, 0, 1};
    R::RenderElement b = a.Clone();
    b.txt = "b";
    b.pos = {5, -2};
    b.width = 7;
    EXPECT_TRUE(a.IsSameTextStyle(b));
    // Colours match when the squared difference is small enough: a step of 1e-6 gives 1e-12 and
    // passes, a step of 1e-4 gives 1e-8 and does not.
    b.color = {1, 0, 1e-6f, 1};  // squared difference 1e-12
    EXPECT_TRUE(a.IsSameTextStyle(b));
    b.color = {1, 0, 1e-4f, 1};
    EXPECT_FALSE(a.IsSameTextStyle(b));
    // Starts again from an equal copy, so that each of the following checks has a single
    // difference.
    b = a;
    b.sX = 1e-7f;  // offsets compare exactly
    EXPECT_FALSE(a.IsSameTextStyle(b));
    b = a;
    b.font = std::make_shared<engine::Font>("f", nullptr, engine::Bytes{});
    EXPECT_FALSE(a.IsSameTextStyle(b));
}

TEST(RichTextCharacters, BreakAndChineseLikeClasses) {
    // The pairs sit on both sides of each range edge. ASCII letters and the Latin ranges, such as
    // 128 to 591, do not break; everything else in the table does, the space included.
    const std::pair<char32_t, bool> breaks[] = {
        {'A', false}, {'Z', false}, {'a', false}, {'z', false}, {'@', true}, {'[', true}, {'`', true}, {'{', true},
        {127, true},  {128, false}, {591, false}, {592, true},  {7680, false}, {7935, false}, {7936, true},
        {11360, false}, {11391, false}, {42784, false}, {43007, false}, {43008, true}, {0x4E2D, true}, {' ', true}};
    for (auto [c, expected] : breaks) EXPECT_EQ(R::IsBreakUnicode(c), expected) << static_cast<int>(c);
    // One such character anywhere in the text is enough. Spaces and commas do not count here,
    // although a line may break at them, and accented Latin letters do not count either.
    const std::pair<const char*, bool> chinese[] = {{"", false},        {"abc, ", false}, {"\u00E9t\u00E9", false},
                                                    {"\u4E2D", true},   {"a\u4E2D", true}, {"\u2014", true},
                                                    {"\U0001F600", true}, {"\u1E00", false}};
    for (auto [t, expected] : chinese) EXPECT_EQ(R::IsChinese(t), expected) << t;
}

TEST(RichTextParser, ElementStringsGiveNamesAndAttributes) {
    std::vector<std::pair<std::string, R::Attributes>> seen;
    auto record = [&](const std::string& name, const R::Attributes& a) { seen.emplace_back(name, a); };

    // Text outside the tags is skipped, and "<open" yields nothing because it is never closed. The
    // space in "my pic" is kept since it stands inside quotes.
    R::ParseRichElemString("before <img\nsrc=\"my pic\" w=10/> between <br/> after <open", record);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, "img");
    EXPECT_EQ(seen[0].second, (R::Attributes{{"src", "my pic"}, {"w", "10"}}));
    EXPECT_EQ(seen[1].first, "br");
    EXPECT_TRUE(seen[1].second.empty());

    seen.clear();
    R::ParseRichElemString("<a\nt=\"x \\\" y\" k = v />", record);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].second.at("t"), "x \\\" y");  // the escaped quote neither opened nor closed
    // "k", "=", "v" are three parts: none has a key and a value of its own.
    EXPECT_EQ(seen[0].second.count("k"), 0u);

    seen.clear();
    R::ParseRichElemString("<a\nnoequals w=1 w=2 \"\"\"q\"\"=\"\"v\"\"/>", record);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].second.at("w"), "1");  // the first of a repeated key is kept
    EXPECT_EQ(seen[0].second.count("noequals"), 0u);

    std::vector<std::string> pieces;
    // The search starts at index 3, the ">" that closes the first element, so only the second one
    // is found.
    R::ExecuteParseRichElem(pieces, "<x/><y/>", 3);
    EXPECT_EQ(pieces, (std::vector<std::string>{"y"}));

    struct Split {
        const char* in;
        char sep;
        std::vector<std::string> out;
    };
    // An empty piece between two separators is kept, but one at the end is dropped. Quotes protect
    // separators, an escaped quote does not open a quoted part, and an unclosed quote takes in the
    // rest of the string.
    const Split splits[] = {{"a b  c ", ' ', {"a", "b", "", "c"}},
                            {"k=\"a=b\"", '=', {"k", "\"a=b\""}},
                            {"x=\\\"y z", ' ', {"x=\\\"y", "z"}},
                            {"\"a b", ' ', {"\"a b"}},
                            {"", ' ', {}}};
    for (const Split& s : splits) EXPECT_EQ(R::SaftSplite(s.in, s.sep), s.out) << s.in;
}

}  // namespace
