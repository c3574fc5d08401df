// The UI overlay over a real UI root: which views it lists, how it sizes itself to the screen,
// copying a tapped name, and the gestures that show and hide it.
#include "diagnostics/ui_debug_overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/assets/asset_types.h"
#include "engine/clipboard.h"
#include "engine/gui.h"
#include "engine/input.h"
#include "engine/player.h"
#include "tests/engine/engine_test_util.h"
#include "ui/ui_manager.h"
#include "ui/ui_view_components.h"

namespace {

using engine::GUI;
using engine::GuiControl;
using engine::GuiRecord;

class UIDebugOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Screen::SetSize(1440, 720);
        UI::UIManager::GetInstance()->Init();
    }
    void TearDown() override { engine::Input::Reset(); }

    static engine::SceneObject* View(int layer, const std::string& name, engine::SceneObject* parent = nullptr) {
        engine::SceneObject* go = engine::SceneObject::Create(name);
        go->SetParent(parent ? parent : UI::UIManager::GetInstance()->GetUILayerParentNode(layer), false);
        go->AddComponent<UILib::UIViewer>();
        return go;
    }
    UIDebugOverlay* Overlay() {
        return engine::SceneObject::Create("debug")->AddComponent<UIDebugOverlay>();
    }
    static std::vector<GuiRecord> InPanel() {
        std::vector<GuiRecord> out;
        for (const GuiRecord& r : GUI::record())
            if (r.windowId == UIDebugOverlay::kWindowId) out.push_back(r);
        return out;
    }
    static const GuiRecord* Find(const std::string& text) {
        for (const GuiRecord& r : GUI::record())
            if (r.windowId == UIDebugOverlay::kWindowId && r.text == text) return &r;
        return nullptr;
    }
    engine::Player player;
};

TEST_F(UIDebugOverlayTest, ListsEachOpenViewOnceInLayerScanOrderLeavingOutStandingNodes) {
    UIDebugOverlay* overlay = Overlay();
    EXPECT_TRUE(overlay->GetRealActiveUINames().empty());
    engine::SceneObject* bag = View(2, "BagView");
    View(0, "Inner", bag);  // a view inside a view is listed too
    View(5, "ShopView");
    View(6, "TopBar");
    View(2, "MainNodeMap");
    View(2, "RoleDecorationView");
    View(2, "GuideMaskView");
    View(3, "BagView");  // met on Normal already
    View(7, "LoadingView");  // Loading is not scanned
    View(1, "Hidden")->SetActive(false);
    engine::SceneObject::Create("NoViewer")->SetParent(UI::UIManager::GetInstance()->GetUILayerParentNode(4), false);

    EXPECT_EQ(overlay->GetRealActiveUINames(),
              (std::vector<std::string>{"[Normal] BagView", "[Normal] Inner", "[Highest] TopBar", "[Popup] ShopView"}));
    EXPECT_STREQ(UIDebugOverlay::GetLayerPrefix(4), "[FullScreen]");
    EXPECT_STREQ(UIDebugOverlay::GetLayerPrefix(8), "[UI]");

    player.Tick(0.016);
    EXPECT_NE(Find("▼ 开启的 UI (4)"), nullptr);
    EXPECT_NE(Find(" [Popup] ShopView"), nullptr);
}

TEST_F(UIDebugOverlayTest, EverythingScalesWithTheScreenHeight) {
    struct Case {
        int height;
        float scale, item, width, fontSize;
    };
    for (const Case& c : {Case{720, 1.0f, 20, 280, 14}, Case{1080, 1.5f, 30, 420, 21}, Case{600, 0.9f, 18, 252, 13}}) {
        SCOPED_TRACE(c.height);
        engine::Screen::SetSize(c.height * 2, c.height);
        UIDebugOverlay* overlay = Overlay();
        player.Tick(0.016);
        EXPECT_FLOAT_EQ(overlay->_scaleMultiplier, c.scale);
        EXPECT_FLOAT_EQ(overlay->_cachedItemHeight, c.item);
        EXPECT_FLOAT_EQ(overlay->_panelRect.width, c.width);
        EXPECT_EQ(overlay->_titleStyle.fontSize, static_cast<int>(c.fontSize));
        overlay->sceneObject()->SetActive(false);
    }
}

