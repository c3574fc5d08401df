/*
 * Answers questions about UI layers, resolution and camera size, partly from constants and partly
 * from values measured once. The first call that needs a measured value creates the Figures
 * singleton, whose constructor asks the engine for layers and screen size; later calls read the
 * stored results. A changed screen size therefore shows only after the singleton has been
 * destroyed and made again. Shader property ids are kept separately, in function statics.
 */
#include "ui/ui_define.h"

#include "engine/application.h"
#include "engine/assets/asset_types.h"
#include "engine/layer_mask.h"
#include "foundation/singleton.h"

namespace UI {

namespace {

// The figures taken on first use. A singleton, so that a fresh process state (every singleton
// destroyed) takes them again.
struct Figures : Singleton<Figures> {
    // The member initialisers below run before this body, so names is already filled when the loop
    // reads it.
    Figures() {
        using engine::LayerMask;
        // Each layer found adds one bit: layer 5 adds 1 << 5, which is 32. A negative result means
        // no such layer and is skipped, since a shift by a negative count is undefined.
        for (const std::string& n : names)
            if (int l = LayerMask::NameToLayer(n); l >= 0) uiMask |= 1u << l;
        uiLayer = LayerMask::NameToLayer(UIDefine::UILayerName);
        ui3DLayer = LayerMask::NameToLayer(UIDefine::UI3DLayerName);
        ui3DMask = LayerMask::GetMask({UIDefine::UI3DLayerName, UIDefine::UILayerName, "AttachEffect"});
        const float w = static_cast<float>(engine::Screen::width());
        const float h = static_cast<float>(engine::Screen::height());
        current = {w, h};
        // A height of 0 gives 0 instead of a division by zero; 1440 by 720 gives 2.
        currentAspect = h != 0 ? w / h : 0.0f;
        // An orthographic size is half the visible height in world units, hence the 0.5 before
        // pixels become units.
        currentOrtho = h * 0.5f / UIDefine::PixelsPerUnit;
    }
    std::vector<std::string> names{"UILowest", "UIBottom", "UI", "UITop", "UIFullScreen",
                                   "UIHighest", "UIPopup", "UILoading", "UITips"};
    int uiLayer = -1;
    int ui3DLayer = -1;
    std::uint32_t uiMask = 0;
    std::uint32_t ui3DMask = 0;
    engine::Vector2 current;
    float currentAspect = 0;
    float currentOrtho = 0;
};

constexpr engine::Vector2 kStandard{1440.0f, 720.0f};

}  // namespace

const std::vector<std::string>& UIDefine::UILayerNames() { return Figures::Instance()->names; }
int UIDefine::UILayer() { return Figures::Instance()->uiLayer; }
std::uint32_t UIDefine::UILayerMask() { return Figures::Instance()->uiMask; }
int UIDefine::UI3DLayer() { return Figures::Instance()->ui3DLayer; }
std::uint32_t UIDefine::UI3DLayerMask() { return Figures::Instance()->ui3DMask; }
engine::Vector2 UIDefine::UIRootPosOffset() { return {1000.0f, 1000.0f}; }
engine::Vector2 UIDefine::StandardResolution() { return kStandard; }
engine::Vector2 UIDefine::CurrResolution() { return Figures::Instance()->current; }
// 1440 / 720, so 2; the reference to hold CurrAspectRatio against.
float UIDefine::StandardAspectRatio() { return kStandard.x / kStandard.y; }
float UIDefine::CurrAspectRatio() { return Figures::Instance()->currentAspect; }
float UIDefine::StandardOrthographicSize() { return kStandard.y * 0.5f / PixelsPerUnit; }
float UIDefine::CurrOrthographicSize() { return Figures::Instance()->currentOrtho; }

// The id is asked for on the first call and kept for the life of the process; unlike Figures, it
// is not taken again when the singletons are destroyed.
int UIShaderConst::Luminance() {
    static const int id = engine::Shader::PropertyToID("_Luminance");
    return id;
}

int UIShaderConst::BlurFactor() {
    static const int id = engine::Shader::PropertyToID("_BlurFactor");
    return id;
}

}  // namespace UI
