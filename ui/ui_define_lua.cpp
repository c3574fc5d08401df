/*
 * Exposes the UI constants and the shader ids to Lua under the names UI.UIDefine and
 * UI.UIShaderConst. Each entry is a static property backed by a getter, so no instance is needed.
 * Fixed constants go through small lambdas, while values worked out at run time pass the C++
 * accessor itself, so scripts and C++ read the same kept value.
 */
#include <string>

#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "ui/ui_define.h"
#include "ui/ui_lua.h"

void BindUIDefineLua(lua_State* L) {
    using UI::UIDefine;
    // A constexpr member is not a function, so each one needs a lambda to return it. The layer
    // names become std::string on the way. UILayerNames is wrapped although it is a function: the
    // lambda's deduced return type drops the reference, so the getter yields a copy of the vector
    // and not the shared list.
    engine::lua::ClassBuilder<UIDefine>(L, "UI.UIDefine")
        .StaticProperty("UILayerName", [] { return std::string(UIDefine::UILayerName); })
        .StaticProperty("UI3DLayerName", [] { return std::string(UIDefine::UI3DLayerName); })
        .StaticProperty("UICameraDepth", [] { return UIDefine::UICameraDepth; })
        .StaticProperty("UICameraNearClipPlane", [] { return UIDefine::UICameraNearClipPlane; })
        .StaticProperty("UICameraFarClipPlane", [] { return UIDefine::UICameraFarClipPlane; })
        .StaticProperty("PixelsPerUnit", [] { return UIDefine::PixelsPerUnit; })
        .StaticProperty("MatchWidth", [] { return UIDefine::MatchWidth; })
        .StaticProperty("MatchHeight", [] { return UIDefine::MatchHeight; })
        .StaticProperty("PlaneDistance", [] { return UIDefine::PlaneDistance; })
        .StaticProperty("SortingOrderSpace", [] { return UIDefine::SortingOrderSpace; })
        .StaticProperty("UILayerNames", [] { return UIDefine::UILayerNames(); })
        .StaticProperty("UILayer", &UIDefine::UILayer)
        .StaticProperty("UILayerMask", &UIDefine::UILayerMask)
        .StaticProperty("UI3DLayer", &UIDefine::UI3DLayer)
        .StaticProperty("UI3DLayerMask", &UIDefine::UI3DLayerMask)
        .StaticProperty("UIRootPosOffset", &UIDefine::UIRootPosOffset)
        .StaticProperty("StandardResolution", &UIDefine::StandardResolution)
        .StaticProperty("CurrResolution", &UIDefine::CurrResolution)
        .StaticProperty("StandardAspectRatio", &UIDefine::StandardAspectRatio)
        .StaticProperty("CurrAspectRatio", &UIDefine::CurrAspectRatio)
        .StaticProperty("StandardOrthographicSize", &UIDefine::StandardOrthographicSize)
        .StaticProperty("CurrOrthographicSize", &UIDefine::CurrOrthographicSize);
    using UI::UIShaderConst;
    // Luminance and BlurFactor give int ids; only the keyword is text.
    engine::lua::ClassBuilder<UIShaderConst>(L, "UI.UIShaderConst")
        .StaticProperty("Keyword_ORVEL_UI_FASTBLUR", [] { return std::string(UIShaderConst::Keyword_ORVEL_UI_FASTBLUR); })
        .StaticProperty("Luminance", &UIShaderConst::Luminance)
        .StaticProperty("BlurFactor", &UIShaderConst::BlurFactor);
}
