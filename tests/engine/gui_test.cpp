#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_types.h"
#include "engine/gl.h"
#include "engine/graphics.h"
#include "engine/gui.h"
#include "engine/player.h"

namespace {

using engine::GUI;
using engine::GuiControl;
using engine::Rect;

class Dialog : public engine::GuiBehaviour {
public:
    Rect where{100, 50, 300, 200};
    int closed = 0;
    bool throws = false;
    void OnGUI() override {
        if (throws) throw std::runtime_error("drawing failed");
        GUI::Label({0, 0, 200, 20}, "top");
        where = GUI::Window(7, where, [this](int) {
            GUI::Label({10, 20, 100, 20}, "inside");
            if (GUI::Button({10, 60, 40, 20}, "close")) ++closed;
            GUI::DragWindow();
        }, "title");
    }
};

TEST(Gui, EachPassIsRecordedWithWindowContentsOnScreenAndPressesAndDragsLandInTheNextPass) {
    engine::Player player;
    Dialog* d = engine::SceneObject::Create("ui")->AddComponent<Dialog>();
    player.Tick(0.016);
    auto rec = GUI::record();
    ASSERT_EQ(rec.size(), 4u);
    EXPECT_EQ(rec[0].control, GuiControl::Label);
    EXPECT_EQ(rec[1].control, GuiControl::Window);
    EXPECT_EQ(rec[1].text, "title");
    EXPECT_EQ(rec[1].windowId, 7);
    EXPECT_EQ(rec[2].rect, (Rect{110, 70, 100, 20}));  // moved by the window's corner
    EXPECT_EQ(rec[3].control, GuiControl::Button);
    EXPECT_EQ(rec[3].windowId, 7);

    GUI::PressButton("close", 3);  // not in that window: nothing
    player.Tick(0.016);
    EXPECT_EQ(d->closed, 0);
    GUI::PressButton("close");
    GUI::DragWindowBy(7, {5, -10});
    player.Tick(0.016);
    EXPECT_EQ(d->closed, 1);
    EXPECT_EQ(d->where, (Rect{105, 40, 300, 200}));
    player.Tick(0.016);  // a press counts once
    EXPECT_EQ(d->closed, 1);
    EXPECT_EQ(GUI::record()[2].rect, (Rect{115, 60, 100, 20}));

    d->SetEnabled(false);
    player.Tick(0.016);
    EXPECT_TRUE(GUI::record().empty());
}

TEST(Gui, AFailingClientIsLoggedAndTheOthersStillDraw) {
    engine::Player player;
    Dialog* a = engine::SceneObject::Create("a")->AddComponent<Dialog>();
    engine::SceneObject::Create("b")->AddComponent<Dialog>();
    a->throws = true;
    const int before = GUI::passCount();
    player.Tick(0.016);
    EXPECT_EQ(GUI::passCount(), before + 1);
    EXPECT_EQ(GUI::record().size(), 4u);
}

class List : public engine::GuiBehaviour {
public:
    engine::Vector2 scroll;
    int pressed = -1;
    void OnGUI() override {
        GUI::Window(3, {100, 100, 200, 100}, [this](int) {
            GUI::SetBackgroundColor({0, 0, 0, 0});
            // Five rows of 20 seen through 50 pixels.
            scroll = GUI::BeginScrollView({10, 10, 180, 50}, scroll, {0, 0, 180, 100});
            for (int i = 0; i < 5; ++i)
                if (GUI::Button({0, i * 20.0f, 180, 20}, "row" + std::to_string(i))) pressed = i;
            GUI::EndScrollView();
            GUI::Label({10, 70, 100, 20}, "below");
        }, "");
    }
};

TEST(Gui, AScrollViewShowsItsVisibleRowsScrollsWithinItsContentsAndTintsWhatFollows) {
    engine::Player player;
    List* list = engine::SceneObject::Create("ui")->AddComponent<List>();
    auto texts = [] {
        std::vector<std::string> out;
        for (const engine::GuiRecord& r : GUI::record()) out.push_back(r.text);
        return out;
    };
    player.Tick(0.016);
    EXPECT_EQ(texts(), (std::vector<std::string>{"", "", "row0", "row1", "row2", "below"}));
    auto rec = GUI::record();
    EXPECT_EQ(rec[1].control, GuiControl::ScrollView);
    EXPECT_EQ(rec[1].rect, (Rect{110, 110, 180, 50}));
    EXPECT_EQ(rec[0].backgroundColor, (engine::Color{1, 1, 1, 1}));  // the window came before the tint
    EXPECT_EQ(rec[2].backgroundColor, (engine::Color{0, 0, 0, 0}));

    GUI::PressButton("row4");  // out of sight: cannot be tapped
    player.Tick(0.016);
    EXPECT_EQ(list->pressed, -1);

    GUI::ScrollBy(3, {0, 35});
    player.Tick(0.016);
    EXPECT_EQ(list->scroll, (engine::Vector2{0, 35}));
    EXPECT_EQ(texts(), (std::vector<std::string>{"", "", "row1", "row2", "row3", "row4", "below"}));
    EXPECT_EQ(GUI::record()[5].rect, (Rect{110, 155, 180, 20}));  // 110 + 80 - 35
    GUI::PressButton("row4");
    GUI::ScrollBy(3, {-5, 500});  // held to the contents
    player.Tick(0.016);
    EXPECT_EQ(list->pressed, 4);
    EXPECT_EQ(list->scroll, (engine::Vector2{0, 50}));
    EXPECT_EQ(GUI::record().back().rect, (Rect{110, 170, 100, 20}));  // the origin is back after the view
}

TEST(Gl, LinesAreRecordedWithTheirColourShaderAndViewForTheFrameOnly) {
    engine::Player player;
    engine::GL::Begin(engine::GL::LINES);
    engine::GL::Vertex3(0, 0, 0);
    engine::GL::Vertex3(1, 1, 0);  // no pass material: nothing
    engine::GL::End();
    EXPECT_TRUE(engine::GL::segments().empty());

    auto material = engine::CreateLineMaterial("lines");
    EXPECT_EQ(material->shader()->name(), "Lines/Colored Blended");
    EXPECT_EQ(engine::Shader::Find("Lines/Colored Blended"), material->shader());
    engine::Graphics::SetPass(material, 0);
    engine::GL::PushMatrix();
    engine::GL::LoadOrtho();
    engine::GL::Begin(engine::GL::LINES);
    engine::GL::Color({0.5f, 0.5f, 0.5f, 1});
    engine::GL::Vertex3(0.2f, 0.2f, 0);
    engine::GL::Vertex3(0.2f, 0.9f, 0);
    engine::GL::Color({1, 0, 0, 1});
    engine::GL::Vertex3(0.1f, 0.1f, 0);
    engine::GL::Vertex3(0.3f, 0.4f, 0);
    engine::GL::Vertex3(0.5f, 0.5f, 0);  // left over
    engine::GL::End();
    engine::GL::PopMatrix();
    engine::GL::Begin(engine::GL::LINES);
    engine::GL::Vertex3(0, 0, 0);
    engine::GL::Vertex3(2, 2, 0);
    engine::GL::End();

    auto segs = engine::GL::segments();
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(segs[0].from, (engine::Vector3{0.2f, 0.2f, 0}));
    EXPECT_EQ(segs[0].to, (engine::Vector3{0.2f, 0.9f, 0}));
    EXPECT_EQ(segs[0].color, (engine::Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(segs[0].shaderName, "Lines/Colored Blended");
    EXPECT_TRUE(segs[0].ortho);
    EXPECT_EQ(segs[1].color, (engine::Color{1, 0, 0, 1}));
    EXPECT_FALSE(segs[2].ortho);  // after PopMatrix
    player.Tick(0.016);
    EXPECT_TRUE(engine::GL::segments().empty());
}

}  // namespace
