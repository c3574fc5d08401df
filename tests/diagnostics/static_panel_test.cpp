// The frame-time graph on the main camera and the FPS label.
#include "diagnostics/static_panel.h"

#include <gtest/gtest.h>

#include "diagnostics/stat_helper.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/gl.h"
#include "engine/gui.h"
#include "engine/player.h"
#include "engine/quality_settings.h"

namespace {

class StaticPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Screen::SetSize(480, 854);
        StaticPanel::fpsPointList.clear();
    }
    void TearDown() override {
        StatHelper::enableFpsPanel = false;
        StaticPanel::fpsPointList.clear();
    }
    static engine::Camera* MainCamera() {
        engine::SceneObject* go = engine::SceneObject::Create("Main Camera");
        go->SetTag("MainCamera");
        return go->AddComponent<engine::Camera>();
    }
    static std::vector<engine::LineSegment> Segments(const engine::Color& color) {
        std::vector<engine::LineSegment> out;
        for (const engine::LineSegment& s : engine::GL::segments())
            if (s.color == color) out.push_back(s);
        return out;
    }
    engine::Player player;
};

TEST_F(StaticPanelTest, SixtyFramesASecondDrawAtEightyPercentBetweenTheGuides) {
    engine::Camera* camera = MainCamera();
    StatHelper::setEnableFpsPanel(true);
    StaticPanel* panel = StaticPanel::Instance();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->sceneObject(), camera->sceneObject());
    EXPECT_EQ(StaticPanel::CreateInstance(), panel);  // one graph per camera
    for (int i = 0; i < 150; ++i) player.Tick(1.0 / 60.0);

    const auto& points = StaticPanel::fpsPointList;
    ASSERT_GE(points.size(), 4u);
    EXPECT_EQ(points.size() % 2, 0u);
    EXPECT_NEAR(points.back().y, 0.8f * 854, 0.5f);
    EXPECT_EQ(points.back().x, 320);
    EXPECT_EQ(points[points.size() - 2].x, 310);

    const auto grey = Segments({0.5f, 0.5f, 0.5f, 1});
    ASSERT_EQ(grey.size(), 5u);
    EXPECT_EQ(grey[0].from, (engine::Vector3{0.2f, 0.2f, 0}));
    EXPECT_EQ(grey[0].to, (engine::Vector3{0.2f, 0.9f, 0}));
    const float heights[] = {0.8f, 0.65f, 0.5f, 0.35f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(grey[i + 1].from, (engine::Vector3{0.2f, heights[i], 0}));
        EXPECT_EQ(grey[i + 1].to, (engine::Vector3{0.8f, heights[i], 0}));
    }
    EXPECT_TRUE(grey[0].ortho);
    EXPECT_EQ(grey[0].shaderName, "Lines/Colored Blended");

    const auto red = Segments({1, 0, 0, 1});
    const std::size_t n = points.size();
    ASSERT_EQ(red.size(), n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const float shift = static_cast<float>(n - 1 - i) * 10;
        EXPECT_FLOAT_EQ(red[i].from.x, (points[i].x - shift) / 480);
        EXPECT_FLOAT_EQ(red[i].to.x, (points[i + 1].x - shift) / 480);
        EXPECT_FLOAT_EQ(red[i].to.y, points[i + 1].y / 854);
    }
}

TEST_F(StaticPanelTest, PointsStayBoundedWhileTheGraphDoesNotDrawAndComeBackOnANewCamera) {
    engine::Camera* camera = MainCamera();
    StatHelper::setEnableFpsPanel(true);
    StatHelper::enableFpsPanel = false;  // cleared from Lua: no drawing, the graph stays
    for (int i = 0; i < 60 * 30; ++i) {
        player.Tick(1.0 / 60.0);
        ASSERT_LE(StaticPanel::fpsPointList.size(), StaticPanel::kMaxPoints);
    }
    EXPECT_TRUE(engine::GL::segments().empty());
    ASSERT_NE(StaticPanel::Instance(), nullptr);
    StatHelper::setEnableFpsPanel(false);
    EXPECT_EQ(camera->sceneObject()->GetComponent<StaticPanel>(), nullptr);
    EXPECT_EQ(StaticPanel::fpsPointList.size(), StaticPanel::kMaxPoints);  // kept for the next graph
}

TEST_F(StaticPanelTest, WithoutAMainCameraNothingIsAdded) {
    StatHelper::setEnableFpsPanel(true);
    EXPECT_EQ(StaticPanel::Instance(), nullptr);
    player.Tick(0.016);
    EXPECT_TRUE(engine::GL::segments().empty());
    MainCamera();
    EXPECT_NE(StaticPanel::Instance(), nullptr);  // the next attempt (the scene change) adds it
}

TEST_F(StaticPanelTest, CheckFpsPrintsTheRateAndTheVerticalSync) {
    engine::QualitySettings::SetVSyncCount(2);
    engine::SceneObject::Create("hud")->AddComponent<CheckFPS>();
    // The first sample also counts the frame it started in; the second is the steady rate.
    for (int i = 0; i < 30; ++i) player.Tick(0.04);
    auto rec = engine::GUI::record();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].text, "FPS:25.00");
    EXPECT_EQ(rec[0].rect, (engine::Rect{0, 0, 200, 200}));
    EXPECT_EQ(rec[1].text, "vSync:2");
    EXPECT_EQ(rec[1].rect, (engine::Rect{0, 20, 200, 200}));
    engine::QualitySettings::Reset();
}

}  // namespace
