// The UI constants: fixed values, and the screen and layer figures taken once on first use.
#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/assets/asset_types.h"
#include "engine/layer_mask.h"
#include "tests/ui/ui_test_support.h"
#include "ui/ui_define.h"

namespace {

using UI::UIDefine;

// The size has to be set before the first read, because that read fixes the figures. At 100 pixels
// to a unit, 5.4 is half of 1080 and 3.6 is half of the standard height of 720.
TEST_F(UIScene, ScreenFiguresAreTakenOnFirstUseAndKept) {
    engine::Screen::SetSize(2400, 1080);
    EXPECT_FLOAT_EQ(UIDefine::CurrAspectRatio(), 2400.0f / 1080.0f);
    EXPECT_FLOAT_EQ(UIDefine::CurrOrthographicSize(), 5.4f);
    EXPECT_FLOAT_EQ(UIDefine::StandardOrthographicSize(), 3.6f);
    EXPECT_FLOAT_EQ(UIDefine::StandardAspectRatio(), 2.0f);
    EXPECT_EQ(UIDefine::StandardResolution(), (engine::Vector2{1440, 720}));
    EXPECT_EQ(UIDefine::CurrResolution(), (engine::Vector2{2400, 1080}));
    // A rotation or resize afterwards changes nothing.
    engine::Screen::SetSize(1080, 2400);
    // Read afresh after the rotation, the ratio would be 0.45 and the orthographic size 12.
    EXPECT_FLOAT_EQ(UIDefine::CurrAspectRatio(), 2400.0f / 1080.0f);
    EXPECT_FLOAT_EQ(UIDefine::CurrOrthographicSize(), 5.4f);
    EXPECT_EQ(UIDefine::CurrResolution(), (engine::Vector2{2400, 1080}));
    EXPECT_EQ(UIDefine::UIRootPosOffset(), (engine::Vector2{1000, 1000}));
}

TEST_F(UIScene, LayerIdsAndMasksComeFromTheProjectsLayerNames) {
    // Layers: UI 5 (built in), UILowest 8 ... UITips 15, UI_3D 16, AttachEffect 17.
    EXPECT_EQ(UIDefine::UILayer(), 5);
    EXPECT_EQ(UIDefine::UI3DLayer(), 16);
    // Bit 5 plus bits 8 to 15 makes nine layers, or 0xFF20.
    std::uint32_t nine = 1u << 5;
    for (int l = 8; l <= 15; ++l) nine |= 1u << l;
    EXPECT_EQ(UIDefine::UILayerMask(), nine);
    EXPECT_EQ(UIDefine::UI3DLayerMask(), (1u << 16) | (1u << 5) | (1u << 17));
    EXPECT_EQ(UIDefine::UILayerNames().size(), 9u);
    // The list is not in order of layer number: "UI" is third although its layer, 5, is the
    // lowest.
    EXPECT_EQ(UIDefine::UILayerNames()[2], "UI");
    EXPECT_STREQ(UIDefine::UI3DLayerName, "UI_3D");
    EXPECT_EQ(UIDefine::SortingOrderSpace, 100);
    EXPECT_FLOAT_EQ(UIDefine::UICameraNearClipPlane, 0.01f);
}

// The ids are compared with what the engine returns for the same name, not with fixed numbers,
// since the engine hands them out at run time.
TEST(UIShaderConst, PropertyIdsAreTheEnginesIdsOfTheNames) {
    EXPECT_EQ(UI::UIShaderConst::Luminance(), engine::Shader::PropertyToID("_Luminance"));
    EXPECT_EQ(UI::UIShaderConst::BlurFactor(), engine::Shader::PropertyToID("_BlurFactor"));
    EXPECT_NE(UI::UIShaderConst::Luminance(), UI::UIShaderConst::BlurFactor());
    EXPECT_STREQ(UI::UIShaderConst::Keyword_ORVEL_UI_FASTBLUR, "ORVEL_UI_FASTBLUR");
}

}  // namespace
