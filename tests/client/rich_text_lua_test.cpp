// Rich text from Lua with the client's own registrations: the feed with its 18 text arguments,
// images and line breaks, the settings, the relayout decision and the paragraph's size, the
// element and cache classes, the errors of wrong arguments, and the measurement cache's sweep
// from the main loop's tick.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client/client_lua.h"
#include "core/xclient_proxy.h"
#include "engine/application.h"
#include "engine/assets/asset_types.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "engine/time.h"
#include "tests/client/ui_lua_host_test.h"
#include "tests/engine/engine_test_util.h"
#include "ui/ui_manager.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_rich_text.h"
#include "ui/ui_text_gen.h"

namespace {

// A fixed-width font makes line widths simple sums: at size 20 each character is 12 wide. If the
// file is missing, the stream yields no bytes and no error is raised here.
std::shared_ptr<engine::Font> Mono() {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    return std::make_shared<engine::Font>(
        "mono", nullptr, engine::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

class RichTextLua : public UILuaHostTest {
protected:
    void SetUp() override {
        UILuaHostTest::SetUp();
        UI::UIResManager* res = UI::UIResManager::Instance();
        res->Init();
        // Every preloaded font name is given the test font, so text is measured with known widths
        // whichever of these names it asks for.
        for (const char* n : UI::UIResManager::PreloadDynamicFontNames) res->dynamicFontCache[n] = font;
        // Static, so it is cleared before and after each test; otherwise a font from one test
        // could serve the next.
        UIRichText::defaultFont = nullptr;
        SetGlobal("layer", layer);
        engine::SceneObject* para = engine::SceneObject::Create("para", layer);
        para->AddComponent<engine::RectTransform>();
        SetGlobal("holder", para);
        SetGlobal("cachedObject", engine::SceneObject::Create("cached", layer));
        // The Lua helper fills in the 18 arguments and leaves only text, click function and font
        // to the caller. "ends" counts finished layouts, which is how the tests tell a new layout
        // from a skipped one.
        mgr->DoString(
            "white = {r = 1, g = 1, b = 1, a = 1} none = {r = 0, g = 0, b = 0, a = 0}\n"
            "function text(rt, s, click, font)\n"
            "  rt:InsertElementText(white, s, 20, false, false, false, false, false, false, none, 0, none, 0, 0,\n"
            "                       none, none, font, click)\n"
            "end\n"
            "rt = holder:AddComponent('UIRichText')\n"
            "ends = 0 rt.onRenderEnd = function() ends = ends + 1 end\n");
    }
    void TearDown() override {
        UIRichText::defaultFont = nullptr;
        ShutdownPlayer();
        UILuaHostTest::TearDown();
    }

    engine_test::LogCapture capture;
    std::shared_ptr<engine::Font> font = Mono();
};

// Every call of RendererData uses up the elements inserted before it, so the whole feed is
// inserted again for each round.
TEST_F(RichTextLua, LuaFeedsRendersAndReadsTheParagraphsSize) {
    // The width is that of the widest line. The first holds five characters, 5 * 12 = 60; the
    // second holds the image and five more, 30 + 60 = 90, which still fits into 100.
    EXPECT_EQ(Run("rt.rectWidth = 100 rt.lineSpace = 2\n"
                  "text(rt, 'abcd ', function() end, nil)\n"
                  "rt:InsertElementNewline()\n"
                  "rt:InsertElementImage('demo', {'a'}, nil, 30, 10)\n"
                  "text(rt, 'efghi', nil, 'mainfont')\n"
                  "rt:RendererData()\n"
                  "out = rt.realRectWidth .. ' ' .. ends"),
              "90 1");
    const double h1 = Global("ends");
    EXPECT_EQ(h1, 1);
    mgr->DoString("first = rt.realRectHeight");
    EXPECT_GT(Global("first"), 40);

    // The same feed again is no layout; another line space is.
    EXPECT_EQ(Run("text(rt, 'abcd ', nil, nil) rt:InsertElementNewline() rt:InsertElementImage('demo', {'a'}, nil, 30, 10)\n"
                  "text(rt, 'efghi', nil, 'mainfont') rt:RendererData()\n"
                  "local same = ends\n"
                  "rt.lineSpace = 6\n"
                  "text(rt, 'abcd ', nil, nil) rt:InsertElementNewline() rt:InsertElementImage('demo', {'a'}, nil, 30, 10)\n"
                  "text(rt, 'efghi', nil, 'mainfont') rt:RendererData()\n"
                  "out = same .. ' ' .. ends .. ' ' .. (rt.realRectHeight - first)"),
              "1 2 8");
    // Rendering without a feed is a change too: the paragraph shrinks to nothing and the end
    // callback runs a third time.
    EXPECT_EQ(Run("rt:RendererData() out = rt.realRectWidth .. 'x' .. rt.realRectHeight .. ' ' .. ends"), "0x0 3");

    // Enumerators reach Lua as plain numbers, so Right and Bottom both read back as 2, and
    // together they give the child alignment 8. The doubled backslashes leave the byte escapes for
    // Lua to resolve.
    EXPECT_EQ(Run("rt.hAlignType = UIRichText.HAlignType.Right rt.vAlignType = UIRichText.VAlignType.Bottom\n"
                  "rt.alignType = UIRichText.AlignType.Center rt.globalRaycastTarget = true rt.lineHeight = 40\n"
                  "rt.frameInterval = 0.5\n"
                  "out = table.concat({rt.hAlignType, rt.vAlignType, rt.alignType, tostring(rt.globalRaycastTarget),\n"
                  "  rt.lineHeight, rt.frameInterval, UIRichText.GetChildAlignType(rt.hAlignType, rt.vAlignType),\n"
                  "  tostring(UIRichText.IsChinese('\\228\\184\\173')), tostring(UIRichText.IsBreakUnicode(65))}, ' ')"),
              "2 2 3 true 40 0.5 8 true false");
}

// The function gets the name of the scene object, "para". It sets "out" within the same chunk, so
// the click must be delivered before ExecuteClickEvent returns.
TEST_F(RichTextLua, ClicksReachTheParagraphsFunctionWithItsName) {
    EXPECT_EQ(Run("rt.onClick = function(name) out = name end\n"
                  "UI.UIUtil.ExecuteClickEvent(holder)"),
              "para");
}

TEST_F(RichTextLua, WrongArgumentsAreLuaErrors) {
    // Each chunk has one fault: a wrong type for size, font, click function or sprite list, an
    // enumerator outside its range, or a write to a size that can only be read.
    const char* bad[] = {
        "rt:InsertElementText(white, 'a', 'big', false, false, false, false, false, false, none, 0, none, 0, 0, none, "
        "none, nil, nil)",
        "rt:InsertElementText(white, 'a', 20, false, false, false, false, false, false, none, 0, none, 0, 0, none, "
        "none, {}, nil)",
        "rt:InsertElementText(white, 'a', 20, false, false, false, false, false, false, none, 0, none, 0, 0, none, "
        "none, nil, 'not a function')",
        "rt:InsertElementImage('demo', 'a', nil, 1, 1)",
        "rt.hAlignType = 3",
        "rt.alignType = -1",
        "rt.realRectWidth = 5",
        "UIRichText.GetChildAlignType(0, 7)",
    };
    for (const char* chunk : bad) {
        // pcall turns the error into a value, so one bad chunk does not end the loop. The result
        // is made text because GlobalText reads it below.
        mgr->DoString(std::string("ok, err = pcall(function() ") + chunk + " end) okText = tostring(ok)");
        EXPECT_EQ(GlobalText("okText"), "false") << chunk;
    }
}

TEST_F(RichTextLua, ElementsAreReadOnlyAndCacheElementsReadAndWrite) {
    // The two texts differ only in their click function and are equal; a text and an image are
    // not. The write to e.txt fails inside pcall, and the last field shows that the text is still
    // "hi". The types read 0 for text, 1 for image and 2 for newline.
    EXPECT_EQ(Run("local e = UIRichText.RichElementText.New(white, 'hi', 18, true, false, true, false, false, false,\n"
                  "  none, 2, none, 1.5, -1, none, none, nil, nil)\n"
                  "local same = UIRichText.RichElementText.New(white, 'hi', 18, true, false, true, false, false, false,\n"
                  "  none, 2, none, 1.5, -1, none, none, nil, function() end)\n"
                  "local img = UIRichText.RichElementImage.New('demo', {'a', 'b'}, 20, 10, nil)\n"
                  "local wrote = pcall(function() e.txt = 'x' end)\n"
                  "out = table.concat({e.type, e.txt, e.size, tostring(e.b), tostring(e.underline), e.oWidth, e.sX,\n"
                  "  tostring(e:Equals(same)), tostring(e:Equals(img)), img.type, img.atlas, #img.spriteList, img.width,\n"
                  "  UIRichText.RichElementNewline.New().type, tostring(wrote), e.txt}, ' ')"),
              "0 hi 18 true true 2 1.5 true false 1 demo 2 20 2 false hi");
    // The reset turns the image's colour back to white at full opacity: green goes from 0 to 1 and
    // alpha from 0.5 to 1. It leaves isUse as it was set.
    EXPECT_EQ(Run("local o = cachedObject\n"
                  "local img = o:AddComponent('UILib.Image')\n"
                  "img.color = {r = 1, g = 0, b = 0, a = 0.5}\n"
                  "local c = UIRichText.RichCacheElement.New(o)\n"
                  "local before = tostring(c.isUse)\n"
                  "c.isUse = true\n"
                  "c:ResetCacheImage()\n"
                  "out = before .. ' ' .. tostring(c.isUse) .. ' ' .. c.gameObject.name .. ' ' .. img.color.g .. ' ' .. img.color.a"),
              "false true cached 1 1");
}

// The skipped image takes no room: the width is the two characters alone, 2 * 12 = 24, and not 54
// with the image's 30. The text after it is still laid out.
TEST_F(RichTextLua, AnImageWithoutSpritesIsSkippedWithAWarning) {
    EXPECT_EQ(Run("rt.rectWidth = 100\n"
                  "rt:InsertElementImage('demo', {}, nil, 30, 10)\n"
                  "text(rt, 'ab', nil, nil)\n"
                  "rt:RendererData()\n"
                  "out = tostring(rt.realRectWidth)"),
              "24");
    EXPECT_NE(ClientLog().find("UIRichText: an image of atlas demo names no sprite; skipped"), std::string::npos);
}

TEST_F(RichTextLua, TheParserWarnsOfTheAttributesItSkips) {
    std::vector<std::string> names;
    // The line break ends the element's name just as a space would. Of the four attributes two
    // remain: "bare" has no value, and the second w loses to the first, so the callback sees src,
    // w=1 and a size of 2.
    UIRichText::ParseRichElemString("<img\nsrc=a bare w=1 w=2/>", [&](const std::string& name, const UIRichText::Attributes& a) {
        names.push_back(name + " " + a.at("src") + " " + a.at("w") + " " + std::to_string(a.size()));
    });
    EXPECT_EQ(names, (std::vector<std::string>{"img a 1 2"}));
    const std::string log = ClientLog();
    EXPECT_NE(log.find("UIRichText: attribute \"bare\" of element img has no \"=\"; skipped"), std::string::npos);
    EXPECT_NE(log.find("UIRichText: attribute w of element img is repeated; the first value is kept"), std::string::npos);
}

TEST_F(RichTextLua, TheMainLoopsTickSweepsTheMeasurementCache) {
    UITextGen* gen = UITextGen::Instance();
    mgr->DoString("rt.rectWidth = 100 text(rt, 'ab', nil, nil) rt:RendererData()");
    ASSERT_EQ(gen->cacheMap.size(), 2u);
    // A frame's delta is capped by this maximum, so without raising it the 3700 seconds below
    // would not pass in one tick.
    engine::Time::SetMaximumDeltaTime(100000);
    player->Tick(3700);
    // The step is looked up by name among the client's registered ticks. If it were not
    // registered, nothing would be swept and the last check would fail. It is passed 0, so the age
    // of the entries has to come from the engine's clock.
    for (const auto& t : xClientProxy::Steps().ticks)
        if (std::string(t.name) == "UITextGen") t.tick(0);
    EXPECT_TRUE(gen->cacheMap.empty());
}

}  // namespace