TEST_F(UIDebugOverlayTest, ThePanelIsATransparentWindowThatGrowsUpwardsCollapsesAndStaysOnScreen) {
    UIDebugOverlay* overlay = Overlay();
    player.Tick(0.016);
    // Nothing open: one empty row; 22 + 20 + 12 high, bottom edge 10 above the screen's.
    std::vector<GuiRecord> panel = InPanel();
    ASSERT_FALSE(panel.empty());
    EXPECT_EQ(panel[0].control, GuiControl::Window);
    EXPECT_EQ(panel[0].rect, (engine::Rect{10, 656, 280, 54}));
    EXPECT_EQ(panel[0].backgroundColor, (engine::Color{0, 0, 0, 0}));
    EXPECT_EQ(GUI::backgroundColor(), (engine::Color{1, 1, 1, 1}));
    ASSERT_TRUE(panel[0].style.background);
    EXPECT_NEAR(panel[0].style.background->GetPixel(0, 0).a, 0.45f, 1.0f / 255);  // 8-bit texels
    EXPECT_EQ(panel[0].style.padding.left, 6);
    EXPECT_NE(Find(" (无活动业务 UI)"), nullptr);

    for (int i = 0; i < 3; ++i) View(2, "View" + std::to_string(i));
    player.Tick(0.016);
    EXPECT_EQ(overlay->_panelRect, (engine::Rect{10, 616, 280, 94}));  // 22 + 3 * 20 + 12, same bottom

    GUI::PressButton("收起", UIDebugOverlay::kWindowId);
    player.Tick(0.016);
    player.Tick(0.016);
    EXPECT_TRUE(overlay->isCollapsed);
    EXPECT_EQ(overlay->_panelRect, (engine::Rect{10, 684, 105, 26}));
    EXPECT_EQ(InPanel().size(), 2u);  // the window and its expand button
    ASSERT_NE(Find("▶ UI 助手"), nullptr);
    EXPECT_EQ(Find("▶ UI 助手")->rect, (engine::Rect{16, 690, 93, 22}));

    GUI::DragWindowBy(UIDebugOverlay::kWindowId, {-100, -2000});  // held inside the screen
    player.Tick(0.016);
    EXPECT_EQ(overlay->_panelRect, (engine::Rect{0, 0, 105, 26}));
    GUI::DragWindowBy(UIDebugOverlay::kWindowId, {300, 400});
    GUI::PressButton("▶ UI 助手");
    player.Tick(0.016);
    player.Tick(0.016);
    EXPECT_FALSE(overlay->isCollapsed);
    EXPECT_EQ(overlay->_panelRect, (engine::Rect{300, 332, 280, 94}));  // grown up from where it was left
}

TEST_F(UIDebugOverlayTest, ManyViewsOnAShortScreenScrollInsideAThirdOfTheScreen) {
    engine::Screen::SetSize(1200, 600);
    for (int i = 0; i < 12; ++i) View(2, "V" + std::to_string(i));
    UIDebugOverlay* overlay = Overlay();
    player.Tick(0.016);
    EXPECT_FLOAT_EQ(overlay->_panelRect.height, 210);  // 35 % of 600
    EXPECT_NE(Find(" [Normal] V0"), nullptr);
    EXPECT_EQ(Find(" [Normal] V11"), nullptr);  // below the fold

    GUI::ScrollBy(UIDebugOverlay::kWindowId, {0, 1000});
    player.Tick(0.016);
    EXPECT_EQ(Find(" [Normal] V0"), nullptr);
    ASSERT_NE(Find(" [Normal] V11"), nullptr);
    // The last row ends at the scroll view's bottom edge.
    const GuiRecord* view = nullptr;
    for (const GuiRecord& r : GUI::record())
        if (r.control == GuiControl::ScrollView) view = &r;
    ASSERT_NE(view, nullptr);
    EXPECT_FLOAT_EQ(Find(" [Normal] V11")->rect.yMax() + 2, view->rect.yMax());
}

TEST_F(UIDebugOverlayTest, TappingAnEntryCopiesTheBareName) {
    View(2, "BagView");
    Overlay();
    engine_test::LogCapture log;
    player.Tick(0.016);
    GUI::PressButton(" [Normal] BagView", UIDebugOverlay::kWindowId);
    player.Tick(0.016);
    EXPECT_EQ(engine::Clipboard::text(), "BagView");
    ASSERT_FALSE(log.entries.empty());
    EXPECT_EQ(log.entries.back().text, "[Debug] 已复制业务 UI 名字: BagView");
}

TEST_F(UIDebugOverlayTest, ThreeFingersWithTheFirstJustDownOrTheBackQuoteToggleIt) {
    UIDebugOverlay* overlay = Overlay();
    using engine::Input;
    auto shown = [this] {
        player.Tick(0.016);
        return !InPanel().empty();
    };
    EXPECT_TRUE(shown());

    Input::InjectTouchDown(0, {1, 1});
    Input::InjectTouchDown(1, {2, 2});
    Input::InjectTouchDown(2, {3, 3});
    EXPECT_FALSE(shown());
    EXPECT_FALSE(shown());  // still three down, the first no longer new: no flip
    Input::InjectTouchUp(0, {1, 1});
    Input::InjectTouchUp(1, {2, 2});
    Input::InjectTouchUp(2, {3, 3});
    EXPECT_FALSE(shown());

    Input::Reset();
    Input::InjectTouchDown(0, {1, 1});
    EXPECT_FALSE(shown());
    Input::InjectTouchDown(1, {2, 2});
    Input::InjectTouchDown(2, {3, 3});  // three down, but the first has been down a while
    EXPECT_FALSE(shown());
    Input::Reset();

    Input::InjectKeyDown(engine::KeyCode::BackQuote);
    EXPECT_TRUE(shown());
    EXPECT_TRUE(shown());  // held: once
    Input::InjectKeyUp(engine::KeyCode::BackQuote);
    EXPECT_TRUE(shown());
    Input::InjectKeyDown(engine::KeyCode::BackQuote);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(overlay->isVisible);
}

TEST_F(UIDebugOverlayTest, ItKeepsItsObjectAcrossSceneChanges) {
    UIDebugOverlay* overlay = Overlay();
    EXPECT_TRUE(overlay->sceneObject()->keptAcrossScenes());
}

}  // namespace
