#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/lua/lua.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/value_types.h"
#include "ui/ui_lua.h"
#include "ui/ui_rich_text.h"

namespace {

template <class E>
E CheckedEnum(int v, int count, const char* what) {
    if (v < 0 || v >= count) throw std::invalid_argument(std::string(what) + " out of range: " + std::to_string(v));
    return static_cast<E>(v);
}

}  // namespace

void BindUIRichTextLua(lua_State* L) {
    using engine::Color;
    using engine::lua::ClassBuilder;
    using engine::lua::EnumBuilder;
    using engine::lua::LuaFunction;
    using R = UIRichText;

    ClassBuilder<R, engine::Component>(L, "UIRichText")
        .Method("InsertElementText",
                [](R& r, Color color, std::string txt, int size, bool b, bool i, bool underline, bool outline,
                   bool shadow, bool gradient, Color oColor, int oWidth, Color sColor, float sX, float sY,
                   Color gColorTop, Color gColorBottom, std::optional<std::string> font, LuaFunction onClick) {
                    r.InsertElementText(color, std::move(txt), size, b, i, underline, outline, shadow, gradient, oColor,
                                        oWidth, sColor, sX, sY, gColorTop, gColorBottom, font.value_or(""),
                                        std::move(onClick));
                })
        .Method("InsertElementImage", &R::InsertElementImage)
        .Method("InsertElementNewline", &R::InsertElementNewline)
        .Method("RendererData", &R::RendererData)
        .Method("InitRichText", &R::InitRichText)
        .Property(
            "alignType", [](R& r) { return static_cast<int>(r.alignType()); },
            [](R& r, int v) { r.SetAlignType(CheckedEnum<R::AlignType>(v, 4, "alignType")); })
        .Property(
            "hAlignType", [](R& r) { return static_cast<int>(r.hAlignType()); },
            [](R& r, int v) { r.SetHAlignType(CheckedEnum<R::HAlignType>(v, 3, "hAlignType")); })
        .Property(
            "vAlignType", [](R& r) { return static_cast<int>(r.vAlignType()); },
            [](R& r, int v) { r.SetVAlignType(CheckedEnum<R::VAlignType>(v, 3, "vAlignType")); })
        .Property("rectWidth", &R::rectWidth, &R::SetRectWidth)
        .Property("lineHeight", &R::lineHeight, &R::SetLineHeight)
        .Property("lineSpace", &R::lineSpace, &R::SetLineSpace)
        .Property("globalRaycastTarget", &R::globalRaycastTarget, &R::SetGlobalRaycastTarget)
        .Property("onClick", &R::onClick)
        .Property("onRenderEnd", &R::onRenderEnd)
        .Property("frameInterval", &R::frameInterval)
        .Property("realRectWidth", [](R& r) { return r.realRectWidth; })
        .Property("realRectHeight", [](R& r) { return r.realRectHeight; })
        .StaticFunction("GetChildAlignType",
                        [](int h, int v) {
                            return R::GetChildAlignType(CheckedEnum<R::HAlignType>(h, 3, "hAlign"),
                                                        CheckedEnum<R::VAlignType>(v, 3, "vAlign"));
                        })
        .StaticFunction("IsChinese", [](const std::string& s) { return R::IsChinese(s); })
        .StaticFunction("IsBreakUnicode", [](int c) { return R::IsBreakUnicode(static_cast<char32_t>(c)); });

    EnumBuilder<R::RichType>(L, "UIRichText.RichType")
        .Value("Text", R::RichType::Text)
        .Value("Image", R::RichType::Image)
        .Value("Newline", R::RichType::Newline);
    EnumBuilder<R::AlignType>(L, "UIRichText.AlignType")
        .Value("LeftTop", R::AlignType::LeftTop)
        .Value("CenterTop", R::AlignType::CenterTop)
        .Value("RightTop", R::AlignType::RightTop)
        .Value("Center", R::AlignType::Center);
    EnumBuilder<R::HAlignType>(L, "UIRichText.HAlignType")
        .Value("Left", R::HAlignType::Left)
        .Value("Center", R::HAlignType::Center)
        .Value("Right", R::HAlignType::Right);
    EnumBuilder<R::VAlignType>(L, "UIRichText.VAlignType")
        .Value("Top", R::VAlignType::Top)
        .Value("Center", R::VAlignType::Center)
        .Value("Bottom", R::VAlignType::Bottom);

    // Elements are read, not changed, by scripts.
    ClassBuilder<R::RichElement>(L, "UIRichText.RichElement")
        .Property("type", [](R::RichElement& e) { return static_cast<int>(e.type); })
        .Property("color", [](R::RichElement& e) { return e.color; })
        .Property("onClick", [](R::RichElement& e) { return e.onClick; })
        .Method("Equals", [](R::RichElement& e, const std::shared_ptr<R::RichElement>& other) {
            return other != nullptr && e.Equals(*other);
        });
    ClassBuilder<R::RichElementText, R::RichElement>(L, "UIRichText.RichElementText")
        .StaticFunction("New",
                        [](Color color, std::string txt, int size, bool b, bool i, bool underline, bool outline,
                           bool shadow, bool gradient, Color oColor, int oWidth, Color sColor, float sX, float sY,
                           Color gColorTop, Color gColorBottom, std::optional<std::string> font, LuaFunction onClick) {
                            return std::make_shared<R::RichElementText>(
                                color, std::move(txt), size, b, i, underline, outline, shadow, gradient, oColor, oWidth,
                                sColor, sX, sY, gColorTop, gColorBottom, font.value_or(""), std::move(onClick));
                        })
        .Property("txt", [](R::RichElementText& e) { return e.txt; })
        .Property("size", [](R::RichElementText& e) { return e.size; })
        .Property("b", [](R::RichElementText& e) { return e.b; })
        .Property("i", [](R::RichElementText& e) { return e.i; })
        .Property("underline", [](R::RichElementText& e) { return e.underline; })
        .Property("outline", [](R::RichElementText& e) { return e.outline; })
        .Property("shadow", [](R::RichElementText& e) { return e.shadow; })
        .Property("oColor", [](R::RichElementText& e) { return e.oColor; })
        .Property("oWidth", [](R::RichElementText& e) { return e.oWidth; })
        .Property("sColor", [](R::RichElementText& e) { return e.sColor; })
        .Property("sX", [](R::RichElementText& e) { return e.sX; })
        .Property("sY", [](R::RichElementText& e) { return e.sY; })
        .Property("font", [](R::RichElementText& e) { return e.font; })
        .Property("gradient", [](R::RichElementText& e) { return e.gradient; })
        .Property("gColorTop", [](R::RichElementText& e) { return e.gColorTop; })
        .Property("gColorBottom", [](R::RichElementText& e) { return e.gColorBottom; });
    ClassBuilder<R::RichElementImage, R::RichElement>(L, "UIRichText.RichElementImage")
        .StaticFunction("New",
                        [](std::string atlas, std::vector<std::string> sprites, int w, int h, LuaFunction onClick) {
                            return std::make_shared<R::RichElementImage>(std::move(atlas), std::move(sprites), w, h,
                                                                         std::move(onClick));
                        })
        .Property("atlas", [](R::RichElementImage& e) { return e.atlas; })
        .Property("spriteList", [](R::RichElementImage& e) { return e.spriteList; })
        .Property("width", [](R::RichElementImage& e) { return e.width; })
        .Property("height", [](R::RichElementImage& e) { return e.height; });
    ClassBuilder<R::RichElementNewline, R::RichElement>(L, "UIRichText.RichElementNewline").StaticFunction("New", [] {
        return std::make_shared<R::RichElementNewline>();
    });

    ClassBuilder<R::RichCacheElement>(L, "UIRichText.RichCacheElement")
        .StaticFunction("New", [](engine::SceneObject* o) { return std::make_shared<R::RichCacheElement>(o); })
        .Property(
            "gameObject", [](R::RichCacheElement& c) { return c.gameObject.Get(); },
            [](R::RichCacheElement& c, engine::SceneObject* o) { c.gameObject = o; })
        .Property("isUse", &R::RichCacheElement::isUse)
        .Method("ResetCacheImage", &R::RichCacheElement::ResetCacheImage);
}
