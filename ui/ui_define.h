#pragma once
// Constants the UI root and other UI code share. The fixed values are compile-time constants;
// the others are worked out once, on first use, from the project's layers and the screen size of
// that moment, and are not refreshed (a later resize or rotation leaves them as they were).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math.h"

namespace UI {

class UIDefine {
public:
    static constexpr const char* UILayerName = "UI";
    static constexpr const char* UI3DLayerName = "UI_3D";
    static constexpr float UICameraDepth = 100.0f;
    static constexpr float UICameraNearClipPlane = 0.01f;
    static constexpr float UICameraFarClipPlane = 50.0f;
    static constexpr float PixelsPerUnit = 100.0f;
    // Match values for width- and height-based scaling (the root expands instead).
    static constexpr float MatchWidth = 0.0f;
    static constexpr float MatchHeight = 1.0f;
    static constexpr float PlaneDistance = 10.0f;
    static constexpr int SortingOrderSpace = 100;

    // "UILowest", "UIBottom", "UI", "UITop", "UIFullScreen", "UIHighest", "UIPopup", "UILoading",
    // "UITips".
    static const std::vector<std::string>& UILayerNames();
    // -1 when the project has no such layer.
    static int UILayer();
    static std::uint32_t UILayerMask();
    static int UI3DLayer();
    // "UI_3D", "UI" and "AttachEffect".
    static std::uint32_t UI3DLayerMask();
    static engine::Vector2 UIRootPosOffset();
    static engine::Vector2 StandardResolution();
    static engine::Vector2 CurrResolution();
    static float StandardAspectRatio();
    static float CurrAspectRatio();
    static float StandardOrthographicSize();
    static float CurrOrthographicSize();
};

// Shader keyword and property ids of the UI material effects.
class UIShaderConst {
public:
    static constexpr const char* Keyword_ORVEL_UI_FASTBLUR = "ORVEL_UI_FASTBLUR";
    static int Luminance();
    static int BlurFactor();
};

}  // namespace UI
